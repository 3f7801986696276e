// HDFC Bank credit card statement workbook.
//
// A sheet of labelled blocks. The header block carries "Credit Card No.:",
// "Alternate Account Number:", the past-dues row ("Overlimit | 3 Months | 2
// Months | 1 Month | Current Dues" with the amounts in a row further down),
// and a two-column block of name, address, limits, dues and dates that opens
// with the "Name" row. Heading rows then open the sections: "Account Summary"
// (the "Opening Bal" row with its figures in the row under it), the
// transaction table opened by "Transaction type", "Reward Points Summary",
// "Rewards Program Points Summary", and sections that are not read (GST,
// cashback). Cells sit in whatever column the issuer's layout puts them, so
// rows are read as their non-empty cells and columns are found by their
// titles.
#include <algorithm>
#include <array>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "base/numbers.hpp"
#include "base/text.hpp"
#include "credit_cards/card_common.hpp"
#include "credit_cards/readers.hpp"
#include "statements/workbook_reading.hpp"
#include "decode/workbook/workbook.hpp"
#include "models/balance.hpp"
#include "models/helpers.hpp"
#include "models/period.hpp"

namespace venra {
namespace {

constexpr std::string_view kInstitution = "HDFC Bank";
constexpr std::string_view kStatement = "HDFC card statement";

struct RowCell {
  std::size_t column;
  std::string text;
  const Cell* cell;  // a real date cell shows only its serial number as text
};
using Row = std::vector<RowCell>;

// A row as its non-empty cells (cleaned texts), written over `row`; false
// when the row holds nothing, so "the next row" always means the next row
// that holds something. One `texts` and one `row` serve the whole walk, and
// their strings keep their buffers from row to row: a fresh row per row cost
// a long statement an allocation for every row and every long text. The
// texts are views, so each text is copied once, into the row.
bool read_sheet_row(const Sheet& sheet, std::size_t index, RowTexts& texts, Row& row) {
  const auto cells = sheet.row(index);
  texts.start(cells);
  std::size_t count = 0;
  for (std::size_t column = 0; column < cells.size(); ++column) {
    if (cells[column].is_empty()) continue;
    const std::string_view text = texts[column];
    if (text.empty()) continue;
    if (count == row.size()) row.emplace_back();
    RowCell& cell = row[count++];
    cell.column = column;
    cell.text.assign(text);
    cell.cell = &cells[column];
  }
  row.resize(count);
  return count > 0;
}

// Rows hold their cells left to right, so a column is found by bisection.
const RowCell* row_cell_in_column(const Row& row, std::size_t column) {
  auto cell = std::lower_bound(row.begin(), row.end(), column,
                               [](const RowCell& c, std::size_t wanted) { return c.column < wanted; });
  return cell != row.end() && cell->column == column ? &*cell : nullptr;
}

const std::string* cell_in_column(const Row& row, std::size_t column) {
  const RowCell* cell = row_cell_in_column(row, column);
  return cell ? &cell->text : nullptr;
}

std::string_view text_in_column(const Row& row, std::optional<std::size_t> column) {
  if (!column) return {};
  const std::string* text = cell_in_column(row, *column);
  return text ? std::string_view(*text) : std::string_view();
}

std::optional<Date> parse_hdfc_card_date(std::string_view text) {
  text = trim(text);
  if (auto date = parse_date(text, "%d %b, %Y")) return date;
  return parse_date(text, "%d/%m/%Y");
}

// A transaction's amount carries thousands separators only; a currency sign
// or a trailing "Cr" makes the cell no amount at all, since the row's
// direction is its own column. Summary figures are read with
// parse_card_figure, which takes both.
std::optional<Decimal> parse_hdfc_card_amount(std::string_view text) { return parse_decimal_without_commas(text); }

// The account summary's titles, over the figures in the row under them.
enum SummaryTitle : std::size_t { kOpeningBal, kPaymentCredits, kPurchaseDebits, kFinanceCharges, kTotalDues };
const TableHeadings& summary_headings() {
  static const TableHeadings headings({{"Opening Bal", {}, true, true},
                                       {"Payment/ Credits", {}, false, true},
                                       {"Purchase/ Debits", {}, false, true},
                                       {"Finance Charges", {}, false, true},
                                       {"Total Dues", {}, false, true}},
                                      1);
  return headings;
}

// The transaction table's columns, by the titles it prints, matched as a
// person reads them ("DATE", "Amt (in Rs.)", "Debit / Credit") by the start
// of the title. A row printing the four the reader needs is the heading.
enum Column : std::size_t { kOwner, kDate, kDescription, kAmount, kRewards, kDirection };
const TableHeadings& table_headings() {
  static const TableHeadings headings({{"Primary / Addon", {}, true, true},
                                       {"Date", {}, true, true},
                                       {"Description", {}, true, true},
                                       {"Amt", {"Amount"}, true, true},
                                       {"Rewards", {}, false, true},
                                       {"Debit", {}, false, true}},
                                      4);
  return headings;
}

// Points are printed as "+1,200" or "- 50".
std::string clean_points_text(std::string_view text) {
  std::string out = remove_white_space(text);
  std::erase_if(out, [](char c) { return c == '+' || c == ','; });
  return out;
}

// The value after "Label :" in a label cell; none when the cell does not
// start with the label followed by optional white space and a colon.
std::optional<std::string_view> label_value(std::string_view cell, std::string_view label) {
  if (!cell.starts_with(label)) return std::nullopt;
  std::string_view rest = trim_start(cell.substr(label.size()));
  if (!rest.starts_with(':')) return std::nullopt;
  return trim(rest.substr(1));
}

enum class Section { header, account_summary, transactions, reward_points, reward_programs, ignored };

struct TransactionColumns {
  std::size_t owner;
  std::size_t date;
  std::size_t description;
  std::size_t amount;
  std::optional<std::size_t> rewards;
  std::optional<std::size_t> debit;
};

struct PastDuesTitles {
  std::size_t index;
  Row titles;
};

struct Walk {
  Section section = Section::header;
  std::string card_number;
  std::optional<std::string> aan;
  std::optional<UtcDateTime> generated;
  std::optional<bool> generated_derived;
  std::vector<std::string> date_only_paths;
  std::optional<std::size_t> value_column;
  std::string holder_name;
  std::vector<std::string> address_lines;
  CardSummary summary;
  CardSummaryExtension extension;
  std::optional<TransactionColumns> columns;
  std::vector<CardTransaction> transactions;
  // Rows whose figures stand in a row further down, waiting for it: the
  // sheet is read once, top to bottom, without keeping its rows.
  bool opening_figures_next = false;
  std::optional<TableHeadings::Places> opening_title_columns;  // of the "Opening Bal" row's titles
  std::map<std::size_t, PastDuesTitles> past_dues_titles;  // by the column of "Overlimit"
  std::optional<std::size_t> past_dues_row;                // the titles row the amounts came from
  UnreadFigures figures;
  std::optional<Decimal> total_dues;  // the account summary's, against the Total Amount Due above
  bool table_opened = false;
  // The first dated row with an amount met in a block rather than a table.
  std::optional<ParseError> row_outside_table;
};

// None when the row does not print the four titles the reader needs.
std::optional<TransactionColumns> transaction_columns(const Row& row) {
  const std::size_t width = row.back().column + 1;
  const auto text_at = [&](std::size_t column) { return text_in_column(row, column); };
  if (!table_headings().heads(width, text_at)) return std::nullopt;
  // Every needed title is an anchor, so a row that heads the table places them all.
  auto found = table_headings().places(kStatement, 0, width, text_at);
  if (!found.ok()) return std::nullopt;
  const TableHeadings::Places& at = found.value();
  return TransactionColumns{at[kOwner], at[kDate], at[kDescription], at[kAmount], at.optional(kRewards),
                            at.optional(kDirection)};
}

// Section headings, in any case and spacing. No heading is longer than the
// first 64 bytes of a cell, so no more is lowered to find out.
bool heading(Walk& walk, const Row& row) {
  const std::string key = heading_as_read(std::string_view(row.front().text).substr(0, 64));
  if (key == "gst summary" || key == "cashback summary" || key.starts_with("state account branch gstn")) {
    walk.section = Section::ignored;
  } else if (key == "transaction type") {
    walk.section = Section::transactions;
    walk.columns = transaction_columns(row);
    walk.table_opened = walk.table_opened || walk.columns.has_value();
  } else if (key == "account summary") {
    walk.section = Section::account_summary;
  } else if (key == "reward points summary") {
    walk.section = Section::reward_points;
  } else if (key == "rewards program points summary") {
    walk.section = Section::reward_programs;
  } else {
    return false;
  }
  return true;
}

void read_label_cells(Walk& walk, const Row& row) {
  for (const auto& cell : row) {
    if (auto value = label_value(cell.text, "Credit Card No.")) {
      walk.card_number = std::string(*value);
    } else if (auto value = label_value(cell.text, "Card No")) {
      walk.card_number = std::string(*value);
    } else if (auto value = label_value(cell.text, "Alternate Account Number")) {
      // Metadata is left out when empty, so a bare label clears the number.
      walk.aan = value->empty() ? std::nullopt : std::optional<std::string>(*value);
    }
  }
}

// The past-dues titles head their columns; the amounts stand in a row below,
// not always the next one: the first below with a cell under "Overlimit".
void note_past_dues_titles(Walk& walk, const Row& row, std::size_t index) {
  for (const auto& cell : row) {
    if (cell.text == "Overlimit") {
      // This row has already given any titles row waiting over the same
      // column its amounts, so it takes the place.
      walk.past_dues_titles.insert_or_assign(cell.column, PastDuesTitles{index, row});
      return;
    }
  }
}

void read_past_dues(Walk& walk, const Row& titles, std::size_t first_column, const Row& values) {
  const auto amount_under = [&](std::string_view label) -> std::optional<Decimal> {
    for (const auto& cell : titles) {
      if (cell.column < first_column || !cell.text.starts_with(label)) continue;
      const std::string* value = cell_in_column(values, cell.column);
      return walk.figures.read(label, value ? std::string_view(*value) : std::string_view());
    }
    return std::nullopt;
  };
  // A due left blank is none owed; one printed that did not read stays out, named in the report.
  const auto due_under = [&](std::string_view label) -> std::optional<Decimal> {
    auto value = amount_under(label);
    if (!value && !walk.figures.unread(label)) value = Decimal{};
    return value;
  };
  walk.extension.pastDues = PastDues{due_under("Overlimit"), due_under("3 Months"), due_under("2 Months"),
                                     due_under("1 Month")};
  walk.summary.currentDue = amount_under("Current Dues");
}

// Amounts for titles in different columns can arrive out of order; those of
// the lowest titles row to find any are the ones that stand.
void read_waiting_past_dues(Walk& walk, const Row& row) {
  if (walk.past_dues_titles.empty()) return;
  for (const auto& cell : row) {
    auto waiting = walk.past_dues_titles.find(cell.column);
    if (waiting == walk.past_dues_titles.end()) continue;
    if (!walk.past_dues_row || waiting->second.index > *walk.past_dues_row) {
      read_past_dues(walk, waiting->second.titles, cell.column, row);
      walk.past_dues_row = waiting->second.index;
    }
    walk.past_dues_titles.erase(waiting);
  }
}

void read_name_value(Walk& walk, const Row& row) {
  const std::string& first = row.front().text;
  if (first == "Name" && !walk.value_column && row.size() >= 2) walk.value_column = row[1].column;
  const std::string_view value = text_in_column(row, walk.value_column);
  const auto date = [&] {
    const RowCell* cell = walk.value_column ? row_cell_in_column(row, *walk.value_column) : nullptr;
    auto date = cell ? date_of_date_cell(*cell->cell) : std::nullopt;
    return date ? date : parse_hdfc_card_date(value);
  };
  const std::string key = ascii_lower(first);
  if (key == "name") {
    walk.holder_name = std::string(value);
  } else if (key == "address") {
    if (!value.empty()) walk.address_lines.emplace_back(value);
  } else if (key == "credit limit") {
    walk.summary.creditLimit = walk.figures.read(first, value);
  } else if (key == "available limit") {
    walk.summary.availableCredit = walk.figures.read(first, value);
  } else if (key == "available cash limit") {
    walk.summary.cashLimit = walk.figures.read(first, value);
  } else if (key == "total amount due") {
    walk.summary.totalDueAmount = walk.figures.read(first, value);
  } else if (key == "minimum amount due") {
    walk.summary.minDueAmount = walk.figures.read(first, value);
  } else if (key == "statement date") {
    walk.summary.lastStatementDate = date();
    // The printed statement date outranks the one the file name suggested.
    if (walk.summary.lastStatementDate) {
      if (auto generated = ist_midnight(*walk.summary.lastStatementDate)) {
        walk.generated = generated;
        walk.generated_derived.reset();
        add_date_only_path(walk.date_only_paths, kCardGeneratedDatePath);
      }
    }
  } else if (key == "payment due date") {
    walk.summary.dueDate = date();
  }
}

// The "Opening Bal" row's figures stand in the row under it, each under its
// title, in whatever order the titles stand; "Total Dues" repeats the Total
// Amount Due and is checked against it. A figure left blank leaves the others
// read; the row is the figures row only when one of them reads.
void read_opening_figures(Walk& walk, const Row& figures) {
  walk.opening_figures_next = false;
  const TableHeadings::Places& at = *walk.opening_title_columns;
  std::array<std::string_view, kTotalDues + 1> texts{};
  bool any_figure = false;
  for (std::size_t title = 0; title < texts.size(); ++title) {
    if (const auto column = at.optional(title)) texts[title] = text_in_column(figures, *column);
    any_figure = any_figure || parse_card_figure(trim(texts[title]));
  }
  if (!any_figure) return;
  walk.extension.openingBalance = walk.figures.read("Opening Bal", texts[kOpeningBal]);
  walk.extension.paymentCredit = walk.figures.read("Payment/ Credits", texts[kPaymentCredits]);
  walk.extension.purchasesDebits = walk.figures.read("Purchase/ Debits", texts[kPurchaseDebits]);
  walk.summary.financeCharges = walk.figures.read("Finance Charges", texts[kFinanceCharges]);
  walk.total_dues = walk.figures.read("Total Dues", texts[kTotalDues]);
}

// The titles over the account summary's figures, by column.
void note_opening_titles(Walk& walk, const Row& row) {
  const std::size_t width = row.back().column + 1;
  const auto text_at = [&](std::size_t column) { return text_in_column(row, column); };
  walk.opening_figures_next = summary_headings().heads(width, text_at);
  if (!walk.opening_figures_next) return;
  // Only "Opening Bal" is needed, and it is the anchor: the titles always place.
  auto found = summary_headings().places(kStatement, 0, width, text_at);
  walk.opening_figures_next = found.ok();
  if (found.ok()) walk.opening_title_columns = std::move(found.value());
}

// The direction column marks a credit "Cr"; other exports of the same
// statement write "CR", "Cr." or "cr" on refunds and payments, which counted
// as spend would overstate it. A zero-amount row moves no money whichever
// way it is marked, and keeps the exact reading.
bool marks_credit(std::string_view mark, const Decimal& amount) {
  if (mark == "Cr") return true;
  if (amount.is_zero()) return false;
  if (mark.ends_with('.')) mark.remove_suffix(1);
  return ascii_lower(mark) == "cr";
}

std::optional<LocalDateTime> transaction_datetime(const RowCell* date_cell) {
  if (!date_cell) return std::nullopt;
  if (auto local = datetime_of_date_cell(*date_cell->cell)) return local;
  const std::string_view text = trim(date_cell->text);
  if (auto local = parse_local_datetime(text, "%d/%m/%Y / %H:%M")) return local;
  return parse_local_datetime(text, "%d/%m/%Y");
}

// A row of the open table ends as a transaction; as furniture when it prints
// neither a day nor an amount, or when its date cell is a label ("Sub Total")
// beside its figure; or as an error naming the row when it prints one of the
// two and the other does not read.
// The owner cell of row `index`: a holder's name may be merged down the rows
// of their spending, printed once at the top of the block but theirs on every
// row of it.
std::string owner_shown(const Sheet& sheet, const MergedRows& merged, const Row& row, std::size_t index,
                        std::size_t column) {
  const std::string_view printed = text_in_column(row, column);
  if (!printed.empty() || column >= sheet.width()) return std::string(printed);
  const std::size_t shown = merged.shown_row(index, column);
  if (shown == index) return std::string();
  return std::string(trim(remove_nul_chars(cell_text(sheet.row(shown)[column]))));
}

Status read_transaction(Walk& walk, const Sheet& sheet, const MergedRows& merged, const Row& row,
                        std::size_t index) {
  const std::size_t row_number = sheet_row_number(sheet, index);
  const TransactionColumns& columns = *walk.columns;
  const RowCell* date_cell = row_cell_in_column(row, columns.date);
  std::optional<LocalDateTime> local = transaction_datetime(date_cell);
  const std::string_view date_text = trim(text_in_column(row, columns.date));
  const std::string_view amount_text = text_in_column(row, columns.amount);
  auto amount = parse_hdfc_card_amount(amount_text);
  if (!amount) {
    // A total or a note under the table prints no day; a dated row whose
    // amount does not read ("1,234.50 Cr") or was left blank is a transaction
    // that would be lost.
    if (local) return unreadable_amount(kStatement, row_number, amount_text);
    return {};
  }
  if (!local) {
    if (is_label_without_digits(date_text)) return {};
    // An undated row would sort first and widen nothing; it is named instead.
    return unreadable_transaction_date(kStatement, row_number, date_text);
  }
  CardTransaction transaction;
  transaction.amount = amount->abs();
  const std::string owner_cell = owner_shown(sheet, merged, row, index, columns.owner);
  const std::string_view owner = trim(std::string_view(owner_cell).substr(0, owner_cell.find('[')));
  transaction.txnDate = ist_datetime(*local);
  if (transaction.txnDate) transaction.valueDate = ist_local_date(*transaction.txnDate);
  transaction.narration = std::string(text_in_column(row, columns.description));
  transaction.txnType = columns.debit && marks_credit(text_in_column(row, columns.debit), *amount)
                             ? TransactionType::CREDIT
                             : TransactionType::DEBIT;
  std::optional<std::int32_t> points;
  if (columns.rewards) {
    const std::string cleaned = clean_points_text(text_in_column(row, columns.rewards));
    points = parse_int32_text(cleaned);
  }
  transaction.venra = CardTransactionExtension{std::string(owner), points};
  walk.transactions.push_back(std::move(transaction));
  return {};
}

// The titles row reads no count; a row of five or more cells that reads
// some counts and not others is the points row with a figure that did not
// read, and is named rather than passed over with its checks. The first
// points row, read or named, is the summary's.
void read_reward_points(Walk& walk, const Row& row) {
  constexpr std::string_view kPointsRow = "Reward Points Summary";
  if (walk.extension.rewardPointsSummary || walk.figures.unread(kPointsRow) || row.size() < 5) return;
  std::vector<std::int32_t> values;
  const RowCell* unread = nullptr;
  for (const auto& cell : row) {
    if (auto value = parse_int_without_commas(cell.text)) {
      values.push_back(*value);
    } else if (!unread) {
      unread = &cell;
    }
  }
  if (unread) {
    if (!values.empty()) walk.figures.note(kPointsRow, unread->text);
    return;
  }
  RewardPointsSummary points;
  points.openingBalance = values[0];
  points.earned = values[1];
  points.disbursed = values[2];
  points.adjustedLapsed = values[3];
  points.closingBalance = values[4];
  if (values.size() >= 6) points.expiringIn30Days = values[5];
  if (values.size() >= 7) points.expiringIn60Days = values[6];
  walk.extension.rewardPointsSummary = points;
}

void read_reward_program(Walk& walk, const Row& row) {
  if (row.size() < 2 || row[0].text == "Total" || row[0].text == "Programs") return;
  walk.extension.rewardPrograms.push_back(RewardProgram{row[0].text, parse_int_without_commas(row[1].text).value_or(0)});
}

// A row that prints a transaction's day in one cell and an amount in
// another, as the error that names it; none for any other row.
std::optional<ParseError> dated_row_with_amount(const Row& row, std::size_t row_number) {
  const RowCell* dated = nullptr;
  std::string shown;
  for (const auto& cell : row) {
    if (auto local = transaction_datetime(&cell)) {
      dated = &cell;
      // A date cell shows only its serial as text; the day itself names the row.
      shown = date_of_date_cell(*cell.cell) ? format_date(local->date) : cell.text;
      break;
    }
  }
  if (!dated) return std::nullopt;
  for (const auto& cell : row) {
    if (&cell != dated && !date_of_date_cell(*cell.cell) && parse_hdfc_card_amount(cell.text)) {
      return row_outside_table(kStatement, row_number, shown, cell.text);
    }
  }
  return std::nullopt;
}

// Each row that holds something ends as a heading; a row of the open table
// (read_transaction names its outcome); under a table heading that lacks
// its columns, a dated row with an amount, refused; or a row of its
// section's block, read for the figures it holds or, in a section not read,
// passed over. A dated row with an amount in a block is noted, and refused
// at the end when no table opened at all: then it is the table's first row
// under a heading that was not known.
Status walk_rows(Walk& walk, const Sheet& sheet) {
  RowTexts texts(TextGrade::clean);
  Row row;
  const MergedRows merged(sheet);
  for (std::size_t index = 0; index < sheet.row_count(); ++index) {
    if (!read_sheet_row(sheet, index, texts, row)) continue;
    read_waiting_past_dues(walk, row);
    if (walk.opening_figures_next) read_opening_figures(walk, row);
    if (heading(walk, row)) {
      // Every row left may be a transaction: one block up front spares the
      // copies and the spare half of a doubling vector on long statements.
      if (walk.section == Section::transactions) walk.transactions.reserve(walk.transactions.size() + sheet.row_count() - index);
      continue;
    }
    const std::size_t row_number = sheet_row_number(sheet, index);
    if (walk.section == Section::transactions && walk.columns) {
      VENRA_CHECK(read_transaction(walk, sheet, merged, row, index));
      continue;
    }
    // Sections the statement prints but this reader does not read hold no
    // transactions of the card.
    const bool headed_table = walk.section == Section::transactions;
    if (walk.section != Section::ignored && (headed_table || !walk.row_outside_table)) {
      if (auto refused = dated_row_with_amount(row, row_number)) {
        if (headed_table) return *refused;
        walk.row_outside_table = std::move(refused);
      }
    }
    switch (walk.section) {
      case Section::header:
        read_label_cells(walk, row);
        note_past_dues_titles(walk, row, index);
        read_name_value(walk, row);
        break;
      case Section::account_summary: note_opening_titles(walk, row); break;
      case Section::transactions: break;  // a heading without the columns, above
      case Section::reward_points: read_reward_points(walk, row); break;
      case Section::reward_programs: read_reward_program(walk, row); break;
      case Section::ignored: break;
    }
  }
  if (!walk.table_opened && walk.row_outside_table) return *walk.row_outside_table;
  return {};
}

// Points arithmetic wraps like the 32-bit counters it mirrors instead of failing.
std::int32_t wrapping_add(std::int32_t a, std::int32_t b) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}
std::int32_t wrapping_sub(std::int32_t a, std::int32_t b) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b));
}

