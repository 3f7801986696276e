/*
 * Reads money cells and runs checks shared by the workbook statement readers. money_cell is the
 * base reader: an empty cell reads as zero, a number cell gives its value, and other text is
 * parsed with its thousands commas. Unreadable text on a dated row becomes that row's parse_error.
 * balance_cell and amount_column_cell build on money_cell for balance columns and direction
 * columns. The ParseError builders name the statement and the row, lists printed newest first are
 * put into date order, and check_derived_closing chains the running balance and weighs opening
 * plus credits minus debits against the closing balance.
 */
#include "bank_accounts/workbook_statement.hpp"

#include <algorithm>
#include <string>

#include "base/numbers.hpp"
#include "models/balance.hpp"

namespace venra {

void take_generated_date_from_filename(std::optional<std::string_view> filename, DepositMetadata& metadata,
                                       std::vector<std::string>& date_only_paths) {
  auto generated = generated_date_from_filename(filename);
  if (!generated) return;
  metadata.generatedDate = generated;
  metadata.generatedDateDerived = true;
  add_date_only_path(date_only_paths, kGeneratedDatePath);
}

bool prints_no_amount(std::string_view text) { return text.empty() || text == "-"; }

Result<Decimal> money_cell(std::string_view statement, std::size_t row_number, RowTexts& texts,
                           std::size_t column, bool dated) {
  const Cell& cell = texts.cell(column);
  if (cell.is_empty()) return Decimal{};  // the side no money moved on
  if (auto amount = number_cell_decimal(cell)) return *amount;
  // One parse serves the check and the amount: a long statement has three of these a row.
  const std::string_view text = texts[column];
  if (auto amount = parse_decimal_without_commas(text)) return *amount;
  // Only a dated row fails on text that reads as no amount. On a dated row "-" gives zero while
  // "12a" gives unreadable_amount; on an undated row both give zero.
  if (dated && !prints_no_amount(text)) return unreadable_amount(statement, row_number, text);
  return Decimal{};
}

Result<std::optional<Decimal>> balance_cell(std::string_view statement, std::size_t row_number, RowTexts& texts,
                                            std::size_t column, bool dated) {
  // A number cell prints its figure: read from its value, its text is never written out.
  if (auto balance = number_cell_decimal(texts.cell(column))) return balance;
  // A blank cell or "-" gives an empty optional rather than zero, so the row carries no balance.
  // Anything else goes through money_cell and can fail the same way it does there.
  if (!prints_figure(texts, column)) return std::optional<Decimal>{};
  VENRA_TRY(const Decimal balance, money_cell(statement, row_number, texts, column, dated));
  return std::optional<Decimal>{balance};
}

bool prints_figure(RowTexts& texts, std::size_t column) {
  return !texts.cell(column).is_empty() && !prints_no_amount(texts[column]);
}

Result<Decimal> amount_column_cell(std::string_view statement, std::size_t row_number, RowTexts& texts,
                                   std::size_t column, bool dated) {
  VENRA_TRY(const Decimal amount, money_cell(statement, row_number, texts, column, dated));
  // money_cell has already turned a blank or "-" into zero, so only a figure printed with a minus
  // sign fails here, for example "-500.00" in a deposit column.
  if (amount.is_negative()) return signed_amount(statement, row_number, texts[column]);
  return amount;
}

bool prints_amount(RowTexts& texts, std::size_t column) {
  const Cell& cell = texts.cell(column);
  if (cell.is_empty()) return false;
  return number_cell_decimal(cell).has_value() || parse_decimal_without_commas(texts[column]).has_value();
}

ParseError row_under_no_table(std::string_view statement, std::size_t row_number) {
  return ParseError::parse_error(std::string(statement) + " row " + std::to_string(row_number) +
                                 ": a dated row with an amount, but no transaction table heading opens a table");
}

ParseError dated_row_outside_table(std::string_view statement, std::size_t row_number) {
  return ParseError::parse_error(std::string(statement) + " row " + std::to_string(row_number) +
                                 ": a dated row with an amount outside the transaction table");
}

ParseError missing_transaction_date(std::string_view statement, std::size_t row_number) {
  return ParseError::parse_error(std::string(statement) + " row " + std::to_string(row_number) +
                                 ": no transaction date beside its figures");
}

ParseError signed_amount(std::string_view statement, std::size_t row_number, std::string_view text) {
  return ParseError::parse_error(std::string(statement) + " row " + std::to_string(row_number) +
                                 ": amount with a sign its column does not allow '" + std::string(text) + "'");
}

bool looks_dated(std::string_view date_text) {
  return !date_text.empty() && date_text.front() >= '0' && date_text.front() <= '9';
}

bool put_newest_first_in_date_order(std::vector<DepositTransaction>& transactions) {
  if (transactions.size() < 2) return false;
  const auto later = [](const DepositTransaction& above, const DepositTransaction& below) {
    return above.transactionTimestamp < below.transactionTimestamp;
  };
  // With this predicate, adjacent_find stops at the first pair whose lower row is later; any such
  // rise means the list is not newest first. For example, 3,2,2,1 has no rise and 1 is earlier
  // than 3, so it becomes 1,2,2,3; 2,2 has no rise, but its last is not earlier than its first, so
  // it stays as it is.
  if (std::adjacent_find(transactions.begin(), transactions.end(), later) != transactions.end()) return false;
  if (!(transactions.back().transactionTimestamp < transactions.front().transactionTimestamp)) return false;
  std::reverse(transactions.begin(), transactions.end());
  return true;
}

Result<Decimal> sum_amounts(const std::vector<DepositTransaction>& transactions, TransactionType type) {
  Decimal sum;
  for (const auto& transaction : transactions) {
    if (transaction.type != type) continue;
    // An add beyond the decimal range returns its error at once, so a partial sum is never
    // returned.
    VENRA_TRY(sum, sum.add(transaction.amount));
  }
  return sum;
}

Result<DerivedBalances> check_derived_closing(const std::vector<DepositTransaction>& transactions,
                                              ValidationReport& report) {
  DerivedBalances balances;
  VENRA_TRY(const auto first_balance, opening_balance_of(transactions));
  VENRA_TRY(const auto last_balance, closing_balance_of(transactions));
  // When either end prints no balance, the defaults are returned (no opening and a zero closing)
  // and no check is added.
  if (!first_balance || !last_balance) return balances;
  const Decimal opening = *first_balance;
  balances.opening = opening;
  balances.closing = *last_balance;

  // The result of the chain check replaces the report's row level outright.
  VENRA_TRY(report.row_level, check_balance_chain(opening, transactions));

  VENRA_TRY(Decimal credits, sum_amounts(transactions, TransactionType::CREDIT));
  VENRA_TRY(Decimal debits, sum_amounts(transactions, TransactionType::DEBIT));
  VENRA_TRY(Decimal with_credits, opening.add(credits));
  // For example, an opening of 1,000.00 with credits of 500.00 and debits of 200.00 gives
  // 1,300.00, which is weighed against balances.closing.
  VENRA_TRY(Decimal computed_closing, with_credits.sub(debits));
  VENRA_CHECK(add_check(report, derived_check("computed_closing_balance", balances.closing, computed_closing)));
  return balances;
}

}  // namespace venra
