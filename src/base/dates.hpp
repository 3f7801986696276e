// Calendar dates, UTC instants and the India-time conversions that every
// statement needs. Statements print dates and times in India local time
// (+05:30, no daylight saving); records hold instants in UTC.
//
// The calendar covers the years 1 to 9999 of the proleptic Gregorian
// calendar, so that every date and instant has a four-digit written form.
// Anything outside that range is "no date": the helpers answer none rather
// than wrap around or make a value up.
#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace venra {

// A proleptic Gregorian calendar date.
struct Date {
  std::int32_t year = 1970;
  std::uint8_t month = 1;  // 1..12
  std::uint8_t day = 1;    // 1..31
  friend auto operator<=>(const Date&, const Date&) = default;
};

// An instant: seconds since 1970-01-01T00:00:00Z and a fraction of a second.
struct UtcDateTime {
  std::int64_t seconds = 0;
  std::uint32_t nanoseconds = 0;
  friend auto operator<=>(const UtcDateTime&, const UtcDateTime&) = default;
};

// A date with a time of day, not yet tied to any offset.
struct LocalDateTime {
  Date date;
  std::uint8_t hour = 0;
  std::uint8_t minute = 0;
  std::uint8_t second = 0;
  std::uint32_t nanosecond = 0;
  friend auto operator<=>(const LocalDateTime&, const LocalDateTime&) = default;
};

inline constexpr std::int32_t kMinYear = 1;
inline constexpr std::int32_t kMaxYear = 9999;
// India Standard Time, east of UTC.
inline constexpr std::int64_t kIndiaOffsetSeconds = 19800;

// ---- calendar core ----

bool is_leap_year(std::int64_t year);
// 0 for a month outside 1..12.
int days_in_month(std::int64_t year, std::int64_t month);
// True when the date exists and lies in the calendar's range.
bool is_valid_date(const Date& date);
// The date when year, month and day form a real date in range; none otherwise
// (month 13, 30 February, year 0).
std::optional<Date> make_date(std::int64_t year, std::int64_t month, std::int64_t day);

// Days since 1970-01-01 (negative before it). Defined for any date whose
// fields are in their usual ranges, in range or not.
std::int64_t days_from_civil(const Date& date);
// The date `days` days after 1970-01-01; none outside the calendar's range.
std::optional<Date> date_from_days(std::int64_t days);

// Whole days added (negative: taken off); none when the result leaves the range.
std::optional<Date> add_days(const Date& date, std::int64_t days);
// One calendar month back, the day cut to the last day of a shorter month
// (31 March gives 29 February in a leap year); none before the range.
std::optional<Date> subtract_one_month(const Date& date);

// ---- instants ----

// The instant of `local` read as UTC; none when the date is invalid or the
// time of day is not (hour 24, minute 60, nanosecond 1e9).
std::optional<UtcDateTime> utc_from_local(const LocalDateTime& local);
// The instant `seconds` after the epoch; none when its date is out of range.
std::optional<UtcDateTime> utc_from_unix_seconds(std::int64_t seconds);
// The UTC date-time of an instant; none when its date is out of range.
std::optional<LocalDateTime> utc_to_local(const UtcDateTime& instant);

// ---- reading and writing ----

// Reads all of `text` with a strftime-style pattern. Understood: %Y (exactly
// four digits), %y (two digits: 00-69 is 2000-2069, 70-99 is 1970-1999), %m,
// %d, %H, %M, %S (one or two digits), %b
// and %B (an English month name, three-letter or full, any letter case), %%.
// White space is allowed before each number; a blank in the pattern matches
// any run of white space, even none; any other character matches itself.
// Text left over or an impossible value gives none, and so does a pattern
// without all of %Y (or %y), %m (or %b/%B) and %d; a time field the pattern
// lacks is 0.
std::optional<LocalDateTime> parse_local_datetime(std::string_view text, std::string_view pattern);
// As parse_local_datetime, for a pattern with date fields only.
std::optional<Date> parse_date(std::string_view text, std::string_view pattern);
// parse_date(text, "%d/%m/%Y") for a text of exactly the shape "dd/mm/yyyy",
// parse_date(text, "%d/%m/%y") for "dd/mm/yy", without reading a pattern:
// statements print one of these on every row. None for any other text, which
// the caller then reads the general way.
std::optional<Date> parse_slashed_date(std::string_view text);

// "%Y-%m-%d": 2024-01-05. Years below 1000 are zero-padded to four digits.
std::string format_date(const Date& date);

// An RFC 3339 date-time: four-digit year, "-", two-digit month, "-", two-digit
// day, "T", "t" or a blank, hh:mm:ss (second 60 counts as 59), an optional
// fraction, then "Z", "z" or a numeric offset "+hh:mm"/"-hh:mm". Nothing may
// follow. None for anything else, impossible dates or times included.
std::optional<UtcDateTime> parse_rfc3339(std::string_view text);
// 2024-01-04T18:30:00Z, with a fraction (3, 6 or 9 digits) only when it is not
// zero; none when the instant's date is out of range.
std::optional<std::string> format_rfc3339(const UtcDateTime& instant);

// ---- India time ----

// The instant at which India time shows `local`; none near the range's start
// or for an invalid local date-time.
std::optional<UtcDateTime> ist_datetime(const LocalDateTime& local);
// 00:00 India time on `date`: 18:30 UTC of the day before.
std::optional<UtcDateTime> ist_midnight(const Date& date);
// The date with this day and month in the twelve months ending with the
// reference's month (a month after the reference month falls in the year
// before), at 00:00 India time; none when that day and month form no date,
// since any stand-in would be a day the statement never printed.
std::optional<UtcDateTime> ist_date_for_day_month(const Date& reference, std::uint32_t day, std::uint32_t month);
// The calendar date India time shows at `instant`; none near the range's end.
std::optional<Date> ist_local_date(const UtcDateTime& instant);

// ---- US Eastern time ----

// How a wall-clock time of the US Eastern zone (as New York keeps it) maps to
// instants: usually one; two in the hour repeated when daylight time ends;
// none in the hour skipped when it starts.
struct ZoneInstants {
  int count = 0;             // 0, 1 or 2
  UtcDateTime earlier;       // valid when count >= 1
  UtcDateTime later;         // valid when count == 2
};
// New York's rules: local mean time (UTC-4:56:02) before 18 November 1883,
// then UTC-5:00 with UTC-4:00 daylight time by the federal and city rules of
// each period up to November 2099; later years stay on standard time.
ZoneInstants us_eastern_to_utc(const LocalDateTime& local);

// A day-first date text ("05/01/2024", "5-jan-24", "05-JAN-2024 10:15:00")
// turned into year-month-day text, with "T" and the time token appended when
// there is one. Never fails: a text it cannot split into day, month and year
// comes back trimmed and otherwise unchanged.
std::string normalize_date_text(std::string_view text);

// The date of a day-first date text as normalize_date_text splits it, with
// nothing after the date; none for anything else or an impossible date.
std::optional<Date> date_from_day_first_text(std::string_view text);

}  // namespace venra