void check_statement(const CardSummary& summary, const CardSummaryExtension& extension,
                     const std::optional<Decimal>& total_dues, const std::vector<CardTransaction>& transactions,
                     ValidationReport& report) {
  const auto& opening = extension.openingBalance;
  const auto& credits = extension.paymentCredit;
  const auto& debits = extension.purchasesDebits;
  if (opening && credits && debits && summary.totalDueAmount) {
    auto grown = opening->add(*debits);
    auto closing = grown.ok() ? grown.value().sub(*credits) : grown;
    if (closing.ok()) {
      add_check_if_built(report, declared_check("closing_balance_match", *summary.totalDueAmount, closing.value()));
    }
  }
  if (total_dues && summary.totalDueAmount) {
    add_check_if_built(report, declared_check("total_dues_match", *total_dues, *summary.totalDueAmount));
  }
  if (credits) {
    add_check_if_built(report, declared_check("txn_credits_match", *credits,
                                              decimal_or_zero(sum_credit_amounts(transactions))));
  }
  if (debits) {
    add_check_if_built(report, declared_check("txn_debits_match", *debits,
                                              decimal_or_zero(sum_debit_amounts(transactions))));
  }
  if (credits) {
    add_check_if_built(report, declared_check("owner_credits_match", *credits,
                                              decimal_or_zero(sum_breakdown(extension.ownerCreditBreakdown))));
  }
  if (debits) {
    add_check_if_built(report, declared_check("owner_debits_match", *debits,
                                              decimal_or_zero(sum_breakdown(extension.ownerDebitBreakdown))));
  }
  if (const auto& points = extension.rewardPointsSummary) {
    const std::int32_t closing = wrapping_sub(
        wrapping_sub(wrapping_add(points->openingBalance, points->earned), points->disbursed), points->adjustedLapsed);
    add_check_if_built(report, declared_check("reward_points_closing_match", Decimal::from_int(points->closingBalance),
                                              Decimal::from_int(closing)));
    if (points->earnedUnaccounted) {
      add_check_if_built(report, derived_check("reward_points_earned_match", Decimal::from_int(points->earned),
                                               Decimal::from_int(wrapping_sub(points->earned, *points->earnedUnaccounted))));
    }
  }
  if (summary.lastStatementDate) {
    add_check_if_built(report, txn_dates_in_period_check(
                                   transactions, StatementPeriod::up_to_statement_date(*summary.lastStatementDate)));
  }
}

