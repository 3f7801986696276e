// The summary row at the end of the statement ("25,000.00CR 39 21 1,64,682.30
// 4,62,048.00 3,22,365.70CR": opening balance, number of debits and of
// credits, their totals, closing balance), and the checks of the rows read
// against it and against the running balance the rows print.
#include <algorithm>
#include <cstdint>
#include <vector>
#include <string>
#include <string_view>

#include "bank_accounts/sbi/statement.hpp"
#include "base/numbers.hpp"
#include "base/text.hpp"
#include "models/balance.hpp"
#include "models/period.hpp"

namespace venra::sbi_account {
namespace {

constexpr std::size_t kSummaryRowMinimumLength = 31;

// The statement's own figures against the rows read. Amounts may differ by
// up to 1 (the bank rounds its totals); counts must agree exactly.
Result<ValidationCheck> sbi_check(std::string_view name, const Decimal& declared, const Decimal& computed,
                                  bool exact) {
  VENRA_TRY(Decimal delta, declared.sub(computed));
  ValidationCheck check;
  check.name = std::string(name);
  check.passed = exact ? delta.is_zero() : delta.abs() <= Decimal::from_int(1);
  check.source = CheckSource::declared;
  check.declared = declared;
  check.computed = computed;
  check.delta = delta;
  return check;
}

Decimal count_value(std::uint64_t count) { return *Decimal::from_parts(count, 0, false); }

}  // namespace

bool SbiStatementReader::read_summary_row(std::string_view line) {
  if (line.size() < kSummaryRowMinimumLength) return false;
  // The row opens with the opening balance's figures.
  if (line.front() != ',' && line.front() != '.' && !(line.front() >= '0' && line.front() <= '9')) return false;
  std::string upper = to_upper(line);
  if (!(contains(upper, "CR") || contains(upper, "DR"))) return false;
  auto match = patterns_.summary_row.find(line);
  if (!match) return false;
  if (auto v = parse_sbi_balance(match->str(1))) summary_opening_ = v;
  if (auto v = parse_ascii_digits<std::uint64_t>(match->str(2))) stated_debit_count_ = v;
  if (auto v = parse_ascii_digits<std::uint64_t>(match->str(3))) stated_credit_count_ = v;
  if (auto v = parse_sbi_amount(match->str(4))) stated_total_debits_ = v;
  if (auto v = parse_sbi_amount(match->str(5))) stated_total_credits_ = v;
  if (auto v = parse_sbi_balance(match->str(6))) summary_closing_ = v;
  return true;
}

namespace {

// The characters of a summary row's figures and marks.
bool only_summary_figures(std::string_view line) {
  return !line.empty() && line.find_first_not_of("0123456789,. CRDcrd") == std::string_view::npos;
}

}  // namespace

// A summary row too wide for its cells breaks over two lines: its figures
// are the row put in the order they stand across the page ("10,000.00CR 3 3"
// below the totals and closing balance, each under its column), or read
// line after line ("10,000.00CR 3 3" wrapped above the totals and closing).
void SbiStatementReader::read_split_summary_row(std::span<const StatementLine> block) {
  summary_lines_.clear();
  for (std::size_t i = 0; i + 1 < block.size(); ++i) {
    const StatementLine& upper = block[i];
    const StatementLine& lower = block[i + 1];
    // Two lines too short to make a summary row between them are passed
    // over by a comparison: a block of a few hundred thousand lines is no
    // more than a hostile file makes.
    if (upper.text.size() + 1 + lower.text.size() < kSummaryRowMinimumLength) continue;
    if (!only_summary_figures(upper.text) || !only_summary_figures(lower.text)) continue;
    if (patterns_.summary_row.is_match(upper.text) || patterns_.summary_row.is_match(lower.text)) continue;
    std::vector<LineWord> words = line_words(upper.glyphs);
    std::vector<LineWord> below = line_words(lower.glyphs);
    words.insert(words.end(), below.begin(), below.end());
    std::stable_sort(words.begin(), words.end(), [](const LineWord& a, const LineWord& b) { return a.x0 < b.x0; });
    std::string across;
    for (const LineWord& word : words) {
      if (!across.empty()) across += ' ';
      across += word.text;
    }
    const std::string in_reading_order = std::string(upper.text) + " " + std::string(lower.text);
    if (read_summary_row(across) || read_summary_row(in_reading_order)) {
      summary_lines_ = {&upper, &lower};
      return;
    }
  }
}

Decimal SbiStatementReader::current_balance() const {
  if (!transactions_.empty()) return *transactions_.back().currentBalance;
  return summary_closing_.value_or(Decimal());
}

// Each balance brought or carried forward against the running balance where
// it stands: the balance of the row above it, or before the first row the
// opening balance (the summary's, else the one the first row implies). One
// check per line, named by its page.
Status SbiStatementReader::check_forward_balances(std::span<const DepositTransaction> rows,
                                                  ValidationReport& report) const {
  for (const ForwardBalance& forward : forward_balances_) {
    std::optional<Decimal> running;
    if (forward.rows_above > 0 && forward.rows_above <= rows.size()) {
      running = rows[forward.rows_above - 1].currentBalance;
    } else if (summary_opening_) {
      running = summary_opening_;
    } else if (!rows.empty()) {
      VENRA_TRY(running, balance_before(rows.front()));
    }
    const std::string_view name = forward.carried ? "carried_forward_balance_match" : "brought_forward_balance_match";
    // A statement without rows or summary prints nothing to weigh it against.
    if (!running) continue;
    VENRA_TRY(ValidationCheck c, sbi_check(name, forward.balance, *running, true));
    c.note = "page " + std::to_string(forward.page);
    report.summary_level.pending_checks.push_back(std::move(c));
  }
  return {};
}

Status SbiStatementReader::check(const DepositAccount& account, ValidationReport& report) const {
  const auto& rows = account.transactions->transaction;

  VENRA_CHECK(check_forward_balances(rows, report));
  if (summary_opening_) {
    VENRA_CHECK(check_against_summary(account, report));
  } else if (!rows.empty()) {
    // Without the summary row there is nothing printed to compare with, but
    // the rows must still chain from the balance before the first one.
    VENRA_TRY(Decimal opening, balance_before(rows.front()));
    VENRA_TRY(report.row_level, check_balance_chain(opening, rows));
  }
  if (const auto period = StatementPeriod::printed(period_start_, period_end_)) {
    VENRA_CHECK(add_check(report, txn_dates_in_period_check(rows, *period)));
  }
  // Every statement ends in its summary, on its last page: one without it
  // may have lost that page and the rows on it. A summary printed but too
  // short to read (a new account's "0.00CR 0 0 0.00 0.00 0.00CR") still
  // shows its title.
  if (!summary_opening_ && !summary_title_printed_) {
    VENRA_CHECK(add_check(report, closing_summary_missing("statement summary row")));
  }
  return {};
}

Status SbiStatementReader::check_against_summary(const DepositAccount& account, ValidationReport& report) const {
  const auto& rows = account.transactions->transaction;

  const Decimal& opening = *summary_opening_;
  Decimal credits, debits;
  for (const DepositTransaction& row : rows) {
    if (row.type == TransactionType::CREDIT) {
      VENRA_TRY(credits, credits.add(row.amount));
    } else {
      VENRA_TRY(debits, debits.add(row.amount));
    }
  }
  VENRA_TRY(report.row_level, check_balance_chain(opening, rows));

  auto& pending = report.summary_level.pending_checks;
  if (!rows.empty()) {
    VENRA_TRY(Decimal before_first, balance_before(rows.front()));
    VENRA_TRY(auto c, sbi_check("opening_balance_match", opening, before_first, false));
    pending.push_back(std::move(c));
  }
  VENRA_TRY(Decimal with_credits, opening.add(credits));
  VENRA_TRY(Decimal expected_closing, with_credits.sub(debits));
  VENRA_TRY(auto closing, sbi_check("closing_balance_match", account.summary->currentBalance, expected_closing, false));
  pending.push_back(std::move(closing));
  // The check above weighs the last row's balance; the closing balance the
  // summary prints must add up as well. Without rows the two are the same.
  if (summary_closing_ && !rows.empty()) {
    VENRA_TRY(auto c, sbi_check("summary_closing_balance_match", *summary_closing_, expected_closing, false));
    pending.push_back(std::move(c));
  }
  if (stated_total_debits_) {
    VENRA_TRY(auto c, sbi_check("txn_debits_match", *stated_total_debits_, debits, false));
    pending.push_back(std::move(c));
  }
  if (stated_total_credits_) {
    VENRA_TRY(auto c, sbi_check("txn_credits_match", *stated_total_credits_, credits, false));
    pending.push_back(std::move(c));
  }
  if (stated_debit_count_) {
    VENRA_TRY(auto c, sbi_check("txn_debits_count_match", count_value(*stated_debit_count_),
                                count_value(printed_debits_), true));
    pending.push_back(std::move(c));
  }
  if (stated_credit_count_) {
    VENRA_TRY(auto c, sbi_check("txn_credits_count_match", count_value(*stated_credit_count_),
                                count_value(printed_credits_), true));
    pending.push_back(std::move(c));
  }
  return {};
}

}  // namespace venra::sbi_account
