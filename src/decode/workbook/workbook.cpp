#include "decode/workbook/workbook.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <optional>

#include "base/text.hpp"
#include "decode/workbook/readers.hpp"
#include "pipeline/context.hpp"

namespace venra {
namespace {


std::string_view error_text(CellError error) {
  switch (error) {
    case CellError::div0: return "#DIV/0!";
    case CellError::na: return "#N/A";
    case CellError::name: return "#NAME?";
    case CellError::null: return "#NULL!";
    case CellError::num: return "#NUM!";
    case CellError::ref: return "#REF!";
    case CellError::value: return "#VALUE!";
    case CellError::data: return "#DATA!";
  }
  return "";
}

// Rewrites to_chars' exponent form ("1.5e-07", "1e+21") as a plain decimal
// with the same digits.
std::string expand_exponent(std::string_view text) {
  std::string out;
  if (!text.empty() && text.front() == '-') {
    out.push_back('-');
    text.remove_prefix(1);
  }
  const auto e = text.find('e');
  if (e == std::string_view::npos) {
    out.append(text);
    return out;
  }
  int exponent = 0;
  std::string_view exp_text = text.substr(e + 1);
  if (!exp_text.empty() && exp_text.front() == '+') exp_text.remove_prefix(1);
  std::from_chars(exp_text.data(), exp_text.data() + exp_text.size(), exponent);
  const std::string_view mantissa = text.substr(0, e);
  std::string digits;
  int point = 0;  // digits before the point
  bool seen_point = false;
  for (char c : mantissa) {
    if (c == '.') {
      seen_point = true;
      continue;
    }
    digits.push_back(c);
    if (!seen_point) ++point;
  }
  point += exponent;
  if (point <= 0) {
    out += "0.";
    out.append(static_cast<std::size_t>(-point), '0');
    out += digits;
  } else if (static_cast<std::size_t>(point) >= digits.size()) {
    out += digits;
    out.append(static_cast<std::size_t>(point) - digits.size(), '0');
  } else {
    out.append(digits, 0, static_cast<std::size_t>(point));
    out.push_back('.');
    out.append(digits, static_cast<std::size_t>(point));
  }
  return out;
}

// A text cell's display text is the text it holds, read where it stands:
// readers ask for every cell of every row, and copies of a long statement add up.
bool is_text(const Cell& cell) { return cell.kind() == CellKind::text; }

// A text cell without U+0000 is clean once trimmed, where it stands.
bool clean_once_trimmed(const Cell& cell) {
  return is_text(cell) && cell.text().find('\0') == std::string_view::npos;
}

std::string clean_text(const Cell& cell) {
  if (clean_once_trimmed(cell)) return std::string(trim(cell.text()));
  // Numbers, booleans and error codes print neither blanks nor U+0000, so
  // their display text is already clean.
  if (!cell.has_text()) return cell_text(cell);
  return std::string(trim(remove_nul_chars(cell_text(cell))));
}

// How far, in units of the last place, a double may stray from a whole
// number of hundredths and still be that number. A sheet that computes its
// balances by formulas stores the sum's binary rounding (92069.26000000001
// for a cell that shows 92,069.26); a sum of a few figures strays a unit or
// two, while a figure of three or more places lies thousands of units away.
constexpr std::uint64_t kNoiseUnits = 4;

std::uint64_t units_apart(double a, double b) {
  std::int64_t ia, ib;
  std::memcpy(&ia, &a, sizeof a);
  std::memcpy(&ib, &b, sizeof b);
  return ia > ib ? static_cast<std::uint64_t>(ia - ib) : static_cast<std::uint64_t>(ib - ia);
}

// Amounts are most of the floats a statement holds. When the value is the
// double nearest to a whole number of hundredths, that number of hundredths
// is its shortest round-trip form: below 2^40 doubles lie far closer together
// than a hundredth, so no other decimal of two places or fewer reads back as
// the same double. Writing it directly spares the general shortest-digits
// search. A value a few units off that double is the noise of arithmetic on
// it and shows as it too, as the spreadsheet shows it. Zero is left to the
// search for the sign of -0.
std::optional<std::int64_t> hundredths_of(double value) {
  constexpr double kBelow = 1099511627776.0;  // 2^40
  if (!(value != 0.0 && std::fabs(value) < kBelow)) return std::nullopt;
  const double scaled = std::nearbyint(value * 100.0);
  const double nearest = scaled / 100.0;
  // Same signs only: the bit patterns of doubles of one sign count their units.
  if (nearest != value && (scaled == 0.0 || units_apart(nearest, value) > kNoiseUnits)) return std::nullopt;
  return static_cast<std::int64_t>(scaled);
}

std::optional<std::string> hundredths_text(double value) {
  const auto signed_hundredths = hundredths_of(value);
  if (!signed_hundredths) return std::nullopt;
  auto hundredths = static_cast<std::uint64_t>(std::abs(*signed_hundredths));
  char buffer[32];
  char* end = buffer + sizeof buffer;
  char* start = end;
  const auto fraction = static_cast<int>(hundredths % 100);
  if (fraction != 0) {
    if (fraction % 10 != 0) *--start = static_cast<char>('0' + fraction % 10);
    *--start = static_cast<char>('0' + fraction / 10);
    *--start = '.';
  }
  std::uint64_t whole = hundredths / 100;
  do {
    *--start = static_cast<char>('0' + whole % 10);
    whole /= 10;
  } while (whole != 0);
  if (value < 0) *--start = '-';
  return std::string(start, end);
}

// A finite non-zero value as a spreadsheet shows it: `digits` / 10^`scale`,
// trailing zeros of the fraction dropped; a negative scale stands for zeros
// after the digits.
struct ShownNumber {
  std::uint64_t digits = 0;
  int scale = 0;
  bool negative = false;
};

// How many significant digits a spreadsheet shows at most.
constexpr int kShownDigits = 15;

// How far a format's places may move a figure: no more than the binary noise
// of arithmetic on it. A cell holding paise under "#,##0" still holds them;
// the sheet only hides them, and a reader must not lose them.
constexpr int kNoiseExponent = -5;  // 0.00001

// The value to 15 significant digits, then, when the format fixes `places`
// and rounding to them half away from zero moves the value by less than
// 0.00001, so rounded: a spreadsheet rounds what it stores to 15 digits
// before it formats it, so 0.30000000000000004 formatted "0.00" shows 0.3.
ShownNumber shown_number(double value, std::optional<unsigned> places) {
  char buffer[40];
  // d.dddddddddddddde±x: 15 digits, correctly rounded from the stored value.
  const auto result =
      std::to_chars(buffer, buffer + sizeof buffer, std::fabs(value), std::chars_format::scientific, kShownDigits - 1);
  const std::string_view text(buffer, static_cast<std::size_t>(result.ptr - buffer));
  const auto e = text.find('e');
  ShownNumber shown;
  shown.negative = std::signbit(value);
  int exponent = 0;
  std::from_chars(text.data() + e + (text[e + 1] == '+' ? 2 : 1), text.data() + text.size(), exponent);
  for (char c : text.substr(0, e)) {
    if (c != '.') shown.digits = shown.digits * 10 + static_cast<std::uint64_t>(c - '0');
  }
  shown.scale = kShownDigits - 1 - exponent;
  if (places && shown.scale > static_cast<int>(*places)) {
    const int drop = shown.scale - static_cast<int>(*places);
    // The move, in units of the last of the 15 digits, and the noise bound
    // in the same units: 10^(scale - 5), unbounded past 19 digits.
    std::uint64_t kept = 0, moved = shown.digits;
    if (drop <= kShownDigits) {
      std::uint64_t unit = 1;
      for (int i = 0; i < drop; ++i) unit *= 10;
      const std::uint64_t rest = shown.digits % unit;
      const bool up = rest >= unit / 2;
      kept = shown.digits / unit + (up ? 1 : 0);
      moved = up ? unit - rest : rest;
    }
    const int bound_exponent = shown.scale + kNoiseExponent;
    bool within_noise = bound_exponent >= 19;
    if (!within_noise && bound_exponent > 0) {
      std::uint64_t bound = 1;
      for (int i = 0; i < bound_exponent; ++i) bound *= 10;
      within_noise = moved < bound;
    }
    if (within_noise || moved == 0) {
      shown.digits = kept;
      shown.scale = static_cast<int>(*places);
    }
  }
  while (shown.scale > 0 && shown.digits != 0 && shown.digits % 10 == 0) {
    shown.digits /= 10;
    --shown.scale;
  }
  if (shown.digits == 0) {
    shown.scale = 0;
    shown.negative = false;  // a figure rounded away shows as 0
  }
  return shown;
}

std::string shown_text(const ShownNumber& shown) {
  std::string digits = std::to_string(shown.digits);
  std::string out = shown.negative ? "-" : "";
  if (shown.scale <= 0) {
    out += digits;
    if (shown.digits != 0) out.append(static_cast<std::size_t>(-shown.scale), '0');
  } else if (digits.size() > static_cast<std::size_t>(shown.scale)) {
    out.append(digits, 0, digits.size() - static_cast<std::size_t>(shown.scale));
    out.push_back('.');
    out.append(digits, digits.size() - static_cast<std::size_t>(shown.scale));
  } else {
    out += "0.";
    out.append(static_cast<std::size_t>(shown.scale) - digits.size(), '0');
    out += digits;
  }
  return out;
}

// A whole value shows as stored: no binary noise makes a fraction of it.
bool is_whole(double value) { return std::nearbyint(value) == value; }

}  // namespace

std::string float_text(double value, std::optional<unsigned> places) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
  // Whatever places the format shows, rounding a figure in hundredths to
  // fewer would move it by a hundredth or more: it shows as it is.
  if (auto text = hundredths_text(value)) return std::move(*text);
  if (!is_whole(value)) return shown_text(shown_number(value, places));
  char buffer[64];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return expand_exponent(std::string_view(buffer, static_cast<std::size_t>(result.ptr - buffer)));
}

