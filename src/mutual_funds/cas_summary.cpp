// The portfolio summary on page 1: under the line "Portfolio Summary", one row
// per fund house ("Axis Mutual Fund 10,000.00 12,345.67": the cost, then the
// market value), and a "Total" or "Grand Total" row that ends it. Each fund
// house's figures are checked against the holdings filed under it, and the
// total against them all.
#include <algorithm>
#include <array>
#include <string>

#include "base/numbers.hpp"
#include "base/text.hpp"
#include "models/helpers.hpp"
#include "mutual_funds/cas.hpp"

namespace venra {
namespace {

constexpr std::array<std::string_view, 2> kTotalRows = {"total ", "grand total "};
// A row whose name holds none of these words is no fund house's.
constexpr std::array<std::string_view, 4> kFundHouseWords = {"mutual", "fund", "mf", "amc"};

bool names_fund_house(std::string_view name) {
  const std::string lower = to_lower(name);
  return std::any_of(kFundHouseWords.begin(), kFundHouseWords.end(),
                     [&](std::string_view word) { return lower.find(word) != std::string::npos; });
}

// The summary's figures are printed to the paisa but the holdings' are
// rounded per scheme, so a rupee either way is still a match.
Result<ValidationCheck> summary_check(std::string name, const Decimal& declared, const Decimal& computed,
                                      std::string note) {
  return compared_check(std::move(name), declared, computed, Decimal::from_int(1), std::move(note));
}

}  // namespace

bool read_summary_row(std::string_view text, std::string_view lower, PortfolioTotals& totals) {
  std::vector<std::string> tokens = white_space_pieces(text);
  std::optional<Decimal> cost, value;
  if (tokens.size() > 2) {
    cost = parse_decimal_without_commas(tokens[tokens.size() - 2]);
    value = parse_decimal_without_commas(tokens.back());
  }
  if (std::any_of(kTotalRows.begin(), kTotalRows.end(), [&](std::string_view row) { return lower.starts_with(row); })) {
    if (cost && value) totals.total = FundHouseTotals{*cost, *value};
    return true;
  }
  if (!cost || !value) return false;
  std::string name;
  for (std::size_t i = 0; i + 2 < tokens.size(); ++i) {
    if (i > 0) name += ' ';
    name += tokens[i];
  }
  if (names_fund_house(name)) totals.fund_houses[name] = {*cost, *value};
  return false;
}

Status check_portfolio_summary(const PortfolioTotals& declared_totals, const std::vector<MutualFundHolding>& holdings,
                               ValidationReport& report) {
  if (declared_totals.empty()) return {};
  std::map<std::string, FundHouseTotals> computed;
  for (const MutualFundHolding& holding : holdings) {
    FundHouseTotals& totals = computed[holding.amc.value_or("")];
    if (!holding.venra) continue;
    VENRA_TRY(totals.invested, totals.invested.add(holding.venra->totalInvested.value_or(Decimal())));
    VENRA_TRY(totals.value, totals.value.add(holding.venra->currentValue.value_or(Decimal())));
  }
  Decimal invested_sum, value_sum;
  for (const auto& [name, declared] : declared_totals.fund_houses) {
    auto found = computed.find(name);
    if (found == computed.end()) {
      ValidationCheck check;
      check.name = check_name("_invested_match", name);
      check.passed = false;
      check.declared = declared.invested;
      check.computed = Decimal();
      check.delta = declared.invested;
      check.note = "amc: " + name + " (no parsed schemes found)";
      report.summary_level.pending_checks.push_back(std::move(check));
      continue;
    }
    VENRA_TRY(invested_sum, invested_sum.add(found->second.invested));
    VENRA_TRY(value_sum, value_sum.add(found->second.value));
    VENRA_CHECK(add_check(report, summary_check(check_name("_invested_match", name), declared.invested,
                                                found->second.invested, "amc: " + name)));
    VENRA_CHECK(add_check(report, summary_check(check_name("_value_match", name), declared.value,
                                                found->second.value, "amc: " + name)));
  }
  if (declared_totals.total) {
    VENRA_CHECK(add_check(report, summary_check("overall_invested_match", declared_totals.total->invested,
                                                invested_sum, "overall portfolio")));
    VENRA_CHECK(add_check(report, summary_check("overall_value_match", declared_totals.total->value, value_sum,
                                                "overall portfolio")));
  }
  return {};
}

}  // namespace venra
