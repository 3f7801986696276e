/*
 * Helpers that the card statement readers share: date arithmetic for the statement period,
 * white-space stripping for UTF-8 text, ASCII lowering, strict 32-bit integer parsing, double and
 * exact totals of transactions, and the reading of printed summary figures. unmark_figure removes
 * the currency mark and the Cr/Dr mark from a figure. parse_card_figure uses it and makes a credit
 * figure negative. UnreadFigures keeps one note per label for each figure that did not read, and
 * turns those notes into a single derived check. row_amount_from and row_outside_table let a
 * reader find and name a dated row with an amount that stands outside any table.
 */
#include "credit_cards/card_common.hpp"

#include <algorithm>
#include <array>
#include <limits>

#include "base/numbers.hpp"
#include "base/text.hpp"

namespace venra {

Date period_start_before(const Date& statement_date) {
  // Each step falls back to its input when the date library cannot produce a date. A statement
  // dated the 15th of a month gives the 15th of the month before, then the 16th.
  const Date month_back = subtract_one_month(statement_date).value_or(statement_date);
  return add_days(month_back, 1).value_or(month_back);
}

std::string remove_white_space(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    const unsigned char lead = static_cast<unsigned char>(text[i]);
    // The lead byte sets the sequence length. A stray continuation byte (0x80 to 0xBF) is taken as
    // a one-byte unit.
    std::size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    // A sequence cut short at the end of the text is stepped through one byte at a time, so the
    // loop never reads past the end.
    if (i + length > text.size()) length = 1;
    char32_t code = length == 1 ? lead : lead & (length == 2 ? 0x1F : length == 3 ? 0x0F : 0x07);
    // The masked lead bits are followed by six bits from each continuation byte. For example,
    // "\xC2\xA0" gives (0x02 << 6) | 0x20, which is 0xA0.
    for (std::size_t k = 1; k < length; ++k) code = (code << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    // The original bytes are appended rather than re-encoded, so a malformed sequence passes
    // through as printed.
    if (!is_white_space(code)) out.append(text.substr(i, length));
    i += length;
  }
  return out;
}

std::string ascii_lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

std::optional<std::int32_t> parse_int32_text(std::string_view text) {
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  if (text.empty()) return std::nullopt;
  std::int64_t magnitude = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    magnitude = magnitude * 10 + (c - '0');
    // One past the largest magnitude is enough to know it cannot fit.
    if (magnitude > std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1) return std::nullopt;
  }
  // The digit loop allows 2147483648 so that "-2147483648" reads. The range test then turns down
  // "+2147483648".
  const std::int64_t value = negative ? -magnitude : magnitude;
  if (value < std::numeric_limits<std::int32_t>::min() || value > std::numeric_limits<std::int32_t>::max()) {
    return std::nullopt;
  }
  return static_cast<std::int32_t>(value);
}

namespace {

double sum_amounts_as_double(const std::vector<CardTransaction>& transactions, TransactionType type) {
  // Starting from -0.0, an empty list gives -0.0. Since -0.0 + x is x, the first amount is also
  // kept bit for bit.
  double sum = -0.0;
  for (const auto& transaction : transactions) {
    if (transaction.txnType == type) sum += transaction.amount.to_double();
  }
  return sum;
}

}  // namespace

double sum_credit_amounts(const std::vector<CardTransaction>& transactions) {
  return sum_amounts_as_double(transactions, TransactionType::CREDIT);
}

double sum_debit_amounts(const std::vector<CardTransaction>& transactions) {
  return sum_amounts_as_double(transactions, TransactionType::DEBIT);
}

double sum_breakdown(const std::map<std::string, double>& breakdown) {
  double sum = -0.0;
  for (const auto& [owner, value] : breakdown) sum += value;
  return sum;
}

Decimal decimal_or_zero(double value) { return Decimal::from_double(value).value_or(Decimal{}); }

Result<Decimal> sum_card_amounts(const std::vector<CardTransaction>& transactions, TransactionType type) {
  Decimal sum;
  for (const auto& transaction : transactions) {
    if (transaction.txnType != type) continue;
    // VENRA_TRY returns the error from add as soon as the total leaves the decimal range.
    VENRA_TRY(sum, sum.add(transaction.amount));
  }
  return sum;
}

