// The transaction table's rows. A row is one dated line ("01/04/2024
// 01/04/2024 TO TRANSFER- 500.00 - 9,500.00": transaction and value date, its
// own piece of narration, debit, credit, balance) with the narration that
// wraps onto indented lines above and below it, perhaps over the next block.
#include <algorithm>
#include <array>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "bank_accounts/sbi/statement.hpp"
#include "base/dates.hpp"
#include "base/numbers.hpp"
#include "base/text.hpp"
#include "base/regex.hpp"
#include "models/helpers.hpp"

namespace venra::sbi_account {
namespace {

// Transaction date, value date, description, then debit, credit and balance.
constexpr std::size_t kDatedLineMinimumPieces = 6;
// Words of one cell stand a blank apart, less than this share of the glyphs'
// height; cells stand further apart.
constexpr double kCellGapShare = 0.75;
// A writer places a glyph where a heading starts to within this.
constexpr double kPlaceTolerance = 0.01;
constexpr std::string_view kEmptyCell = "-";  // a debit or credit cell the row leaves empty, unless left blank
// Some producers set a balance's mark apart from its figure ("24,653.17 CR").
constexpr std::array<std::string_view, 2> kBalanceMarks = {"CR", "DR"};

constexpr std::string_view kTransactionTimestampPath = "transactions.transaction.transactionTimestamp";

// The bank's name heads every later page above its table.
constexpr std::string_view kBankTitle = "STATE BANK OF INDIA";
// "BALANCE B/F 10,000.00": the balance a page's table opens on, or (C/F)
// the one it closes on; in any case.
constexpr std::string_view kForwardBalancePattern =
    R"(^BALANCE\s+(B/F|C/F|BROUGHT FORWARD|CARRIED FORWARD)\s*:?\s*(-?[\d,]+\.\d{2}(?:\s?(?:CR|DR))?)$)";

// The orders in which up to three money cells, left to right, may fill the
// columns: the last is always the balance, and with fewer cells than
// columns the left-hand column is tried first, as a figure set flush right
// under a heading set flush left stands between the two headings.
constexpr std::array<std::array<MoneyColumn, 3>, 4> kCellOrders = {{
    {balance_column},
    {debit_column, balance_column},
    {credit_column, balance_column},
    {debit_column, credit_column, balance_column},
}};

struct ModeRule {
  LabelTest test;
  std::string_view text;
  TransactionMode mode;
};

// Tested on the narration in this order. "ATM" gives CASH: the statement
// does not tell a withdrawal at a machine from one at the counter.
constexpr std::array<ModeRule, 7> kModeRules = {{
    {LabelTest::starts_with, "UPI/", TransactionMode::UPI},
    {LabelTest::starts_with, "TRANSFER TO UPI/", TransactionMode::UPI},
    {LabelTest::starts_with, "TRANSFER FROM UPI/", TransactionMode::UPI},
    {LabelTest::contains, "NEFT", TransactionMode::FT},
    {LabelTest::contains, "IMPS", TransactionMode::FT},
    {LabelTest::contains, "ATM", TransactionMode::CASH},
    {LabelTest::contains, "CASH", TransactionMode::CASH},
}};

// A money cell of a row: "-", or a figure ("-1,234.50", "24,653.17CR"),
// perhaps signed or marked; some writers leave out the paise of whole
// amounts. Tested on every word at a row's end, so by hand.
bool is_money_cell(std::string_view word) {
  if (word == kEmptyCell) return true;
  auto upper = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; };
  if (word.size() >= 2) {
    const char first = upper(word[word.size() - 2]);
    if ((first == 'C' || first == 'D') && upper(word.back()) == 'R') word.remove_suffix(2);
  }
  if (word.starts_with('-')) word.remove_prefix(1);
  const std::size_t point = word.find('.');
  const std::string_view whole = word.substr(0, point);
  const std::string_view paise = point == std::string_view::npos ? std::string_view() : word.substr(point + 1);
  if (whole.empty() || whole.back() < '0' || whole.back() > '9') return false;
  if (whole.find_first_not_of("0123456789,") != std::string_view::npos) return false;
  if (point != std::string_view::npos && (paise.empty() || paise.find_first_not_of("0123456789") != std::string_view::npos)) {
    return false;
  }
  return true;
}

// A figure as the bank prints one: paise, and digits grouped by commas from
// the right ("1,23,45,678.00", "12,345.67") or not at all.
bool is_grouped_figure(std::string_view word) {
  if (word.starts_with('-')) word.remove_prefix(1);
  const std::size_t point = word.find('.');
  if (point == std::string_view::npos || word.size() - point != 3) return false;
  if (word.substr(point + 1).find_first_not_of("0123456789") != std::string_view::npos) return false;
  std::string_view whole = word.substr(0, point);
  if (whole.empty() || whole.find_first_not_of("0123456789,") != std::string_view::npos) return false;
  const std::size_t comma = whole.find(',');
  if (comma == std::string_view::npos) return true;
  if (comma == 0 || comma > 3) return false;
  // Every group after the first holds two digits, the last three.
  std::size_t group = comma;
  while (group != std::string_view::npos) {
    const std::size_t next = whole.find(',', group + 1);
    const std::size_t digits = (next == std::string_view::npos ? whole.size() : next) - group - 1;
    if (next == std::string_view::npos ? digits != 3 : digits != 2 && digits != 3) return false;
    group = next;
  }
  return true;
}

void append_word(std::string& cell, std::string_view word) {
  if (!cell.empty()) cell += ' ';
  cell += word;
}

}  // namespace

