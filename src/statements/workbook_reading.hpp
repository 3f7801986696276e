// What every workbook statement reader shares, bank account and card alike:
// getting at the first sheet and its head text, dates from real date cells,
// money cells, the generated date a file name carries, and naming a row the
// reader could not read.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "base/dates.hpp"
#include "base/decimal.hpp"
#include "decode/workbook/workbook.hpp"
#include "error/error.hpp"
#include "pipeline/context.hpp"

namespace venra {

// The first sheet of the call's workbook. A workbook that does not open passes
// the view's error on (invalid_format, parse_error, password kinds); one
// without sheets is invalid_format "No sheets found in workbook".
Result<const Sheet*> first_workbook_sheet(ParseContext& context);

// The upper-cased head text of the first `rows` rows of the first sheet, or
// none when the workbook does not open (a fingerprint then answers no match
// and the reader reports the view's error itself).
std::optional<std::string> statement_head_text(ParseContext& context, std::size_t rows);

// The date and time a date cell holds: a spreadsheet serial number in either
// date system, or an OpenDocument ISO date-time text. None for any other cell,
// a duration, a time of day without a date, or a serial outside the calendar.
// Banks write dates either way; the display text of a serial ("45383") is no
// date text, so readers ask this first.
std::optional<LocalDateTime> datetime_of_date_cell(const Cell& cell);
// Inline, and quick to refuse: readers ask it of every row's date cells, and
// in most exports those are texts.
inline std::optional<Date> date_of_date_cell(const Cell& cell) {
  if (cell.kind() != CellKind::date_time && cell.kind() != CellKind::iso_date_time) return std::nullopt;
  auto local = datetime_of_date_cell(cell);
  if (!local) return std::nullopt;
  return local->date;
}

// A spreadsheet serial in the 1900 date system (1899-12-30 as day 0 from
// 1 March 1900 on) as a local date-time, to the nearest second.
std::optional<LocalDateTime> datetime_of_serial(double serial, DateSystem system);

// 00:00 India time on the first dd-mm-yyyy date in the file name, when it is a
// real date; several banks name their downloads after the day they were made.
std::optional<UtcDateTime> generated_date_from_filename(std::optional<std::string_view> filename);

// The amount a money cell prints, thousands commas allowed; zero for a blank or
// unreadable cell, since a row leaves the column of the other direction empty.
// The text comes trimmed: blanks are not read past.
Decimal amount_or_zero(std::string_view text);

// The row number a spreadsheet shows for row `index` of the sheet's used range.
std::size_t sheet_row_number(const Sheet& sheet, std::size_t index);

// The parse_error of a transaction row that carries an amount but no readable
// date, naming the statement, the row as the spreadsheet numbers it and the
// text found, so that the user can find the row.
ParseError unreadable_transaction_date(std::string_view statement, std::size_t row_number, std::string_view text);

// The parse_error of a dated transaction row whose money cell (amount or
// balance) holds text that is no amount: a zero in its place would pass for a
// figure the statement printed. Names the row and the text as above.
ParseError unreadable_amount(std::string_view statement, std::size_t row_number, std::string_view text);

}  // namespace venra
