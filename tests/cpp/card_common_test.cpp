/*
 * Checks the credit card helpers: strict 32-bit integer text, the start of a statement period a
 * month and a day back, white-space removal across Unicode spaces, and debit and credit totals
 * summed as doubles.
 */
#include "credit_cards/card_common.hpp"

#include <gtest/gtest.h>

namespace venra {
namespace {

// Only an optional sign followed by digits within int32 is accepted. Blanks, grouping commas,
// doubled signs and trailing letters are all refused.
TEST(CardInt32Text, SignsDigitsAndRange) {
  const struct {
    const char* text;
    std::optional<std::int32_t> expected;
  } cases[] = {
      {"15", 15},           {"+15", 15},          {"-50", -50},
      {"2147483647", 2147483647}, {"-2147483648", INT32_MIN},
      {"2147483648", std::nullopt},  // one past the range
      {"99999999999999999999", std::nullopt},
      {"", std::nullopt},   {"+", std::nullopt},  {"1,000", std::nullopt},
      {" 5", std::nullopt}, {"--5", std::nullopt}, {"5x", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_int32_text(c.text), c.expected) << '"' << c.text << '"';
}

TEST(CardPeriod, MonthBackPlusOneDay) {
  // Going back one month from 15 March gives 15 February, and adding one day gives 16 February.
  EXPECT_EQ(period_start_before(Date{2024, 3, 15}), (Date{2024, 2, 16}));
  // 31 March goes back to 29 February, then on to 1 March.
  EXPECT_EQ(period_start_before(Date{2024, 3, 31}), (Date{2024, 3, 1}));
  EXPECT_EQ(period_start_before(Date{2024, 5, 21}), (Date{2024, 4, 22}));
  // No month before the calendar's first: the statement date stands.
  EXPECT_EQ(period_start_before(Date{1, 1, 15}), (Date{1, 1, 16}));
}

TEST(CardText, WhiteSpaceRemovedInAnyScript) {
  // The no-break space (C2 A0) goes as well as the ordinary space and the tab.
  EXPECT_EQ(remove_white_space("4000 XXXX\tXXXX\xC2\xA0" "0001"), "4000XXXXXXXX0001");
  EXPECT_EQ(remove_white_space("\xE2\x80\x83- 50\xE3\x80\x80"), "-50");
  // Both bytes of é are kept; only the space is removed.
  EXPECT_EQ(remove_white_space("\xC3\xA9 x"), "\xC3\xA9x");
}

TEST(CardSums, DoublesInListOrder) {
  std::vector<CardTransaction> rows(3);
  rows[0].amount = *Decimal::from_double(0.1);
  rows[1].amount = *Decimal::from_double(0.2);
  rows[2].amount = *Decimal::from_double(7);
  rows[2].txnType = TransactionType::CREDIT;
  // The expected value is 0.1 + 0.2 added as doubles, not an exact 0.3, so the debit total is a
  // double sum taken in list order.
  EXPECT_EQ(sum_debit_amounts(rows), 0.1 + 0.2);
  EXPECT_EQ(sum_credit_amounts(rows), 7.0);
  // An empty list gives a credit total that decimal_or_zero turns into zero.
  EXPECT_EQ(decimal_or_zero(sum_credit_amounts({})), Decimal{});
}

}  // namespace
}  // namespace venra
