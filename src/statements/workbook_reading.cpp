/*
 * Provides the helpers every workbook statement reader shares. find_statement_sheet makes the one
 * choice of sheet that both statement_sheet and statement_fingerprint rest on, so a format is
 * fingerprinted on the same sheet it later parses. Date cells become local date-times, either
 * through serial arithmetic in the 1900 and 1904 systems or by reading ISO text. Row errors are
 * worded in one place, so each reader names the row the same way.
 */
#include "statements/workbook_reading.hpp"

#include <cmath>

#include "base/numbers.hpp"
#include "base/regex.hpp"

namespace venra {

namespace {

// The chosen sheet together with the fingerprint its head gave, so one pass serves both callers.
struct StatementSheet {
  const Sheet* sheet = nullptr;  // none when no sheet is visible
  Fingerprint fingerprint;
};

// Keeps the first visible sheet; when that sheet's head matches with any strength, the search
// stops there. Otherwise the first later visible sheet that matches wins. When none matches, the
// first visible sheet comes back with its no-match fingerprint. For [hidden, notes, statement],
// the notes sheet does not match, so the statement sheet is returned. When every sheet is hidden,
// sheet stays null.
StatementSheet find_statement_sheet(const Workbook& workbook, std::size_t rows, HeadingsMatch match) {
  StatementSheet first;
  for (const Sheet& sheet : workbook.sheets) {
    if (sheet.hidden) continue;
    const Fingerprint fingerprint = match(sheet_head_text(sheet, rows));
    if (!first.sheet) {
      first = {&sheet, fingerprint};
      // Stopping here keeps a matching first sheet even when a later sheet would match more
      // strongly.
      if (fingerprint.strength != Strength::no) break;
    } else if (fingerprint.strength != Strength::no) {
      return {&sheet, fingerprint};
    }
  }
  return first;
}

}  // namespace

// The checks run in this order: the workbook must open, it must have sheets, and one sheet must be
// visible. Each failure gives its own error.
Result<const Sheet*> statement_sheet(ParseContext& context, std::size_t rows, HeadingsMatch match) {
  auto workbook = cached_workbook(context);
  if (!workbook.ok()) return to_parse_error(workbook.error());
  if (workbook.value()->sheets.empty()) return ParseError::invalid_format("No sheets found in workbook");
  const StatementSheet found = find_statement_sheet(*workbook.value(), rows, match);
  if (!found.sheet) return ParseError::invalid_format("No visible sheet in workbook");
  return found.sheet;
}

Fingerprint statement_fingerprint(ParseContext& context, std::size_t rows, HeadingsMatch match) {
  auto workbook = cached_workbook(context);
  if (!workbook.ok()) return Fingerprint::none();
  return find_statement_sheet(*workbook.value(), rows, match).fingerprint;
}

std::optional<LocalDateTime> datetime_of_serial(double serial, DateSystem system) {
  // Beyond 9999-12-31 in either system; also keeps the casts below in range.
  constexpr double kLastSerial = 2958466.0;
  // NaN, infinities and negative serials are refused here as well as serials past the last day, so
  // the int64 cast below cannot overflow.
  if (!std::isfinite(serial) || serial < 0 || serial >= kLastSerial) return std::nullopt;
  const double whole = std::floor(serial);
  auto days = static_cast<std::int64_t>(whole);
  // The fraction of the day is rounded to the nearest second. A fraction just short of 1 rounds to
  // 86400, and that carries into 00:00:00 of the next day.
  auto seconds = static_cast<std::int64_t>(std::llround((serial - whole) * 86400.0));
  if (seconds >= 86400) {
    days += 1;
    seconds -= 86400;
  }
  // In the 1904 system day 0 is 1 January 1904 itself. In the 1900 system, serial 61 is 1899-12-30
  // plus 61 days, which is 1 March 1900. Serial 59 is 1899-12-31 plus 59 days, which is 28
  // February 1900.
  Date base;
  if (system == DateSystem::from_1904) {
    base = Date{1904, 1, 1};
  } else if (days >= 61) {
    base = Date{1899, 12, 30};
  } else if (days >= 1 && days < 60) {
    // Before the 29 February 1900 that the 1900 system counts but the calendar never had.
    base = Date{1899, 12, 31};
  } else {
    // Day 0 is a time of day without a date, day 60 that missing 29 February.
    return std::nullopt;
  }
  // add_days can fail, and then the cell has no date.
  auto date = add_days(base, days);
  if (!date) return std::nullopt;
  LocalDateTime local;
  local.date = *date;
  // After the carry above, seconds is below 86400, so the hour is 0 to 23 and every field fits in
  // uint8_t.
  local.hour = static_cast<std::uint8_t>(seconds / 3600);
  local.minute = static_cast<std::uint8_t>(seconds / 60 % 60);
  local.second = static_cast<std::uint8_t>(seconds % 60);
  return local;
}

std::optional<LocalDateTime> datetime_of_date_cell(const Cell& cell) {
  // Serial cells are tried first. A serial marked as a duration is a length of time, not a date.
  if (const auto serial = cell.date_time()) {
    if (serial->is_duration) return std::nullopt;
    return datetime_of_serial(serial->serial, serial->system);
  }
  if (cell.kind() == CellKind::iso_date_time) {
    const std::string_view text = cell.text();
    if (auto local = parse_local_datetime(text, "%Y-%m-%dT%H:%M:%S")) return local;
    // A fraction of a second or a zone after the time: the date and time before it still stand.
    if (text.size() > 19) {
      if (auto local = parse_local_datetime(text.substr(0, 19), "%Y-%m-%dT%H:%M:%S")) return local;
    }
    // Text that holds only a date gives that date with no time read from it.
    if (auto date = parse_date(text, "%Y-%m-%d")) return LocalDateTime{*date};
  }
  return std::nullopt;
}

// Only the first dd-mm-yyyy match is tried. "stmt_05-04-2024.xls" gives 5 April 2024 at India
// midnight. "31-02-2024" fails parse_date, and the function gives none without looking further.
std::optional<UtcDateTime> generated_date_from_filename(std::optional<std::string_view> filename) {
  if (!filename) return std::nullopt;
  static const Regex dated_name(R"((\d{2}-\d{2}-\d{4}))");
  auto match = dated_name.find(*filename);
  if (!match) return std::nullopt;
  auto date = parse_date(match->str(1), "%d-%m-%Y");
  if (!date) return std::nullopt;
  return ist_midnight(*date);
}

Decimal amount_or_zero(std::string_view text) { return parse_decimal_without_commas(text).value_or(Decimal{}); }

// Adds one to the used range's start row plus the index, which gives the 1-based row the
// spreadsheet shows. A range starting at start.row 4 gives row 5 for index 0.
std::size_t sheet_row_number(const Sheet& sheet, std::size_t index) {
  return std::size_t{sheet.start.row} + index + 1;
}

namespace {

// Builds, for example, "X statement row 12: unreadable amount '1,2x'", quoting the text exactly as
// it was found.
ParseError unreadable_row_text(std::string_view statement, std::size_t row_number, std::string_view what,
                               std::string_view text) {
  return ParseError::parse_error(std::string(statement) + " row " + std::to_string(row_number) + ": unreadable " +
                                 std::string(what) + " '" + std::string(text) + "'");
}

}  // namespace

ParseError unreadable_transaction_date(std::string_view statement, std::size_t row_number, std::string_view text) {
  return unreadable_row_text(statement, row_number, "transaction date", text);
}

ParseError unreadable_amount(std::string_view statement, std::size_t row_number, std::string_view text) {
  return unreadable_row_text(statement, row_number, "amount", text);
}

}  // namespace venra