CreditCardAccount finish(Walk& walk, ValidationReport& report) {
  CreditCardAccount account;
  account.maskedAccNumber = walk.card_number;

  CardHolder holder;
  holder.name = walk.holder_name;
  holder.address = join_address_lines(walk.address_lines, ", ");
  if (!walk.card_number.empty()) {
    holder.cards = CardHolderCards{{Card{CardType::OTHERS, CardPrimary::YES, std::nullopt, walk.card_number}}};
  }
  account.profile = CardProfile{CardHolders{{std::move(holder)}}};

  std::int32_t transaction_points = 0;
  for (const auto& transaction : walk.transactions) {
    const auto& extension = *transaction.venra;
    if (extension.rewardPoints && *extension.rewardPoints > 0) {
      transaction_points = wrapping_add(transaction_points, *extension.rewardPoints);
    }
    const std::string owner = extension.owner && !extension.owner->empty() ? *extension.owner : "Unknown";
    auto& owners = transaction.txnType == TransactionType::CREDIT ? walk.extension.ownerCreditBreakdown
                                                                  : walk.extension.ownerDebitBreakdown;
    owners[owner] += transaction.amount.to_double();
  }
  std::int32_t bonus_points = 0;
  for (const auto& program : walk.extension.rewardPrograms) bonus_points = wrapping_add(bonus_points, program.bonusPoints);
  if (auto& points = walk.extension.rewardPointsSummary) {
    points->defaultRewards = transaction_points;
    if (walk.columns && walk.columns->rewards) {
      points->earnedUnaccounted = wrapping_sub(points->earned, wrapping_add(bonus_points, transaction_points));
    }
  }

  insertion_sort_by_txn_date(walk.transactions);
  CardTransactions block;
  CardTransactionsExtension flags;
  if (const auto& statement_date = walk.summary.lastStatementDate) {
    block.startDate = period_start_before(*statement_date);
    block.endDate = statement_date;
    flags = {true, true};
  } else if (!walk.transactions.empty()) {
    const auto local_date = [](const CardTransaction& t) -> std::optional<Date> {
      return t.txnDate ? ist_local_date(*t.txnDate) : std::nullopt;
    };
    block.startDate = local_date(walk.transactions.front());
    block.endDate = local_date(walk.transactions.back());
    flags = {true, true};
  }
  block.venra = flags;

  check_statement(walk.summary, walk.extension, walk.total_dues, walk.transactions, report);
  walk.figures.add_check(report);
  finalize_validation_report(report);

  walk.summary.venra = std::move(walk.extension);
  account.summary = std::move(walk.summary);
  block.transaction = std::move(walk.transactions);
  account.transactions = std::move(block);

  CardMetadata metadata;
  metadata.institutionName = std::string(kInstitution);
  metadata.aan = walk.aan;
  metadata.generatedDate = walk.generated;
  metadata.generatedDateDerived = walk.generated_derived;
  if (!walk.date_only_paths.empty()) metadata.dateOnlyPaths = std::move(walk.date_only_paths);
  account.venra = std::move(metadata);
  return account;
}

