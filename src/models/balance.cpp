#include "models/balance.hpp"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

namespace venra {
namespace {

Result<Decimal> signed_step(const Decimal& running, const DepositTransaction& row) {
  return row.type == TransactionType::CREDIT ? running.add(row.amount) : running.sub(row.amount);
}

struct Walk {
  std::vector<std::size_t> order;     // rows in walk order
  std::vector<Decimal> visited;       // every balance the walk stood on
};

// Hierholzer's trail search from `start` over the run's rows as steps
// between balances. It takes every row reachable from `start`, so it uses
// the whole run exactly when every row can be reached from there.
Walk walk_from(const Decimal& start, std::span<const DepositTransaction> run, std::span<const Decimal> befores) {
  std::unordered_map<Decimal, std::vector<std::size_t>> starting_at;
  for (std::size_t i = 0; i < run.size(); ++i) starting_at[befores[i]].push_back(i);
  // Reversed, so the earliest row not yet taken is always at the back.
  for (auto& [balance, list] : starting_at) std::reverse(list.begin(), list.end());

  struct Entry {
    Decimal balance;
    std::optional<std::size_t> via;
  };
  Walk walk;
  std::vector<Entry> stack{{start, std::nullopt}};
  walk.visited.push_back(start);
  while (!stack.empty()) {
    auto it = starting_at.find(stack.back().balance);
    if (it != starting_at.end() && !it->second.empty()) {
      const std::size_t row = it->second.back();
      it->second.pop_back();
      stack.push_back({run[row].currentBalance, row});
      walk.visited.push_back(run[row].currentBalance);
    } else {
      if (stack.back().via) walk.order.push_back(*stack.back().via);
      stack.pop_back();
    }
  }
  std::reverse(walk.order.begin(), walk.order.end());
  return walk;
}

// Rebuilds one run in place when some candidate start walks through all of
// it. A start that an earlier, incomplete walk passed through reaches no more
// rows than that walk did, so it is skipped: the result is the same and a
// run of thousands of rows stays affordable.
bool rebuild_run(std::span<DepositTransaction> run, std::span<const Decimal> befores,
                 const std::vector<Decimal>& candidates) {
  std::unordered_set<Decimal> hopeless;
  for (const Decimal& start : candidates) {
    if (hopeless.contains(start)) continue;
    Walk walk = walk_from(start, run, befores);
    if (walk.order.size() == run.size()) {
      std::vector<DepositTransaction> rebuilt = clone_in_index_order(run, walk.order);
      std::move(rebuilt.begin(), rebuilt.end(), run.begin());
      return true;
    }
    hopeless.insert(walk.visited.begin(), walk.visited.end());
  }
  return false;
}

}  // namespace

std::vector<BalanceRow> balance_rows_from_transactions(const std::vector<DepositTransaction>& transactions) {
  std::vector<BalanceRow> rows;
  rows.reserve(transactions.size());
  for (const auto& t : transactions) {
    rows.push_back(BalanceRow{t.amount, t.currentBalance, t.type == TransactionType::CREDIT, t.narration});
  }
  return rows;
}

Result<RowLevel> check_balance_chain(const Decimal& opening, std::span<const BalanceRow> rows) {
  RowLevel level;
  Decimal running = opening;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const BalanceRow& row = rows[i];
    auto next = row.is_credit ? running.add(row.amount) : running.sub(row.amount);
    if (!next.ok()) {
      return ParseError::parse_error("the running balance at row " + std::to_string(i + 1) +
                                     " is beyond the range of a decimal");
    }
    running = next.value();
    if (running == row.balance) continue;
    VENRA_TRY(Decimal delta, running.sub(row.balance));
    level.failed_rows.push_back(RowFailure{i, row.narration, running, row.balance, delta});
    running = row.balance;
  }
  level.checked_rows = rows.size();
  level.passed = level.failed_rows.empty();
  return level;
}

Result<Decimal> balance_before(const DepositTransaction& row) {
  return row.type == TransactionType::CREDIT ? row.currentBalance.sub(row.amount) : row.currentBalance.add(row.amount);
}

std::vector<DepositTransaction> clone_in_index_order(std::span<const DepositTransaction> run,
                                                     std::span<const std::size_t> order) {
  std::vector<DepositTransaction> out;
  out.reserve(order.size());
  for (std::size_t i : order) out.push_back(run[i]);
  return out;
}

Result<bool> order_transactions(std::vector<DepositTransaction>& rows) {
  bool changed = false;
  std::size_t start = 0;
  while (start < rows.size()) {
    std::size_t end = start + 1;
    while (end < rows.size() && rows[end].valueDate == rows[start].valueDate) ++end;
    std::span<DepositTransaction> run(rows.data() + start, end - start);

    std::vector<Decimal> befores;
    befores.reserve(run.size());
    for (const auto& row : run) {
      VENRA_TRY(Decimal before, balance_before(row));
      befores.push_back(before);
    }
    std::vector<Decimal> candidates;
    if (start == 0) candidates = befores;
    else candidates.push_back(rows[start - 1].currentBalance);

    bool chains = true;
    Decimal running = candidates.front();
    for (const auto& row : run) {
      VENRA_TRY(running, signed_step(running, row));
      if (running != row.currentBalance) {
        chains = false;
        break;
      }
    }
    if (!chains && rebuild_run(run, befores, candidates)) changed = true;
    start = end;
  }
  return changed;
}

void sort_card_transactions_by_date(std::vector<CardTransaction>& rows) {
  std::stable_sort(rows.begin(), rows.end(), [](const CardTransaction& a, const CardTransaction& b) {
    if (!b.txnDate) return false;
    if (!a.txnDate) return true;
    return *a.txnDate < *b.txnDate;
  });
}

}  // namespace venra