std::optional<Decimal> parse_sbi_amount(std::string_view text) {
  return parse_decimal_text(remove_all(remove_all(remove_all(to_upper(strip_commas(text)), "CR"), "DR"), " "));
}

bool is_balance_mark(std::string_view word) {
  const std::string upper = to_upper(word);
  return std::find(kBalanceMarks.begin(), kBalanceMarks.end(), upper) != kBalanceMarks.end();
}

std::optional<Decimal> parse_sbi_balance(std::string_view text) {
  auto value = parse_sbi_amount(text);
  if (value && text.size() >= 2 && to_upper(text.substr(text.size() - 2)) == "DR") return value->negated();
  return value;
}

// Every table line ends in one outcome:
// - a dated line opens a transaction (a row whose money columns print "-" or
//   nothing twice is a debit of 0), or is the parse_error naming it;
// - a brought- or carried-forward line is furniture whose balance is checked;
// - an undated line that prints a row's money is the parse_error naming it;
// - a line of a row's block (its dated line's block, or within the block gap
//   below its last line, or at the top of a later page) continues its
//   narration when it stands between the row's dates and its money; under
//   the money, or printing a figure in the date column, it is the
//   parse_error naming it; text in the date column is narration wrapped
//   back there, page 1's header printed again, or what ends the table
//   under the page's last row, or else the parse_error naming it
//   (read_stray_text);
// - a line far from every row that prints a figure is the parse_error naming
//   it; one of text below the page's last row (a notice, a signature) ends
//   the table on that page, and the lines after it there are read as
//   outside it (a row among them names that text);
// - anything else (a blank, a line of the heading ("No."), the bank's name
//   over a later page, a mark in the margin, a line printed alike at one
//   place on every page, text above the first row) is furniture.
// The markers and footers never reach here (read_line). Lines printed above a
// block's first dated line belong to that row.
Status SbiStatementReader::read_table_lines(std::span<const StatementLine* const> lines) {
  std::vector<StatementLine> read;
  std::vector<std::string> texts(lines.size());
  read.reserve(lines.size());
  for (std::size_t i = 0; i < lines.size(); ++i) read.push_back(without_margin(*lines[i], texts[i]));
  auto first_dated = std::find_if(read.begin(), read.end(), [](const StatementLine& line) { return line.dated; });
  const bool block_has_row = first_dated != read.end();
  const std::optional<double> first_dated_y = block_has_row ? std::optional<double>(first_dated->y0) : std::nullopt;
  const std::size_t last_dated = std::find_if(read.rbegin(), read.rend(), [](const StatementLine& line) {
                                   return line.dated;
                                 }).base() - read.begin();  // one past it
  std::vector<Fragment> above;
  bool dated_seen = false;
  bool table_closed = false;
  // What the page prints after its last row ends the table there; a row
  // after it would be named (read_outside_table).
  auto end_table = [&](const StatementLine& line) {
    table_ended_on_page_ = page_number_;
    table_ended_by_ = std::string(line.text);
    table_closed = true;
  };
  for (std::size_t i = 0; i < read.size(); ++i) {
    const StatementLine& line = read[i];
    if (line.text.empty()) continue;
    if (table_closed) {
      VENRA_CHECK(read_outside_table(line, std::find(summary_lines_.begin(), summary_lines_.end(), lines[i]) !=
                                               summary_lines_.end()));
      continue;
    }
    if (line.dated) {
      VENRA_CHECK(open_row(line));
      if (!dated_seen) {
        auto& fragments = open_row_->block_fragments;
        fragments.insert(fragments.begin(), above.begin(), above.end());
        above.clear();
        dated_seen = true;
      }
      continue;
    }
    if (read_forward_balance(line)) continue;
    // The money of a row whose date is missing or printed otherwise than dd/mm/yyyy:
    // passed over, or taken into the narration above, the row would vanish.
    if (prints_money_columns(line.text) || reaches_money_columns(line)) {
      return ParseError::parse_error("No readable transaction date in line: " + std::string(line.text));
    }
    if (to_upper(line.text) == kBankTitle || heading_line(line) || printed_on_every_page(line.glyphs)) continue;
    const bool money_side = money_bands_ && line.x0 >= (*money_bands_)[debit_column].from;
    if (!block_has_row && !continues_open_row(line)) {
      if (patterns_.figure.is_match(line.text)) return unread_figures(line.text);
      // A table that goes on without a heading goes on on the next page.
      if (open_row_ && open_row_->page == page_number_) {
        end_table(line);
        continue;
      }
      if (money_side) return unread_text(line.text);
      continue;
    }
    if (!in_narration_columns(line)) {
      if (patterns_.figure.is_match(line.text)) return unread_figures(line.text);
      // Text under the money columns would be some row's.
      if (money_side) return unread_text(line.text);
      VENRA_TRY(StrayText stray, read_stray_text(line, dated_seen, first_dated_y, i + 1 < last_dated));
      if (stray == StrayText::furniture) continue;
      if (stray == StrayText::table_end) {
        end_table(line);
        continue;
      }
    }
    Fragment fragment{std::string(line.text), line.y0};
    if (dated_seen || !block_has_row) {
      open_row_->block_fragments.push_back(std::move(fragment));
      open_row_->last_y = line.y0;
      open_row_->page = page_number_;
    } else {
      above.push_back(std::move(fragment));
    }
  }
  if (open_row_) end_block_fragments();
  return {};
}

