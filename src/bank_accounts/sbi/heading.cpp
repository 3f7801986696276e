// The transaction table's heading and columns: "Txn Date", "Value Date",
// "Description", "Ref No./Cheque No.", "Debit", "Credit", "Balance", on one
// baseline or with "Balance" (and "No.") on lines of their own, repeated at
// the top of every page; the summary's title closes the table, and a page
// footer stands between a page's rows and the next page's heading.
#include <algorithm>
#include <array>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "bank_accounts/sbi/statement.hpp"
#include "base/text.hpp"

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
constexpr std::string_view kDescriptionHeading = "Description";
constexpr std::string_view kValueDateHeading = "Value";
constexpr std::string_view kPageFooter = "Page no.";
constexpr std::string_view kPageFooterPattern = R"(^Page no\.\s*\d+(?:\s*of\s*\d+)?$)";
// The heading as the bank prints it; its lines may break anywhere between words.
constexpr std::string_view kHeadingText = "Txn Date Value Date Description Ref No./Cheque No. Debit Credit Balance";

// A row's debit, credit and balance at the end of its line ("2,300.00 - 1,47,205.25").
constexpr std::string_view kMoneyColumnsPattern =
    R"((?:^|\s)(?:-|-?[\d,]+\.\d{2})\s+(?:-|-?[\d,]+\.\d{2})\s+[\d,]+\.\d{2}(?:\s?(?:CR|DR|Cr|Dr))?$)";

}  // namespace

bool prints_money_columns(std::string_view line) {
  static const Regex money_columns(kMoneyColumnsPattern);
  return money_columns.is_match(line);
}

bool SbiStatementReader::in_description_column(const StatementLine& line) const {
  if (description_band_) return line.x0 >= description_band_->from && line.x0 < description_band_->to;
  return line.x0 > kContinuationFrom && line.x0 < kContinuationTo;
}

// A wrapped reference ("TRANSFER FROM" over its number) continues the
// narration too: the row's reference cell is part of it. So does a line
// wrapped left of the description heading, under the end of a wide "Value
// Date": whatever of a row stands between its dates and its money is its
// narration. Where no heading places them, the description column does,
// or failing that the column the bank indents its narration to.
bool SbiStatementReader::in_narration_columns(const StatementLine& line) const {
  if (money_bands_) {
    const std::optional<double> from = value_date_from_ ? value_date_from_
                                       : description_band_ ? std::optional<double>(description_band_->from)
                                                           : std::nullopt;
    if (from && line.x0 >= *from && line.x0 < (*money_bands_)[debit_column].from) return true;
  }
  return in_description_column(line) || (line.x0 > kContinuationFrom && line.x0 < kContinuationTo);
}

// The "Balance" column heading opens the table (again on every page); the
// summary closes it. A marker counts only where the statement prints it:
// never on a dated line or in the description column, where a narration may
// say anything, and a closer never in a block that holds a dated row. A
// footer centred on the page may stand in the description column; there it
// is the footer only when it is nothing else.
TableMarker SbiStatementReader::table_marker(const StatementLine& line) const {
  std::string_view text = line.text;
  if (line.dated) return TableMarker::none;
  if (in_description_column(line)) {
    static const Regex footer(kPageFooterPattern);
    return footer.is_match(text) ? TableMarker::footer : TableMarker::none;
  }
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

namespace {

bool pieces_of_heading(std::string_view text) {
  std::vector<std::string> pieces = white_space_pieces(text);
  return !pieces.empty() && std::all_of(pieces.begin(), pieces.end(), [](const std::string& piece) {
    return contains(kHeadingText, piece);
  });
}

}  // namespace

// The words of the table's heading, wherever the heading prints them: on one
// baseline, or over two or three lines with "Balance" on one of its own.
void SbiStatementReader::note_headings(const StatementLine& line) {
  const std::string_view text = line.text;
  if (!contains(text, kDebitHeading) && !contains(text, kCreditHeading) && !contains(text, kBalanceHeading) &&
      !contains(text, kDescriptionHeading)) {
    return;
  }
  if (!pieces_of_heading(text)) return;
  std::vector<LineWord> words = line_words(line.glyphs);
  block_heading_words_.insert(block_heading_words_.end(), words.begin(), words.end());
}

namespace {

const LineWord* find_heading(const std::vector<LineWord>& words, std::string_view heading) {
  auto found = std::find_if(words.begin(), words.end(), [&](const LineWord& word) { return word.text == heading; });
  return found == words.end() ? nullptr : &*found;
}

// From the right edge of the nearest heading word left of this one to the
// left edge of the nearest right of it; open at the table's edges.
Band band_between_neighbours(const std::vector<LineWord>& words, const LineWord& heading) {
  Band band{std::numeric_limits<double>::lowest(), std::numeric_limits<double>::max()};
  for (const LineWord& word : words) {
    if (word.x1 <= heading.x0) band.from = std::max(band.from, word.x1);
    if (word.x0 >= heading.x1) band.to = std::min(band.to, word.x0);
  }
  return band;
}

}  // namespace

// Each heading places the columns anew: a page may stand its table elsewhere.
void SbiStatementReader::open_table() {
  table_open_ = true;
  table_ended_on_page_ = 0;
  block_heading_ = true;
  const auto& words = block_heading_words_;
  const LineWord* description = find_heading(words, kDescriptionHeading);
  const LineWord* debit = find_heading(words, kDebitHeading);
  const LineWord* credit = find_heading(words, kCreditHeading);
  const LineWord* balance = find_heading(words, kBalanceHeading);
  description_band_.reset();
  if (description) description_band_ = band_between_neighbours(words, *description);
  const LineWord* value_date = find_heading(words, kValueDateHeading);
  value_date_from_.reset();
  if (value_date) value_date_from_ = band_between_neighbours(words, *value_date).from;
  table_left_.reset();
  for (const LineWord& word : words) table_left_ = std::min(table_left_.value_or(word.x0), word.x0);
  money_bands_.reset();
  money_columns_from_.reset();
  if (debit && credit && balance && debit->x1 <= credit->x0 && credit->x1 <= balance->x0) {
    money_bands_ = MoneyBands{band_between_neighbours(words, *debit), band_between_neighbours(words, *credit),
                              band_between_neighbours(words, *balance)};
    money_columns_from_ = debit->x0;
  }
}

// An undated line printing a figure in a money column prints a row's money.
bool SbiStatementReader::reaches_money_columns(const StatementLine& line) const {
  if (!money_bands_ || !patterns_.figure.is_match(line.text)) return false;
  for (const LineWord& word : line_words(line.glyphs)) {
    if (!patterns_.figure.is_match(word.text)) continue;
    for (const Band& band : *money_bands_) {
      if (band.holds(word)) return true;
    }
  }
  return false;
}

bool SbiStatementReader::heading_line(const StatementLine& line) const {
  return block_heading_ && pieces_of_heading(line.text);
}

}  // namespace venra::sbi_account
