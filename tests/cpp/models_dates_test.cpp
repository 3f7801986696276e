/*
 * Tests pin down the date library's behaviour: day numbers across years 1 to 9999, validity and
 * day arithmetic, pattern parsing, RFC 3339 reading and writing, the fixed India offset, US
 * Eastern wall-clock mapping, year picking for a bare day and month, text normalization, and the
 * in-place slashed-date reader. Most suites are tables of cases given to parameterized tests, and
 * each row's why or text field both explains the expectation and names the test through NamedBy.
 * Several tests check a specialised path against the general one it must agree with, rather than
 * against fixed answers.
 */
#include <gtest/gtest.h>

#include <limits>

#include "base/dates.hpp"
#include "case_names.hpp"

namespace venra {
namespace {

// Builds a Date directly, without make_date's validation, so tests can also construct impossible
// dates and feed them in.
Date d(int y, int m, int day) { return Date{y, static_cast<std::uint8_t>(m), static_cast<std::uint8_t>(day)}; }

std::string rfc(std::optional<UtcDateTime> t) { return t ? format_rfc3339(*t).value_or("<unwritable>") : "<none>"; }

TEST(Calendar, DayNumbersRoundTripAcrossTheRange) {
  EXPECT_EQ(days_from_civil(d(1970, 1, 1)), 0);
  // 1970 to 2024 is 54 years with 13 leap days (1972 to 2020), giving 54*365+13 = 19723 for 1
  // January, and 4 more days gives 19727.
  EXPECT_EQ(days_from_civil(d(2024, 1, 5)), 19727);
  EXPECT_EQ(days_from_civil(d(1969, 12, 31)), -1);
  // Covers the first and last representable days, leap days in 1600 and 2000 (both divisible by
  // 400), and the day after 1900's February, which has no 29th.
  for (Date date : {d(1, 1, 1), d(1600, 2, 29), d(1900, 3, 1), d(2000, 2, 29), d(9999, 12, 31)}) {
    EXPECT_EQ(date_from_days(days_from_civil(date)), date) << format_date(date);
  }
  // One day past either end yields no date, so the representable range is exactly 0001-01-01
  // through 9999-12-31.
  EXPECT_EQ(date_from_days(days_from_civil(d(1, 1, 1)) - 1), std::nullopt);
  EXPECT_EQ(date_from_days(days_from_civil(d(9999, 12, 31)) + 1), std::nullopt);
}

TEST(Calendar, ValidityAndArithmetic) {
  EXPECT_TRUE(make_date(2024, 2, 29));
  EXPECT_FALSE(make_date(2023, 2, 29));
  EXPECT_FALSE(make_date(1900, 2, 29));  // century, not a leap year
  EXPECT_FALSE(make_date(2024, 4, 31));
  EXPECT_FALSE(make_date(2024, 13, 1));
  // Year 0 is outside the calendar, matching the lower bound of year 1.
  EXPECT_FALSE(make_date(0, 1, 1));

  EXPECT_EQ(add_days(d(2024, 2, 28), 1), d(2024, 2, 29));
  EXPECT_EQ(add_days(d(2024, 3, 1), -1), d(2024, 2, 29));
  EXPECT_EQ(add_days(d(2023, 12, 31), 1), d(2024, 1, 1));
  EXPECT_EQ(add_days(d(9999, 12, 31), 1), std::nullopt);
  // The extreme deltas must come back empty rather than produce a date.
  EXPECT_EQ(add_days(d(2024, 1, 1), std::numeric_limits<std::int64_t>::max()), std::nullopt);
  EXPECT_EQ(add_days(d(2024, 1, 1), std::numeric_limits<std::int64_t>::min()), std::nullopt);

  // Ordering is chronological: the year decides first, then month, then day.
  EXPECT_LT(d(2023, 12, 31), d(2024, 1, 1));
  EXPECT_LT(d(2024, 1, 9), d(2024, 1, 10));
}

TEST(Calendar, OneMonthBackCutsTheDay) {
  // The day is cut to the length of the earlier month: 31 March 2024 becomes 29 February because
  // 2024 is a leap year, while 2023 gives the 28th.
  EXPECT_EQ(subtract_one_month(d(2024, 3, 31)), d(2024, 2, 29));
  EXPECT_EQ(subtract_one_month(d(2023, 3, 31)), d(2023, 2, 28));
  EXPECT_EQ(subtract_one_month(d(2024, 5, 31)), d(2024, 4, 30));
  EXPECT_EQ(subtract_one_month(d(2024, 1, 15)), d(2023, 12, 15));
  // January of year 1 has no month before it inside the calendar.
  EXPECT_EQ(subtract_one_month(d(1, 1, 31)), std::nullopt);
}

// An empty expected value means the parse must be refused; why also becomes the test name.
struct PatternCase {
  const char* text;
  const char* pattern;
  std::optional<LocalDateTime> expected;
  const char* why;
};

// Hour, minute and second default to zero, so at(date) is midnight of that day.
LocalDateTime at(Date date, int h = 0, int m = 0, int s = 0) {
  return LocalDateTime{date, static_cast<std::uint8_t>(h), static_cast<std::uint8_t>(m), static_cast<std::uint8_t>(s)};
}

class PatternReading : public ::testing::TestWithParam<PatternCase> {};

TEST_P(PatternReading, ReadsOrRefuses) {
  const PatternCase& c = GetParam();
  // Compares whole optionals, so both a wrong value and a missing or unexpected refusal fail.
  EXPECT_EQ(parse_local_datetime(c.text, c.pattern), c.expected) << c.why;
}

// The table shows %Y takes exactly four digits (0024 is accepted, 24 and 12024 are not), %m and %d
// take one or two digits after optional blanks, %y maps 24 to 2024 and 70 to 1970, month names
// match in any case, and any text left over fails the whole parse.
INSTANTIATE_TEST_SUITE_P(
    Patterns, PatternReading,
    ::testing::Values(
        PatternCase{"2024-01-05", "%Y-%m-%d", at(d(2024, 1, 5)), "plain ISO date"},
        PatternCase{"2024-1-5", "%Y-%m-%d", at(d(2024, 1, 5)), "one-digit month and day"},
        PatternCase{"24-01-05", "%Y-%m-%d", std::nullopt, "a short year is no four-digit year"},
        PatternCase{"18/02/24", "%d/%m/%Y", std::nullopt, "a two-digit year is not the year 24"},
        PatternCase{"0024-01-05", "%Y-%m-%d", at(d(24, 1, 5)), "a padded early year is four digits"},
        PatternCase{"12024-01-05", "%Y-%m-%d", std::nullopt, "five digits are not a year"},
        PatternCase{"2024- 1- 5", "%Y-%m-%d", at(d(2024, 1, 5)), "blanks before numbers"},
        PatternCase{"2024-01-05 ", "%Y-%m-%d", std::nullopt, "trailing blank is left over"},
        PatternCase{"05-01-2024", "%Y-%m-%d", std::nullopt, "day-first text does not fit"},
        PatternCase{"20240105", "%Y-%m-%d", std::nullopt, "no separators"},
        PatternCase{"2024/01/05", "%Y-%m-%d", std::nullopt, "wrong separator"},
        PatternCase{"2024-02-30", "%Y-%m-%d", std::nullopt, "impossible date"},
        PatternCase{"+2024-01-05", "%Y-%m-%d", std::nullopt, "a signed year"},
        PatternCase{"20240105", "%Y%m%d", at(d(2024, 1, 5)), "fixed widths"},
        PatternCase{"20241305", "%Y%m%d", std::nullopt, "month 13"},
        PatternCase{"15 Mar, 2024", "%d %b, %Y", at(d(2024, 3, 15)), "abbreviated month"},
        PatternCase{"05-JAN-2024 10:15:00", "%d-%b-%Y %H:%M:%S", at(d(2024, 1, 5), 10, 15, 0), "upper case month"},
        PatternCase{"January 05, 2024", "%B %d, %Y", at(d(2024, 1, 5)), "full month name"},
        PatternCase{"05/01/24", "%d/%m/%y", at(d(2024, 1, 5)), "two-digit year 24"},
        PatternCase{"05/01/70", "%d/%m/%y", at(d(1970, 1, 5)), "two-digit year 70"},
        PatternCase{"05/01/2024 / 10:15", "%d/%m/%Y / %H:%M", at(d(2024, 1, 5), 10, 15), "card date and time"},
        PatternCase{"05/01/2024 / 24:00", "%d/%m/%Y / %H:%M", std::nullopt, "hour 24"},
        PatternCase{"05012024103000", "%d%m%Y%H%M%S", at(d(2024, 1, 5), 10, 30, 0), "file-name digits"},
        PatternCase{"", "%d/%m/%Y", std::nullopt, "empty text"}),
    NamedBy<&PatternCase::why>{});

// seconds counts from the Unix epoch; an empty value means the text must be refused.
struct RfcCase {
  const char* text;
  std::optional<std::int64_t> seconds;
  const char* why;
};

class Rfc3339Reading : public ::testing::TestWithParam<RfcCase> {};

TEST_P(Rfc3339Reading, ReadsOrRefuses) {
  const RfcCase& c = GetParam();
  auto t = parse_rfc3339(c.text);
  // ASSERT stops the test on a mismatch, so the next line dereferences c.seconds only when both
  // sides hold a value.
  ASSERT_EQ(t.has_value(), c.seconds.has_value()) << c.why;
  if (t) EXPECT_EQ(t->seconds, *c.seconds) << c.why;
}

// 2024-01-05T00:00+05:30 is 18:30 UTC the day before, so it gives the same 1704393000 as the first
// row; 23:59:60 is read as 23:59:59, i.e. 1483228799; the last row fails because its UTC instant
// falls before 0001-01-01.
INSTANTIATE_TEST_SUITE_P(
    Texts, Rfc3339Reading,
    ::testing::Values(RfcCase{"2024-01-04T18:30:00Z", 1704393000, "UTC"},
                      RfcCase{"2024-01-05T00:00:00+05:30", 1704393000, "India offset"},
                      RfcCase{"2024-01-04t18:30:00z", 1704393000, "lower-case letters"},
                      RfcCase{"2024-01-04 18:30:00Z", 1704393000, "blank separator"},
                      RfcCase{"2024-01-04T18:30:00.999Z", 1704393000, "fraction dropped towards the past"},
                      RfcCase{"2016-12-31T23:59:60Z", 1483228799, "leap second counts as 59"},
                      RfcCase{"2024-01-04T18:30:00", std::nullopt, "no offset"},
                      RfcCase{"2024-01-04T24:00:00Z", std::nullopt, "hour 24"},
                      RfcCase{"2024-02-30T00:00:00Z", std::nullopt, "impossible date"},
                      RfcCase{"2024-01-04T18:30:00Z ", std::nullopt, "trailing text"},
                      RfcCase{"2024-01-04T18:30:00.Z", std::nullopt, "empty fraction"},
                      RfcCase{"0001-01-01T00:00:00+05:30", std::nullopt, "before the calendar"}),
    NamedBy<&RfcCase::why>{});

TEST(Rfc3339, WritesUtcWithFractionOnlyWhenPresent) {
  EXPECT_EQ(format_rfc3339(UtcDateTime{1704393000, 0}), "2024-01-04T18:30:00Z");
  // The second field holds nanoseconds: 500,000,000 is written as .500, and zero writes no
  // fraction.
  EXPECT_EQ(format_rfc3339(UtcDateTime{1704393000, 500'000'000}), "2024-01-04T18:30:00.500Z");
  EXPECT_EQ(format_rfc3339(UtcDateTime{-1, 0}), "1969-12-31T23:59:59Z");
  // The largest second count lies beyond year 9999, so it cannot be written.
  EXPECT_EQ(format_rfc3339(UtcDateTime{std::numeric_limits<std::int64_t>::max(), 0}), std::nullopt);
  // Years are zero-padded to four digits.
  EXPECT_EQ(format_date(d(24, 1, 5)), "0024-01-05");
}

TEST(IndiaTime, ConversionsAtTheFixedOffset) {
  // India time is UTC+05:30, so midnight on 1 April is 18:30 UTC on 31 March, 03:00 is 21:30 UTC,
  // and 06:00 is 00:30 UTC the same day.
  EXPECT_EQ(rfc(ist_midnight(d(2024, 4, 1))), "2024-03-31T18:30:00Z");
  EXPECT_EQ(rfc(ist_datetime(at(d(2024, 4, 1), 3))), "2024-03-31T21:30:00Z");
  EXPECT_EQ(rfc(ist_datetime(at(d(2024, 4, 1), 6))), "2024-04-01T00:30:00Z");
  EXPECT_EQ(ist_local_date(*parse_rfc3339("2024-03-31T18:30:00Z")), d(2024, 4, 1));
  // One second before 18:30 UTC is still 23:59:59 on 31 March in India.
  EXPECT_EQ(ist_local_date(*parse_rfc3339("2024-03-31T18:29:59Z")), d(2024, 3, 31));
  // The two ends of the calendar have no India-time counterpart.
  EXPECT_EQ(ist_midnight(d(1, 1, 1)), std::nullopt);
  // 23:00 UTC on the last day is 04:30 on 10000-01-01 in India, which lies past the calendar.
  EXPECT_EQ(ist_local_date(*parse_rfc3339("9999-12-31T23:00:00Z")), std::nullopt);
  EXPECT_EQ(ist_local_date(UtcDateTime{std::numeric_limits<std::int64_t>::min(), 0}), std::nullopt);
  // Midnight takes a road of its own; it must answer as the general one does.
  for (const Date date : {Date{1, 1, 1}, Date{1, 1, 2}, Date{2024, 2, 29}, Date{2023, 2, 29}, Date{2024, 4, 31},
                          Date{2024, 13, 1}, Date{2024, 1, 0}, Date{9999, 12, 31}, Date{0, 12, 31}, Date{10000, 1, 1}}) {
    // The list mixes real dates with directly built impossible ones (29 February 2023, month 13,
    // day 0, years 0 and 10000), so the midnight path must refuse exactly what the general path
    // refuses and return the same instant otherwise.
    EXPECT_EQ(ist_midnight(date), ist_datetime(LocalDateTime{date})) << date.year << "-" << int{date.month} << "-" << int{date.day};
  }
}

// count is how many UTC instants show this wall-clock time: 0 in a skipped hour, 2 in a repeated
// one.
struct EasternCase {
  LocalDateTime local;
  int count;
  const char* earlier;  // RFC 3339 of the earlier instant, when there is one
  const char* why;
};

class UsEastern : public ::testing::TestWithParam<EasternCase> {};

TEST_P(UsEastern, MapsWallClockToInstants) {
  const EasternCase& c = GetParam();
  ZoneInstants z = us_eastern_to_utc(c.local);
  EXPECT_EQ(z.count, c.count) << c.why;
  // earlier is checked only when an instant exists, so rows with count 0 may carry a null pointer.
  if (c.count > 0) EXPECT_EQ(format_rfc3339(z.earlier), c.earlier) << c.why;
}

// The offsets follow from the rows: March 2024 is UTC-4, January is UTC-5, 1:30 on 3 November 2024
// first maps to 05:30 UTC, and the 1800 and 1883 rows use an offset of 4:56:02.
INSTANTIATE_TEST_SUITE_P(
    Cases, UsEastern,
    ::testing::Values(
        EasternCase{at(d(2024, 3, 15), 9, 45, 12), 1, "2024-03-15T13:45:12Z", "daylight time"},
        EasternCase{at(d(2024, 1, 15), 9, 45, 12), 1, "2024-01-15T14:45:12Z", "standard time"},
        EasternCase{at(d(2024, 3, 10), 2, 30), 0, nullptr, "the skipped hour"},
        EasternCase{at(d(2024, 3, 10), 3, 0), 1, "2024-03-10T07:00:00Z", "first daylight minute"},
        EasternCase{at(d(2024, 11, 3), 1, 30), 2, "2024-11-03T05:30:00Z", "the repeated hour, earlier first"},
        EasternCase{at(d(2024, 11, 3), 2, 0), 1, "2024-11-03T07:00:00Z", "back on standard time"},
        EasternCase{at(d(2006, 3, 15), 12), 1, "2006-03-15T17:00:00Z", "before 2007 March is standard"},
        EasternCase{at(d(2006, 4, 2), 2, 30), 0, nullptr, "first Sunday of April 2006"},
        EasternCase{at(d(1974, 2, 1), 12), 1, "1974-02-01T16:00:00Z", "winter daylight time of 1974"},
        EasternCase{at(d(1944, 12, 25), 12), 1, "1944-12-25T16:00:00Z", "war time"},
        EasternCase{at(d(1950, 10, 15), 12), 1, "1950-10-15T17:00:00Z", "city rule ended in September"},
        EasternCase{at(d(1960, 10, 15), 12), 1, "1960-10-15T16:00:00Z", "city rule ran to October"},
        EasternCase{at(d(1883, 11, 18), 12), 2, "1883-11-18T16:56:02Z", "noon came twice in 1883"},
        EasternCase{at(d(1800, 1, 1), 0), 1, "1800-01-01T04:56:02Z", "local mean time"},
        EasternCase{at(d(2099, 7, 1), 12), 1, "2099-07-01T16:00:00Z", "last year with daylight time"},
        EasternCase{at(d(2100, 7, 1), 12), 1, "2100-07-01T17:00:00Z", "later summers stay standard"}),
    NamedBy<&EasternCase::why>{});

// day and month are unsigned and unchecked, so month 0 and impossible days reach the function.
struct DayMonthCase {
  Date reference;
  std::uint32_t day, month;
  std::optional<Date> expected;
  const char* why;
};

class DayMonth : public ::testing::TestWithParam<DayMonthCase> {};

TEST_P(DayMonth, PicksTheYear) {
  const DayMonthCase& c = GetParam();
  EXPECT_EQ(rfc(ist_date_for_day_month(c.reference, c.day, c.month)),
            rfc(c.expected ? ist_midnight(*c.expected) : std::nullopt)) << c.why;
}

// A month later than the reference month falls in the previous year; the reference month itself
// stays in the reference year even when the day is later than the reference day.
INSTANTIATE_TEST_SUITE_P(
    Cases, DayMonth,
    ::testing::Values(DayMonthCase{d(2024, 1, 5), 28, 12, d(2023, 12, 28), "later month is last year"},
                      DayMonthCase{d(2024, 1, 5), 3, 1, d(2024, 1, 3), "same month"},
                      DayMonthCase{d(2024, 1, 5), 20, 1, d(2024, 1, 20), "same month, later day stays"},
                      DayMonthCase{d(2024, 1, 5), 31, 4, std::nullopt, "no such day"},
                      DayMonthCase{d(2024, 3, 10), 29, 2, d(2024, 2, 29), "leap day in a leap year"},
                      DayMonthCase{d(2023, 3, 10), 29, 2, std::nullopt, "leap day otherwise"},
                      DayMonthCase{d(2024, 3, 10), 1, 0, std::nullopt, "month 0"}),
    NamedBy<&DayMonthCase::why>{});

struct NormalizeCase {
  const char* text;
  const char* expected;
};

class NormalizeDateText : public ::testing::TestWithParam<NormalizeCase> {};

TEST_P(NormalizeDateText, Rewrites) { EXPECT_EQ(normalize_date_text(GetParam().text), GetParam().expected); }

// Three slash- or dash-separated parts are rewritten as year-month-day without validation, so
// month 13 passes through; two-digit years of 50 and below go to 20xx and 51 and above to 19xx; a
// trailing time is joined with T and the AM marker is dropped.
INSTANTIATE_TEST_SUITE_P(
    Cases, NormalizeDateText,
    ::testing::Values(NormalizeCase{"05/01/2024", "2024-01-05"}, NormalizeCase{"5-jan-24", "2024-01-05"},
                      NormalizeCase{"05-JAN-2024 10:15:00", "2024-01-05T10:15:00"},
                      NormalizeCase{"5/13/99", "1999-13-05"}, NormalizeCase{"05-January-2024", "2024-January-05"},
                      NormalizeCase{"  01/02/2024\t", "2024-02-01"}, NormalizeCase{"2024-01-02", "2002-01-2024"},
                      NormalizeCase{"01.02.2024", "01.02.2024"}, NormalizeCase{"ab/cd/ef", "2000-cd-00"},
                      NormalizeCase{"01/02/2024 10:00 AM", "2024-02-01T10:00"},
                      NormalizeCase{"2024/01/02/", "2024/01/02/"}, NormalizeCase{"", ""},
                      NormalizeCase{"1/1/50", "2050-01-01"}, NormalizeCase{"1/1/51", "1951-01-01"},
                      NormalizeCase{"123/+1/00", "2000-+1-123"}, NormalizeCase{"99999999999/1/2024", "2024-01-00"}),
    NamedBy<&NormalizeCase::text>{});

// The in-place reading of slashed dates must answer what the general reading
// does, for every day and month of two digits and the years at the edges,
// and leave every other shape to it.
TEST(SlashedDates, ReadAsTheGeneralReadingDoes) {
  // Writes 0 to 99 as exactly two digits, so every generated day and month has the fixed width.
  const auto two = [](int n) { return std::string{static_cast<char>('0' + n / 10), static_cast<char>('0' + n % 10)}; };
  // Days run from 0 to 32 and months from 0 to 13, one step past each valid edge.
  for (int day = 0; day <= 32; ++day) {
    for (int month = 0; month <= 13; ++month) {
      for (const char* year : {"00", "24", "50", "51", "69", "70", "99", "0000", "0001", "1900", "2024", "9999"}) {
        const std::string text = two(day) + "/" + two(month) + "/" + year;
        // Eight characters means a two-digit year, so %y is the matching pattern, otherwise %Y.
        EXPECT_EQ(parse_slashed_date(text), parse_date(text, text.size() == 8 ? "%d/%m/%y" : "%d/%m/%Y")) << text;
        // The day-first reader must match normalizing then parsing, for both slash and dash
        // separators.
        EXPECT_EQ(date_from_day_first_text(text), parse_date(normalize_date_text(text), "%Y-%m-%d")) << text;
        const std::string dashed = two(day) + "-" + two(month) + "-" + year;
        EXPECT_EQ(date_from_day_first_text(dashed), parse_date(normalize_date_text(dashed), "%Y-%m-%d")) << dashed;
      }
    }
  }
  // Other shapes are left to the general reading.
  for (const char* text : {"5/4/2023", " 05/04/2023", "05/04/2023 ", "05-04-2023", "05/04/2023 10:00", "0a/04/2023",
                           "05/04/20233", "05/04/202", "05/04/2", "05/4/2023", "+5/04/2023", "05//4/2023", "",
                           "05/Apr/2023", "05/04/+023", "05/04/+3", "05-04-2023"}) {
    // These shapes fall outside the in-place reader's fixed layout, so it must return nothing and
    // leave them to the general reading.
    EXPECT_FALSE(parse_slashed_date(text)) << text;
    EXPECT_EQ(date_from_day_first_text(text), parse_date(normalize_date_text(text), "%Y-%m-%d")) << text;
  }
  // The slashed reader maps 69 to 2069 and 70 to 1970, like %y; normalization uses a different
  // split (51 goes to 1951), which is why the loop compares each reader only against its own
  // general counterpart.
  EXPECT_EQ(parse_slashed_date("31/12/69"), (Date{2069, 12, 31}));
  EXPECT_EQ(parse_slashed_date("01/01/70"), (Date{1970, 1, 1}));
  EXPECT_EQ(date_from_day_first_text("05/04/2023"), (Date{2023, 4, 5}));
  // Both separators read day first.
  EXPECT_EQ(date_from_day_first_text("05-04-2023"), (Date{2023, 4, 5}));
  // Mixed separators and the dashed shape's near misses still read the general way.
  for (const char* text : {"05-04/2023", "05/04-2023", "5-04-2023", "05-04-2023 ", "0x-04-2023", "05-Apr-2023",
                           "05-04-+023", "05-04-23"}) {
    // Each near miss must still give the same answer as normalizing and parsing.
    EXPECT_EQ(date_from_day_first_text(text), parse_date(normalize_date_text(text), "%Y-%m-%d")) << text;
  }
}

}  // namespace
}  // namespace venra
