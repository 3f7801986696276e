// What the card readers share: the paths they list as date-only, the head
// text their fingerprints search, the statement period worked back from a
// statement date, the double-valued owner sums the record keeps, and how a
// heading, a label row and a printed summary figure are read.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/dates.hpp"
#include "base/decimal.hpp"
#include "models/card.hpp"
#include "models/report.hpp"
#include "pipeline/context.hpp"
#include "statements/column_headings.hpp"
#include "statements/workbook_reading.hpp"

namespace venra {

inline constexpr std::string_view kCardGeneratedDatePath = "venra.generatedDate";
inline constexpr std::string_view kCardTxnDatePath = "transactions.transaction.txnDate";
inline constexpr std::string_view kCardValueDatePath = "transactions.transaction.valueDate";

// The card fingerprints look at this many rows of a sheet.
inline constexpr std::size_t kCardHeadRows = 60;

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

// A date cell that prints no digit is a label ("Total", "Sub Total"), not a
// day the issuer meant to print: its row is furniture, whatever figure it
// carries. A cell with a digit that does not read as a date is still one.
bool is_label_without_digits(std::string_view text);

// A printed figure with its marks taken off: the currency mark before it
// ("Rs", "Rs.", "INR", "\u20B9", any case) and the "Cr" or "Dr" after it
// ("Cr." and "Dr." too), leaving the number with its grouping commas and sign.
struct MarkedFigure {
  enum class Side { none, credit, debit };
  std::string_view number;
  Side side = Side::none;
};
MarkedFigure unmark_figure(std::string_view text);

// A summary figure (a balance, a due, a limit) as the card statements print
// it: a currency mark and grouping commas allowed, and "Cr" after it a credit
// balance, read as negative ("Dr" a debit balance, as printed). None when what
// is left is no number, or when a sign and a Cr/Dr both give its direction.
std::optional<Decimal> parse_card_figure(std::string_view text);

// The summary figures a statement prints that its reader could not read. A
// figure that does not read is left out of the record and of the checks it
// would feed; the report then names it in the derived check
// "unread_summary_figures", so "passed" never stands over a check that could
// not be made. One entry a label, so the list is as short as the reader's
// own list of labels.
class UnreadFigures {
 public:
  // `text` read with parse_card_figure. A blank text is no printed figure:
  // none, and nothing noted. A later reading of the same label replaces the
  // note, as it replaces the figure. A reader that cleans the text first
  // passes the cell as `printed`, so that the note shows what the user sees.
  std::optional<Decimal> read(std::string_view label, std::string_view text, std::string_view printed = {});
  // Notes a figure printed as `printed` that its reader could not read.
  void note(std::string_view label, std::string_view printed);
  // Whether the figure of `label` was printed and did not read.
  bool unread(std::string_view label) const;
  // Adds the named check when any figure did not read.
  void add_check(ValidationReport& report) const;

 private:
  std::vector<std::pair<std::string, std::string>> unread_;  // label, text as printed
};

// The first cell from `from` on whose text opens with a figure printed with
// its paise, a currency mark or a direction around it allowed ("1,234.50 D",
// "Rs. 500.00 Cr"): what a person takes for a row's amount wherever the
// columns stand. None when no cell does.
std::optional<std::string_view> row_amount_from(const std::vector<std::string>& cells, std::size_t from);

// The parse_error of a row that prints a transaction's date and amount
// while no transaction table is open: a heading the reader did not know
// would otherwise leave every row of the table unread under "passed".
ParseError row_outside_table(std::string_view statement, std::size_t row_number, std::string_view date,
                             std::string_view amount);

// Appends a built check to the pending checks. A check whose figures are
// beyond the decimal range (only on crafted files) is left out rather than
// failing a reader that otherwise reads the statement whole.
void add_check_if_built(ValidationReport& report, Result<ValidationCheck> check);

}  // namespace venra
