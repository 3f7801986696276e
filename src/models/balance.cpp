#include "models/balance.hpp"

#include <algorithm>
#include <unordered_map>

namespace venra {
namespace {

Result<Decimal> signed_step(const Decimal& running, const DepositTransaction& row) {
  return row.type == TransactionType::CREDIT ? running.add(row.amount) : running.sub(row.amount);
}

// Hierholzer's trail search from `start` over the run's rows as steps
// between balances: the rows in walk order.
std::vector<std::size_t> walk_from(const Decimal& start, std::span<const DepositTransaction> run,
                                   std::span<const Decimal> befores) {
  std::unordered_map<Decimal, std::vector<std::size_t>> starting_at;
  for (std::size_t i = 0; i < run.size(); ++i) starting_at[befores[i]].push_back(i);
  // Reversed, so the earliest row not yet taken is always at the back.
  for (auto& [balance, list] : starting_at) std::reverse(list.begin(), list.end());

  struct Entry {
    Decimal balance;
    std::optional<std::size_t> via;
  };
  std::vector<std::size_t> order;
  std::vector<Entry> stack{{start, std::nullopt}};
  while (!stack.empty()) {
    auto it = starting_at.find(stack.back().balance);
    if (it != starting_at.end() && !it->second.empty()) {
      const std::size_t row = it->second.back();
      it->second.pop_back();
      stack.push_back({*run[row].currentBalance, row});
    } else {
      if (stack.back().via) order.push_back(*stack.back().via);
      stack.pop_back();
    }
  }
  std::reverse(order.begin(), order.end());
  return order;
}

// The trail search takes every row reachable from its start, so it uses the
// whole run exactly when every row can be reached from there. Which starts
// can do that is settled once per run on the graph of balances: in the
// condensation of its strongly connected components, the components that
// hold a row's starting balance must have a single topmost one, and the
// start must lie in it. This spares a full walk per hopeless candidate, which
// a day of thousands of rows would otherwise pay thousands of times.
class RunReach {
 public:
  RunReach(std::span<const DepositTransaction> run, std::span<const Decimal> befores) {
    std::vector<std::size_t> tails(run.size()), heads(run.size());
    for (std::size_t i = 0; i < run.size(); ++i) {
      tails[i] = vertex(befores[i]);
      heads[i] = vertex(*run[i].currentBalance);
    }
    out_.resize(ids_.size());
    for (std::size_t i = 0; i < run.size(); ++i) out_[tails[i]].push_back(heads[i]);
    find_components();
    find_root();
  }

  bool walk_can_use_every_row_from(const Decimal& start) const {
    if (!root_) return false;
    auto it = ids_.find(start);
    return it != ids_.end() && component_[it->second] == *root_;
  }

 private:
  std::size_t vertex(const Decimal& balance) { return ids_.try_emplace(balance, ids_.size()).first->second; }

  // Tarjan's algorithm without recursion; components come out sinks first.
  void find_components() {
    const std::size_t n = out_.size();
    constexpr std::size_t kUnseen = static_cast<std::size_t>(-1);
    std::vector<std::size_t> index(n, kUnseen), low(n, 0);
    std::vector<bool> on_stack(n, false);
    std::vector<std::size_t> stack;
    component_.assign(n, kUnseen);
    std::size_t next_index = 0;
    struct Frame {
      std::size_t v;
      std::size_t edge;
    };
    for (std::size_t root = 0; root < n; ++root) {
      if (index[root] != kUnseen) continue;
      std::vector<Frame> frames{{root, 0}};
      index[root] = low[root] = next_index++;
      stack.push_back(root);
      on_stack[root] = true;
      while (!frames.empty()) {
        Frame& f = frames.back();
        if (f.edge < out_[f.v].size()) {
          const std::size_t w = out_[f.v][f.edge++];
          if (index[w] == kUnseen) {
            index[w] = low[w] = next_index++;
            stack.push_back(w);
            on_stack[w] = true;
            frames.push_back({w, 0});
          } else if (on_stack[w]) {
            low[f.v] = std::min(low[f.v], index[w]);
          }
          continue;
        }
        const std::size_t v = f.v;
        frames.pop_back();
        if (!frames.empty()) low[frames.back().v] = std::min(low[frames.back().v], low[v]);
        if (low[v] == index[v]) {
          std::size_t w;
          do {
            w = stack.back();
            stack.pop_back();
            on_stack[w] = false;
            component_[w] = components_;
          } while (w != v);
          ++components_;
        }
      }
    }
  }