bool is_label_without_digits(std::string_view text) {
  // Empty text is not a label.
  return !text.empty() && std::none_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

MarkedFigure unmark_figure(std::string_view text) {
  static constexpr std::array<std::string_view, 4> kCurrencyMarks = {"rs.", "rs", "inr", "\xE2\x82\xB9" /* ₹ */};
  static constexpr std::array<std::pair<std::string_view, MarkedFigure::Side>, 4> kSides = {{
      {"dr.", MarkedFigure::Side::debit},
      {"dr", MarkedFigure::Side::debit},
      {"cr.", MarkedFigure::Side::credit},
      {"cr", MarkedFigure::Side::credit},
  }};
  MarkedFigure figure{trim(text)};
  // rest is a reference to figure.number, so each trim below rewrites the result.
  std::string_view& rest = figure.number;
  // "rs." is listed before "rs", so its dot is removed too. Only the first mark that matches is
  // stripped.
  for (const auto mark : kCurrencyMarks) {
    // substr clamps on a short text. ascii_lower leaves the ₹ bytes unchanged, so that mark
    // matches exactly.
    if (ascii_lower(rest.substr(0, mark.size())) == mark) {
      rest = trim(rest.substr(mark.size()));
      break;
    }
  }
  // For example, "Rs. 1,200.00 Cr" leaves the number "1,200.00" with side credit.
  for (const auto& [marker, side] : kSides) {
    if (rest.size() >= marker.size() && ascii_lower(rest.substr(rest.size() - marker.size())) == marker) {
      rest = trim(rest.substr(0, rest.size() - marker.size()));
      figure.side = side;
      break;
    }
  }
  return figure;
}

std::optional<Decimal> parse_card_figure(std::string_view text) {
  const MarkedFigure figure = unmark_figure(text);
  if (figure.number.empty()) return std::nullopt;
  // "-500 Cr" is refused because two marks give the direction.
  if (figure.side != MarkedFigure::Side::none && (figure.number.front() == '-' || figure.number.front() == '+')) {
    return std::nullopt;
  }
  auto value = parse_decimal_without_commas(figure.number);
  if (value && figure.side == MarkedFigure::Side::credit) value = value->negated();
  return value;
}

std::optional<Decimal> UnreadFigures::read(std::string_view label, std::string_view text, std::string_view printed) {
  text = trim(text);
  printed = printed.empty() ? text : trim(printed);
  auto value = text.empty() ? std::nullopt : parse_card_figure(text);
  // A reading that succeeds, or a blank one, clears any earlier note for the label, so the note
  // always reflects the latest reading.
  if (value || text.empty()) {
    std::erase_if(unread_, [&](const auto& entry) { return entry.first == label; });
  } else {
    note(label, printed);
  }
  return value;
}

void UnreadFigures::note(std::string_view label, std::string_view printed) {
  // A repeated label replaces its note in place, which keeps the position of its first appearance.
  auto noted = std::find_if(unread_.begin(), unread_.end(), [&](const auto& entry) { return entry.first == label; });
  if (noted != unread_.end()) {
    noted->second = std::string(trim(printed));
  } else {
    unread_.emplace_back(std::string(label), std::string(trim(printed)));
  }
}

bool UnreadFigures::unread(std::string_view label) const {
  return std::any_of(unread_.begin(), unread_.end(), [&](const auto& entry) { return entry.first == label; });
}

void UnreadFigures::add_check(ValidationReport& report) const {
  if (unread_.empty()) return;
  // Produces a note like "not read: Credit Limit 'abc'; Opening Bal '1,2x'".
  std::string note = "not read: ";
  for (std::size_t i = 0; i < unread_.size(); ++i) {
    if (i > 0) note += "; ";
    note += unread_[i].first + " '" + unread_[i].second + "'";
  }
  // The check expects zero and records the count of unread figures as its actual value.
  add_check_if_built(report, derived_check("unread_summary_figures", Decimal(),
                                           Decimal::from_int(static_cast<std::int64_t>(unread_.size())), note));
}

std::optional<std::string_view> row_amount_from(const std::vector<std::string>& cells, std::size_t from) {
  const auto with_paise = [](std::string_view number) {
    return number.find('.') != std::string_view::npos && parse_decimal_without_commas(number).has_value();
  };
  for (std::size_t i = from; i < cells.size(); ++i) {
    const std::string_view text = trim(cells[i]);
    if (text.empty()) continue;
    const std::string_view number = trim(unmark_figure(text).number);
    // The second attempt reads the text before the first space, so "1,234.50 D" matches through
    // "1,234.50".
    if (with_paise(number) || with_paise(number.substr(0, number.find(' ')))) return text;
  }
  return std::nullopt;
}

ParseError row_outside_table(std::string_view statement, std::size_t row_number, std::string_view date,
                             std::string_view amount) {
  return ParseError::parse_error(std::string(statement) + " row " + std::to_string(row_number) + ": dated row '" +
                                 std::string(date) + "' with amount '" + std::string(amount) +
                                 "' outside any transaction table");
}

void add_check_if_built(ValidationReport& report, Result<ValidationCheck> check) {
  // A check that failed to build is dropped, and the result of add_check is ignored.
  if (check.ok()) (void)add_check(report, std::move(check));
}

}  // namespace venra