// The headings by which this statement's sheet is known, and how surely.
Fingerprint hdfc_card_headings(std::string_view head) {
  if (head.find("PRIMARY / ADDON CUSTOMER NAME") != std::string::npos) return Fingerprint::strong("hdfc-card-columns");
  if (head.find("ALTERNATE ACCOUNT NUMBER:") != std::string::npos) return Fingerprint::weak("hdfc-card-aan");
  return Fingerprint::none();
}

}  // namespace

Result<ReaderOutput<CreditCardAccount>> parse_credit_card_hdfc(ParseContext& context, const ParseInput& input) {
  VENRA_TRY(const Sheet* sheet, statement_sheet(context, kCardHeadRows, hdfc_card_headings));
  if (fingerprint_credit_card_hdfc(context).strength == Strength::no) {
    return ParseError::invalid_format("Not an HDFC credit card statement: no HDFC card headings");
  }
  Walk walk;
  if (auto generated = generated_date_from_filename(input.filename)) {
    walk.generated = generated;
    walk.generated_derived = true;
    walk.date_only_paths.emplace_back(kCardGeneratedDatePath);
  }
  VENRA_CHECK(walk_rows(walk, *sheet));
  ValidationReport report;
  CreditCardAccount account = finish(walk, report);
  return ReaderOutput<CreditCardAccount>{std::move(account), std::move(report)};
}

Fingerprint fingerprint_credit_card_hdfc(ParseContext& context) {
  return statement_fingerprint(context, kCardHeadRows, hdfc_card_headings);
}

}  // namespace venra
