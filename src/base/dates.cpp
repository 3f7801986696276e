/*
 * Converts between calendar dates, day numbers counted from 1970-01-01, and UTC second counts, all
 * confined to the years kMinYear to kMaxYear. Parsers read pattern-driven text, RFC 3339
 * timestamps and day-first bank dates, and formatters write ISO dates and RFC 3339 text. India
 * time is handled as a fixed offset from UTC. US Eastern time is derived from a table of
 * daylight-saving spans, and local times are mapped back to UTC by trying each candidate offset.
 * Most results are optional, empty whenever a value leaves the range or fails validation.
 */
#include "base/dates.hpp"

#include <algorithm>
#include <array>
#include <vector>

#include "base/text.hpp"

namespace venra {
namespace {

constexpr std::int64_t kSecondsPerDay = 86400;

// Division rounding toward negative infinity: floor_div(-1, 86400) is -1 where plain division
// gives 0, so a second before 1970 falls on the previous day.
std::int64_t floor_div(std::int64_t a, std::int64_t b) {
  std::int64_t q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

// Day numbers of the range's first and last dates, computed once.
std::int64_t min_day() {
  // A function-local static, so the day number is computed on first use and reused after that.
  static const std::int64_t day = days_from_civil(Date{kMinYear, 1, 1});
  return day;
}
std::int64_t max_day() {
  static const std::int64_t day = days_from_civil(Date{kMaxYear, 12, 31});
  return day;
}
std::int64_t min_second() { return min_day() * kSecondsPerDay; }
// The last second of the last day: the day's start plus 86399.
std::int64_t max_second() { return max_day() * kSecondsPerDay + kSecondsPerDay - 1; }

bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }
// Treats tab, LF, VT, FF and CR, the characters '\t' to '\r', as space along with ' '.
bool is_ascii_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

constexpr std::array<std::string_view, 12> kMonthNames = {"january", "february", "march",     "april",
                                                          "may",     "june",     "july",      "august",
                                                          "september", "october", "november", "december"};

// Reads `min_digits` to `max_digits` ASCII digits at `pos`; none when fewer are there.
std::optional<std::int64_t> read_digits(std::string_view text, std::size_t& pos, int min_digits, int max_digits) {
  std::int64_t value = 0;
  int count = 0;
  // Stops at max_digits even when more digits follow, so "2024" read for at most two digits leaves
  // "24" for the pattern's next field.
  while (pos < text.size() && count < max_digits && is_ascii_digit(text[pos])) {
    value = value * 10 + (text[pos] - '0');
    ++pos;
    ++count;
  }
  if (count < min_digits) return std::nullopt;
  return value;
}

void skip_space(std::string_view text, std::size_t& pos) {
  while (pos < text.size() && is_ascii_space(text[pos])) ++pos;
}

// A month name at `pos`, full names tried before the three-letter ones so
// that "March" is not read as "Mar" followed by "ch".
std::optional<int> read_month_name(std::string_view text, std::size_t& pos) {
  auto matches = [&](std::string_view name) {
    // Assumes pos is at most text.size(); a name longer than what remains cannot match.
    if (text.size() - pos < name.size()) return false;
    for (std::size_t i = 0; i < name.size(); ++i) {
      if (ascii_lower(text[pos + i]) != name[i]) return false;
    }
    return true;
  };
  for (int m = 0; m < 12; ++m) {
    if (matches(kMonthNames[m])) {
      pos += kMonthNames[m].size();
      return m + 1;
    }
  }
  for (int m = 0; m < 12; ++m) {
    if (matches(kMonthNames[m].substr(0, 3))) {
      pos += 3;
      return m + 1;
    }
  }
  return std::nullopt;
}

struct Fields {
  std::optional<std::int64_t> year, month, day;
  std::int64_t hour = 0, minute = 0, second = 0;
};

// Walks pattern and text together. Any space in the pattern matches a run of zero or more spaces,
// other literals must match exactly, and each % field fills one member of Fields. The whole text
// must be consumed. When a field repeats, the later value wins.
std::optional<Fields> parse_fields(std::string_view text, std::string_view pattern) {
  Fields f;
  std::size_t pos = 0;
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    const char p = pattern[i];
    if (p != '%') {
      if (is_ascii_space(p)) {
        skip_space(text, pos);
        continue;
      }
      if (pos >= text.size() || text[pos] != p) return std::nullopt;
      ++pos;
      continue;
    }
    // A % at the very end of the pattern fails the parse.
    if (++i >= pattern.size()) return std::nullopt;
    const char field = pattern[i];
    if (field == '%') {
      if (pos >= text.size() || text[pos] != '%') return std::nullopt;
      ++pos;
      continue;
    }
    if (field == 'b' || field == 'B') {
      auto month = read_month_name(text, pos);
      if (!month) return std::nullopt;
      f.month = *month;
      continue;
    }
    // Numeric fields skip leading spaces, so "% d" style padding such as " 5" still reads.
    skip_space(text, pos);
    std::optional<std::int64_t> value;
    switch (field) {
      // Exactly four digits: a pattern written for "dd/mm/yyyy" must not read
      // "18/02/24" as the year 24; readers that also meet two-digit years try %y.
      case 'Y': value = read_digits(text, pos, 4, 4); if (value) f.year = value; break;
      case 'y':
        value = read_digits(text, pos, 2, 2);
        // Two-digit years pivot at 70: "69" becomes 2069 and "70" becomes 1970.
        if (value) f.year = *value < 70 ? 2000 + *value : 1900 + *value;
        break;
      case 'm': value = read_digits(text, pos, 1, 2); if (value) f.month = value; break;
      case 'd': value = read_digits(text, pos, 1, 2); if (value) f.day = value; break;
      case 'H': value = read_digits(text, pos, 1, 2); if (value) f.hour = *value; break;
      case 'M': value = read_digits(text, pos, 1, 2); if (value) f.minute = *value; break;
      case 'S': value = read_digits(text, pos, 1, 2); if (value) f.second = *value; break;
      default: return std::nullopt;
    }
    if (!value) return std::nullopt;
  }
  // Trailing text makes the parse fail, so "18/02/2024x" is not read as a date.
  if (pos != text.size()) return std::nullopt;
  return f;
}

// Zero-padded decimal digits without the cost of a printf per field: the
// output writes several of these for every transaction.
void append_padded(std::string& out, std::int64_t value, int width) {
  char buffer[24];
  int length = 0;
  // The magnitude is taken in unsigned arithmetic so that negating the smallest int64 does not
  // overflow.
  std::uint64_t magnitude = value < 0 ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
  do {
    buffer[length++] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  if (value < 0) out += '-';
  // Width is a minimum, never a limit: 7 at width 2 writes "07", -5 at width 4 writes "-0005", and
  // 12345 at width 4 keeps all five digits.
  for (int i = length; i < width; ++i) out += '0';
  while (length > 0) out += buffer[--length];
}

// Strict fixed-width digits for RFC 3339.
bool fixed_digits(std::string_view text, std::size_t pos, int width, int& out) {
  // Out-of-range positions fail here, before any byte is read.
  if (pos + width > text.size()) return false;
  int value = 0;
  for (int i = 0; i < width; ++i) {
    if (!is_ascii_digit(text[pos + i])) return false;
    value = value * 10 + (text[pos + i] - '0');
  }
  out = value;
  return true;
}

// A u32 the way the date normaliser reads its numbers: one optional leading
// "+", then digits only, within 32 bits.
std::optional<std::uint32_t> read_u32(std::string_view text) {
  // Only one leading "+" is dropped; "+07" reads as 7, and "" or "+" alone reads as nothing.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : text) {
    if (!is_ascii_digit(c)) return std::nullopt;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
    // Checked after every digit, so the 64-bit accumulator cannot overflow however long the text
    // is.
    if (value > 0xFFFFFFFFull) return std::nullopt;
  }
  return static_cast<std::uint32_t>(value);
}

std::string two_digits_at_least(std::uint32_t value) {
  std::string out;
  append_padded(out, value, 2);
  return out;
}

// Keeps empty pieces: "a//b" split at '/' gives "a", "" and "b", and an empty text gives one empty
// piece.
std::vector<std::string_view> split_at(std::string_view text, char separator) {
  std::vector<std::string_view> pieces;
  std::size_t start = 0;
  while (true) {
    std::size_t at = text.find(separator, start);
    if (at == std::string_view::npos) {
      pieces.push_back(text.substr(start));
      return pieces;
    }
    pieces.push_back(text.substr(start, at - start));
    start = at + 1;
  }
}

}  // namespace