std::optional<Decimal> number_cell_decimal(const Cell& cell) {
  if (cell.kind() == CellKind::integer) return Decimal::from_int(cell.integer());
  if (cell.kind() != CellKind::number) return std::nullopt;
  const double value = cell.number();
  if (value == 0.0) return Decimal{};  // "0" and "-0" both read as a zero without sign
  const auto hundredths = hundredths_of(value);
  if (!hundredths) {
    if (!std::isfinite(value) || is_whole(value)) return std::nullopt;
    const ShownNumber shown = shown_number(value, cell.shown_places());
    if (shown.scale < 0) return std::nullopt;
    return Decimal::from_parts(shown.digits, shown.scale, shown.negative);
  }
  // The display text drops the fraction's trailing zeros, and a decimal keeps
  // the places its text shows: 12.5 is 125 at scale 1, not 1250 at scale 2.
  auto magnitude = static_cast<std::uint64_t>(std::abs(*hundredths));
  int scale = 2;
  while (scale > 0 && magnitude % 10 == 0) {
    magnitude /= 10;
    --scale;
  }
  return Decimal::from_parts(magnitude, scale, *hundredths < 0);
}

Cell::Cell(DateTimeSerial value) : kind_(CellKind::date_time) {
  payload_.number = value.serial;
  bits_ = static_cast<std::uint8_t>((value.system == DateSystem::from_1904 ? kFrom1904 : 0) |
                                    (value.is_duration ? kDuration : 0));
}

