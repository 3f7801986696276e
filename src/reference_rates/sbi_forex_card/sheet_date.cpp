#include "reference_rates/sbi_forex_card/sheet_date.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include "base/numbers.hpp"
#include "base/regex.hpp"
#include "base/text.hpp"

namespace venra {
namespace {

constexpr std::string_view kDateLabel = "DATE";
constexpr std::string_view kTimeLabel = "TIME";

// 9:30 PM, 10.30, 09:30 A.M. IST, 03:40:30 PM: the first such figure
// anywhere in the text. The seconds, when printed, stand between the minutes
// and the AM or PM that settles the hour.
constexpr std::string_view kTimePattern = R"((\d{1,2})[:.](\d{2})(?:[:.](\d{2}))?\s*(?:([AP])\.?M\.?)?)";
// 03/04/2024, 03-04-24, 3.4.2024: day and month in an order the sheet does not
// state. Its pieces may be drawn as words of their own ("15 - 04 - 2024"), and
// the label's line may go on after it ("TIME : 10:15").
constexpr std::string_view kDatePattern = R"(^(\d{1,2})\s*([-/.])\s*(\d{1,2})\s*([-/.])\s*(\d{2}|\d{4})(?:\s|$))";
// 15-APR-2024, 15 Apr 2024, April 15, 2024: a month named leaves no doubt
// which number is the day. Read from the text's first words.
constexpr std::array<std::string_view, 8> kMonthNameFormats = {"%d-%b-%Y", "%d-%b-%y", "%d/%b/%Y", "%d.%b.%Y",
                                                               "%d %b %Y", "%d %b, %Y", "%B %d, %Y", "%B %d %Y"};
constexpr std::size_t kMonthNameWords = 3;  // "April 15, 2024" at most

std::string_view drop_code_points(std::string_view text, std::size_t count) {
  std::size_t at = 0;
  for (std::size_t seen = 0; seen < count && at < text.size(); ++seen) {
    ++at;
    while (at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) ++at;
  }
  return text.substr(at);
}

bool starts_with_label(std::string_view text) {
  const std::string upper = to_upper(trim(text));
  return upper.starts_with(kDateLabel) || upper.starts_with(kTimeLabel);
}

bool is_ascii_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

bool same_letters(std::string_view printed, std::string_view upper_label) {
  return std::equal(printed.begin(), printed.end(), upper_label.begin(), upper_label.end(),
                    [](char a, char b) { return (a >= 'a' && a <= 'z' ? static_cast<char>(a - 'a' + 'A') : a) == b; });
}

// Where `label` stands inside a text run after a blank, as a producer that
// draws "DATE : 15-04-2024 TIME : 16:30" as one run sets it: followed, past
// blanks and colons, by a digit, so that the word in "FROM TIME TO TIME" is
// no label. The position of its first letter; npos when it stands nowhere so.
std::size_t label_inside(std::string_view text, std::string_view label) {
  for (std::size_t at = 1; at + label.size() <= text.size(); ++at) {
    if (!is_ascii_blank(text[at - 1]) || !same_letters(text.substr(at, label.size()), label)) continue;
    std::size_t after = at + label.size();
    while (after < text.size() && (is_ascii_blank(text[after]) || text[after] == ':')) ++after;
    if (after < text.size() && text[after] >= '0' && text[after] <= '9') return at;
  }
  return std::string_view::npos;
}

// The value a label's text gives, up to the other label where one run holds
// both, without the colons after the label.
std::optional<std::string> label_value(std::string_view printed) {
  for (std::string_view other : {kDateLabel, kTimeLabel}) {
    printed = printed.substr(0, label_inside(printed, other));
  }
  std::string_view rest = trim(printed);
  while (rest.starts_with(':')) rest = trim(rest.substr(1));
  if (rest.empty()) return std::nullopt;
  return collapse_whitespace(rest);
}

std::optional<std::int32_t> read_time_of_day(std::string_view value) {
  static const Regex time_pattern(kTimePattern);
  const std::string upper = to_upper(value);
  auto match = time_pattern.find(upper);
  if (!match) return std::nullopt;
  auto hour = parse_ascii_digits<std::uint32_t>(match->str(1));
  auto minute = parse_ascii_digits<std::uint32_t>(match->str(2));
  std::optional<std::uint32_t> second = 0;
  if (!match->str(3).empty()) second = parse_ascii_digits<std::uint32_t>(match->str(3));
  if (!hour || !minute || !second) return std::nullopt;
  if (!match->str(4).empty()) {
    // A 12-hour clock has no 0 and nothing past 12: 25:00 PM or 13:00 AM is
    // a misprint, not 13:00 or 01:00.
    if (*hour < 1 || *hour > 12) return std::nullopt;
    *hour = *hour % 12 + (match->str(4) == "P" ? 12 : 0);
  }
  if (*hour >= 24 || *minute >= 60 || *second >= 60) return std::nullopt;
  return static_cast<std::int32_t>(*hour * 3600 + *minute * 60 + *second);
}

std::optional<Date> date_with_month_name(std::string_view printed) {
  const std::vector<std::string> words = white_space_pieces(printed);
  for (std::size_t count = std::min(words.size(), kMonthNameWords); count > 0; --count) {
    std::string leading = words[0];
    for (std::size_t i = 1; i < count; ++i) leading += ' ' + words[i];
    for (std::string_view format : kMonthNameFormats) {
      if (auto date = parse_date(leading, format)) return date;
    }
  }
  return std::nullopt;
}

}  // namespace

namespace {

// Hands `take` every text a label gives, in the order value_beside_label
// reads them, until `take` says it has what it needs: a page may print a
// label more than once (a signature stamp's "Date:" over the sheet's own),
// but the sheet's own stands near its top, and the rest of a long page's
// words are then never looked at.
template <class Take>
void each_value_beside_label(const PageWords& words, std::string_view label, Take take) {
  const std::vector<PageLine> lines = page_lines(words);
  // A word that begins with the label wins over a label standing inside a
  // run of text, as the sheets that set them apart were read first.
  for (const bool inside_a_run : {false, true}) {
    for (const PageLine& line : lines) {
      for (const PlacedWord* word : line) {
        const std::string_view text = trim(word->text);
        std::string value;
        if (!inside_a_run) {
          if (!to_upper(text).starts_with(label)) continue;
          value = drop_code_points(text, label.size());
        } else {
          const std::size_t at = label_inside(text, label);
          if (at == std::string_view::npos) continue;
          value = text.substr(at + label.size());
        }
        // However the producer grouped the glyphs into words ("DATE", ":",
        // "15-04-2024", or "DATE:" and "15-04-2024"), what follows the label on
        // its line reads as one text, left to right.
        std::vector<const PlacedWord*> after;
        for (const PlacedWord* other : line) {
          if (other->x0 > word->x0) after.push_back(other);
        }
        stable_sort_refs(after, [](const PlacedWord& a, const PlacedWord& b) { return a.x0 < b.x0; });
        // A line that carries both labels gives each the words up to the other.
        for (const PlacedWord* other : after) {
          if (starts_with_label(other->text)) break;
          value += ' ' + other->text;
        }
        if (auto read = label_value(value)) {
          if (take(std::move(*read))) return;
        }
      }
    }
  }
}

// Why a DATE label's text gives no date.
enum class DateFault : std::uint8_t { none, unreadable, not_real, undecided };

// The date a DATE label's text gives, or why it gives none (in `fault`).
Result<Date> read_date_text(std::string_view printed, std::optional<Date> creation_date, DateFault& fault) {
  static const Regex date_pattern(kDatePattern);
  auto match = date_pattern.find(printed);
  const auto unreadable = [&] {
    fault = DateFault::unreadable;
    return ParseError::parse_error("SBI forex card rate sheet prints an unreadable date: '" + std::string(printed) +
                                   "'");
  };
  if (!match) {
    if (auto named = date_with_month_name(printed)) return *named;
    return unreadable();
  }
  if (match->str(2) != match->str(4)) return unreadable();
  auto a = parse_ascii_digits<std::uint32_t>(match->str(1));
  auto b = parse_ascii_digits<std::uint32_t>(match->str(3));
  auto year = parse_ascii_digits<std::uint32_t>(match->str(5));
  if (!a || !b || !year) return unreadable();
  if (match->str(5).size() == 2) *year += 2000;

  const auto day_first = make_date(*year, *b, *a);
  const auto month_first = make_date(*year, *a, *b);
  Date date;
  if (!day_first && !month_first) {
    fault = DateFault::not_real;
    return ParseError::parse_error("SBI forex card rate sheet prints a date that is not a real day");
  } else if (!month_first || (day_first && *day_first == *month_first)) {
    date = *day_first;
  } else if (!day_first) {
    date = *month_first;
  } else if (creation_date == day_first) {
    date = *day_first;
  } else if (creation_date == month_first) {
    date = *month_first;
  } else if (match->str(2) == "-") {
    date = *day_first;
  } else {
    fault = DateFault::undecided;
    return ParseError::parse_error("SBI forex card rate sheet prints '" + std::string(trim(match->str(0))) +
                                   "', which is " + format_date(*day_first) + " or " + format_date(*month_first) +
                                   " and nothing in the file says which");
  }
  return date;
}

}  // namespace

std::optional<std::string> value_beside_label(const PageWords& words, std::string_view label) {
  std::optional<std::string> first;
  each_value_beside_label(words, label, [&](std::string value) {
    first = std::move(value);
    return true;
  });
  return first;
}

Result<SheetDate> read_sheet_date(const PageWords& words, std::optional<Date> creation_date) {
  // A signature stamp drawn over the page prints a label of its own ("Date:
  // 2024.05.01 10:20:30 +05'30'"): a label whose text is no date at all is
  // passed over for the next. A date the sheet prints ambiguously or wrongly
  // still fails, rather than let another label's date stand for it.
  std::optional<Result<Date>> decided;
  std::optional<ParseError> unreadable_dates;
  each_value_beside_label(words, kDateLabel, [&](std::string text) {
    DateFault fault = DateFault::none;
    auto date = read_date_text(trim(text), creation_date, fault);
    if (date.ok() || fault != DateFault::unreadable) {
      decided = std::move(date);
      return true;
    }
    if (!unreadable_dates) {
      unreadable_dates = std::move(date).error();
    } else {
      unreadable_dates->text += "; beside another DATE label: '" + std::string(trim(text)) + "'";
    }
    return false;
  });
  if (!decided && !unreadable_dates) return ParseError::parse_error("SBI forex card rate sheet prints no date");

  std::optional<std::int32_t> time_of_day;
  if (auto time_text = value_beside_label(words, kTimeLabel)) time_of_day = read_time_of_day(*time_text);

  if (!decided) return *unreadable_dates;
  if (!decided->ok()) return std::move(*decided).error();
  return SheetDate{**decided, time_of_day};
}

std::optional<std::string> date_other_than(const PageWords& words, const Date& date) {
  std::optional<std::string> other;
  each_value_beside_label(words, kDateLabel, [&](std::string text) {
    // Read as `date` wherever the day and month may stand either way round.
    DateFault fault = DateFault::none;
    auto read = read_date_text(trim(text), date, fault);
    if (read.ok()) {
      if (*read != date) other = std::string(trim(text));
      return true;
    }
    if (fault == DateFault::undecided) {
      other = std::string(trim(text));
      return true;
    }
    return fault == DateFault::not_real;
  });
  return other;
}

}  // namespace venra
