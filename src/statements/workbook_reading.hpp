// What every workbook statement reader shares, bank account and card alike:
// finding the sheet that holds the statement, dates from real date cells,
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
#include "detect/detection.hpp"
#include "error/error.hpp"
#include "pipeline/context.hpp"

namespace venra {

// What a format's fingerprint looks for in the head text of a sheet (its
// first rows' cleaned cell texts, upper-cased, one a line): the headings by
// which the format's statement is known, and how surely they tell it.
using HeadingsMatch = Fingerprint (*)(std::string_view head);

// The sheet a person reads as the statement: the first visible sheet, or,
// when the head of its first `rows` rows carries none of the format's
// headings and a later visible sheet's does (a notes sheet in front of the
// statement), the first such sheet. A hidden sheet is never read: it is not
// what the holder sees. A workbook that does not open passes the view's error
// on (invalid_format, parse_error, password kinds); one without sheets is
// invalid_format "No sheets found in workbook", one whose every sheet is
// hidden "No visible sheet in workbook".
Result<const Sheet*> statement_sheet(ParseContext& context, std::size_t rows, HeadingsMatch match);

// The format's fingerprint: `match` on the head of the sheet statement_sheet
// reads. No match when the workbook does not open (the reader then reports
// the view's error itself) or has no visible sheet.
Fingerprint statement_fingerprint(ParseContext& context, std::size_t rows, HeadingsMatch match);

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
