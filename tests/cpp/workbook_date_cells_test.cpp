/*
 * Tests conversion of spreadsheet serial day numbers to LocalDateTime under the 1900 and 1904 date
 * systems, and which Cell kinds count as dates. It also covers the date taken from a file name and
 * RecentDate, which skips re-reading a text equal to the one before. The serial table is a
 * parameterised suite whose rows are named by their why text.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <ostream>

#include "bank_accounts/workbook_statement.hpp"
#include "statements/workbook_reading.hpp"
#include "case_names.hpp"

namespace venra {
namespace {

// An expected nullopt means the serial must be refused.
struct SerialCase {
  double serial;
  DateSystem system;
  std::optional<LocalDateTime> expected;
  const char* why;
};

// Shows a failing row as its serial and reason instead of raw bytes.
void PrintTo(const SerialCase& c, std::ostream* os) { *os << c.serial << " (" << c.why << ")"; }

// Hour, minute and second default to 0, so at(2024, 1, 1) is midnight.
LocalDateTime at(int year, int month, int day, int hour = 0, int minute = 0, int second = 0) {
  LocalDateTime local;
  local.date = Date{year, static_cast<std::uint8_t>(month), static_cast<std::uint8_t>(day)};
  local.hour = static_cast<std::uint8_t>(hour);
  local.minute = static_cast<std::uint8_t>(minute);
  local.second = static_cast<std::uint8_t>(second);
  return local;
}

class SerialDateTest : public ::testing::TestWithParam<SerialCase> {};

// The whole part counts days from the system's epoch, and the fraction is the time of day rounded
// to the nearest second. 0.75 gives 18:00. 0.9999999 of a day is about 86399.99 s, which rounds to
// 86400 and carries into the next day.
TEST_P(SerialDateTest, ConvertsOrRefuses) {
  const auto& c = GetParam();
  EXPECT_EQ(datetime_of_serial(c.serial, c.system), c.expected) << c.why;
}

constexpr auto k1900 = DateSystem::from_1900;
constexpr auto k1904 = DateSystem::from_1904;

// In the 1900 system day 1 is 1 Jan 1900 and day 60 stands for the nonexistent 29 Feb 1900, so 60
// is refused and 61 is 1 March. In the 1904 system day 0 is 1 Jan 1904, and 43830 + 1462 = 45292,
// the 1900 serial of 1 Jan 2024.
INSTANTIATE_TEST_SUITE_P(
    Serials, SerialDateTest,
    ::testing::Values(
        SerialCase{45292, k1900, at(2024, 1, 1), "a statement date"},
        SerialCase{45292.75, k1900, at(2024, 1, 1, 18), "a time of day"},
        SerialCase{45596.60787037037, k1900, at(2024, 10, 31, 14, 35, 20), "seconds round to the nearest"},
        SerialCase{45292.9999999, k1900, at(2024, 1, 2), "rounding past midnight moves to the next day"},
        SerialCase{1, k1900, at(1900, 1, 1), "day 1 of the 1900 system"},
        SerialCase{59, k1900, at(1900, 2, 28), "before the phantom leap day"},
        SerialCase{61, k1900, at(1900, 3, 1), "after the phantom leap day"},
        SerialCase{60, k1900, std::nullopt, "29 February 1900 never existed"},
        SerialCase{0.5, k1900, std::nullopt, "a time of day alone is no date"},
        SerialCase{-1, k1900, std::nullopt, "negative serials"},
        SerialCase{std::numeric_limits<double>::quiet_NaN(), k1900, std::nullopt, "not a number"},
        SerialCase{std::numeric_limits<double>::infinity(), k1900, std::nullopt, "infinity"},
        SerialCase{3e6, k1900, std::nullopt, "past the year 9999"},
        SerialCase{0, k1904, at(1904, 1, 1), "day 0 of the 1904 system"},
        SerialCase{43830, k1904, at(2024, 1, 1), "the 1904 system is 1462 days behind"}),
    NamedBy<&SerialCase::why>{});

// Only a DateTimeSerial not flagged as a duration, or an IsoDateTime, gives a date. The ISO time
// keeps whole seconds, so 30.5 gives 30.
TEST(DateCellTest, ReadsSerialAndIsoCellsOnly) {
  EXPECT_EQ(date_of_date_cell(Cell{DateTimeSerial{45383, k1900, false}}), (Date{2024, 4, 1}));
  EXPECT_EQ(date_of_date_cell(Cell{DateTimeSerial{45383, k1900, true}}), std::nullopt) << "a duration";
  EXPECT_EQ(date_of_date_cell(Cell{IsoDateTime{"2024-04-01"}}), (Date{2024, 4, 1}));
  EXPECT_EQ(datetime_of_date_cell(Cell{IsoDateTime{"2024-04-01T10:20:30.5"}}), at(2024, 4, 1, 10, 20, 30));
  EXPECT_EQ(date_of_date_cell(Cell{45383.0}), std::nullopt) << "a plain number is not a date";
  EXPECT_EQ(date_of_date_cell(Cell{std::string("01/04/2024")}), std::nullopt) << "texts are the readers' own";
}

// The name's digits are read day-month-year, so "05-04-2024" is 5 April, and the result is
// ist_midnight of that date.
TEST(FileNameDateTest, FirstDayMonthYearInTheName) {
  EXPECT_EQ(generated_date_from_filename("statement_05-04-2024.xls"), ist_midnight(Date{2024, 4, 5}));
  EXPECT_EQ(generated_date_from_filename("05-13-2024.xls"), std::nullopt) << "no such month";
  EXPECT_EQ(generated_date_from_filename("statement.xls"), std::nullopt);
  EXPECT_EQ(generated_date_from_filename(std::nullopt), std::nullopt);
}

// A walk reads each run of equal date texts once; whatever the run, each
// text must come back as reading it afresh would give, an unreadable one too.
TEST(RecentDateTest, AnswersAsReadingAfresh) {
  // read calls the supplied function only when the text differs from the one just before.
  RecentDate recent;
  int reads = 0;
  const auto read = [&](std::string_view text) {
    ++reads;
    return parse_slashed_date(text);
  };
  // Trace: "01/04/24" read, repeat reused, "31/02/24" read, repeat reused, "01/04/24" read again
  // since only the latest text is kept, "02/04/24" read, "" read, "" reused: five reads.
  const char* texts[] = {"01/04/24", "01/04/24", "31/02/24", "31/02/24", "01/04/24", "02/04/24", "", ""};
  for (const char* text : texts) EXPECT_EQ(recent.read(text, read), parse_slashed_date(text)) << text;
  EXPECT_EQ(reads, 5);
  // midnight must equal ist_midnight for repeated dates, changed dates and even the impossible 30
  // February.
  for (const Date date : {Date{2024, 4, 1}, Date{2024, 4, 1}, Date{2024, 4, 2}, Date{2024, 2, 30}, Date{2024, 4, 1}}) {
    EXPECT_EQ(recent.midnight(date), ist_midnight(date));
  }
}

}  // namespace
}  // namespace venra
