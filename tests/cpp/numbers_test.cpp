/*
 * Table-driven gtest checks for the text-to-number parsers. Each case hands a text to
 * parse_decimal_text, parse_decimal_without_commas or parse_int_without_commas, then compares
 * either the absence of a result or the result's to_string rendering with the expected text. The
 * parameterised suite runs two tables, plain notation and exponent notation. Each row is named
 * through NamedBy from its why field, so a failing row is reported by the rule it checks. A plain
 * test under the same suite name covers texts on both sides of the length where parsing changes
 * path, plus a seeded sweep of generated texts that must come back unchanged.
 */
#include "base/numbers.hpp"
#include "case_names.hpp"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <utility>
#include <vector>

namespace venra {
namespace {

// One row of the decimal tables; why also supplies the generated test name through NamedBy,
// besides labelling each failure message.
struct DecimalCase {
  const char* text;
  const char* expected;  // rendering with its scale; nullptr: no value
  const char* why;
};

// Lets gtest print a failing parameter as its quoted input text instead of the struct's raw bytes.
std::ostream& operator<<(std::ostream& os, const DecimalCase& c) { return os << '"' << c.text << '"'; }

class ParseDecimalText : public ::testing::TestWithParam<DecimalCase> {};

TEST_P(ParseDecimalText, ParsesOrRefuses) {
  const auto& c = GetParam();
  // The result is tested as a bool and dereferenced with ->: empty when the text is refused,
  // otherwise a decimal that renders with the scale it was read at.
  const auto d = parse_decimal_text(c.text);
  if (c.expected == nullptr) {
    // The streamed message, and with it d->to_string(), is evaluated only when the check fails,
    // that is, only when d does hold a value.
    EXPECT_FALSE(d) << c.why << ": got " << d->to_string();
  } else {
    // ASSERT rather than EXPECT: a refused text ends the case here, before the next line
    // dereferences an empty result.
    ASSERT_TRUE(d) << c.why;
    EXPECT_EQ(d->to_string(), c.expected) << c.why;
  }
}

// Worked limits for the rows below. 2^96 - 1 is the largest mantissa accepted, so 2^96 and any
// 30-digit integer are refused, while leading zeros do not count. A fraction keeps at most 28
// places, rounded half away from zero by the 29th digit. When the digits do not fit 96 bits,
// places are dropped from the right. 7922816251426433759354395033.55 cannot keep scale 2. At scale
// 1 the dropped 5 rounds ...0335 up to 2^96, so one more place goes and the result is ...034 at
// scale 0. With .54 instead, scale 1 fits and the 4 truncates.
INSTANTIATE_TEST_SUITE_P(
    PlainForm, ParseDecimalText,
    ::testing::Values(
        DecimalCase{"1234.50", "1234.50", "scale shown is kept"}, DecimalCase{"-0.75", "-0.75", "negative"},
        DecimalCase{"+12", "12", "plus sign"}, DecimalCase{".5", "0.5", "leading point"},
        DecimalCase{"-.5", "-0.5", "sign then point"}, DecimalCase{"7.", "7", "trailing point"},
        DecimalCase{"1_000.5", "1000.5", "group separator"}, DecimalCase{"1._5", "1.5", "separator after point"},
        DecimalCase{"5_", "5", "trailing separator"}, DecimalCase{"-0.00", "0.00", "zero is unsigned"},
        DecimalCase{"", nullptr, "empty"}, DecimalCase{".", nullptr, "lone point"},
        DecimalCase{"-", nullptr, "lone minus"}, DecimalCase{"+", nullptr, "lone plus"},
        DecimalCase{"1,234.50", nullptr, "comma"}, DecimalCase{" 12", nullptr, "leading blank"},
        DecimalCase{"12 ", nullptr, "trailing blank"}, DecimalCase{"1.2.3", nullptr, "two points"},
        DecimalCase{"12-", nullptr, "sign at the end"}, DecimalCase{"(12)", nullptr, "brackets"},
        DecimalCase{"_1", nullptr, "separator first"}, DecimalCase{"-_1", nullptr, "separator after sign"},
        DecimalCase{"._5", nullptr, "separator right after a leading point"},
        DecimalCase{"--1", nullptr, "two signs"}, DecimalCase{"1e", nullptr, "letter"},
        DecimalCase{"\xd9\xa1", nullptr, "non-ASCII digit"},
        DecimalCase{"79228162514264337593543950335", "79228162514264337593543950335", "2^96 - 1"},
        DecimalCase{"79228162514264337593543950336", nullptr, "2^96"},
        DecimalCase{"792281625142643375935439503350", nullptr, "one digit more"},
        DecimalCase{"000000000000000000000000000000001", "1",
                    "leading zeros do not count against the limit"},
        DecimalCase{"0.123456789012345678901234567851", "0.1234567890123456789012345679",
                    "30 places: 28 kept, rounded by the 29th"},
        DecimalCase{"0.123456789012345678901234567849", "0.1234567890123456789012345678",
                    "29th digit below 5 truncates"},
        DecimalCase{"0.0000000000000000000000000000500", "0.0000000000000000000000000001",
                    "rounding half away from zero"},
        DecimalCase{"-0.00000000000000000000000000005", "-0.0000000000000000000000000001", "negative rounds away"},
        DecimalCase{"0.1234567890123456789012345678_9", "0.1234567890123456789012345678",
                    "separator in the rounding place counts as 0"},
        DecimalCase{"0.12345678901234567890123456785x", "0.1234567890123456789012345679",
                    "the rest after the rounding digit is not examined"},
        DecimalCase{"0.1234567890123456789012345678.9", nullptr, "second point in the rounding place"},
        DecimalCase{"7922816251426433759354395033.55", "7922816251426433759354395034",
                    "rounding carries past 96 bits: one place fewer"},
        DecimalCase{"79228162514264337593543950335.5", nullptr, "carry past 96 bits at scale 0"},
        DecimalCase{"7922816251426433759354395033.54", "7922816251426433759354395033.5",
                    "digit that does not fit 96 bits rounds"}),
    NamedBy<&DecimalCase::why>{});

// The exponent moves the scale. 2.50e1 reads 250 at scale 2 and ends at scale 1, rendering 25.0.
// An exponent beyond the scale multiplies, so 1.5E+3 becomes 1500 at scale 0. 1.25e-27 needs scale
// 29 and is rounded half away to 13 at scale 28, but an exponent of 29 either way is refused
// outright. A minus followed by a plus is accepted; a doubled sign or an empty exponent is not.
INSTANTIATE_TEST_SUITE_P(
    ExponentForm, ParseDecimalText,
    ::testing::Values(
        DecimalCase{"1e5", "100000", "positive exponent"}, DecimalCase{"1.5E+3", "1500", "product normalised"},
        DecimalCase{"2.50e1", "25.0", "exponent within the scale"}, DecimalCase{"-2.5e-3", "-0.0025", "negative"},
        DecimalCase{"1e-28", "0.0000000000000000000000000001", "smallest place"},
        DecimalCase{"1.25e-27", "0.0000000000000000000000000013", "rounded half away to fit 28 places"},
        DecimalCase{"1e-+5", "0.00001", "minus then plus"}, DecimalCase{"1e+0", "1", "zero exponent"},
        DecimalCase{"7.9228162514264337593543950335e28", "79228162514264337593543950335", "largest"},
        DecimalCase{"8e28", nullptr, "product overflows"}, DecimalCase{"1e29", nullptr, "exponent above 28"},
        DecimalCase{"1e-29", nullptr, "negative exponent above 28"}, DecimalCase{"1E", nullptr, "empty exponent"},
        DecimalCase{"e5", nullptr, "empty mantissa"}, DecimalCase{"1,5e3", nullptr, "comma in mantissa"},
        DecimalCase{"1e+", nullptr, "lone sign"}, DecimalCase{"1e 5", nullptr, "blank"},
        DecimalCase{"1e++5", nullptr, "two plus signs"}, DecimalCase{"1e--5", nullptr, "two minus signs"},
        DecimalCase{"1e4294967296", nullptr, "exponent of 2^32"},
        DecimalCase{"1.5e4294967295", nullptr, "huge exponent"}, DecimalCase{"1e5e5", nullptr, "two exponents"}),
    NamedBy<&DecimalCase::why>{});

// Short amounts take a quicker road than long ones; both must give what the
// text says, on either side of the length at which the road changes.
TEST(ParseDecimalText, ShortAndLongTextsReadAlike) {
  // Texts at the edge of the short path: 19-digit texts, values at and just past 64 bits, and a
  // sign or leading point taking one of the characters. -0 loses its sign, and 00.10 keeps its
  // scale of 2.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"9999999999999999999", "9999999999999999999"},      // 19 digits, the most a short text has
      {"18446744073709551615", "18446744073709551615"},    // 2^64 - 1
      {"18446744073709551616", "18446744073709551616"},    // 2^64
      {"-999999999999999999", "-999999999999999999"},      // sign and 18 digits
      {"-9999999999999999999", "-9999999999999999999"},    // sign and 19 digits
      {".999999999999999999", "0.999999999999999999"},     // 18 places behind a leading point
      {"0.0000000000000000001", "0.0000000000000000001"},  // 19 places
      {"123456789012345678.9", "123456789012345678.9"},
      {"-0", "0"},
      {"00.10", "0.10"},
  };
  for (const auto& [text, expected] : cases) {
    const auto d = parse_decimal_text(text);
    ASSERT_TRUE(d) << text;
    EXPECT_EQ(d->to_string(), expected) << text;
  }
  // Every length from 1 to 26 characters, the point at every place, digits
  // without a leading zero: the text must come back as it went in.
  std::uint64_t seed = 12345;
  // Linear congruential step on a fixed seed, so every run generates the same texts; the digit is
  // taken from the state's higher bits, shifted down by 33 before the mod 10.
  const auto next_digit = [&seed] {
    seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<char>('0' + (seed >> 33) % 10);
  };
  // Each length from 1 to 26 gets length + 1 point positions, 377 texts in all, each parsed with
  // and without a minus sign: 754 parses.
  for (std::size_t length = 1; length <= 26; ++length) {
    for (std::size_t point = 0; point <= length; ++point) {
      std::string text;
      for (std::size_t i = 0; i < length; ++i) {
        char c = next_digit();
        // A leading zero would be dropped from the rendering (05 reads back as 5), so the first
        // digit is forced non-zero; that also keeps every value non-zero, so the minus sign
        // survives in the rendering.
        if (i == 0 && c == '0') c = '7';
        text.push_back(c);
      }
      // Point positions 0 and length both leave the text without a point, so every length is also
      // tried twice as an integer.
      if (point > 0 && point < length) text.insert(point, ".");
      for (const std::string& signed_text : {text, "-" + text}) {
        const auto d = parse_decimal_text(signed_text);
        ASSERT_TRUE(d) << signed_text;
        EXPECT_EQ(d->to_string(), signed_text);
      }
    }
  }
  // Texts of 19 or 20 characters whose only fault comes late (a second point at the end, a
  // trailing letter, a separator then a letter), plus a short text with two points; each must be
  // refused.
  for (const char* refused : {"1234567890.12345678.", "123456789012345678x", "12345678901234567_8x", "1.2.3"}) {
    EXPECT_FALSE(parse_decimal_text(refused)) << refused;
  }
}

// Commas are removed wherever they stand, whatever the grouping, and nothing else is: 1,000 CR is
// still refused for its suffix, and a lone comma leaves an empty text.
TEST(ParseDecimalWithoutCommas, RemovesCommasOnly) {
  EXPECT_EQ(parse_decimal_without_commas("1,23,456.78")->to_string(), "123456.78");
  EXPECT_EQ(parse_decimal_without_commas("-1,000")->to_string(), "-1000");
  EXPECT_FALSE(parse_decimal_without_commas("1,000 CR"));
  EXPECT_FALSE(parse_decimal_without_commas(","));
  // Short texts lose their commas on the stack, long ones on the heap: either
  // side of the line reads alike.
  for (const std::size_t size : {63, 64, 65, 200}) {
    // Length is 2 + (size - 6) + 4 = size; for 64 that puts 58 commas between -1 and 2.50, all
    // removed to leave -12.50.
    const std::string text = "-1" + std::string(size - 6, ',') + "2.50";
    ASSERT_EQ(text.size(), size);
    const auto amount = parse_decimal_without_commas(text);
    ASSERT_TRUE(amount) << text;
    EXPECT_EQ(amount->to_string(), "-12.50") << text;
  }
}

TEST(ParseIntWithoutCommas, Table) {
  struct Case {
    const char* text;
    std::optional<std::int32_t> expected;
  };
  // int32 edges: both extremes parse with commas, one past either is refused, as is a 20-digit
  // text. Unlike the decimal parser, this one refuses an underscore as well as a fraction or a
  // leading blank.
  for (const auto& c : {Case{"1,234", 1234}, Case{"-2,147,483,648", INT32_MIN}, Case{"2,147,483,647", INT32_MAX},
                        Case{"2,147,483,648", std::nullopt}, Case{"-2147483649", std::nullopt}, Case{"+5", 5},
                        Case{"5.0", std::nullopt}, Case{" 5", std::nullopt}, Case{"", std::nullopt},
                        Case{"-", std::nullopt}, Case{",", std::nullopt}, Case{"99999999999999999999", std::nullopt},
                        Case{"1_000", std::nullopt}, Case{"--5", std::nullopt}}) {
    // Comparing the optionals checks absence and value in one step: nullopt only equals an empty
    // result.
    EXPECT_EQ(parse_int_without_commas(c.text), c.expected) << c.text;
  }
}

}  // namespace
}  // namespace venra
