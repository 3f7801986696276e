#include "credit_cards/card_common.hpp"

#include <algorithm>
#include <limits>

#include "decode/workbook/workbook.hpp"

namespace venra {

std::optional<std::string> card_head_text(ParseContext& context) {
  auto workbook = cached_workbook(context);
  if (!workbook.ok()) return std::nullopt;
  return workbook_head_text(*workbook.value(), kCardHeadRows);
}

Date period_start_before(const Date& statement_date) {
  const Date month_back = subtract_one_month(statement_date).value_or(statement_date);
  return add_days(month_back, 1).value_or(month_back);
}

std::optional<std::int32_t> parse_int32_text(std::string_view text) {
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  if (text.empty()) return std::nullopt;
  std::int64_t magnitude = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    magnitude = magnitude * 10 + (c - '0');
    // One past the largest magnitude is enough to know it cannot fit.
    if (magnitude > std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1) return std::nullopt;
  }
  const std::int64_t value = negative ? -magnitude : magnitude;
  if (value < std::numeric_limits<std::int32_t>::min() || value > std::numeric_limits<std::int32_t>::max()) {
    return std::nullopt;
  }
  return static_cast<std::int32_t>(value);
}

double sum_amounts_as_double(const std::vector<CardTransaction>& transactions, TransactionType type) {
  double sum = -0.0;
  for (const auto& transaction : transactions) {
    if (transaction.txnType == type) sum += transaction.amount.to_double();
  }
  return sum;
}

double sum_breakdown(const std::map<std::string, double>& breakdown) {
  double sum = -0.0;
  for (const auto& [owner, value] : breakdown) sum += value;
  return sum;
}

Decimal decimal_or_zero(double value) { return Decimal::from_double(value).value_or(Decimal{}); }

Result<Decimal> sum_card_amounts(const std::vector<CardTransaction>& transactions, TransactionType type) {
  Decimal sum;
  for (const auto& transaction : transactions) {
    if (transaction.txnType != type) continue;
    VENRA_TRY(sum, sum.add(transaction.amount));
  }
  return sum;
}

void add_check_if_built(ValidationReport& report, Result<ValidationCheck> check) {
  if (check.ok()) (void)add_check(report, std::move(check));
}

void add_card_date_path(std::vector<std::string>& paths, std::string_view path) {
  if (std::find(paths.begin(), paths.end(), path) == paths.end()) paths.emplace_back(path);
}

}  // namespace venra