  // The one component holding rows that no other such component reaches, if
  // there is exactly one.
  void find_root() {
    std::vector<bool> has_rows(components_, false), reached(components_, false);
    std::vector<std::vector<std::size_t>> members(components_);
    for (std::size_t v = 0; v < out_.size(); ++v) {
      members[component_[v]].push_back(v);
      if (!out_[v].empty()) has_rows[component_[v]] = true;
    }
    // Higher numbers come first in topological order.
    for (std::size_t c = components_; c-- > 0;) {
      for (std::size_t v : members[c]) {
        for (std::size_t w : out_[v]) {
          if (component_[w] != c && (reached[c] || has_rows[c])) reached[component_[w]] = true;
        }
      }
    }
    for (std::size_t c = 0; c < components_; ++c) {
      if (!has_rows[c] || reached[c]) continue;
      if (root_) {
        root_.reset();
        return;
      }
      root_ = c;
    }
  }

  std::unordered_map<Decimal, std::size_t> ids_;
  std::vector<std::vector<std::size_t>> out_;
  std::vector<std::size_t> component_;
  std::size_t components_ = 0;
  std::optional<std::size_t> root_;
};

// Rebuilds one run in place from the first candidate whose walk uses all of it.
bool rebuild_run(std::span<DepositTransaction> run, std::span<const Decimal> befores,
                 const std::vector<Decimal>& candidates) {
  const RunReach reach(run, befores);
  for (const Decimal& start : candidates) {
    if (!reach.walk_can_use_every_row_from(start)) continue;
    std::vector<std::size_t> order = walk_from(start, run, befores);
    if (order.size() != run.size()) continue;
    std::vector<DepositTransaction> rebuilt = clone_in_index_order(run, order);
    std::move(rebuilt.begin(), rebuilt.end(), run.begin());
    return true;
  }
  return false;
}

}  // namespace

Result<RowLevel> check_balance_chain(const Decimal& opening, std::span<const DepositTransaction> transactions) {
  RowLevel level;
  Decimal running = opening;
  for (std::size_t i = 0; i < transactions.size(); ++i) {
    const DepositTransaction& row = transactions[i];
    auto next = row.type == TransactionType::CREDIT ? running.add(row.amount) : running.sub(row.amount);
    if (!next.ok()) {
      return ParseError::parse_error("the running balance at row " + std::to_string(i + 1) +
                                     " is beyond the range of a decimal");
    }
    running = next.value();
    if (!row.currentBalance) continue;
    ++level.checked_rows;
    const Decimal& printed = *row.currentBalance;
    if (running == printed) continue;
    VENRA_TRY(Decimal delta, running.sub(printed));
    level.failed_rows.push_back(RowFailure{i, row.narration, running, printed, delta});
    running = printed;
  }
  level.passed = level.failed_rows.empty();
  return level;
}

Result<Decimal> balance_before(const DepositTransaction& row) {
  if (!row.currentBalance) return ParseError::parse_error("no balance printed to work back from");
  const Decimal& after = *row.currentBalance;
  return row.type == TransactionType::CREDIT ? after.sub(row.amount) : after.add(row.amount);
}

Result<std::optional<Decimal>> opening_balance_of(std::span<const DepositTransaction> rows) {
  const auto printed = std::find_if(rows.begin(), rows.end(), [](const auto& row) { return row.currentBalance; });
  if (printed == rows.end()) return std::optional<Decimal>{};
  VENRA_TRY(Decimal balance, balance_before(*printed));
  for (auto row = std::make_reverse_iterator(printed); row != rows.rend(); ++row) {
    VENRA_TRY(balance, row->type == TransactionType::CREDIT ? balance.sub(row->amount) : balance.add(row->amount));
  }
  return std::optional<Decimal>{balance};
}

Result<std::optional<Decimal>> closing_balance_of(std::span<const DepositTransaction> rows) {
  const auto printed = std::find_if(rows.rbegin(), rows.rend(), [](const auto& row) { return row.currentBalance; });
  if (printed == rows.rend()) return std::optional<Decimal>{};
  Decimal balance = *printed->currentBalance;
  for (auto row = printed.base(); row != rows.end(); ++row) {
    VENRA_TRY(balance, signed_step(balance, *row));
  }
  return std::optional<Decimal>{balance};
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
    // A row without its balance cannot be placed by balances: the run stays
    // as printed.
    if (std::any_of(run.begin(), run.end(), [](const auto& row) { return !row.currentBalance; })) {
      start = end;
      continue;
    }

    std::vector<Decimal> befores;
    befores.reserve(run.size());
    for (const auto& row : run) {
      VENRA_TRY(Decimal before, balance_before(row));
      befores.push_back(before);
    }
    std::vector<Decimal> candidates;
    if (start == 0 || !rows[start - 1].currentBalance) candidates = befores;
    else candidates.push_back(*rows[start - 1].currentBalance);

    bool chains = true;
    Decimal running = candidates.front();
    for (const auto& row : run) {
      VENRA_TRY(running, signed_step(running, row));
      if (running != *row.currentBalance) {
        chains = false;
        break;
      }
    }
    if (!chains && rebuild_run(run, befores, candidates)) changed = true;
    start = end;
  }
  return changed;
}

