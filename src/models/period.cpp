/*
 * Builds the StatementPeriod variants and the txn_dates_in_period check. Each factory fixes the
 * words describe() prints and first_, the lower bound holds() enforces. It also fixes
 * printed_first_, the first day describe() shows, along with the last day and whether the check is
 * declared or derived. The generic check asks date_of for each row's date, counts the rows holds()
 * rejects, and names the first kRowsNamed of them in a note. The span overloads only supply
 * date_of for their row type.
 */
#include "models/period.hpp"

#include <string_view>

namespace venra {

std::optional<StatementPeriod> StatementPeriod::printed(const std::optional<Date>& first,
                                                       const std::optional<Date>& last) {
  if (!first || !last) return std::nullopt;
  // first serves as both the enforced lower bound and the printed first day, so rows on either
  // side of the period fail.
  return StatementPeriod("the statement period", first, first, *last, CheckSource::declared);
}

std::optional<StatementPeriod> StatementPeriod::card_period(const std::optional<Date>& first,
                                                           const std::optional<Date>& last) {
  if (!first || !last) return std::nullopt;
  // first_ is left empty, so holds() tests only the last day, while describe() still prints the
  // full period.
  return StatementPeriod("the statement period", std::nullopt, first, *last, CheckSource::declared);
}

StatementPeriod StatementPeriod::up_to_statement_date(const Date& statement_date) {
  return {"the statement date", std::nullopt, std::nullopt, statement_date, CheckSource::declared};
}

StatementPeriod StatementPeriod::up_to_due_date(const Date& due_date) {
  return {"the payment due date", std::nullopt, std::nullopt, due_date, CheckSource::declared};
}

StatementPeriod StatementPeriod::up_to_file_name_date(const Date& generated) {
  // The words end in a comma, so the note reads "after the date its file name gives, <date>".
  return {"the date its file name gives,", std::nullopt, std::nullopt, generated,
          CheckSource::derived};
}

StatementPeriod StatementPeriod::file_name_range(const Date& first, const Date& last) {
  return {"the period its file name gives,", first, first, last, CheckSource::derived};
}

std::string StatementPeriod::describe() const {
  // When a first day is printed, the message is "outside" if that day is enforced and "after" for
  // a card period. Otherwise it is "after" the last day alone.
  if (printed_first_) {
    return (first_ ? "outside " : "after ") + std::string(words_) + " " + format_date(*printed_first_) + " to " +
           format_date(last_);
  }
  return "after " + std::string(words_) + " " + format_date(last_);
}

namespace {

// A note is read by a person: a statement printed under the wrong period can
// put every one of 50,000 rows outside it, so the rest are counted.
constexpr std::int64_t kRowsNamed = 10;

}  // namespace

Result<ValidationCheck> txn_dates_in_period_check(std::size_t row_count,
                                                  const std::function<std::optional<Date>(std::size_t)>& date_of,
                                                  const StatementPeriod& period) {
  std::int64_t outside = 0;
  std::string rows;
  for (std::size_t i = 0; i < row_count; ++i) {
    const std::optional<Date> day = date_of(i);
    if (!day || period.holds(*day)) continue;
    // Every row outside is counted, but only the first ten join the note. For example, 13 such
    // rows name ten and end ", and 3 more".
    if (++outside > kRowsNamed) continue;
    // ": " opens the list, and ", " separates later rows.
    rows += rows.empty() ? ": " : ", ";
    // i + 1 makes the row number 1-based, matching the row's place in the transaction list.
    rows += "transaction " + std::to_string(i + 1) + " (" + format_date(*day) + ")";
  }
  std::optional<std::string> note;
  if (outside > 0) {
    note = std::to_string(outside) + (outside == 1 ? " row dated " : " rows dated ") + period.describe() + rows;
    if (outside > kRowsNamed) *note += ", and " + std::to_string(outside - kRowsNamed) + " more";
  }
  // Compares an expected zero against the count of rows outside.
  const Decimal none = Decimal::from_int(0);
  const Decimal counted = Decimal::from_int(outside);
  // The period's source decides whether the result is built by declared_check or derived_check.
  if (period.source() == CheckSource::declared) {
    return declared_check("txn_dates_in_period", none, counted, std::move(note));
  }
  return derived_check("txn_dates_in_period", none, counted, std::move(note));
}

Result<ValidationCheck> txn_dates_in_period_check(std::span<const DepositTransaction> rows,
                                                  const StatementPeriod& period) {
  return txn_dates_in_period_check(
      rows.size(),
      [&](std::size_t i) -> std::optional<Date> {
        const DepositTransaction& row = rows[i];
        // The timestamp is turned into its India local date, so a late-evening UTC time lands on
        // the statement's day. Rows without one fall back to valueDate.
        if (row.transactionTimestamp) return ist_local_date(*row.transactionTimestamp);
        return row.valueDate;
      },
      period);
}

Result<ValidationCheck> txn_dates_in_period_check(std::span<const CardTransaction> rows,
                                                  const StatementPeriod& period) {
  return txn_dates_in_period_check(
      rows.size(),
      [&](std::size_t i) -> std::optional<Date> {
        // A card row with no txnDate yields none and is passed over.
        return rows[i].txnDate ? ist_local_date(*rows[i].txnDate) : std::nullopt;
      },
      period);
}

Result<ValidationCheck> txn_dates_in_period_check(std::span<const MutualFundTransaction> rows,
                                                  const StatementPeriod& period) {
  // orderDate is already a Date; executionDate is not consulted.
  return txn_dates_in_period_check(rows.size(), [&](std::size_t i) { return rows[i].orderDate; }, period);
}

}  // namespace venra
