// The transaction table's heading and columns: "Txn Date", "Value Date",
// "Description", "Ref No./Cheque No.", "Debit", "Credit", "Balance", on one
// baseline or with "Balance" (and "No.") on lines of their own, repeated at
// the top of every page; the summary's title closes the table, and a page
// footer stands between a page's rows and the next page's heading.
#include <algorithm>
#include <array>
#include <string_view>

#include "bank_accounts/sbi/statement.hpp"

namespace venra::sbi_account {
namespace {

constexpr std::array<std::string_view, 2> kTableClosers = {"Statement Summary", "Closing Balance"};
constexpr std::string_view kBalanceHeading = "Balance";
constexpr std::string_view kDebitHeading = "Debit";
constexpr std::string_view kCreditHeading = "Credit";
constexpr std::size_t kHeadingLimit = 10;  // a stacked heading prints "Balance" on a line of its own
// Headings printed on one baseline ("Txn Date Value Date Description ... Debit Credit Balance"),
// or on two lines with "Balance" on the upper one beside the other money columns.
constexpr std::array<std::string_view, 2> kMoneyHeadingWords = {"Debit", "Credit"};
constexpr std::string_view kPageFooter = "Page no.";

// A row's debit, credit and balance at the end of its line ("2,300.00 - 1,47,205.25").
constexpr std::string_view kMoneyColumnsPattern =
    R"((?:^|\s)(?:-|-?[\d,]+\.\d{2})\s+(?:-|-?[\d,]+\.\d{2})\s+[\d,]+\.\d{2}(?:\s?(?:CR|DR|Cr|Dr))?$)";

}  // namespace

double middle(const LineWord& word) { return (word.x0 + word.x1) / 2; }

bool in_description_column(const StatementLine& line) {
  return line.x0 > kContinuationFrom && line.x0 < kContinuationTo;
}

bool prints_money_columns(std::string_view line) {
  static const Regex money_columns(kMoneyColumnsPattern);
  return money_columns.is_match(line);
}

// The "Balance" column heading opens the table (again on every page); the
// summary closes it. A marker counts only where the statement prints it:
// never on a dated line or in the description column, where a narration may
// say anything, and a closer never in a block that holds a dated row.
TableMarker SbiStatementReader::table_marker(const StatementLine& line) const {
  std::string_view text = line.text;
  if (line.dated || in_description_column(line)) return TableMarker::none;
  bool closes = std::any_of(kTableClosers.begin(), kTableClosers.end(),
                            [&](std::string_view closer) { return contains(text, closer); });
  if (closes && !block_dated_) return TableMarker::closer;
  if (contains(text, kBalanceHeading)) {
    bool stacked = text.size() < kHeadingLimit;
    bool names_money = std::all_of(kMoneyHeadingWords.begin(), kMoneyHeadingWords.end(),
                                   [&](std::string_view word) { return contains(text, word); });
    if (stacked || names_money) return TableMarker::heading;
  }
  if (contains(text, kPageFooter)) return TableMarker::footer;
  return TableMarker::none;
}

// The money headings of the table ("Debit", "Credit", "Balance"), wherever
// the heading prints them: on one baseline, or "Balance" on a line of its own.
void SbiStatementReader::note_money_headings(const StatementLine& line) {
  if (!contains(line.text, kDebitHeading) && !contains(line.text, kCreditHeading) &&
      !contains(line.text, kBalanceHeading)) {
    return;
  }
  for (const LineWord& word : line_words(line.glyphs)) {
    if (word.text == kDebitHeading) block_headings_.debit = middle(word);
    if (word.text == kCreditHeading) block_headings_.credit = middle(word);
    if (word.text == kBalanceHeading) block_headings_.balance = middle(word);
  }
}

// Each heading places the money columns anew: a page may stand its table elsewhere.
void SbiStatementReader::open_table() {
  table_open_ = true;
  const MoneyHeadings& at = block_headings_;
  money_columns_.reset();
  if (at.debit && at.credit && at.balance && *at.debit < *at.credit && *at.credit < *at.balance) {
    money_columns_ = MoneyColumns{*at.debit - (*at.credit - *at.debit) / 2, (*at.debit + *at.credit) / 2,
                                  (*at.credit + *at.balance) / 2};
  }
}

// An undated line reaching into the money columns prints a row's money.
bool SbiStatementReader::reaches_money_columns(const StatementLine& line) const {
  if (!money_columns_ || !patterns_.figure.is_match(line.text)) return false;
  for (const LineWord& word : line_words(line.glyphs)) {
    if (middle(word) >= money_columns_->debit_from && patterns_.figure.is_match(word.text)) return true;
  }
  return false;
}

}  // namespace venra::sbi_account