std::vector<std::size_t> txn_date_order(std::size_t count,
                                        const std::function<std::optional<UtcDateTime>(std::size_t)>& date_of) {
  using Key = std::pair<std::optional<UtcDateTime>, std::size_t>;
  const auto earlier = [](const Key& a, const Key& b) {
    if (!b.first) return false;
    if (!a.first) return true;
    return *a.first < *b.first;
  };
  bool in_order = true;
  for (std::size_t i = 1; i < count && in_order; ++i) {
    in_order = !earlier(Key{date_of(i), i}, Key{date_of(i - 1), i - 1});
  }
  if (in_order) return {};
  std::vector<Key> keys;
  keys.reserve(count);
  for (std::size_t i = 0; i < count; ++i) keys.emplace_back(date_of(i), i);
  std::stable_sort(keys.begin(), keys.end(), earlier);
  std::vector<std::size_t> order;
  order.reserve(count);
  for (const Key& key : keys) order.push_back(key.second);
  return order;
}

void sort_card_transactions_by_date(std::vector<CardTransaction>& rows) {
  // Where the row for each place comes from. Each row then moves once, in
  // place: a fresh vector gathered in that order would be a second copy of
  // every row in new pages, whose faults grew to a fifth of a long export's
  // parse.
  std::vector<std::size_t> source = txn_date_order(rows.size(), [&](std::size_t i) { return rows[i].txnDate; });
  if (source.empty()) return;
  // Each cycle of the order is followed by pulling the row for the current
  // place from its source: the place written next is the one just read, so
  // only the reads are scattered, as they were in the gather.
  for (std::size_t start = 0; start < rows.size(); ++start) {
    if (source[start] == start) continue;
    CardTransaction held = std::move(rows[start]);
    std::size_t at = start;
    while (true) {
      const std::size_t from = source[at];
      source[at] = at;
      if (from == start) {
        rows[at] = std::move(held);
        break;
      }
      rows[at] = std::move(rows[from]);
      at = from;
    }
  }
}

}  // namespace venra