void Cell::own(CellKind kind, std::string_view text) {
  kind_ = kind;
  size_ = static_cast<std::uint32_t>(text.size());
  bits_ = kOwned;
  char* copy = new char[text.size() + 1];
  std::memcpy(copy, text.data(), text.size());
  payload_.text = copy;
}

void Cell::release() { delete[] payload_.text; }

Cell& Cell::operator=(const Cell& other) {
  if (this != &other) *this = Cell(other);
  return *this;
}

std::optional<DateTimeSerial> Cell::date_time() const {
  if (kind_ != CellKind::date_time) return std::nullopt;
  return DateTimeSerial{payload_.number, (bits_ & kFrom1904) ? DateSystem::from_1904 : DateSystem::from_1900,
                        (bits_ & kDuration) != 0};
}

bool Cell::operator==(const Cell& other) const {
  if (kind_ != other.kind_) return false;
  switch (kind_) {
    case CellKind::integer: return integer() == other.integer();
    case CellKind::number: return number() == other.number() && shown_places() == other.shown_places();
    case CellKind::date_time: return date_time() == other.date_time();
    case CellKind::boolean:
    case CellKind::error: return bits_ == other.bits_;
    case CellKind::text:
    case CellKind::iso_date_time:
    case CellKind::iso_duration: return text() == other.text();
    case CellKind::empty: return true;
  }
  return false;
}