// A row may wrap its narration back to the date column: a line there within
// the block gap of the row's line above it, or above the block's first
// dated line, is narration. The header, printed again above a later page's
// rows, stands there too, and so does a title or notice under the page's
// last row, which ends the table as any text there does. Anything else
// there would be some row's text lost.
Result<StrayText> SbiStatementReader::read_stray_text(const StatementLine& line, bool dated_seen,
                                                      std::optional<double> first_dated_y, bool dated_below) const {
  const bool row_on_page = open_row_ && open_row_->page == page_number_;
  if (dated_seen ? row_on_page && line.y0 - open_row_->last_y <= kBlockGap
                 : first_dated_y && *first_dated_y - line.y0 <= kBlockGap) {
    return StrayText::narration;
  }
  if (!open_row_) return StrayText::furniture;  // above the table's first row
  if (!row_on_page && repeats_header(line.text)) return StrayText::furniture;
  if (row_on_page && !dated_below) return StrayText::table_end;
  return unread_text(line.text);
}

bool SbiStatementReader::continues_open_row(const StatementLine& line) const {
  return open_row_ && (open_row_->page < page_number_ || line.y0 - open_row_->last_y <= kBlockGap);
}

StatementLine SbiStatementReader::without_margin(const StatementLine& line, std::string& text) const {
  if (!table_left_ || line.glyphs.empty() || line.glyphs.front().x1 > *table_left_) return line;
  const std::vector<LineWord> words = line_words(line.glyphs);
  std::size_t marks = 0;
  for (; marks < words.size() && words[marks].x1 <= *table_left_; ++marks) {
    // A figure is named wherever it stands.
    if (patterns_.figure.is_match(words[marks].text)) return line;
  }
  if (marks == 0) return line;
  std::size_t first = 0;
  while (first < line.glyphs.size() && (marks == words.size() || line.glyphs[first].x0 < words[marks].x0)) ++first;
  const std::span<const PositionedChar> kept = line.glyphs.subspan(first);
  text = join_glyph_words(kept);
  return statement_line_of(text, kept);
}

