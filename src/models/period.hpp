// The check that every row a statement lists falls in the days the statement
// says it covers. A row dated after the period is no posting the bank made in
// it: a forged or mis-keyed date, or rows of another statement pasted in.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "base/dates.hpp"
#include "error/error.hpp"
#include "models/card.hpp"
#include "models/deposit.hpp"
#include "models/mutual_funds.hpp"
#include "models/report.hpp"

namespace venra {

// The days a statement covers, as the reader knows them, and what they are to
// the person reading the note of a failed check.
class StatementPeriod {
 public:
  // "Statement From 01/04/2024 To 30/04/2024": rows before the first day or
  // after the last are outside it. None unless both days read.
  static std::optional<StatementPeriod> printed(const std::optional<Date>& first, const std::optional<Date>& last);
  // A card statement's period, its statement date or the payment due date it
  // prints: purchases posted late carry days before the period's start, so
  // only a row after the last day is outside.
  static std::optional<StatementPeriod> card_period(const std::optional<Date>& first, const std::optional<Date>& last);
  static StatementPeriod up_to_statement_date(const Date& statement_date);
  static StatementPeriod up_to_due_date(const Date& due_date);
  // A statement that prints no period: the date its file name gives for when
  // it was made. Not printed on the statement, so the check is derived.
  static StatementPeriod up_to_file_name_date(const Date& generated);
  // A statement that prints no period, saved under a name giving the days it
  // covers ("..._01-04-2024_to_30-04-2024.xls"). Derived, as above.
  static StatementPeriod file_name_range(const Date& first, const Date& last);

  bool holds(const Date& day) const { return (!first_ || *first_ <= day) && day <= last_; }
  CheckSource source() const { return source_; }
  // Where a row outside lies: "outside the statement period 2024-04-01 to
  // 2024-04-30", "after the statement date 2024-04-15".
  std::string describe() const;

 private:
  StatementPeriod(std::string_view words, std::optional<Date> first, std::optional<Date> printed_first,
                  const Date& last, CheckSource source)
      : words_(words), first_(first), printed_first_(printed_first), last_(last), source_(source) {}
  std::string_view words_;             // what the last day is: "the statement date"
  std::optional<Date> first_;          // the first day a row may carry, if any
  std::optional<Date> printed_first_;  // the period's first day as printed, if any
  Date last_;
  CheckSource source_;
};

// "txn_dates_in_period": none of the rows dated outside `period` against the
// number that are. A failed check's note names the period and the first ten
// such rows by their place in the record's transaction list (1-based) and
// their dates, and counts the rest.
// `date_of(i)` is row i's date as the statement prints it; an undated row has
// nothing to compare and is passed over.
Result<ValidationCheck> txn_dates_in_period_check(std::size_t row_count,
                                                  const std::function<std::optional<Date>(std::size_t)>& date_of,
                                                  const StatementPeriod& period);
// The same over a bank's rows by their India date of transactionTimestamp, or
// their valueDate where they have no timestamp.
Result<ValidationCheck> txn_dates_in_period_check(std::span<const DepositTransaction> rows,
                                                  const StatementPeriod& period);
// The same over a card's rows by their India date of txnDate.
Result<ValidationCheck> txn_dates_in_period_check(std::span<const CardTransaction> rows,
                                                  const StatementPeriod& period);
// The same over a fund statement's rows by the date each prints (orderDate).
Result<ValidationCheck> txn_dates_in_period_check(std::span<const MutualFundTransaction> rows,
                                                  const StatementPeriod& period);

}  // namespace venra