std::string cell_text(const Cell& cell) {
  switch (cell.kind()) {
    case CellKind::integer: return std::to_string(cell.integer());
    case CellKind::number: return float_text(cell.number(), cell.shown_places());
    case CellKind::date_time: return float_text(cell.date_time()->serial);
    case CellKind::boolean: return cell.boolean() ? "true" : "false";
    case CellKind::error: return std::string(error_text(cell.error()));
    case CellKind::text:
    case CellKind::iso_date_time:
    case CellKind::iso_duration: return std::string(cell.text());
    case CellKind::empty: break;
  }
  return {};
}

namespace {

// A reader walks tens of thousands of rows; refilling the strings of the
// previous row keeps their buffers, where a fresh vector allocates every long
// text again. `Fill` writes one cell's text into the string it is given.
template <class Fill>
void fill_row_texts(std::span<const Cell> row, std::vector<std::string>& out, Fill fill) {
  out.resize(row.size());
  for (std::size_t i = 0; i < row.size(); ++i) fill(row[i], out[i]);
}

void assign_cell_text(const Cell& cell, std::string& out) {
  if (is_text(cell)) {
    out.assign(cell.text());
  } else {
    out = cell_text(cell);
  }
}

void assign_clean_text(const Cell& cell, std::string& out) {
  if (clean_once_trimmed(cell)) {
    out.assign(trim(cell.text()));
  } else if (cell.is_empty()) {
    out.clear();
  } else {
    out = clean_text(cell);
  }
}

void assign_trimmed_text(const Cell& cell, std::string& out) {
  if (is_text(cell)) {
    out.assign(trim(cell.text()));
  } else if (cell.is_empty()) {
    out.clear();
  } else if (!cell.has_text()) {
    out = cell_text(cell);  // no blanks to trim, as above
  } else {
    out.assign(trim(cell_text(cell)));
  }
}

}  // namespace

void row_cell_texts(std::span<const Cell> row, std::vector<std::string>& out) {
  fill_row_texts(row, out, assign_cell_text);
}

void row_cell_texts_clean(std::span<const Cell> row, std::vector<std::string>& out) {
  fill_row_texts(row, out, assign_clean_text);
}

void row_cell_texts_trimmed(std::span<const Cell> row, std::vector<std::string>& out) {
  fill_row_texts(row, out, assign_trimmed_text);
}

std::vector<std::string> row_cell_texts(std::span<const Cell> row) {
  std::vector<std::string> out;
  row_cell_texts(row, out);
  return out;
}

std::vector<std::string> row_cell_texts_clean(std::span<const Cell> row) {
  std::vector<std::string> out;
  row_cell_texts_clean(row, out);
  return out;
}

std::vector<std::string> row_cell_texts_trimmed(std::span<const Cell> row) {
  std::vector<std::string> out;
  row_cell_texts_trimmed(row, out);
  return out;
}