// The balance where the line stands is the last row's above it, or the
// opening balance: compared once the rows are read (check).
bool SbiStatementReader::read_forward_balance(const StatementLine& line) {
  static const Regex pattern(kForwardBalancePattern, /*case_insensitive=*/true);
  constexpr std::string_view kBalanceWord = "BALANCE";
  if (line.dated || line.text.size() < kBalanceWord.size() ||
      to_upper(line.text.substr(0, kBalanceWord.size())) != kBalanceWord) {
    return false;
  }
  auto match = pattern.find(line.text);
  if (!match) return false;
  auto balance = parse_sbi_balance(match->str(2));
  if (!balance) return false;
  const std::string kind = to_upper(match->str(1));
  forward_balances_.push_back({*balance, transactions_.size() + (open_row_ ? 1 : 0), page_number_,
                               kind.starts_with('C')});
  return true;
}

// Narration lines printed above the dated line come before its own text.
void SbiStatementReader::end_block_fragments() {
  auto& fragments = open_row_->block_fragments;
  std::stable_sort(fragments.begin(), fragments.end(), [](const Fragment& a, const Fragment& b) { return a.y < b.y; });
  for (Fragment& fragment : fragments) open_row_->narration.push_back(std::move(fragment.text));
  fragments.clear();
}

// The dated line "01/04/2024 01/04/2024 TO TRANSFER- 500.00 - 9,500.00":
// dates, its own piece of narration, debit, credit and balance. A row whose
// dates or amounts do not read is refused by its line: a made-up date or a
// zero would pass for a real one.
Status SbiStatementReader::open_row(const StatementLine& line) {
  close_row();
  std::string line_text(line.text);
  auto match = patterns_.transaction_line.find(line.text);
  if (!match) return ParseError::parse_error("Unreadable value date in line: " + line_text);
  std::optional<Date> date = parse_date(match->str(1), kTableDateFormat);
  std::optional<UtcDateTime> timestamp = date ? ist_midnight(*date) : std::nullopt;
  if (!timestamp) return ParseError::parse_error("Unreadable transaction date in line: " + line_text);

  VENRA_TRY(RowCells cells, row_cells(line));
  auto debit = parse_sbi_amount(cells.debit);
  auto credit = parse_sbi_amount(cells.credit);
  // A "DR" balance is an overdraft, as in the summary row.
  auto balance = parse_sbi_balance(cells.balance);
  auto empty_cell = [](std::string_view cell) { return cell.empty() || cell == kEmptyCell; };
  bool amounts_read = balance && (debit || empty_cell(cells.debit)) && (credit || empty_cell(cells.credit));
  if (!amounts_read) return ParseError::parse_error("Unreadable amounts in line: " + line_text);
  // The column gives the direction; a minus sign in it would leave the row's direction a guess.
  if ((debit && debit->is_negative()) || (credit && credit->is_negative())) {
    return ParseError::parse_error("Amount with a sign its column does not allow in line: " + line_text);
  }

  OpenRow row;
  row.last_y = line.y0;
  row.page = page_number_;
  DepositTransaction& transaction = row.transaction;
  // A row with "-" or 0.00 in both money columns (a cheque book issued, a
  // charge waived) moves no money and is still a printed row: a debit of 0.
  // A 0.00 credit beside a printed debit is no credit.
  const bool credited = credit && (credit->is_positive() || !debit);
  transaction.type = credited ? TransactionType::CREDIT : TransactionType::DEBIT;
  transaction.amount = credited ? *credit : debit.value_or(Decimal{});
  if (debit) ++printed_debits_;
  if (credit) ++printed_credits_;
  transaction.currentBalance = *balance;
  transaction.transactionTimestamp = timestamp;
  transaction.valueDate = parse_date(match->str(2), kTableDateFormat);

  if (cells.description != "-") {
    std::string_view description = cells.description;
    // An empty reference cell's "-" ends it too, when the row was drawn as one run.
    while (description.ends_with('-') || description.ends_with(' ')) description.remove_suffix(1);
    description = trim(description);
    if (!description.empty()) row.block_fragments.push_back({std::string(description), line.y0});
  }
  open_row_ = std::move(row);
  add_date_only_path(date_only_paths_, kTransactionTimestampPath);
  return {};
}

