/*
 * Tests the statement model helpers: validation checks and how a report combines them, and the
 * balance chain that replays deposit rows. It also covers reordering rows whose balances do not
 * chain, card sorting, cleanup of names and account numbers, finalizing a statement, and the check
 * that rows fall inside the statement period. Checks are built with declared_check or
 * derived_check and filed with add_check into a pending list. finalize_validation_report sorts
 * them into groups and sets the overall status. Most helpers return a Result, and tests call
 * value() where success is expected.
 */
#include <gtest/gtest.h>

#include <tuple>

#include <algorithm>
#include <limits>

#include "base/numbers.hpp"
#include "models/period.hpp"
#include "models/statement.hpp"
#include "case_names.hpp"

namespace venra {
namespace {

// Fixture text becomes a Decimal; bad text throws invalid_argument carrying the text.
Decimal D(std::string_view text) {
  auto value = parse_decimal_text(text);
  if (!value) throw std::invalid_argument(std::string(text));
  return *value;
}

// Wrappers that build a check from two literals; value() is called because the small figures used
// keep the difference in range.
ValidationCheck declared(const char* name, const char* reference, const char* computed) {
  return declared_check(name, D(reference), D(computed)).value();
}
ValidationCheck derived(const char* name, const char* reference, const char* computed) {
  return derived_check(name, D(reference), D(computed)).value();
}

// One tolerance row: the reference figure, the computed one, whether the check passes, and the
// printed delta kept on failure.
struct BoundaryCase {
  const char* reference;
  const char* computed;
  bool passed;
  const char* delta;  // nullptr when no delta is kept
};

class CheckBoundary : public ::testing::TestWithParam<BoundaryCase> {};

// Both builders must agree on pass or fail and on the delta, so they share one tolerance.
TEST_P(CheckBoundary, BothBuildersShareTheTolerance) {
  const BoundaryCase& c = GetParam();
  for (const ValidationCheck& check : {declared("x", c.reference, c.computed), derived("x", c.reference, c.computed)}) {
    EXPECT_EQ(check.passed, c.passed) << c.reference << " vs " << c.computed;
    ASSERT_EQ(check.delta.has_value(), c.delta != nullptr);
    if (c.delta) EXPECT_EQ(check.delta->to_string(), c.delta);
  }
}

// The tolerance lies between differences of 0.99 and 1.00: 999.01 against 1000.00 passes with no
// delta, while 999.00 fails with delta 1.00. The delta is reference minus computed, so the
// reversed pair gives -1.00, and -5.5 minus 5.5 gives -11.0 at scale 1. Case names come from the
// two figures, since rows carry no reason.
INSTANTIATE_TEST_SUITE_P(Cases, CheckBoundary,
                         ::testing::Values(BoundaryCase{"1000.00", "999.01", true, nullptr},
                                           BoundaryCase{"1000.00", "999.00", false, "1.00"},
                                           BoundaryCase{"999.00", "1000.00", false, "-1.00"},
                                           BoundaryCase{"1000", "999.01", true, nullptr},
                                           BoundaryCase{"0", "0.00", true, nullptr},
                                           BoundaryCase{"-5.5", "5.5", false, "-11.0"}),
    [](const auto& info) { return case_name(info.index, std::string(info.param.reference) + " against " + info.param.computed); });

// declared_check keeps the reference as declared and an optional note. derived_check keeps
// neither, though a failing derived check still keeps its delta: 10.00 minus 12.00 gives -2.
TEST(CheckBuilders, KeepTheirSourceAndFigures) {
  ValidationCheck d = declared_check("closing_balance_match", D("10.00"), D("12.00"), "a note").value();
  EXPECT_EQ(d.source, CheckSource::declared);
  EXPECT_EQ(d.declared, D("10.00"));
  EXPECT_EQ(d.computed, D("12.00"));
  EXPECT_EQ(d.note, "a note");

  ValidationCheck r = derived("computed_closing_balance", "10.00", "12.00");
  EXPECT_EQ(r.source, CheckSource::derived);
  EXPECT_FALSE(r.declared.has_value());
  EXPECT_EQ(r.delta, D("-2"));
  EXPECT_FALSE(r.note.has_value());
}

TEST(CheckBuilders, ADifferenceBeyondTheDecimalRangeIsAParseError) {
  // The largest mantissa minus its own negation is twice that mantissa, which does not fit, so
  // building the check fails with parse_error.
  const Decimal huge = *Decimal::from_parts((Decimal::Mantissa(1) << 96) - 1, 0, false);
  auto check = declared_check("total", huge, huge.negated());
  ASSERT_FALSE(check.ok());
  EXPECT_EQ(check.error().kind, ErrorKind::parse_error);

  ValidationReport report;
  // add_check hands the failure back and files nothing.
  EXPECT_FALSE(add_check(report, std::move(check)).ok());
  EXPECT_TRUE(report.summary_level.pending_checks.empty());
}

// One status row: checks to add, the row-level result set before finishing, and the overall status
// and summary pass flag expected.
struct StatusCase {
  std::vector<ValidationCheck> checks;
  bool row_level_passed;
  ValidationStatus overall;
  bool summary_passed;
  const char* why;
};

class ReportStatus : public ::testing::TestWithParam<StatusCase> {};

// A failed declared check makes the report failed. A failed derived check, or a failed row level
// alone, makes it a warning. The summary level passes only when every added check passed.
// Finishing also empties the pending list.
TEST_P(ReportStatus, FollowsTheWorstGroup) {
  const StatusCase& c = GetParam();
  ValidationReport report;
  report.row_level.passed = c.row_level_passed;
  for (const auto& check : c.checks) ASSERT_TRUE(add_check(report, check).ok());
  finalize_validation_report(report);
  EXPECT_EQ(report.overall, c.overall) << c.why;
  EXPECT_EQ(report.summary_level.passed, c.summary_passed) << c.why;
  EXPECT_TRUE(report.summary_level.pending_checks.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReportStatus,
    ::testing::Values(
        StatusCase{{}, true, ValidationStatus::passed, true, "no checks at all"},
        StatusCase{{}, false, ValidationStatus::warning, true, "row level alone fails"},
        StatusCase{{declared("a", "1", "1"), derived("b", "1", "5")}, true, ValidationStatus::warning, false,
                   "derived failure is a warning"},
        StatusCase{{declared("a", "1", "5"), derived("b", "1", "1")}, true, ValidationStatus::failed, false,
                   "declared failure"},
        StatusCase{{declared("a", "1", "5")}, false, ValidationStatus::failed, false,
                   "declared failure beats the row level"},
        StatusCase{{declared("a", "1", "1"), derived("b", "2", "2")}, true, ValidationStatus::passed, true,
                   "all passed"}),
    NamedBy<&StatusCase::why>{});

// The check pushed straight into the declared group stays first. The four added through add_check
// wait in the pending list and are appended on finish, each to its own group in the order added.
TEST(ReportFinisher, FilesChecksByGroupInOrderBehindEarlierOnes) {
  ValidationReport report;
  report.summary_level.declared.checks.push_back(declared("first", "1", "1"));
  for (const char* name : {"d1", "r1", "d2", "r2"}) {
    ASSERT_TRUE(add_check(report, name[0] == 'd' ? declared(name, "1", "1") : derived(name, "1", "1")).ok());
  }
  finalize_validation_report(report);
  std::vector<std::string> declared_names, derived_names;
  for (const auto& c : report.summary_level.declared.checks) declared_names.push_back(c.name);
  for (const auto& c : report.summary_level.derived.checks) derived_names.push_back(c.name);
  EXPECT_EQ(declared_names, (std::vector<std::string>{"first", "d1", "d2"}));
  EXPECT_EQ(derived_names, (std::vector<std::string>{"r1", "r2"}));
}

// Builds a deposit row with only the fields the chain reads: type, amount, the printed balance
// after the row, and a narration.
DepositTransaction chained(TransactionType type, const Decimal& amount, const Decimal& balance, const char* narration) {
  DepositTransaction t;
  t.type = type;
  t.amount = amount;
  t.currentBalance = balance;
  t.narration = narration;
  return t;
}
DepositTransaction debit(const char* amount, const char* balance) {
  return chained(TransactionType::DEBIT, D(amount), D(balance), "debit");
}
DepositTransaction credit(const char* amount, const char* balance) {
  return chained(TransactionType::CREDIT, D(amount), D(balance), "credit");
}

struct ChainCase {
  std::vector<DepositTransaction> rows;
  // Row indexes count from zero.
  std::vector<std::pair<std::uint64_t, std::string>> failures;  // row index, "expected actual delta"
  const char* why;
};

class BalanceChain : public ::testing::TestWithParam<ChainCase> {};

TEST_P(BalanceChain, ReplaysFromThePrintedBalance) {
  const ChainCase& c = GetParam();
  // Every case starts from 1000.00; each row's expected balance is the previous printed balance
  // plus a credit or minus a debit.
  RowLevel level = check_balance_chain(D("1000.00"), c.rows).value();
  EXPECT_EQ(level.checked_rows, c.rows.size()) << c.why;
  EXPECT_EQ(level.passed, c.failures.empty()) << c.why;
  ASSERT_EQ(level.failed_rows.size(), c.failures.size()) << c.why;
  for (std::size_t i = 0; i < c.failures.size(); ++i) {
    const RowFailure& f = level.failed_rows[i];
    EXPECT_EQ(f.row_index, c.failures[i].first) << c.why;
    EXPECT_EQ(f.expected_balance.to_string() + " " + f.actual_balance.to_string() + " " + f.delta.to_string(),
              c.failures[i].second)
        << c.why;
  }
}

// Worked example for the break: 1000.00 minus 200.00 is 800.00, and the row prints 810.00, so the
// delta is expected minus printed, -10.00. The next credit is replayed from the printed 810.00,
// gives 860.00 and passes. Comparison is by value, so 800 matches 800.00, but even a 0.01 gap
// fails.
INSTANTIATE_TEST_SUITE_P(
    Cases, BalanceChain,
    ::testing::Values(
        ChainCase{{}, {}, "no rows"},
        ChainCase{{debit("200.00", "800.00"), credit("50.00", "850.00")}, {}, "chains"},
        ChainCase{{debit("200.00", "800")}, {}, "scale does not matter"},
        ChainCase{{debit("200.00", "810.00"), credit("50.00", "860.00")},
                  {{0, "800.00 810.00 -10.00"}},
                  "one break, the next row restarts from the printed balance"},
        ChainCase{{debit("200.00", "800.01")}, {{0, "800.00 800.01 -0.01"}}, "no tolerance"},
        ChainCase{{debit("200.00", "810.00"), debit("10.00", "790.00")},
                  {{0, "800.00 810.00 -10.00"}, {1, "800.00 790.00 10.00"}},
                  "two consecutive breaks"}),
    NamedBy<&ChainCase::why>{});

TEST(BalanceChainOverflow, IsAParseErrorNotACrash) {
  // A credit of the largest mantissa onto an opening of the same size cannot be represented, so
  // the chain returns parse_error.
  const Decimal huge = *Decimal::from_parts((Decimal::Mantissa(1) << 96) - 1, 0, false);
  const std::vector<DepositTransaction> rows{chained(TransactionType::CREDIT, huge, huge, "x")};
  auto level = check_balance_chain(huge, rows);
  ASSERT_FALSE(level.ok());
  EXPECT_EQ(level.error().kind, ErrorKind::parse_error);
}

// 1000 minus 100.00 is 900.00, and 900.00 plus 50.5 is 950.50 against a printed 960.50, a delta of
// -10.00. The fee is replayed from 960.50 and matches, so only row 1 fails, and its narration goes
// with the failure.
TEST(BalanceChain, AFailureNamesItsRow) {
  const std::vector<DepositTransaction> transactions{
      chained(TransactionType::DEBIT, D("100.00"), D("900.00"), "ATM"),
      chained(TransactionType::CREDIT, D("50.5"), D("960.50"), "SALARY"),  // 10 off
      chained(TransactionType::DEBIT, D("0.50"), D("960.00"), "FEE")};
  const RowLevel level = check_balance_chain(D("1000"), transactions).value();
  EXPECT_EQ(level.checked_rows, 3u);
  EXPECT_FALSE(level.passed);
  ASSERT_EQ(level.failed_rows.size(), 1u);
  const RowFailure& a = level.failed_rows[0];
  EXPECT_EQ((std::tuple{a.row_index, a.narration, a.delta}), (std::tuple{std::uint64_t{1}, std::string("SALARY"), D("-10.00")}));
}

// Builds the row with a placeholder balance and then clears it, leaving currentBalance empty.
DepositTransaction unbalanced(TransactionType type, const char* amount) {
  DepositTransaction t = chained(type, D(amount), Decimal{}, "blank balance");
  t.currentBalance.reset();
  return t;
}

TEST(BalanceChain, CarriesTheRunningBalanceAcrossABlankBalance) {
  // Rows 1 and 3 print no balance: replayed, not compared, not counted.
  const std::vector<DepositTransaction> rows{debit("200.00", "800.00"), unbalanced(TransactionType::DEBIT, "100.00"),
                                             credit("50.00", "750.00"), unbalanced(TransactionType::CREDIT, "5.00")};
  // The carried balance goes to 800.00, then 700.00 across the blank row, then 750.00, which
  // matches the printed figure.
  const RowLevel level = check_balance_chain(D("1000.00"), rows).value();
  EXPECT_TRUE(level.passed);
  EXPECT_EQ(level.checked_rows, 2u);
  // A wrong figure after the blank is still caught against the carried balance.
  std::vector<DepositTransaction> broken = rows;
  // With 850.00 printed, the carried 700.00 plus 50.00 gives 750.00, so row 2 fails against that
  // expected figure.
  broken[2] = credit("50.00", "850.00");
  const RowLevel caught = check_balance_chain(D("1000.00"), broken).value();
  ASSERT_EQ(caught.failed_rows.size(), 1u);
  EXPECT_EQ(caught.failed_rows[0].row_index, 2u);
  EXPECT_EQ(caught.failed_rows[0].expected_balance, D("750.00"));
}

// The opening works back from the first printed balance: 700.00 plus the 200.00 debit is 900.00,
// plus row 0's 100.00 debit is 1000.00. The closing works forward from the last printed balance,
// 750.00 plus the trailing 5.00 credit. Without any printed balance, or without rows, both give no
// value.
TEST(BalanceChain, OpeningAndClosingAreWorkedFromThePrintedBalances) {
  const std::vector<DepositTransaction> rows{unbalanced(TransactionType::DEBIT, "100.00"), debit("200.00", "700.00"),
                                             credit("50.00", "750.00"), unbalanced(TransactionType::CREDIT, "5.00")};
  EXPECT_EQ(opening_balance_of(rows).value(), D("1000.00"));
  EXPECT_EQ(closing_balance_of(rows).value(), D("755.00"));
  const std::vector<DepositTransaction> none{unbalanced(TransactionType::DEBIT, "1.00")};
  EXPECT_EQ(opening_balance_of(none).value(), std::nullopt);
  EXPECT_EQ(closing_balance_of(none).value(), std::nullopt);
  EXPECT_EQ(opening_balance_of({}).value(), std::nullopt);
}

// --- ordering ---

DepositTransaction row(const char* name, TransactionType type, const char* amount, const char* balance,
                       std::optional<Date> value_date = Date{2024, 1, 5}) {
  // Rows share one default value date, so a case's rows form one day unless a date is passed.
  DepositTransaction t;
  t.type = type;
  t.amount = D(amount);
  t.currentBalance = D(balance);
  t.valueDate = value_date;
  t.narration = name;
  return t;
}
constexpr auto CR = TransactionType::CREDIT;
constexpr auto DR = TransactionType::DEBIT;

// Joins the narrations so an order reads as a string of letters.
std::string names(const std::vector<DepositTransaction>& rows) {
  std::string out;
  for (const auto& r : rows) out += r.narration;
  return out;
}

// One ordering row: rows in file order, whether order_transactions should report a reorder, the
// letters expected afterwards, and the reason.
struct OrderCase {
  std::vector<DepositTransaction> rows;
  bool reordered;
  const char* order;
  const char* why;
};

class OrderTransactions : public ::testing::TestWithParam<OrderCase> {};

TEST_P(OrderTransactions, RebuildsDaysThatDoNotChain) {
  OrderCase c = GetParam();
  // order_transactions rearranges the vector in place and returns whether it changed the order.
  EXPECT_EQ(order_transactions(c.rows).value(), c.reordered) << c.why;
  EXPECT_EQ(names(c.rows), c.order) << c.why;
}

// A second value date, so rows given it form a later run than the default day.
const Date kNextDay{2024, 1, 6};

// Runs are split by value date, and undated rows form a run of their own. On the first day A's
// balance before is 1000.00 and B's is 900.00, so the walk takes A then B. A later run is rebuilt
// to start from the previous run's last balance: after A's 900.00, D starts at 900, then C. With
// 5010 and 5000 no row starts from 900.00, so that run stays as it was.
INSTANTIATE_TEST_SUITE_P(
    Cases, OrderTransactions,
    ::testing::Values(
        OrderCase{{}, false, "", "empty"},
        OrderCase{{row("A", DR, "100.00", "900.00")}, false, "A", "single row"},
        OrderCase{{row("A", DR, "100.00", "900.00"), row("B", CR, "50.00", "950.00")}, false, "AB", "already chains"},
        OrderCase{{row("B", CR, "50.00", "950.00"), row("A", DR, "100.00", "900.00")},
                  true,
                  "AB",
                  "newest first on the first day"},
        OrderCase{{row("A", DR, "100.00", "900.00"), row("C", CR, "10.00", "920.00", kNextDay),
                   row("D", CR, "10.00", "910", kNextDay)},
                  true,
                  "ADC",
                  "a later day starts from the previous day's last balance"},
        OrderCase{{row("A", DR, "100.00", "900.00"), row("C", CR, "10.00", "5010.00", kNextDay),
                   row("D", CR, "10.00", "5000", kNextDay)},
                  false,
                  "ACD",
                  "a later day that cannot start from the previous balance stays"},
        OrderCase{{row("B", CR, "50.00", "950.00"), row("A", DR, "100.00", "900.00"),
                   row("C", CR, "10.00", "5010.00", kNextDay), row("D", CR, "10.00", "5000", kNextDay)},
                  true,
                  "ABCD",
                  "first day rebuilt, second left alone"},
        OrderCase{{row("B", CR, "50.00", "950.00", std::nullopt), row("A", DR, "100.00", "900.00", std::nullopt),
                   row("X", CR, "1.00", "951.00")},
                  true,
                  "ABX",
                  "undated rows form their own run"},
        OrderCase{{row("P", CR, "10.00", "1010.00"), row("Q", CR, "20.00", "1020.00")},
                  true,
                  "QP",
                  "two rows from one balance: the walk keeps both, the second-taken first"}),
    NamedBy<&OrderCase::why>{});

TEST(OrderTransactionsScale, ALargeUnchainableDayStaysFast) {
  // Every row starts from its own balance and nothing links them: thousands
  // of hopeless candidate starts must not each cost a full walk.
  std::vector<DepositTransaction> rows;
  // Row i credits 1 onto a balance before of i*10+4 to reach i*10+5. Every balance before ends in
  // 4 and every printed one in 5, so no row can follow another and the result is false.
  for (int i = 0; i < 20000; ++i) {
    rows.push_back(row("r", CR, "1", std::to_string(i * 10 + 5).c_str()));
  }
  std::reverse(rows.begin(), rows.end());
  EXPECT_FALSE(order_transactions(rows).value());
}

// The plain reading of the ordering rule: walk from every candidate in turn
// and take the first walk that uses every row. The fast path must agree.
std::vector<std::size_t> reference_walk(const Decimal& start, const std::vector<DepositTransaction>& run) {
  // Marks rows already used, so each row enters the walk at most once.
  std::vector<bool> taken(run.size(), false);
  // A stack entry holds the balance reached and the row that reached it; the start entry has no
  // row.
  struct Entry {
    Decimal balance;
    std::optional<std::size_t> via;
  };
  std::vector<Entry> stack{{start, std::nullopt}};
  std::vector<std::size_t> order;
  while (!stack.empty()) {
    std::optional<std::size_t> next;
    // Always takes the lowest-index untaken row whose balance before equals the balance on top.
    for (std::size_t i = 0; i < run.size() && !next; ++i) {
      if (!taken[i] && balance_before(run[i]).value() == stack.back().balance) next = i;
    }
    if (next) {
      taken[*next] = true;
      stack.push_back({*run[*next].currentBalance, next});
    } else {
      // A row is emitted only when nothing more can follow it, so rows come out last first, and
      // the reverse below restores walk order. For P and Q, both starting from 1000.00: P is
      // taken, nothing follows 1010.00, and P is emitted. Q is then taken from 1000.00 and
      // emitted, so reversed the order is Q then P.
      if (stack.back().via) order.push_back(*stack.back().via);
      stack.pop_back();
    }
  }
  std::reverse(order.begin(), order.end());
  return order;
}

// A fixed linear congruential generator makes the 3000 rounds repeatable. Each round has one to
// six rows on one day, balances from 100 to 140 in steps of 10 and amounts of 10 or 20, so both
// chains and dead ends are common.
TEST(OrderTransactionsReference, AgreesWithWalkingEveryCandidate) {
  std::uint32_t seed = 12345;
  auto next = [&seed](std::uint32_t bound) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) % bound;
  };
  for (int round = 0; round < 3000; ++round) {
    std::vector<DepositTransaction> rows;
    const std::uint32_t count = 1 + next(6);
    for (std::uint32_t i = 0; i < count; ++i) {
      const std::string balance = std::to_string(100 + 10 * next(5));
      rows.push_back(row(std::string(1, static_cast<char>('a' + i)).c_str(), next(2) ? CR : DR,
                         next(2) ? "10" : "20", balance.c_str()));
    }
    // The expected outcome: rows that already chain from the first row's balance before stay put
    // with false. Otherwise the first row in file order whose walk uses every row sets the order
    // and the flag. If no walk covers all rows, the order stays with false.
    std::vector<DepositTransaction> expected = rows;
    bool chains = true;
    Decimal running = balance_before(rows[0]).value();
    for (const auto& r : rows) {
      running = (r.type == CR ? running.add(r.amount) : running.sub(r.amount)).value();
      chains = chains && running == *r.currentBalance;
    }
    bool expected_flag = false;
    if (!chains) {
      for (const auto& candidate : rows) {
        auto order = reference_walk(balance_before(candidate).value(), rows);
        if (order.size() == rows.size()) {
          expected = clone_in_index_order(rows, order);
          expected_flag = true;
          break;
        }
      }
    }
    std::vector<DepositTransaction> actual = rows;
    ASSERT_EQ(order_transactions(actual).value(), expected_flag) << "round " << round;
    ASSERT_EQ(names(actual), names(expected)) << "round " << round;
  }
}

// Undated rows come first, then dated rows by instant, and rows with equal dates or no date keep
// their input order.
TEST(CardOrder, UndatedFirstThenByInstantStable) {
  auto t = [](const char* name, std::optional<std::int64_t> seconds) {
    CardTransaction c;
    c.narration = name;
    if (seconds) c.txnDate = UtcDateTime{*seconds, 0};
    return c;
  };
  std::vector<CardTransaction> rows{t("jan2", 86400), t("none", std::nullopt), t("jan1", 0), t("jan1b", 0),
                                    t("none2", std::nullopt)};
  sort_card_transactions_by_date(rows);
  std::string order;
  for (const auto& r : rows) order += r.narration + " ";
  EXPECT_EQ(order, "none none2 jan1 jan1b jan2 ");
}

TEST(CardOrder, LongShuffledListMatchesAPlainStableSort) {
  std::vector<CardTransaction> rows;
  std::uint32_t seed = 7;
  for (int i = 0; i < 500; ++i) {
    seed = seed * 1103515245u + 12345u;
    CardTransaction c;
    c.narration = std::to_string(i);
    // About one row in eleven has no date, and dates fall on 40 days, so many rows tie and
    // stability is exercised.
    if (seed % 11 != 0) c.txnDate = UtcDateTime{static_cast<std::int64_t>(seed >> 8) % 40 * 86400, 0};
    rows.push_back(std::move(c));
  }
  std::vector<CardTransaction> expected = rows;
  std::stable_sort(expected.begin(), expected.end(), [](const CardTransaction& a, const CardTransaction& b) {
    // Puts an undated row before a dated one and otherwise orders by date; stable_sort keeps ties
    // in input order, which sort_card_transactions_by_date must match.
    return b.txnDate && (!a.txnDate || *a.txnDate < *b.txnDate);
  });
  sort_card_transactions_by_date(rows);
  ASSERT_EQ(rows.size(), expected.size());
  for (std::size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(rows[i].narration, expected[i].narration) << "place " << i;
}

// --- model helpers ---

struct HonorificCase {
  const char* name;
  std::optional<std::string> expected;
};

class StripHonorific : public ::testing::TestWithParam<HonorificCase> {};

// Gives the name without its leading title, or no value when the name starts with none.
TEST_P(StripHonorific, TakesOffALeadingTitle) { EXPECT_EQ(strip_honorific(GetParam().name), GetParam().expected); }

// A title, with or without its dot, counts only when whitespace or the end of the name follows it.
// A dot followed straight by letters, a title run into the name, or a word that merely begins with
// a title leaves no match. A title alone gives an empty name. Runs of whitespace collapse to
// single spaces and the ends are trimmed. A no-break space counts as whitespace.
INSTANTIATE_TEST_SUITE_P(Cases, StripHonorific,
                         ::testing::Values(HonorificCase{"MR.SMITH", std::nullopt},
                                           HonorificCase{"MR. SMITH", "SMITH"}, HonorificCase{"MRSMITH", std::nullopt},
                                           HonorificCase{"MR", ""}, HonorificCase{"Dr.", ""},
                                           HonorificCase{"  Smt.   Lata   Devi  ", "Lata Devi"},
                                           HonorificCase{"M/S ABC TRADERS", "ABC TRADERS"},
                                           HonorificCase{"MISS X", "X"}, HonorificCase{"DRAVID K", std::nullopt},
                                           HonorificCase{"MRS SMITH", "SMITH"},
                                           HonorificCase{"Mr. Anil  Kumar", "Anil Kumar"},
                                           HonorificCase{"mr.\u00a0a kumar", "a kumar"},
                                           HonorificCase{"ANIL KUMAR", std::nullopt}, HonorificCase{"", std::nullopt}),
    NamedBy<&HonorificCase::name>{});

// A minor's account titles its holder MASTER, KUMARI or BABY.
TEST(MinorsTitles, AreTakenOffLikeAnyOther) {
  // A longer word that begins with one of these titles is a name, not a title.
  EXPECT_EQ(strip_honorific("MASTER ARJUN SHARMA"), "ARJUN SHARMA");
  EXPECT_EQ(strip_honorific("Kumari  Asha Rao"), "Asha Rao");
  EXPECT_EQ(strip_honorific("BABY ANANYA"), "ANANYA");
  EXPECT_EQ(strip_honorific("MASTERS TRADING CO"), std::nullopt);
  EXPECT_EQ(strip_honorific("BABYLON STORES"), std::nullopt);
}

TEST(JointHolderNames, EachPrintedNameWithoutItsTitle) {
  using Names = std::vector<std::string>;
  // Names are split at commas, trimmed, stripped of titles, and have inner spaces collapsed.
  EXPECT_EQ(joint_holder_names(" PRIYA SHARMA, ARJUN  SHARMA "), (Names{"PRIYA SHARMA", "ARJUN SHARMA"}));
  EXPECT_EQ(joint_holder_names("MRS. PRIYA SHARMA"), (Names{"PRIYA SHARMA"}));
  // Printed when there is no joint holder.
  for (const char* none : {"", " ", "-", "NA", "N/A", "Not Available", " , "}) {
    // Placeholders and blank pieces give an empty list rather than a holder.
    EXPECT_EQ(joint_holder_names(none), Names{}) << none;
  }
}

// The first holder keeps its address. Each joint name becomes a holder with a name only, after it.
// The type is JOINT with any joint names and SINGLE with none.
TEST(DepositHolders, JointHoldersFollowTheFirstByNameAlone) {
  DepositHolder first;
  first.name = "ANIL";
  first.address = "PUNE";
  const std::vector<std::string> joint = {"PRIYA", "ARJUN"};
  const DepositHolders holders = deposit_holders(first, joint);
  EXPECT_EQ(holders.type, DepositHoldersType::JOINT);
  ASSERT_EQ(holders.holder.size(), 3u);
  EXPECT_EQ(holders.holder[0].address, "PUNE");
  EXPECT_EQ(holders.holder[2].name, "ARJUN");
  EXPECT_FALSE(holders.holder[1].address);
  EXPECT_EQ(deposit_holders(first, {}).type, DepositHoldersType::SINGLE);
}

struct MaskCase {
  const char* number;
  const char* expected;
};

class MaskAccountNumber : public ::testing::TestWithParam<MaskCase> {};

// After trimming, the first two and last four characters stay and the rest become X; six or fewer
// characters stay unmasked. Seven digits mask only the third, and fourteen mask eight.
TEST_P(MaskAccountNumber, KeepsTwoAndFour) { EXPECT_EQ(mask_account_number(GetParam().number), GetParam().expected); }

INSTANTIATE_TEST_SUITE_P(Cases, MaskAccountNumber,
                         ::testing::Values(MaskCase{"1234567", "12X4567"}, MaskCase{"123456", "123456"},
                                           MaskCase{"  50100123456789 ", "50XXXXXXXX6789"}, MaskCase{"", ""},
                                           // counted by characters: no character is cut in half
                                           MaskCase{"\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9",
                                                    "\u00e9\u00e9X\u00e9\u00e9\u00e9\u00e9"},
                                           MaskCase{"\u20b912345", "\u20b912345"}),
    NamedBy<&MaskCase::number>{});

// When the statement has no generated time, the given epoch seconds fill it, creating the metadata
// if needed and marking the time derived. A time already read stays, with derived false. Here an
// absent time, and the largest int64 on an account without metadata, both leave it without
// metadata. -1 seconds formats as one second before the epoch.
TEST(FinalizeStatement, FillsTheGeneratedDateOnlyWhenMissing) {
  Statement empty{DepositAccount{}};
  finalize_statement(empty, std::int64_t{0});
  const auto& meta = std::get<DepositAccount>(empty).venra;
  ASSERT_TRUE(meta);
  EXPECT_EQ(meta->generatedDate, (UtcDateTime{0, 0}));
  EXPECT_EQ(meta->generatedDateDerived, true);
  // The created metadata holds only the time: no institution name and no date-only paths.
  EXPECT_FALSE(meta->institutionName || meta->dateOnlyPaths);

  CreditCardAccount card;
  card.venra = CardMetadata{};
  card.venra->institutionName = "HDFC Bank";
  Statement with_name{card};
  finalize_statement(with_name, std::int64_t{-1});
  EXPECT_EQ(std::get<CreditCardAccount>(with_name).venra->institutionName, "HDFC Bank");
  EXPECT_EQ(format_rfc3339(*std::get<CreditCardAccount>(with_name).venra->generatedDate), "1969-12-31T23:59:59Z");

  MutualFundsAccount funds;
  funds.venra->generatedDate = UtcDateTime{5, 0};
  Statement read{funds};
  finalize_statement(read, std::int64_t{86399});
  EXPECT_EQ(std::get<MutualFundsAccount>(read).venra->generatedDate, (UtcDateTime{5, 0}));
  EXPECT_FALSE(std::get<MutualFundsAccount>(read).venra->generatedDateDerived);

  Statement untouched{EquitiesAccount{}};
  finalize_statement(untouched, std::numeric_limits<std::int64_t>::max());
  finalize_statement(untouched, std::nullopt);
  EXPECT_FALSE(std::get<EquitiesAccount>(untouched).venra);
}

// Rows dated 31 March, 1 April, 30 April, 1 May and one undated, against
// each kind of period: the first and last days belong to it, an undated row is
// never outside, and a card's late postings before its start stay unflagged.
struct PeriodCase {
  const char* why;
  StatementPeriod period;
  bool passed;
  const char* note;  // nullptr when the check passed
};

class PeriodCheck : public ::testing::TestWithParam<PeriodCase> {};

// The check reads rows through a count and an index-to-date callback, so it is tied to no row
// type.
TEST_P(PeriodCheck, NamesEachRowOutsideWithItsDateAndThePeriod) {
  const std::vector<std::optional<Date>> days = {Date{2024, 3, 31}, Date{2024, 4, 1}, std::nullopt,
                                                 Date{2024, 4, 30}, Date{2024, 5, 1}};
  const PeriodCase& c = GetParam();
  const ValidationCheck check =
      txn_dates_in_period_check(days.size(), [&](std::size_t i) { return days[i]; }, c.period).value();
  EXPECT_EQ(check.name, "txn_dates_in_period");
  EXPECT_EQ(check.passed, c.passed) << c.why;
  EXPECT_EQ(check.source, c.period.source());
  EXPECT_EQ(check.note.has_value(), c.note != nullptr);
  if (c.note) EXPECT_EQ(*check.note, c.note) << c.why;
}

// Notes number rows from 1, so index 0 is transaction 1, and give days in ISO form. A printed
// period flags 31 March and 1 May, while a card period flags only 1 May. Up to a statement date of
// 1 May flags nothing. Up to a file-name date of 30 April flags 1 May. The undated row is never
// named.
INSTANTIATE_TEST_SUITE_P(
    Kinds, PeriodCheck,
    ::testing::Values(
        PeriodCase{"a bank's printed period: both ends bound it",
                   *StatementPeriod::printed(Date{2024, 4, 1}, Date{2024, 4, 30}), false,
                   "2 rows dated outside the statement period 2024-04-01 to 2024-04-30: transaction 1 (2024-03-31), "
                   "transaction 5 (2024-05-01)"},
        PeriodCase{"a card's period: a late posting before its start is normal",
                   *StatementPeriod::card_period(Date{2024, 4, 1}, Date{2024, 4, 30}), false,
                   "1 row dated after the statement period 2024-04-01 to 2024-04-30: transaction 5 (2024-05-01)"},
        PeriodCase{"a card's statement date", StatementPeriod::up_to_statement_date(Date{2024, 5, 1}), true, nullptr},
        PeriodCase{"a date the file name gives", StatementPeriod::up_to_file_name_date(Date{2024, 4, 30}), false,
                   "1 row dated after the date its file name gives, 2024-04-30: transaction 5 (2024-05-01)"}),
    NamedBy<&PeriodCase::why>{});

// printed and card_period give no period unless both days are present. A period up to a due date
// is declared and one up to a file-name date is derived.
TEST(StatementPeriods, NeedsBothPrintedDaysAndTakesItsSourceFromWhereTheyCameFrom) {
  EXPECT_FALSE(StatementPeriod::printed(Date{2024, 4, 1}, std::nullopt));
  EXPECT_FALSE(StatementPeriod::card_period(std::nullopt, Date{2024, 4, 30}));
  EXPECT_EQ(StatementPeriod::up_to_due_date(Date{2024, 6, 10}).source(), CheckSource::declared);
  EXPECT_EQ(StatementPeriod::up_to_file_name_date(Date{2024, 6, 10}).source(), CheckSource::derived);
}

}  // namespace
}  // namespace venra