void RowTexts::start(std::span<const Cell> row) {
  row_ = row;
  if (views_.size() < row.size()) {
    written_.resize(row.size());
    views_.resize(row.size());
    viewed_in_.resize(row.size(), 0);
  }
  if (++rows_started_ == 0) {
    // After 2^32 rows the count comes round to what old marks hold.
    std::fill(viewed_in_.begin(), viewed_in_.end(), 0);
    rows_started_ = 1;
  }
}

std::string_view RowTexts::view(std::size_t i) {
  const Cell& cell = row_[i];
  if (grade_ == TextGrade::clean ? clean_once_trimmed(cell) : is_text(cell)) {
    views_[i] = trim(cell.text());
  } else {
    if (grade_ == TextGrade::clean) {
      assign_clean_text(cell, written_[i]);
    } else {
      assign_trimmed_text(cell, written_[i]);
    }
    views_[i] = written_[i];
  }
  viewed_in_[i] = rows_started_;
  return views_[i];
}

std::span<const std::string_view> RowTexts::all() {
  for (std::size_t i = 0; i < row_.size(); ++i) (*this)[i];
  return std::span<const std::string_view>(views_).first(row_.size());
}

MergedRows::MergedRows(const Sheet& sheet) : start_(sheet.start), end_(sheet.end) {
  for (const CellRange& block : sheet.merged) {
    if (block.last.row <= block.first.row || block.first.row < start_.row || block.first.row > end_.row) continue;
    blocks_.push_back(block);
  }
  std::sort(blocks_.begin(), blocks_.end(), [](const CellRange& a, const CellRange& b) {
    return std::pair{a.first.col, a.first.row} < std::pair{b.first.col, b.first.row};
  });
}

std::size_t MergedRows::shown_row(std::size_t row, std::size_t column) const {
  const std::uint64_t at_row = std::uint64_t{start_.row} + row, at_col = std::uint64_t{start_.col} + column;
  // The last block that starts in the column at or above the row.
  const auto after = std::upper_bound(blocks_.begin(), blocks_.end(), std::pair{at_col, at_row},
                                      [](const std::pair<std::uint64_t, std::uint64_t>& key, const CellRange& b) {
                                        return key < std::pair<std::uint64_t, std::uint64_t>{b.first.col, b.first.row};
                                      });
  if (after == blocks_.begin()) return row;
  const CellRange& block = *std::prev(after);
  if (block.first.col != at_col || at_row > block.last.row) return row;
  return block.first.row - start_.row;
}

std::string workbook_head_text(const Workbook& workbook, std::size_t rows) {
  for (const Sheet& sheet : workbook.sheets) {
    if (!sheet.hidden) return sheet_head_text(sheet, rows);
  }
  return {};
}

std::string sheet_head_text(const Sheet& sheet, std::size_t rows) {
  std::string out;
  const std::size_t count = std::min(rows, sheet.row_count());
  for (std::size_t r = 0; r < count; ++r) {
    for (const Cell& cell : sheet.row(r)) {
      const std::string text = clean_text(cell);
      if (text.empty()) continue;
      out += text;
      out.push_back('\n');
    }
  }
  return to_upper(out);
}

Result<Workbook, DecodeError> open_workbook(std::string_view bytes) {
  using Opener = KindResult<Workbook> (*)(std::string_view);
  for (Opener open : std::initializer_list<Opener>{&open_xls, &open_xlsx, &open_xlsb, &open_ods}) {
    auto result = open(bytes);
    if (result.ok()) return std::move(result).value();
    if (result.error().over_limit) return DecodeError::not_this_kind(std::move(result).error().text);
  }
  return DecodeError::not_this_kind(std::string(kCannotDetectFormat));
}

Result<const Workbook*, DecodeError> cached_workbook(ParseContext& context) {
  auto view = context.workbook_view.get([&] { return open_workbook(context.bytes); });
  if (!view.ok()) return std::move(view).error();
  return static_cast<const Workbook*>(view.value());
}

}  // namespace venra