// The cells of a dated line: by the bands of the money headings once a
// heading has placed them, each money cell in the column whose band it stands
// in; the last three pieces of the line, which then needs at least six, where
// no heading placed them or the line's figures stand in no band (a row drawn
// as one run of text from the date column).
Result<RowCells> SbiStatementReader::row_cells(const StatementLine& line) const {
  if (money_bands_) {
    if (auto cells = cells_by_bands(cell_words(line), line.glyphs.front())) return *std::move(cells);
  }
  RowCells cells;
  std::vector<std::string> pieces = white_space_pieces(line.text);
  if (pieces.size() >= 2 && is_balance_mark(pieces.back())) {
    pieces[pieces.size() - 2] += " " + pieces.back();
    pieces.pop_back();
  }
  const std::size_t n = pieces.size();
  if (n < kDatedLineMinimumPieces) return ParseError::parse_error("Unreadable amounts in line: " + std::string(line.text));
  for (std::size_t i = 2; i + 3 < n; ++i) append_word(cells.description, pieces[i]);
  cells.debit = pieces[n - 3];
  cells.credit = pieces[n - 2];
  cells.balance = pieces[n - 1];
  return cells;
}

// The words of a dated line, a word that runs from the reference into the
// money columns parted where they start: a reference printed up to the debit
// ("TRANSFER TO 4897691162092" touching "5,000.00") is no figure.
std::vector<LineWord> SbiStatementReader::cell_words(const StatementLine& line) const {
  std::vector<LineWord> words = line_words(line.glyphs);
  if (!money_columns_from_) return words;
  const double cut = *money_columns_from_ - kPlaceTolerance;
  for (std::size_t i = 0; i < words.size(); ++i) {
    const LineWord& word = words[i];
    if (word.x0 >= cut || word.x1 <= *money_columns_from_ || word.text.find(',') == std::string::npos ||
        is_grouped_figure(word.text)) {
      continue;
    }
    LineWord reference{std::string(), word.x0, word.x0};
    LineWord figure{std::string(), 0.0, word.x1};
    for (const PositionedChar& glyph : line.glyphs) {
      if (glyph.x0 < word.x0 - kPlaceTolerance || glyph.x0 >= word.x1) continue;
      if (glyph.x0 < cut) {
        reference.text += glyph.text;
        reference.x1 = std::max(reference.x1, glyph.x1);
      } else {
        if (figure.text.empty()) figure.x0 = glyph.x0;
        figure.text += glyph.text;
      }
    }
    if (reference.text.empty() || !is_grouped_figure(figure.text)) continue;
    words[i] = std::move(figure);
    words.insert(words.begin() + static_cast<std::ptrdiff_t>(i), std::move(reference));
    ++i;
  }
  return words;
}