// Gregorian rule: 2024 and 2000 are leap years, 1900 is not.
bool is_leap_year(std::int64_t year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int days_in_month(std::int64_t year, std::int64_t month) {
  static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // Returns 0 for a month outside 1 to 12, so any day check against it fails.
  if (month < 1 || month > 12) return 0;
  if (month == 2 && is_leap_year(year)) return 29;
  return kDays[month - 1];
}

bool is_valid_date(const Date& date) {
  // The month is not tested directly; a bad month gives days_in_month 0, and no day of 1 or more
  // passes.
  return date.year >= kMinYear && date.year <= kMaxYear && date.day >= 1 &&
         date.day <= days_in_month(date.year, date.month);
}

std::optional<Date> make_date(std::int64_t year, std::int64_t month, std::int64_t day) {
  if (year < kMinYear || year > kMaxYear || month < 1 || month > 12 || day < 1) return std::nullopt;
  if (day > days_in_month(year, month)) return std::nullopt;
  // All three values were range-checked above, so the narrowing casts cannot truncate.
  return Date{static_cast<std::int32_t>(year), static_cast<std::uint8_t>(month), static_cast<std::uint8_t>(day)};
}

// Counts days in 400-year eras that start on 1 March, so that the leap day
// falls at the end of each counted year.
std::int64_t days_from_civil(const Date& date) {
  // January and February count as months 11 and 12 of the year before. Worked through for
  // 2024-03-01: era 5, year_of_era 24, day_of_year 0, day_of_era 8766, giving 5*146097 + 8766 -
  // 719468 = 19783.
  const std::int64_t y = static_cast<std::int64_t>(date.year) - (date.month <= 2 ? 1 : 0);
  const std::int64_t era = floor_div(y, 400);
  const std::int64_t year_of_era = y - era * 400;
  const std::int64_t shifted_month = date.month > 2 ? date.month - 3 : date.month + 9;
  // Maps March to 0 through February to 11, giving each month's first day; the 153-day, five-month
  // cycle fits 31,30,31,30,31.
  const std::int64_t day_of_year = (153 * shifted_month + 2) / 5 + date.day - 1;
  const std::int64_t day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
  // 146097 is the number of days in 400 Gregorian years. Subtracting 719468 moves day 0 to
  // 1970-01-01.
  return era * 146097 + day_of_era - 719468;
}

std::optional<Date> date_from_days(std::int64_t days) {
  // The range check comes first, so every result fits Date's narrow fields and is a valid date.
  if (days < min_day() || days > max_day()) return std::nullopt;
  const std::int64_t z = days + 719468;
  const std::int64_t era = floor_div(z, 146097);
  const std::int64_t day_of_era = z - era * 146097;
  const std::int64_t year_of_era =
      (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
  const std::int64_t day_of_year = day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
  const std::int64_t mp = (5 * day_of_year + 2) / 153;
  const std::int64_t day = day_of_year - (153 * mp + 2) / 5 + 1;
  const std::int64_t month = mp < 10 ? mp + 3 : mp - 9;
  const std::int64_t year = year_of_era + era * 400 + (month <= 2 ? 1 : 0);
  return Date{static_cast<std::int32_t>(year), static_cast<std::uint8_t>(month), static_cast<std::uint8_t>(day)};
}

std::optional<Date> add_days(const Date& date, std::int64_t days) {
  if (!is_valid_date(date)) return std::nullopt;
  // Anything beyond the range's width leaves it; checking first keeps the sum in 64 bits.
  const std::int64_t span = max_day() - min_day();
  // Beyond the range's width no result can be in range; checking first keeps the sum in 64 bits.
  if (days > span || days < -span) return std::nullopt;
  return date_from_days(days_from_civil(date) + days);
}

std::optional<Date> subtract_one_month(const Date& date) {
  if (!is_valid_date(date)) return std::nullopt;
  std::int64_t year = date.year;
  std::int64_t month = date.month - 1;
  if (month == 0) {
    month = 12;
    --year;
  }
  // The day is clamped to the shorter month: 2024-03-31 becomes 2024-02-29. January becomes
  // December of the year before, which make_date refuses below kMinYear.
  const std::int64_t day = std::min<std::int64_t>(date.day, days_in_month(year, month));
  return make_date(year, month, day);
}

std::optional<UtcDateTime> utc_from_local(const LocalDateTime& local) {
  if (!is_valid_date(local.date) || local.hour > 23 || local.minute > 59 || local.second > 59 ||
      local.nanosecond > 999'999'999) {
    return std::nullopt;
  }
  // The wall time is counted as if it were UTC. Zone functions subtract their offset from this
  // value.
  const std::int64_t seconds = days_from_civil(local.date) * kSecondsPerDay + local.hour * 3600 +
                               local.minute * 60 + local.second;
  return UtcDateTime{seconds, local.nanosecond};
}

std::optional<UtcDateTime> utc_from_unix_seconds(std::int64_t seconds) {
  if (seconds < min_second() || seconds > max_second()) return std::nullopt;
  return UtcDateTime{seconds, 0};
}

std::optional<LocalDateTime> utc_to_local(const UtcDateTime& instant) {
  if (instant.seconds < min_second() || instant.seconds > max_second() || instant.nanoseconds > 999'999'999) {
    return std::nullopt;
  }
  // Floor division puts negative seconds on the earlier day: -1 becomes 1969-12-31 23:59:59.
  const std::int64_t days = floor_div(instant.seconds, kSecondsPerDay);
  const std::int64_t of_day = instant.seconds - days * kSecondsPerDay;
  auto date = date_from_days(days);
  if (!date) return std::nullopt;
  return LocalDateTime{*date, static_cast<std::uint8_t>(of_day / 3600), static_cast<std::uint8_t>(of_day / 60 % 60),
                       static_cast<std::uint8_t>(of_day % 60), instant.nanoseconds};
}

std::optional<LocalDateTime> parse_local_datetime(std::string_view text, std::string_view pattern) {
  auto fields = parse_fields(text, pattern);
  if (!fields || !fields->year || !fields->month || !fields->day) return std::nullopt;
  auto date = make_date(*fields->year, *fields->month, *fields->day);
  if (!date) return std::nullopt;
  // Time fields default to 0 when the pattern has none, so a date-only pattern gives midnight.
  if (fields->hour > 23 || fields->minute > 59 || fields->second > 59) return std::nullopt;
  return LocalDateTime{*date, static_cast<std::uint8_t>(fields->hour), static_cast<std::uint8_t>(fields->minute),
                       static_cast<std::uint8_t>(fields->second), 0};
}

std::optional<Date> parse_date(std::string_view text, std::string_view pattern) {
  auto local = parse_local_datetime(text, pattern);
  if (!local) return std::nullopt;
  return local->date;
}

std::string format_date(const Date& date) {
  std::string out;
  // Negative years take their sign first and then four padded digits, as in "-0044".
  if (date.year < 0) {
    out += '-';
    append_padded(out, -static_cast<std::int64_t>(date.year), 4);
  } else {
    append_padded(out, date.year, 4);
  }
  out += '-';
  append_padded(out, date.month, 2);
  out += '-';
  append_padded(out, date.day, 2);
  return out;
}

std::optional<UtcDateTime> parse_rfc3339(std::string_view text) {
  int year, month, day, hour, minute, second;
  // Fixed layout: "yyyy-mm-dd" at 0, a separator at 10, "hh:mm:ss" at 11. fixed_digits fails on
  // short text before the length test is reached.
  if (!fixed_digits(text, 0, 4, year) || text.size() < 19 || text[4] != '-' || !fixed_digits(text, 5, 2, month) ||
      text[7] != '-' || !fixed_digits(text, 8, 2, day)) {
    return std::nullopt;
  }
  const char t = text[10];
  if (t != 'T' && t != 't' && t != ' ') return std::nullopt;
  if (!fixed_digits(text, 11, 2, hour) || text[13] != ':' || !fixed_digits(text, 14, 2, minute) ||
      text[16] != ':' || !fixed_digits(text, 17, 2, second)) {
    return std::nullopt;
  }
  if (hour > 23 || minute > 59 || second > 60) return std::nullopt;
  // A leap second is kept as 59, since the day's seconds cannot hold a 60.
  if (second == 60) second = 59;
  std::size_t pos = 19;
  std::uint32_t nanos = 0;
  if (pos < text.size() && text[pos] == '.') {
    ++pos;
    const std::size_t start = pos;
    // Each fraction digit is weighted one place lower: ".5" gives 500,000,000. After the ninth
    // digit the scale is 0, so further digits add nothing.
    std::uint32_t scale = 100'000'000;
    while (pos < text.size() && is_ascii_digit(text[pos])) {
      nanos += static_cast<std::uint32_t>(text[pos] - '0') * scale;
      scale /= 10;
      ++pos;
    }
    if (pos == start) return std::nullopt;
  }
  // A zone is required; text ending after the seconds or the fraction is refused.
  if (pos >= text.size()) return std::nullopt;
  std::int64_t offset = 0;
  if (text[pos] == 'Z' || text[pos] == 'z') {
    ++pos;
  } else if (text[pos] == '+' || text[pos] == '-') {
    int oh, om;
    if (!fixed_digits(text, pos + 1, 2, oh) || pos + 3 >= text.size() || text[pos + 3] != ':' ||
        !fixed_digits(text, pos + 4, 2, om) || oh > 23 || om > 59) {
      return std::nullopt;
    }
    // The offset is subtracted from the wall time below: 12:00+05:30 becomes 06:30 UTC.
    offset = (oh * 3600 + om * 60) * (text[pos] == '-' ? -1 : 1);
    pos += 6;
  } else {
    return std::nullopt;
  }
  if (pos != text.size()) return std::nullopt;
  auto date = make_date(year, month, day);
  if (!date) return std::nullopt;
  auto local = utc_from_local(LocalDateTime{*date, static_cast<std::uint8_t>(hour), static_cast<std::uint8_t>(minute),
                                            static_cast<std::uint8_t>(second), nanos});
  if (!local) return std::nullopt;
  const std::int64_t seconds = local->seconds - offset;
  // The offset can move an in-range wall time out of range, so the bound is checked again.
  if (seconds < min_second() || seconds > max_second()) return std::nullopt;
  return UtcDateTime{seconds, nanos};
}

std::optional<std::string> format_rfc3339(const UtcDateTime& instant) {
  auto local = utc_to_local(instant);
  if (!local) return std::nullopt;
  std::string out = format_date(local->date);
  out += 'T';
  append_padded(out, local->hour, 2);
  out += ':';
  append_padded(out, local->minute, 2);
  out += ':';
  append_padded(out, local->second, 2);
  if (local->nanosecond != 0) {
    out += '.';
    // The fraction is printed at 3, 6 or 9 digits, whichever loses nothing: 500,000,000 prints
    // ".500".
    if (local->nanosecond % 1'000'000 == 0) append_padded(out, local->nanosecond / 1'000'000, 3);
    else if (local->nanosecond % 1'000 == 0) append_padded(out, local->nanosecond / 1'000, 6);
    else append_padded(out, local->nanosecond, 9);
  }
  out += 'Z';
  return out;
}

std::optional<UtcDateTime> ist_datetime(const LocalDateTime& local) {
  auto as_utc = utc_from_local(local);
  if (!as_utc) return std::nullopt;
  // India local time is UTC plus kIndiaOffsetSeconds, so the offset is taken away to reach UTC.
  const std::int64_t seconds = as_utc->seconds - kIndiaOffsetSeconds;
  if (seconds < min_second()) return std::nullopt;
  return UtcDateTime{seconds, as_utc->nanoseconds};
}

std::optional<UtcDateTime> ist_midnight(const Date& date) {
  // ist_datetime with the time of day known to be 00:00: every row of a long
  // statement comes through here.
  if (!is_valid_date(date)) return std::nullopt;
  const std::int64_t seconds = days_from_civil(date) * kSecondsPerDay - kIndiaOffsetSeconds;
  if (seconds < min_second()) return std::nullopt;
  return UtcDateTime{seconds, 0};
}

std::optional<UtcDateTime> ist_date_for_day_month(const Date& reference, std::uint32_t day, std::uint32_t month) {
  std::int64_t year = reference.year;
  // A month later in the year than the reference's month is taken from the year before: reference
  // 2024-01-15 with day 28, month 12 gives 2023-12-28. The reference's own month stays in its
  // year.
  if (month > reference.month) --year;
  auto date = make_date(year, month, day);
  if (!date) return std::nullopt;
  return ist_midnight(*date);
}

std::optional<Date> ist_local_date(const UtcDateTime& instant) {
  // The upper bound is lowered by the offset so that the shifted instant still falls within
  // utc_to_local's range.
  if (instant.seconds < min_second() || instant.seconds > max_second() - kIndiaOffsetSeconds) return std::nullopt;
  auto local = utc_to_local(UtcDateTime{instant.seconds + kIndiaOffsetSeconds, instant.nanoseconds});
  if (!local) return std::nullopt;
  return local->date;
}

namespace {

constexpr std::int64_t kEasternStandard = -5 * 3600;
constexpr std::int64_t kEasternDaylight = -4 * 3600;
constexpr std::int64_t kNewYorkMeanTime = -(4 * 3600 + 56 * 60 + 2);

// 0 for Sunday; 1970-01-01 was a Thursday.
int weekday(std::int64_t days) { return static_cast<int>(((days + 4) % 7 + 7) % 7); }

std::int64_t nth_sunday(std::int64_t year, int month, int n) {
  const std::int64_t first = days_from_civil(Date{static_cast<std::int32_t>(year), static_cast<std::uint8_t>(month), 1});
  // Moves from the 1st to the first Sunday on or after it, then adds whole weeks. March 2024
  // starts on a Friday (5), so the first Sunday is March 3 and n = 2 gives March 10.
  return first + (7 - weekday(first)) % 7 + 7 * (n - 1);
}

std::int64_t last_sunday(std::int64_t year, int month) {
  const std::int64_t last = days_from_civil(Date{static_cast<std::int32_t>(year), static_cast<std::uint8_t>(month),
                                                 static_cast<std::uint8_t>(days_in_month(year, month))});
  // Moves back from the month's last day to the Sunday on or before it.
  return last - weekday(last);
}

struct DaylightSpan {
  std::int64_t start;  // UTC seconds, inclusive
  std::int64_t end;    // UTC seconds, exclusive
};

// Clocks change at 02:00 local: 07:00 UTC going forward from standard time,
// 06:00 UTC going back from daylight time.
DaylightSpan span_of(std::int64_t start_day, std::int64_t end_day) {
  // Derived from 02:00 local at offset -5 (forward) and at -4 (back).
  return {start_day * kSecondsPerDay + 7 * 3600, end_day * kSecondsPerDay + 6 * 3600};
}

std::optional<DaylightSpan> daylight_span(std::int64_t year) {
  // Outside 1918 to 2099 no span is known, so only standard time applies.
  if (year < 1918 || year > 2099) return std::nullopt;
  if (year <= 1920) return span_of(last_sunday(year, 3), last_sunday(year, 10));
  if (year <= 1941) return span_of(last_sunday(year, 4), last_sunday(year, 9));
  if (year <= 1945) {
    // War time ran without a break from February 1942 to September 1945.
    return span_of(days_from_civil(Date{1942, 2, 9}), days_from_civil(Date{1945, 9, 30}));
  }
  if (year <= 1954) return span_of(last_sunday(year, 4), last_sunday(year, 9));
  if (year <= 1973) return span_of(last_sunday(year, 4), last_sunday(year, 10));
  if (year == 1974) return span_of(days_from_civil(Date{1974, 1, 6}), last_sunday(year, 10));
  if (year == 1975) return span_of(last_sunday(year, 2), last_sunday(year, 10));
  if (year <= 1986) return span_of(last_sunday(year, 4), last_sunday(year, 10));
  if (year <= 2006) return span_of(nth_sunday(year, 4, 1), last_sunday(year, 10));
  return span_of(nth_sunday(year, 3, 2), nth_sunday(year, 11, 1));
}

std::int64_t eastern_offset_at(std::int64_t utc_seconds) {
  // Standard time began at noon of local mean time, 17:00 UTC.
  static const std::int64_t standard_time_begins = days_from_civil(Date{1883, 11, 18}) * kSecondsPerDay + 17 * 3600;
  // Before that moment, local mean time is the only offset.
  if (utc_seconds < standard_time_begins) return kNewYorkMeanTime;
  const std::int64_t year = date_from_days(floor_div(utc_seconds, kSecondsPerDay)).value_or(Date{}).year;
  // Both the UTC year and the year before are checked, so a span that began in the previous year
  // still counts.
  for (std::int64_t y : {year - 1, year}) {
    auto span = daylight_span(y);
    if (span && utc_seconds >= span->start && utc_seconds < span->end) return kEasternDaylight;
  }
  return kEasternStandard;
}

}  // namespace

// Tries each possible offset and keeps the UTC candidates at which that offset is actually in
// force. A skipped hour keeps none, a repeated hour keeps two. On 2024-11-03 at 01:30, both 05:30
// UTC (daylight) and 06:30 UTC (standard) match. On 2024-03-10 at 02:30, neither does.
ZoneInstants us_eastern_to_utc(const LocalDateTime& local) {
  ZoneInstants result;
  auto wall = utc_from_local(local);
  if (!wall) return result;
  std::vector<std::int64_t> found;
  for (std::int64_t offset : {kNewYorkMeanTime, kEasternDaylight, kEasternStandard}) {
    const std::int64_t candidate = wall->seconds - offset;
    if (candidate < min_second() || candidate > max_second()) continue;
    if (eastern_offset_at(candidate) == offset) found.push_back(candidate);
  }
  std::sort(found.begin(), found.end());
  // Sorting and removing duplicates put the earlier instant first and keep a count of at most two.
  found.erase(std::unique(found.begin(), found.end()), found.end());
  result.count = static_cast<int>(std::min<std::size_t>(found.size(), 2));
  if (!found.empty()) result.earlier = UtcDateTime{found.front(), wall->nanoseconds};
  if (found.size() >= 2) result.later = UtcDateTime{found[1], wall->nanoseconds};
  return result;
}

// Rewrites a day-first date, with an optional time token after a space, into
// "year-month-day[Thh:mm...]". " 5/Mar/24 10:30" becomes "2024-03-05T10:30". Text whose first
// token does not split into three pieces is returned trimmed and otherwise unchanged.
std::string normalize_date_text(std::string_view text) {
  const std::string_view trimmed = trim(text);
  const std::string tokens_text = collapse_whitespace(trimmed);
  const std::vector<std::string_view> tokens = split_at(tokens_text, ' ');
  const std::string_view date_token = tokens.empty() ? std::string_view{} : tokens[0];
  // The first token is split on '/' when it holds one and on '-' otherwise.
  const char separator = date_token.find('/') != std::string_view::npos ? '/' : '-';
  const std::vector<std::string_view> pieces = split_at(date_token, separator);
  if (pieces.size() != 3) return std::string(trimmed);

  // An unreadable day piece becomes "00", which a later date check refuses.
  const std::string day = two_digits_at_least(read_u32(pieces[0]).value_or(0));

  std::string month;
  const std::string_view month_piece = pieces[1];
  bool all_digits = true;
  for (char c : month_piece) all_digits = all_digits && is_ascii_digit(c);
  if (all_digits) {
    month = two_digits_at_least(read_u32(month_piece).value_or(0));
  } else {
    std::string lower;
    for (char c : month_piece) lower += ascii_lower(c);
    // A month piece that is not a known three-letter name is kept as written, so a later parse of
    // the result fails.
    month = std::string(month_piece);
    for (int m = 0; m < 12; ++m) {
      if (lower == kMonthNames[m].substr(0, 3)) month = two_digits_at_least(static_cast<std::uint32_t>(m + 1));
    }
  }

  std::string year;
  const std::string_view year_piece = pieces[2];
  if (year_piece.size() == 2) {
    const std::uint32_t value = read_u32(year_piece).value_or(0);
    // Two-digit years pivot at 50, not at 70 as %y does: "99" becomes 1999 and "24" becomes 2024.
    year = value > 50 ? "19" + std::string(year_piece) : "20" + two_digits_at_least(value);
  } else {
    year = std::string(year_piece);
  }

  std::string out = year + "-" + month + "-" + day;
  // Only the token after the date is kept; any further tokens are dropped.
  if (tokens.size() >= 2) {
    out += 'T';
    out += tokens[1];
  }
  return out;
}

namespace {

// "dd?mm?yy" or "dd?mm?yyyy" with `separator` in place of "?", two-digit
// years as %y reads them.
std::optional<Date> read_fixed_date(std::string_view text, char separator) {
  if (text.size() != 8 && text.size() != 10) return std::nullopt;
  if (text[2] != separator || text[5] != separator) return std::nullopt;
  // Long statements print one or two of these a row; reading the fixed
  // places directly keeps that to a few instructions each.
  bool digits = true;
  const auto digit = [&](std::size_t i) {
    // Unsigned subtraction makes any byte below '0' wrap to a large value, so a single comparison
    // with 9 rejects every non-digit.
    const unsigned value = static_cast<unsigned char>(text[i]) - unsigned{'0'};
    digits = digits && value <= 9;
    return static_cast<std::int64_t>(value);
  };
  const std::int64_t day = digit(0) * 10 + digit(1);
  const std::int64_t month = digit(3) * 10 + digit(4);
  std::int64_t year = digit(6) * 10 + digit(7);
  if (text.size() == 10) {
    // For "18/02/2024" the first two year digits give 20, then 20*100 + 24 = 2024.
    year = year * 100 + digit(8) * 10 + digit(9);
  } else {
    year += year < 70 ? 2000 : 1900;  // as %y reads it
  }
  // The fields are computed even from bad bytes, and the result is only discarded here.
  if (!digits) return std::nullopt;
  return make_date(year, month, day);
}

}  // namespace

std::optional<Date> parse_slashed_date(std::string_view text) { return read_fixed_date(text, '/'); }

std::optional<Date> date_from_day_first_text(std::string_view text) {
  // "dd/mm/yyyy" and "dd-mm-yyyy", what bank exports print on every row, are
  // read in place: the normaliser's copies would cost a long statement
  // several allocations a row. Its two-digit years pivot elsewhere than %y,
  // so "dd/mm/yy" takes the long way.
  if (text.size() == 10) {
    if (auto date = read_fixed_date(text, '/')) return date;
    if (auto date = read_fixed_date(text, '-')) return date;
  }
  // Whatever the normaliser writes must then match the ISO pattern exactly, time token included,
  // or no date is returned.
  return parse_date(normalize_date_text(text), "%Y-%m-%d");
}

}  // namespace venra
