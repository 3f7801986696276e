// The running-balance check of bank statements and the ordering of rows that
// a statement lists out of balance order.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/decimal.hpp"
#include "error/error.hpp"
#include "models/card.hpp"
#include "models/deposit.hpp"
#include "models/report.hpp"

namespace venra {

// Replays the transactions from `opening` and compares each printed balance
// (currentBalance) exactly (800 equals 800.00, 0.01 off fails). After a break
// the replay continues from the printed balance, so one wrong row is one
// failure. A row that prints no balance is replayed but not compared, and
// not counted as checked. The result becomes the report's row level. A
// running balance beyond the decimal range is a parse_error.
Result<RowLevel> check_balance_chain(const Decimal& opening, std::span<const DepositTransaction> transactions);

// currentBalance - amount for a CREDIT, + amount for a DEBIT; parse_error
// beyond the decimal range, or for a row that prints no balance to work
// back from.
Result<Decimal> balance_before(const DepositTransaction& row);

// The balance before the first row, worked back from the first row that
// prints one through the amounts of the rows up to it; none when no row
// prints a balance. parse_error beyond the decimal range.
Result<std::optional<Decimal>> opening_balance_of(std::span<const DepositTransaction> rows);

// The balance after the last row, worked on from the last row that prints
// one through the amounts of the rows after it; none when no row prints a
// balance. parse_error beyond the decimal range.
Result<std::optional<Decimal>> closing_balance_of(std::span<const DepositTransaction> rows);

// Puts each day's rows (runs of equal valueDate, undated rows a run of their
// own) into an order in which every row starts from the balance the previous
// one left, where such an order exists. True when any run was rebuilt.
Result<bool> order_transactions(std::vector<DepositTransaction>& rows);

// Copies of `run`'s rows in the order of `order` (positions within the run).
std::vector<DepositTransaction> clone_in_index_order(std::span<const DepositTransaction> run,
                                                     std::span<const std::size_t> order);

// The positions of `count` rows in stable txnDate order, undated rows first;
// `date_of(i)` is row i's txnDate. Empty when the rows are in order already.
// Only the dates and places are sorted, so a reader can then make or move
// each row once.
std::vector<std::size_t> txn_date_order(std::size_t count,
                                        const std::function<std::optional<UtcDateTime>(std::size_t)>& date_of);

// Stable sort by txnDate ascending, undated transactions first.
void sort_card_transactions_by_date(std::vector<CardTransaction>& rows);
// The same order; the card readers' name for it.
inline void insertion_sort_by_txn_date(std::vector<CardTransaction>& rows) { sort_card_transactions_by_date(rows); }

}  // namespace venra