// The money cells are the figures and "-" at the end of the line, at most
// three, the balance last; a "-" or a number without paise left of every
// band is the reference column's, part of the narration. So is the
// reference cell, which starts left of the money columns and runs on, a
// blank's width from word to word, over its numbers without paise, however
// far it reaches ("TRANSFER FROM 31234567890" wider than its heading): the
// money printed there always prints its paise. None when some money cell
// stands in no band, the cells stand in no order the columns allow, or a
// word left of them stands in a money column.
std::optional<RowCells> SbiStatementReader::cells_by_bands(const std::vector<LineWord>& words,
                                                           const PositionedChar& first_glyph) const {
  const std::size_t first = std::min<std::size_t>(2, words.size());  // the first two words are the dates
  const MoneyBands& bands = *money_bands_;
  auto stands_in_a_band = [&](const LineWord& cell) {
    return std::any_of(bands.begin(), bands.end(), [&](const Band& band) { return band.holds(cell); });
  };
  const double blank = kCellGapShare * std::abs(first_glyph.y1 - first_glyph.y0);
  std::size_t reference_end = first;  // words before it are narration
  for (std::size_t i = first; money_columns_from_ && i < words.size(); ++i) {
    const LineWord& word = words[i];
    if (word.x0 >= *money_columns_from_ - kPlaceTolerance || patterns_.figure.is_match(word.text)) break;
    const bool runs_on = i > first && reference_end == i && word.x0 - words[i - 1].x1 < blank;
    if (stands_in_a_band(word) && !runs_on) break;
    reference_end = i + 1;
  }
  std::vector<LineWord> money;  // right to left
  std::size_t end = words.size();
  while (end > reference_end && money.size() < 3) {
    LineWord cell = words[end - 1];
    if (money.empty() && is_balance_mark(cell.text) && end - 1 > reference_end) {
      const LineWord& figure = words[end - 2];
      cell = {figure.text + " " + cell.text, figure.x0, cell.x1};
      --end;
    }
    if (!is_money_cell(std::string_view(cell.text).substr(0, cell.text.find(' ')))) break;
    money.push_back(std::move(cell));
    --end;
  }
  std::reverse(money.begin(), money.end());
  std::size_t lead = 0;
  // A reference ("-", "000123") left of the money columns; a figure with
  // paise there is a row drawn off its columns, read by its pieces.
  while (lead < money.size() && !stands_in_a_band(money[lead]) &&
         money[lead].text.find('.') == std::string::npos) {
    ++lead;
  }
  const std::span<const LineWord> cells(money.data() + lead, money.size() - lead);
  if (cells.empty()) return std::nullopt;
  for (const auto& order : kCellOrders) {
    const std::size_t used = order[0] == balance_column ? 1 : order[1] == balance_column ? 2 : 3;
    if (used != cells.size()) continue;
    bool fits = true;
    for (std::size_t i = 0; i < used && fits; ++i) fits = bands[order[i]].holds(cells[i]);
    if (!fits) continue;
    RowCells row;
    for (std::size_t i = first; i < end + lead; ++i) {
      // A word under a money heading is never narration.
      if (i >= reference_end && stands_in_a_band(words[i])) return std::nullopt;
      append_word(row.description, words[i].text);
    }
    for (std::size_t i = 0; i < used; ++i) {
      std::string& cell = order[i] == debit_column ? row.debit : order[i] == credit_column ? row.credit : row.balance;
      cell = cells[i].text;
    }
    return row;
  }
  return std::nullopt;
}

void SbiStatementReader::close_row() {
  if (!open_row_) return;
  end_block_fragments();
  DepositTransaction transaction = std::move(open_row_->transaction);
  std::string narration;
  for (const std::string& piece : open_row_->narration) {
    if (!narration.empty()) narration += ' ';
    narration += piece;
  }
  for (const ModeRule& rule : kModeRules) {
    if (passes(rule.test, narration, rule.text)) {
      transaction.mode = rule.mode;
      break;
    }
  }
  transaction.narration = std::move(narration);
  transactions_.push_back(std::move(transaction));
  open_row_.reset();
}

}  // namespace venra::sbi_account
