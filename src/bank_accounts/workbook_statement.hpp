// What the workbook bank readers (HDFC, Bank of Baroda, Axis, ICICI) share:
// getting at the first sheet, dates from real date cells, money cells, the
// generated date a file name carries, and the derived closing-balance check.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/dates.hpp"
#include "base/decimal.hpp"
#include "decode/workbook/workbook.hpp"
#include "error/error.hpp"
#include "models/deposit.hpp"
#include "models/helpers.hpp"
#include "models/report.hpp"
#include "pipeline/context.hpp"

namespace venra {

inline constexpr std::string_view kTransactionTimestampPath = "transactions.transaction.transactionTimestamp";
inline constexpr std::string_view kGeneratedDatePath = "venra.generatedDate";

// The bank fingerprints look at this many rows of the first sheet.
inline constexpr std::size_t kBankHeadRows = 40;

// The first sheet of the call's workbook. A workbook that does not open passes
// the view's error on (invalid_format, parse_error, password kinds); one
// without sheets is invalid_format "No sheets found in workbook".
Result<const Sheet*> first_workbook_sheet(ParseContext& context);

// The upper-cased head text of the first 40 rows, or none when the workbook
// does not open (a fingerprint then answers no match).
std::optional<std::string> bank_head_text(ParseContext& context);

// The date and time a date cell holds: a spreadsheet serial number in either
// date system, or an OpenDocument ISO date-time text. None for any other cell,
// a duration, a time of day without a date, or a serial outside the calendar.
// Banks write dates either way; the display text of a serial ("45383") is no
// date text, so readers ask this first.
std::optional<LocalDateTime> datetime_of_date_cell(const Cell& cell);
std::optional<Date> date_of_date_cell(const Cell& cell);

// A spreadsheet serial in the 1900 date system (1899-12-30 as day 0 from
// 1 March 1900 on) as a local date-time, to the nearest second.
std::optional<LocalDateTime> datetime_of_serial(double serial, DateSystem system);

// 00:00 India time on the first dd-mm-yyyy date in the file name, when it is a
// real date; the Axis and ICICI downloads are named after the day they were made.
std::optional<UtcDateTime> generated_date_from_filename(std::optional<std::string_view> filename);

// Sets the metadata's generated date from the file name, marked derived and
// date-only, when the name carries one; a statement that prints no generation
// date of its own calls this before reading.
void take_generated_date_from_filename(std::optional<std::string_view> filename, DepositMetadata& metadata,
                                       std::vector<std::string>& date_only_paths);

// The amount a money cell prints, thousands commas allowed; zero for a blank or
// unreadable cell, since a row leaves the column of the other direction empty.
// The text comes trimmed: blanks are not read past.
Decimal amount_or_zero(std::string_view text);

// The sum of the amounts of one direction; parse_error beyond the decimal range.
Result<Decimal> sum_amounts(const std::vector<DepositTransaction>& transactions, TransactionType type);

struct DerivedBalances {
  std::optional<Decimal> opening;  // absent without transactions
  Decimal closing;                 // 0 without transactions
};

// For statements that print no summary: the opening balance taken from the
// first row, the running-balance check from it into the report's row level,
// and the derived "computed_closing_balance" check of opening + credits -
// debits against the last printed balance. Without transactions nothing is
// checked. The caller finishes the report.
Result<DerivedBalances> check_derived_closing(const std::vector<DepositTransaction>& transactions,
                                              ValidationReport& report);

// The row number a spreadsheet shows for row `index` of the sheet's used range.
std::size_t sheet_row_number(const Sheet& sheet, std::size_t index);

// The parse_error of a transaction row that carries an amount but no readable
// date, naming the statement, the row as the spreadsheet numbers it and the
// text found, so that the user can find the row.
ParseError unreadable_transaction_date(std::string_view statement, std::size_t row_number, std::string_view text);

}  // namespace venra
