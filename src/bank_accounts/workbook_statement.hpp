// What the workbook bank readers (HDFC, Bank of Baroda, Axis, ICICI) share
// beyond what every workbook statement reader does: the head text their
// fingerprints search, the generated date a file name gives the deposit
// metadata, and the derived closing-balance check.
#pragma once

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/decimal.hpp"
#include "base/last_answer.hpp"
#include "error/error.hpp"
#include "models/deposit.hpp"
#include "models/helpers.hpp"
#include "models/report.hpp"
#include "pipeline/context.hpp"
#include "statements/workbook_reading.hpp"

namespace venra {

inline constexpr std::string_view kTransactionTimestampPath = "transactions.transaction.transactionTimestamp";
inline constexpr std::string_view kGeneratedDatePath = "venra.generatedDate";

// The bank fingerprints look at this many rows of a sheet.
inline constexpr std::size_t kBankHeadRows = 40;

// Sets the metadata's generated date from the file name, marked derived and
// date-only, when the name carries one; a statement that prints no generation
// date of its own calls this before reading.
void take_generated_date_from_filename(std::optional<std::string_view> filename, DepositMetadata& metadata,
                                       std::vector<std::string>& date_only_paths);

// The sum of the amounts of one direction; parse_error beyond the decimal range.
Result<Decimal> sum_amounts(const std::vector<DepositTransaction>& transactions, TransactionType type);

struct DerivedBalances {
  std::optional<Decimal> opening;  // absent without a row that prints a balance
  Decimal closing;                 // 0 without such a row
};

// For statements that print no summary: the opening balance worked back from
// the first printed balance, the running-balance check from it into the
// report's row level, and the derived "computed_closing_balance" check of
// opening + credits - debits against the closing balance worked on from the
// last printed balance. Without a printed balance nothing is checked. The
// caller finishes the report.
Result<DerivedBalances> check_derived_closing(const std::vector<DepositTransaction>& transactions,
                                              ValidationReport& report);

// A money cell (trimmed) that prints no figure: blank, or the "-" some exports
// print on the side no money moved on.
bool prints_no_amount(std::string_view text);

// The amount money cell `column` (amount or balance) of the row `texts`
// answers for prints, thousands commas allowed; zero when it prints no
// amount. A number cell is read from its value where number_cell_decimal can,
// and only any other cell has its text written out. On a dated transaction
// row (`dated`) a cell that holds text but no amount is the row's
// parse_error, naming the statement, the row as the spreadsheet numbers it
// and the text: a zero in its place would pass for a printed figure, and a
// row dropped for it would go unnoticed. On other rows such a cell reads as
// zero.
Result<Decimal> money_cell(std::string_view statement, std::size_t row_number, RowTexts& texts,
                           std::size_t column, bool dated);

// Turns round a list of rows that the statement prints newest first: its
// dates never increase down the sheet and the last is earlier than the first.
// True when it turned the list round. A list in date order, or of one day,
// is left as it is.
bool put_newest_first_in_date_order(std::vector<DepositTransaction>& transactions);

// What a row of a transaction table turned out to be. A walk's row reader
// answers one of these for every row it is handed, or the row's parse_error,
// so that no row the statement prints leaves the walk without a name.
enum class RowOutcome : std::uint8_t {
  transaction,   // kept in the record, zero-amount rows included
  continuation,  // more of the row above: its narration
  figures,       // the statement's own opening, totals or closing, kept for its checks
  furniture,     // heading, page marker, legend, blank, or a line printing neither date nor figure
  table_end,     // closes the table: the rows below are not the table's
};

// Whether money cell `column` prints a figure: anything but a blank or the
// "-" of the side no money moved on. A row that prints one is a transaction
// or the statement's own figure, never furniture.
bool prints_figure(RowTexts& texts, std::size_t column);

// money_cell for the balance column: none when the cell prints no figure
// (blank, or "-"), so that a row whose balance was left blank carries no
// balance rather than a made-up zero, and the running balance is carried
// across it unchecked.
Result<std::optional<Decimal>> balance_cell(std::string_view statement, std::size_t row_number, RowTexts& texts,
                                            std::size_t column, bool dated);

// money_cell for a column whose heading gives the money's direction
// (withdrawal or deposit, debit or credit). A figure printed with a minus sign
// there is the row's parse_error: dropped it would vanish, and read as
// either direction it would be a guess.
Result<Decimal> amount_column_cell(std::string_view statement, std::size_t row_number, RowTexts& texts,
                                   std::size_t column, bool dated);

// Whether money cell `column` holds an amount that reads (a number cell, or
// text that reads as one with its thousands commas).
bool prints_amount(RowTexts& texts, std::size_t column);

// The parse_error of a row that, read by the table's columns, prints a date
// and an amount while no transaction table ever opened: the statement heads
// its table otherwise than the reader knows, and every row would be lost
// under "passed". It names the first such row.
ParseError row_under_no_table(std::string_view statement, std::size_t row_number);

// The parse_error of a row that prints a date and an amount outside the
// transaction table of a statement whose table did open (between its pages,
// below its end): no table reads it, and it is no line the reader knows as
// the statement's own. It names the first such row.
ParseError dated_row_outside_table(std::string_view statement, std::size_t row_number);

// The parse_error of a row that prints figures but leaves its transaction
// date cell empty, naming the statement and the row as the spreadsheet
// numbers it; kept without a date it would carry a made-up one.
ParseError missing_transaction_date(std::string_view statement, std::size_t row_number);

// The parse_error of a direction column's figure printed with a minus sign.
ParseError signed_amount(std::string_view statement, std::size_t row_number, std::string_view text);

// The last date text a walk read, with the date it read as, and the last
// date turned into India midnight. The rows of one day repeat their date and
// a value date mostly repeats the transaction date, so a long statement
// reads each date text and works out each midnight about once.
class RecentDate {
 public:
  // What `read_text` gives for `text`, asked again only for a text unlike the last.
  template <class Read>
  std::optional<Date> read(std::string_view text, Read&& read_text) {
    return dates_.get(text, std::forward<Read>(read_text));
  }
  // ist_midnight(date), worked out again only for a date unlike the last.
  std::optional<UtcDateTime> midnight(const Date& date) { return midnights_.get(date, ist_midnight); }

 private:
  LastAnswer<std::string, std::optional<Date>> dates_;
  LastAnswer<Date, std::optional<UtcDateTime>> midnights_;
};

// A date cell whose text starts with a digit holds a date, read or not ("31-06-2024"):
// its row's money cells are checked like a dated row's, so that a row whose date
// and amount both fail is named rather than dropped as one where no money moved.
bool looks_dated(std::string_view date_text);

// Whether a row outside the table is one a person would take for a
// transaction: a cell holding a date (a date cell, or text that `read_date`
// reads) and another cell holding an amount, wherever they stand. Read by no
// table's columns, since no heading placed them.
template <class ReadDate>
bool reads_as_transaction(RecentDate& recent_date, RowTexts& row, ReadDate&& read_date) {
  bool date = false;
  bool amount = false;
  for (std::size_t column = 0; column < row.size() && !(date && amount); ++column) {
    if (row.cell(column).is_empty()) continue;
    if (!date && date_of_date_cell(row.cell(column))) {
      date = true;
      continue;
    }
    const std::string_view text = row[column];
    if (!date && looks_dated(text) && recent_date.read(text, read_date)) {
      date = true;
      continue;
    }
    if (!amount && prints_amount(row, column)) amount = true;
  }
  return date && amount;
}


}  // namespace venra
