/*
 * Tests the fixed-point Decimal type, whose value is a sign, an integer mantissa below 2^96 and a
 * scale of 0 to 28 places, the limits from_parts enforces. DecimalArithmetic parses both operands
 * of each table row with dec and applies the operator. It then checks either the printed result or
 * a parse error whose text begins "amount out of range: ". The standalone tests cover construction
 * limits, printing that keeps the scale, and comparison and hashing that ignore scale. They also
 * cover both rounding modes and conversion to and from double.
 */
#include "base/decimal.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <unordered_set>

#include "base/numbers.hpp"
#include "case_names.hpp"

namespace venra {
namespace {

// Turns fixture text into a Decimal and throws with the text when it does not parse, so a mistyped
// literal stops the test instead of an empty result being dereferenced.
Decimal dec(std::string_view text) {
  auto d = parse_decimal_text(text);
  if (!d) throw std::runtime_error("bad test literal " + std::string(text));
  return *d;
}

// The operand that any growing operation pushes out of range, and also text that to_string must
// give back unchanged.
constexpr const char* kMax = "79228162514264337593543950335";  // 2^96 - 1

// One row of the arithmetic table: the operands as text, the operator character, the printed
// result expected, and why, which names the case and is shown on failure.
struct ArithmeticCase {
  const char* a;
  char op;
  const char* b;
  const char* expected;  // nullptr: a parse_error
  const char* why;
};

// Prints a case as "a op b" so a failing parameter is shown as the operation it tried.
std::ostream& operator<<(std::ostream& os, const ArithmeticCase& c) {
  return os << c.a << ' ' << c.op << ' ' << c.b;
}

class DecimalArithmetic : public ::testing::TestWithParam<ArithmeticCase> {};

TEST_P(DecimalArithmetic, GivesExpectedTextOrError) {
  const auto& c = GetParam();
  const Decimal a = dec(c.a);
  const Decimal b = dec(c.b);
  // Any operator other than '+', '-' or '*' falls through to div. For products the scale is the
  // sum of the scales, so 1.5 times 1.5 is mantissa 225 at scale 2. When that sum reaches 29, the
  // mantissa 15 is cut to 28 places half to even: 1.5 gives 2, 2.5 stays 2 and 3.5 gives 4.
  // Quotients that end exactly take their smallest scale, so 10 / 4 gives 2.5 and 10.00 / 2 gives
  // 5. Those that do not end take as many places as fit.
  Result<Decimal> r = c.op == '+' ? a.add(b) : c.op == '-' ? a.sub(b) : c.op == '*' ? a.mul(b) : a.div(b);
  if (c.expected == nullptr) {
    // The streamed text is built only when the assertion fails, that is when r holds a value, so
    // r-> is reached only in that case.
    ASSERT_FALSE(r.ok()) << c.why << ": got " << r->to_string();
    EXPECT_EQ(r.error().kind, ErrorKind::parse_error);
    // rfind from position 0 can only match at the start, so this checks that the message begins
    // with the range prefix whatever detail follows it.
    EXPECT_EQ(r.error().text.rfind("amount out of range: ", 0), 0U) << r.error().text;
  } else {
    // error() is streamed only when the assertion fails, which is when r holds an error.
    ASSERT_TRUE(r.ok()) << c.why << ": " << r.error().text;
    EXPECT_EQ(r->to_string(), c.expected) << c.why;
  }
}

// Worked examples for the wide sums. Doubling 7922816251426433759354395033.5 gives
// 15845632502852867518708790067.0, whose scale-1 mantissa is past 2^96 - 1, so the scale drops to
// 0 and only a zero is lost. The exact sum ...033.45 at scale 2 is too wide, so one place goes and
// the tie keeps the even digit 4. With .55, rounding gives ...033.6, whose mantissa is one above
// kMax, so a second place goes.
INSTANTIATE_TEST_SUITE_P(
    Cases, DecimalArithmetic,
    ::testing::Values(
        ArithmeticCase{"1500.50", '+', "0.5", "1501.00", "sum keeps the larger scale"},
        ArithmeticCase{"1.25", '-', "3", "-1.75", "difference crossing zero"},
        ArithmeticCase{"-2.50", '+', "2.5", "0.00", "zero result carries no sign"},
        ArithmeticCase{"-0.1", '-', "-0.1", "0.0", "zero from two negatives"},
        ArithmeticCase{"0.10", '-', "1.10", "-1.00", "same scale, sign from the larger magnitude"},
        ArithmeticCase{"-1.10", '+', "0.10", "-1.00", "same scale, mixed signs"},
        ArithmeticCase{"10.00", '+', "-10.00", "0.00", "same scale, zero unsigned"},
        ArithmeticCase{"7922816251426433759354395033.5", '+', "7922816251426433759354395033.5",
                       "15845632502852867518708790067", "same scale past 96 bits"},
        ArithmeticCase{kMax, '+', "1", nullptr, "integer overflow"},
        ArithmeticCase{"-79228162514264337593543950335", '-', "1", nullptr, "negative overflow"},
        ArithmeticCase{kMax, '-', "-1", nullptr, "subtracting a negative overflows"},
        ArithmeticCase{kMax, '+', "-1", "79228162514264337593543950334", "mixed signs at the limit"},
        ArithmeticCase{"7922816251426433759354395033.4", '+', "0.05", "7922816251426433759354395033.4",
                       "past 96 bits at scale 2: a tie keeps the even digit"},
        ArithmeticCase{"7922816251426433759354395033.3", '+', "0.05", "7922816251426433759354395033.4",
                       "a tie rounds up to the even digit"},
        ArithmeticCase{"7922816251426433759354395033.5", '+', "0.05", "7922816251426433759354395034",
                       "rounding carries past 96 bits: one more place goes"},
        ArithmeticCase{"0.0000000000000000000000000001", '+', "7922816251426433759354395033",
                       "7922816251426433759354395033.0", "tiny addend dropped"},
        ArithmeticCase{"1.5", '*', "1.5", "2.25", "product scale is the sum of scales"},
        ArithmeticCase{"-2", '*', "0.00", "0.00", "negative times zero is unsigned"},
        ArithmeticCase{"0.00000000000001", '*', "0.000000000000015", "0.0000000000000000000000000002",
                       "scale 29 rounded half to even to 28"},
        ArithmeticCase{"0.00000000000001", '*', "0.000000000000025", "0.0000000000000000000000000002",
                       "half to even keeps the even digit"},
        ArithmeticCase{"0.00000000000001", '*', "0.000000000000035", "0.0000000000000000000000000004",
                       "half to even rounds up to the even digit"},
        ArithmeticCase{"4294967296", '*', "4294967296", "18446744073709551616", "product wider than 64 bits"},
        ArithmeticCase{kMax, '*', "2", nullptr, "product overflow at scale 0"},
        ArithmeticCase{"10", '/', "4", "2.5", "terminating quotient at its smallest scale"},
        ArithmeticCase{"10.00", '/', "2", "5", "exact quotient drops trailing zeros"},
        ArithmeticCase{"1", '/', "3", "0.3333333333333333333333333333", "non-terminating: 28 places"},
        ArithmeticCase{"2", '/', "3", "0.6666666666666666666666666667", "non-terminating rounds"},
        ArithmeticCase{"-1", '/', "8", "-0.125", "negative quotient"},
        ArithmeticCase{"100000", '/', "3", "33333.333333333333333333333333", "largest scale that fits 96 bits"},
        ArithmeticCase{kMax, '/', "0.5", nullptr, "quotient overflow"},
        ArithmeticCase{"1", '/', "0", nullptr, "division by zero"},
        ArithmeticCase{"0", '/', "7", "0", "zero dividend"},
        ArithmeticCase{"0.0000000000000000000000000001", '/', "4", "0.0000000000000000000000000000",
                       "underflows to a zero at 28 places"}),
    NamedBy<&ArithmeticCase::why>{});

// The cases show that the mantissa must stay below 2^96 and the scale within 0 to 28. A negative
// zero is stored unsigned but keeps its scale. INT64_MIN is the one int64 whose magnitude has no
// positive int64, and from_int still prints it in full.
TEST(Decimal, FromPartsRejectsOutOfRangeAndUnsignsZero) {
  EXPECT_FALSE(Decimal::from_parts(Decimal::Mantissa{1} << 96, 0, false));
  EXPECT_FALSE(Decimal::from_parts(1, 29, false));
  EXPECT_FALSE(Decimal::from_parts(1, -1, false));
  auto zero = Decimal::from_parts(0, 2, true);
  ASSERT_TRUE(zero);
  EXPECT_FALSE(zero->is_negative());
  EXPECT_EQ(zero->to_string(), "0.00");
  EXPECT_EQ(Decimal::from_int(INT64_MIN).to_string(), "-9223372036854775808");
}

// Each literal comes back exactly as written: trailing zeros, a lone 0, the largest mantissa and
// the smallest step at scale 28 all survive the parse and the print.
TEST(Decimal, ToStringKeepsScale) {
  for (const char* text : {"-10.00", "1500.50", "0.0025", "0", "-0.1", kMax, "0.0000000000000000000000000001"}) {
    EXPECT_EQ(dec(text).to_string(), text);
  }
}

// Equality, ordering and hash work on values, not representations, so zero equals negative zero at
// any scale. The set built from three spellings of 2.1 holds one element, showing that hash and
// equality agree, as unordered_set needs.
TEST(Decimal, ComparisonAndHashIgnoreScale) {
  EXPECT_EQ(dec("1.5"), dec("1.50"));
  EXPECT_EQ(dec("1.5").hash(), dec("1.50").hash());
  EXPECT_EQ(dec("0"), dec("-0.000"));
  EXPECT_EQ(dec("0").hash(), dec("-0.000").hash());
  EXPECT_LT(dec("-2"), dec("-1.99"));
  EXPECT_LT(dec("-0.01"), dec("0"));
  EXPECT_GT(dec(kMax), dec("7922816251426433759354395033.5"));
  // At scales 28 and 27 the text with more places holds the smaller value.
  EXPECT_LT(dec("0.0000000000000000000000000001"), dec("0.000000000000000000000000001"));
  std::unordered_set<Decimal> set{dec("2.10"), dec("2.1"), dec("2.100")};
  EXPECT_EQ(set.size(), 1U);
}

// Either side of the bounds within which scales are aligned in 128 bits:
// mantissas of 2^64 - 1 and 2^64, scales 19 and 20 apart.
TEST(Decimal, ComparisonAcrossScalesNearTheNarrowBounds) {
  // Expected order of a against b; the loop also checks that b against a gives the negation, so
  // each row tests both operand orders.
  struct Case {
    const char* a;
    const char* b;
    int expected;  // -1: a < b, 0: equal, 1: a > b
  };
  for (const Case& c : {Case{"18446744073709551615", "1.8446744073709551615", 1},
                        Case{"18446744073709551615", "0.18446744073709551615", 1},
                        Case{"18446744073709551615", "18446744073709551615.0", 0},
                        Case{"18446744073709551615", "18446744073709551615.1", -1},
                        Case{"18446744073709551616", "18446744073709551615.9", 1},
                        Case{"1844674407370955161.5", "1844674407370955161.50", 0},
                        Case{"1844674407370955161.5", "1844674407370955161.49", 1},
                        Case{"1", "1.0000000000000000000", 0},
                        Case{"0", "0.0000000000000000001", -1},
                        Case{"0", "0.00000000000000000001", -1},
                        Case{"0.0000000000000000001", "0.00000000000000000010", 0},
                        Case{"0.0000000000000000001", "0.00000000000000000011", -1},
                        Case{"1", "0.99999999999999999999", 1},
                        Case{"-1", "-0.9999999999999999999", -1},
                        Case{"0.01", "0", 1},
                        Case{"-0.01", "0", -1},
                        Case{"0.00", "0", 0}}) {
    // operator<=> gives an ordering that compares against 0; mapping it to -1, 0 or 1 lets one int
    // column hold every expectation.
    const auto order = dec(c.a) <=> dec(c.b);
    const int got = order < 0 ? -1 : order > 0 ? 1 : 0;
    EXPECT_EQ(got, c.expected) << c.a << " vs " << c.b;
    const auto reverse = dec(c.b) <=> dec(c.a);
    EXPECT_EQ(reverse < 0 ? -1 : reverse > 0 ? 1 : 0, -c.expected) << c.b << " vs " << c.a;
  }
}

TEST(Decimal, Rounding) {
  EXPECT_EQ(dec("2.345").round_half_away(2).to_string(), "2.35");
  EXPECT_EQ(dec("-2.345").round_half_away(2).to_string(), "-2.35");
  EXPECT_EQ(dec("2.345").round_half_even(2).to_string(), "2.34");
  EXPECT_EQ(dec("2.355").round_half_even(2).to_string(), "2.36");
  EXPECT_EQ(dec("2.3451").round_half_even(2).to_string(), "2.35");
  EXPECT_EQ(dec("-0.004").round_half_away(2).to_string(), "0.00");
  EXPECT_EQ(dec("1.5").round_half_away(4).to_string(), "1.5");
  EXPECT_EQ(dec("9.5").round_half_even(0).to_string(), "10");
  EXPECT_EQ(dec("12.3400").normalized().to_string(), "12.34");
  EXPECT_EQ(dec("100").normalized().to_string(), "100");
}

// Each double becomes the decimal of its shortest round-trip text, so 0.1 gives 0.1. Values below
// the 28th place round at scale 28: 1e-30 gives zero with 28 places. 1.5e-28 is a tie at the 28th
// place and goes to the even digit 2.
TEST(Decimal, FromDoubleUsesShortestText) {
  struct Case {
    double value;
    const char* expected;
  };
  for (const auto& c : {Case{0.1, "0.1"}, Case{1e-7, "0.0000001"}, Case{-0.0, "0"}, Case{1500.5, "1500.5"},
                        Case{-1234.567, "-1234.567"}, Case{1e20, "100000000000000000000"},
                        Case{1e-30, "0.0000000000000000000000000000"},
                        Case{1.5e-28, "0.0000000000000000000000000002"}}) {
    auto d = Decimal::from_double(c.value);
    ASSERT_TRUE(d) << c.value;
    EXPECT_EQ(d->to_string(), c.expected) << c.value;
  }
  // A negative zero double gives an unsigned decimal. NaN, the infinities and magnitudes of 2^96
  // give no value, while 2^95 fits.
  EXPECT_FALSE(Decimal::from_double(-0.0)->is_negative());
  EXPECT_FALSE(Decimal::from_double(NAN));
  EXPECT_FALSE(Decimal::from_double(INFINITY));
  EXPECT_FALSE(Decimal::from_double(-INFINITY));
  EXPECT_FALSE(Decimal::from_double(0x1p96));
  EXPECT_FALSE(Decimal::from_double(-0x1p96));
  EXPECT_TRUE(Decimal::from_double(0x1p95));
}

// to_double gives the double nearest the amount: 0.10 equals the literal 0.1, and the largest
// mantissa rounds up to 2^96.
TEST(Decimal, ToDoubleIsNearestToTheAmount) {
  struct Case {
    const char* text;
    double expected;
  };
  for (const auto& c : {Case{"0.10", 0.1}, Case{"-1234.567", -1234.567}, Case{"100", 100.0}, Case{"1500.50", 1500.5},
                        Case{"0.3", 0.3}, Case{"123456789.99", 123456789.99}, Case{"0.00", 0.0},
                        Case{"79228162514264337593543950335", 0x1p96}}) {
    EXPECT_EQ(dec(c.text).to_double(), c.expected) << c.text;
  }
  // A negative zero amount converts to a positive zero.
  EXPECT_FALSE(std::signbit(dec("-0.00").to_double()));
  // Short amounts are converted in 64 bits, long ones in 128: one amount
  // gives one double either way, at the edge of 64 bits too.
  for (const char* text : {"0.1", "-1234.567", "123456789.99", "0.3", "99999999999999999.99",
                           "184467440737095516.15", "184467440737095516.16", "1844674407370955161.5"}) {
    // Counts significant digits: zeros are skipped only until the first nonzero digit, so 0.1
    // yields one digit and 123456789.99 yields eleven.
    std::string digits;
    for (const char* c = text; *c != '\0'; ++c) {
      if (*c >= '0' && *c <= '9' && !(digits.empty() && *c == '0')) digits += *c;
    }
    // Every text here has a decimal point, so the appended zeros are fractional and leave the
    // value alone. For example, 0.1 becomes a 28-digit mantissa at scale 28, far past 64 bits.
    const std::string padded = std::string(text) + std::string(28 - digits.size(), '0');  // 28 digits: past 64 bits
    EXPECT_EQ(dec(text).to_double(), dec(padded).to_double()) << text;
  }
}

}  // namespace
}  // namespace venra
