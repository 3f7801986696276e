// What the card readers share: the paths they list as date-only, the head
// text their fingerprints search, the statement period worked back from a
// statement date, and the double-valued owner sums the record keeps.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/dates.hpp"
#include "base/decimal.hpp"
#include "models/card.hpp"
#include "models/report.hpp"
#include "pipeline/context.hpp"
#include "statements/workbook_reading.hpp"

namespace venra {

inline constexpr std::string_view kCardGeneratedDatePath = "venra.generatedDate";
inline constexpr std::string_view kCardTxnDatePath = "transactions.transaction.txnDate";
inline constexpr std::string_view kCardValueDatePath = "transactions.transaction.valueDate";

// The card fingerprints look at this many rows of the first sheet.
inline constexpr std::size_t kCardHeadRows = 60;

// The upper-cased head text of the first 60 rows, or none when the workbook
// does not open (a fingerprint then answers no match and the reader reports
// the view's error itself).
inline std::optional<std::string> card_head_text(ParseContext& context) {
  return statement_head_text(context, kCardHeadRows);
}

// The first day of the month-long period that ends on `statement_date`: one
// calendar month back (clamped to a shorter month's last day), then one day
// on. Falls back to the statement date, or the month-back date, at the ends
// of the calendar instead of failing.
Date period_start_before(const Date& statement_date);

// The text without its Unicode white-space characters. Bytes that are not
// valid UTF-8 are kept as they are.
std::string remove_white_space(std::string_view text);

// A copy with A-Z lowered and every other byte as it is, for matching the
// ASCII labels and month names the card statements print.
std::string ascii_lower(std::string_view text);

// An optional sign ("+" or "-") and ASCII digits only, within signed 32 bits.
// Unlike parse_int_without_commas it keeps commas unreadable.
std::optional<std::int32_t> parse_int32_text(std::string_view text);

// The amounts of the CREDIT (DEBIT) transactions as doubles, added in list
// order, so that the result is the float total the owner breakdowns hold.
double sum_credit_amounts(const std::vector<CardTransaction>& transactions);
double sum_debit_amounts(const std::vector<CardTransaction>& transactions);

// The values of a breakdown added as doubles from -0.0.
double sum_breakdown(const std::map<std::string, double>& breakdown);

// A double total back as a decimal; 0 for a value the decimal cannot hold.
Decimal decimal_or_zero(double value);

// The exact total of one direction; parse_error beyond the decimal range.
Result<Decimal> sum_card_amounts(const std::vector<CardTransaction>& transactions, TransactionType type);

// Appends a built check to the pending checks. A check whose figures are
// beyond the decimal range (only on crafted files) is left out rather than
// failing a reader that otherwise reads the statement whole.
void add_check_if_built(ValidationReport& report, Result<ValidationCheck> check);

}  // namespace venra
