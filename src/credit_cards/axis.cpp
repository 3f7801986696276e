// Axis Bank credit card statement workbook.
//
// Summary figures sit in cells that hold their label on the first line and
// the value below it ("Total Payment Due\n12,345.00 Dr"). The card row has
// the holder's name and postal address in its first cell and, in another,
// the product line with "Credit Card Number: 4111XXXXXXXX1234". The table
// opens with a "Date | Transaction Details | ... | Amount | Debit/Credit" row
// and runs to a closing note that begins with "**". The statement prints no
// due date of its own; it falls 20 days before the payment due date.
#include <algorithm>
#include <array>
#include <span>
#include <string>
#include <vector>

#include "base/numbers.hpp"
#include "base/regex.hpp"
#include "base/text.hpp"
#include "credit_cards/card_common.hpp"
#include "credit_cards/readers.hpp"
#include "statements/workbook_reading.hpp"
#include "decode/workbook/workbook.hpp"
#include "models/balance.hpp"
#include "models/period.hpp"

namespace venra {
namespace {

constexpr std::string_view kInstitution = "Axis Bank";
constexpr std::string_view kCardNumberLabel = "Credit Card Number:";
constexpr int kDaysFromStatementToDue = 20;

// Amounts come with a currency mark before them and the direction after them
// ("Rs. 10,500.00 Dr"). Both are taken off whole and what is left must read
// as one number: dropping every character that is no digit instead would
// read the point of "Rs." as a decimal point and "Rs. 500" as 0.5. A row's
// direction is its own column, so the marker after the amount is not read.
std::optional<Decimal> parse_axis_amount(std::string_view text) {
  const std::string_view number = unmark_figure(text).number;
  if (number.empty()) return std::nullopt;
  return parse_decimal_without_commas(number);
}

struct Patterns {
  Regex date{R"(^(\d{1,2})\s+([A-Za-z]{3})\s*'?(\d{2}|\d{4})$)"};
  Regex dated_name{R"((\d{4})[_-](\d{2})[_-](\d{2}))"};
};

std::optional<std::int64_t> ascii_number(std::string_view digits) {
  if (digits.empty() || digits.size() > 4) return std::nullopt;
  std::int64_t value = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return value;
}

std::int64_t month_number(std::string_view name) {
  static constexpr std::array<std::string_view, 12> kMonths = {"jan", "feb", "mar", "apr", "may", "jun",
                                                                "jul", "aug", "sep", "oct", "nov", "dec"};
  const std::string lowered = ascii_lower(name);
  for (std::size_t i = 0; i < kMonths.size(); ++i) {
    if (lowered == kMonths[i]) return static_cast<std::int64_t>(i + 1);
  }
  return 0;
}

std::optional<Date> axis_date_of(std::string_view day_digits, std::string_view month_name,
                                 std::string_view year_digits) {
  const auto day = ascii_number(day_digits);
  auto year = ascii_number(year_digits);
  if (!day || !year) return std::nullopt;
  const std::int64_t month = month_number(month_name);
  if (month == 0) return std::nullopt;
  if (year_digits.size() == 2) *year += 2000;
  return make_date(*year, month, *day);
}

// "05 Mar '24", "5 mar 2024", "05 Mar24".
std::optional<Date> parse_axis_date(const Patterns& patterns, std::string_view text) {
  text = trim(text);
  // The exports print "05 Mar '24" on every row: that shape is read in place,
  // without running the pattern over each of a long statement's rows.
  const auto digits = [&](std::size_t at) { return text[at] >= '0' && text[at] <= '9'; };
  const auto letter = [&](std::size_t at) {
    return (text[at] >= 'a' && text[at] <= 'z') || (text[at] >= 'A' && text[at] <= 'Z');
  };
  if (text.size() == 10 && digits(0) && digits(1) && text[2] == ' ' && letter(3) && letter(4) && letter(5) &&
      text[6] == ' ' && text[7] == '\'' && digits(8) && digits(9)) {
    return axis_date_of(text.substr(0, 2), text.substr(3, 3), text.substr(8, 2));
  }
  auto match = patterns.date.find(text);
  if (!match) return std::nullopt;
  return axis_date_of(match->str(1), match->str(2), match->str(3));
}

std::optional<Date> date_from_filename(const Patterns& patterns, std::optional<std::string_view> filename) {
  if (!filename) return std::nullopt;
  auto match = patterns.dated_name.find(*filename);
  if (!match) return std::nullopt;
  const auto year = ascii_number(match->str(1));
  const auto month = ascii_number(match->str(2));
  const auto day = ascii_number(match->str(3));
  if (!year || !month || !day) return std::nullopt;
  return make_date(*year, *month, *day);
}

// Lines as the cell shows them: "\r\n" is one break and a final break opens
// no further line.
std::vector<std::string_view> split_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const auto end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (end != std::string_view::npos && line.ends_with('\r')) line.remove_suffix(1);
    lines.push_back(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

struct AxisRow {
  std::optional<UtcDateTime> txn_date;
  Date value_date;
  Decimal amount;
  std::string narration;
  bool credit = false;
};

// The transaction table's columns, by the headings it prints; "Date" and
// "Debit/Credit" together make a row its heading.
enum Column : std::size_t { kDate, kDirection, kDetails, kAmount };
const TableHeadings& table_headings() {
  static const TableHeadings headings(
      {{"Date"}, {"Debit/Credit"}, {"Transaction Details"}, {"Amount"}}, 2);
  return headings;
}

struct Walk {
  bool in_table = false;
  std::optional<TableHeadings::Places> columns;  // from the heading row
  // Whether any of the statement's own rows or cells was met; a sheet with
  // none of them is some other workbook, not an empty statement.
  bool recognised = false;
  std::string holder_name;
  std::optional<std::string> address;
  std::string card_number;
  CardType network = CardType::OTHERS;
  std::optional<std::string> card_product;
  std::optional<Decimal> credit_limit;
  std::optional<Decimal> opening_balance;
  std::optional<Decimal> total_due;
  std::optional<Decimal> minimum_due;
  std::optional<Date> due_date;
  std::optional<Date> statement_date;
  // Only what a row prints, a third of a full transaction's size: the full
  // records are made once, in date order, after the workbook is let go.
  std::vector<AxisRow> rows;
  UnreadFigures figures;
  // The first row laid out as a transaction met before the table, reported
  // once the sheet shows itself an Axis statement: in some other workbook it
  // is no lost transaction.
  std::optional<ParseError> row_outside_table;
};

void read_summary_cell(const Patterns& patterns, Walk& walk, std::string_view text) {
  const auto brk = text.find('\n');
  if (brk == std::string_view::npos) return;
  const std::string_view label = trim(text.substr(0, brk));
  const std::string_view value = trim(text.substr(brk + 1));
  // A figure's label is read as a person reads it, in any case and spacing:
  // one left unknown would leave the figure, and the check on it, out
  // unnamed. The due date keeps its label as the issuer prints it.
  const std::string key = label.size() <= 64 ? heading_as_read(label) : std::string();
  static constexpr std::array<std::string_view, 4> kFigureLabels = {"credit limit", "opening balance",
                                                                    "total payment due", "minimum payment due"};
  if (label == "Payment Due Date" || std::find(kFigureLabels.begin(), kFigureLabels.end(), key) != kFigureLabels.end()) {
    walk.recognised = true;
  }
  if (key == "credit limit") {
    walk.credit_limit = walk.figures.read(label, value);
  } else if (key == "opening balance") {
    walk.opening_balance = walk.figures.read(label, value);
  } else if (label == "Payment Due Date") {
    walk.due_date = parse_axis_date(patterns, value);
    if (walk.due_date) {
      if (auto statement = add_days(*walk.due_date, -kDaysFromStatementToDue)) walk.statement_date = statement;
    }
  } else if (key == "total payment due") {
    walk.total_due = walk.figures.read(label, value);
  } else if (key == "minimum payment due") {
    walk.minimum_due = walk.figures.read(label, value);
  }
}

std::optional<std::string> card_product_of(std::string_view product_line) {
  const std::string lowered = ascii_lower(product_line);
  const auto end = lowered.find("credit card");
  const std::string_view kept = product_line.substr(0, end);
  static constexpr std::array<std::string_view, 6> kNoise = {"axis", "bank", "visa", "rupay", "master", "mastercard"};
  std::string product;
  const std::string words = collapse_whitespace(kept);
  std::size_t start = 0;
  while (start < words.size()) {
    auto stop = words.find(' ', start);
    if (stop == std::string::npos) stop = words.size();
    const std::string_view word = std::string_view(words).substr(start, stop - start);
    const std::string lower = ascii_lower(word);
    if (std::find(kNoise.begin(), kNoise.end(), lower) == kNoise.end()) {
      if (!product.empty()) product += ' ';
      product += word;
    }
    start = stop + 1;
  }
  if (product.empty()) return std::nullopt;
  return product;
}

// `holder_cell` is the row's first printed cell: the holder's name and address.
void read_card_row(Walk& walk, std::string_view holder_cell, std::string_view card_cell) {
  const auto lines = split_lines(card_cell);
  for (const auto line : lines) {
    const std::string_view trimmed = trim(line);
    if (trimmed.starts_with(kCardNumberLabel)) {
      walk.card_number = std::string(trim(trimmed.substr(kCardNumberLabel.size())));
      break;
    }
  }
  const std::string lowered = to_lower(card_cell);
  if (lowered.find("rupay") != std::string::npos) {
    walk.network = CardType::RUPAY;
  } else if (lowered.find("visa") != std::string::npos) {
    walk.network = CardType::VISA;
  } else if (lowered.find("master") != std::string::npos) {
    walk.network = CardType::MASTER_CARD;
  } else {
    walk.network = CardType::OTHERS;
  }
  walk.card_product = card_product_of(lines.empty() ? std::string_view() : trim(lines.front()));

  const auto holder_lines = split_lines(trim(holder_cell));
  std::size_t name_line = holder_lines.size();
  for (std::size_t i = 0; i < holder_lines.size(); ++i) {
    if (!trim(holder_lines[i]).empty()) {
      name_line = i;
      break;
    }
  }
  if (name_line == holder_lines.size()) return;
  walk.holder_name = std::string(trim(holder_lines[name_line]));
  std::string joined;
  for (std::size_t i = name_line + 1; i < holder_lines.size(); ++i) {
    const std::string_view line = trim(holder_lines[i]);
    if (line.empty()) continue;
    if (!joined.empty()) joined += ' ';
    joined += line;
  }
  if (joined.empty()) return;
  // The address lines end in stray commas ("BENGALURU ,,"); rebuild it as
  // one comma-separated line.
  std::string address;
  std::size_t start = 0;
  while (start <= joined.size()) {
    auto stop = joined.find(',', start);
    if (stop == std::string::npos) stop = joined.size();
    const std::string piece = collapse_whitespace(std::string_view(joined).substr(start, stop - start));
    if (!piece.empty()) {
      if (!address.empty()) address += ", ";
      address += piece;
    }
    start = stop + 1;
  }
  walk.address = std::move(address);
}

constexpr std::string_view kStatement = "Axis card statement";

Status read_transaction(const Patterns& patterns, Walk& walk, std::span<const Cell> row,
                        const std::vector<std::string>& cells, std::size_t row_number) {
  const TableHeadings::Places& at = *walk.columns;
  const auto cell = [&](std::size_t column) {
    return column < cells.size() ? trim(cells[column]) : std::string_view();
  };
  const std::string_view first = cell(at[kDate]);
  std::optional<Date> date = at[kDate] < row.size() ? date_of_date_cell(row[at[kDate]]) : std::nullopt;
  if (!date) date = parse_axis_date(patterns, first);
  const std::string_view amount_text = cell(at[kAmount]);
  if (!date) {
    if (amount_text.empty() || is_label_without_digits(first)) return {};
    return unreadable_transaction_date(kStatement, row_number, first);
  }
  AxisRow kept;
  kept.value_date = *date;
  kept.txn_date = ist_midnight(*date);
  kept.narration = std::string(cell(at[kDetails]));
  if (!amount_text.empty()) {
    auto amount = parse_axis_amount(amount_text);
    if (!amount) return unreadable_amount(kStatement, row_number, amount_text);
    kept.amount = amount->abs();
  }
  kept.credit = to_lower(cell(at[kDirection])) == "credit";
  walk.rows.push_back(std::move(kept));
  return {};
}

// The full records in txnDate order (undated first, ties as printed).
std::vector<CardTransaction> transactions_in_date_order(std::vector<AxisRow>& rows, const std::string& owner) {
  const auto order = txn_date_order(rows.size(), [&](std::size_t i) { return rows[i].txn_date; });
  std::vector<CardTransaction> transactions;
  transactions.reserve(rows.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    AxisRow& row = rows[order.empty() ? i : order[i]];
    CardTransaction& transaction = transactions.emplace_back();
    transaction.valueDate = row.value_date;
    transaction.txnDate = row.txn_date;
    transaction.narration = std::move(row.narration);
    transaction.amount = row.amount;
    transaction.txnType = row.credit ? TransactionType::CREDIT : TransactionType::DEBIT;
    transaction.venra = CardTransactionExtension{owner, std::nullopt};
  }
  return transactions;
}

// Nothing below the closing note is read, but a dated row there is a
// statement row the note would hide; it is named rather than lost.
Status check_below_note(const Patterns& patterns, const Cell& first_cell, std::string_view first,
                        std::size_t row_number) {
  // A date cell shows only its serial as text; the day itself names the row.
  const auto cell_date = date_of_date_cell(first_cell);
  if (!cell_date && !parse_axis_date(patterns, first)) return {};
  const std::string shown = cell_date ? format_date(*cell_date) : std::string(first);
  return ParseError::parse_error(std::string(kStatement) + " row " + std::to_string(row_number) +
                                 ": transaction dated '" + shown + "' below the closing note");
}

// Before the table opens, a row laid out as a transaction (a day first and
// an amount in a later cell, wherever the columns stand) is a transaction
// under a heading that was not known: it is noted, and refused once the sheet
// is known, so that a sheet whose rows no heading opened never reads as a
// statement without transactions.
void note_row_before_table(const Patterns& patterns, Walk& walk, std::span<const Cell> row,
                           const std::vector<std::string>& cells, std::size_t lead, std::size_t row_number) {
  if (walk.row_outside_table) return;
  const std::string_view first = trim(cells[lead]);
  const auto cell_date = date_of_date_cell(row[lead]);
  if (!cell_date && !parse_axis_date(patterns, first)) return;
  const auto amount = std::find_if(cells.begin() + static_cast<std::ptrdiff_t>(lead) + 1, cells.end(),
                                   [&](const std::string& cell) {
                                     const std::string_view text = trim(cell);
                                     return !parse_axis_date(patterns, text) && parse_axis_amount(text);
                                   });
  if (amount == cells.end()) return;
  const std::string shown = cell_date ? format_date(*cell_date) : std::string(first);
  walk.row_outside_table = row_outside_table(kStatement, row_number, shown, trim(*amount));
}

// Each row ends as one of: blank; the closing note, or a row below it (a
// dated one is refused); the table's heading; a transaction, label row or
// refused row of the table; the card row; summary cells; or, before the
// table, a row laid out as a transaction, refused once the sheet is known.
Status walk_rows(const Patterns& patterns, Walk& walk, const Sheet& sheet) {
  // At most a transaction a row: one allocation instead of a copy of every row at each doubling.
  walk.rows.reserve(sheet.row_count());
  bool closed = false;
  std::vector<std::string> cells;
  for (std::size_t index = 0; index < sheet.row_count(); ++index) {
    const auto row = sheet.row(index);
    row_cell_texts(row, cells);
    // The row's first printed cell: the table and the page's own lines may start in any column.
    const auto lead_cell = std::find_if(cells.begin(), cells.end(), [](const std::string& c) { return !trim(c).empty(); });
    if (lead_cell == cells.end()) continue;
    const auto lead = static_cast<std::size_t>(lead_cell - cells.begin());
    const std::string_view first = trim(*lead_cell);
    const std::size_t row_number = sheet_row_number(sheet, index);
    if (closed) {
      VENRA_CHECK(check_below_note(patterns, row[lead], first, row_number));
      continue;
    }
    if (first.starts_with("**")) {
      closed = true;
      continue;
    }
    const auto text_at = [&](std::size_t i) { return trim(cells[i]); };
    VENRA_TRY(const bool heading, table_headings().take_places(walk.columns, kStatement, row_number, cells.size(),
                                                                  text_at));
    if (heading) {
      walk.in_table = walk.recognised = true;
      continue;
    }
    if (walk.in_table) {
      VENRA_CHECK(read_transaction(patterns, walk, row, cells, row_number));
      continue;
    }
    const auto card_cell = std::find_if(cells.begin(), cells.end(), [](const std::string& c) {
      return c.find(kCardNumberLabel) != std::string::npos;
    });
    if (card_cell != cells.end()) {
      read_card_row(walk, card_cell == lead_cell ? std::string_view() : std::string_view(*lead_cell), *card_cell);
      walk.recognised = true;
      continue;
    }
    note_row_before_table(patterns, walk, row, cells, lead, row_number);
    for (const auto& cell : cells) read_summary_cell(patterns, walk, cell);
  }
  return {};
}

// The headings by which this statement's sheet is known, and how surely.
Fingerprint axis_card_headings(std::string_view head) {
  const auto has = [&](std::string_view needle) { return head.find(needle) != std::string::npos; };
  if (has("SELECTED STATEMENT MONTH") || has("CREDIT CARD NUMBER:")) return Fingerprint::strong("axis-card-header");
  if (has("PAYMENT SUMMARY") && has("DEBIT/CREDIT")) return Fingerprint::weak("axis-card-columns");
  return Fingerprint::none();
}

}  // namespace

Result<ReaderOutput<CreditCardAccount>> parse_credit_card_axis(ParseContext& context, const ParseInput& input) {
  VENRA_TRY(const Sheet* sheet, statement_sheet(context, kCardHeadRows, axis_card_headings));
  static const Patterns patterns;
  CardMetadata metadata;
  metadata.institutionName = std::string(kInstitution);
  std::vector<std::string> paths;
  if (auto day = date_from_filename(patterns, input.filename)) {
    if (auto generated = ist_midnight(*day)) {
      metadata.generatedDate = generated;
      metadata.generatedDateDerived = true;
      paths.emplace_back(kCardGeneratedDatePath);
    }
  }
  paths.emplace_back(kCardTxnDatePath);
  paths.emplace_back(kCardValueDatePath);
  metadata.dateOnlyPaths = std::move(paths);

  Walk walk;
  VENRA_CHECK(walk_rows(patterns, walk, *sheet));
  if (!walk.recognised) {
    return ParseError::invalid_format(
        "Not an Axis credit card statement: no card row, summary cells or transaction table");
  }
  if (walk.row_outside_table) return *walk.row_outside_table;
  // Everything the statement prints is in the walk now; the decoded workbook
  // would only sit beside the records made below.
  context.workbook_view.reset();
  std::vector<CardTransaction> transactions = transactions_in_date_order(walk.rows, walk.holder_name);
  walk.rows = {};

  CardTransactions block;
  if (walk.statement_date) {
    block.startDate = period_start_before(*walk.statement_date);
    block.endDate = walk.statement_date;
  }
  if (!transactions.empty()) {
    const auto& first = transactions.front().valueDate;
    const auto& last = transactions.back().valueDate;
    if (first && (!block.startDate || *first < *block.startDate)) block.startDate = first;
    if (last && (!block.endDate || *last > *block.endDate)) block.endDate = last;
  }
  block.venra = CardTransactionsExtension{true, true};

  CardSummaryExtension extension;
  extension.cardProduct = walk.card_product;
  extension.openingBalance = walk.opening_balance;
  // Crafted amounts can add up beyond the decimal range: the total is then
  // left out, and with it the check, rather than failing a statement whose
  // rows all read.
  const auto credits = sum_card_amounts(transactions, TransactionType::CREDIT);
  const auto debits = sum_card_amounts(transactions, TransactionType::DEBIT);
  for (const auto& transaction : transactions) {
    auto& owners = transaction.txnType == TransactionType::CREDIT ? extension.ownerCreditBreakdown
                                                                  : extension.ownerDebitBreakdown;
    owners[walk.holder_name] += transaction.amount.to_double();
  }
  if (credits.ok()) extension.paymentCredit = credits.value();
  if (debits.ok()) extension.purchasesDebits = debits.value();

  ValidationReport report;
  if (walk.total_due && walk.opening_balance && credits.ok() && debits.ok()) {
    auto grown = walk.opening_balance->add(debits.value());
    auto closing = grown.ok() ? grown.value().sub(credits.value()) : grown;
    if (closing.ok()) add_check_if_built(report, declared_check("closing_balance_match", *walk.total_due, closing.value()));
  }
  // The period above widens to take in every row, and its statement date is
  // worked out, not printed; the printed due date bounds the rows.
  if (walk.due_date) {
    add_check_if_built(report,
                       txn_dates_in_period_check(transactions, StatementPeriod::up_to_due_date(*walk.due_date)));
  }
  walk.figures.add_check(report);
  finalize_validation_report(report);

  CreditCardAccount account;
  CardHolder holder;
  holder.name = walk.holder_name;
  holder.address = walk.address;
  if (!walk.card_number.empty()) {
    account.maskedAccNumber = walk.card_number;
    holder.cards = CardHolderCards{{Card{walk.network, CardPrimary::YES, std::nullopt, walk.card_number}}};
  }
  account.profile = CardProfile{CardHolders{{std::move(holder)}}};
  CardSummary summary;
  summary.totalDueAmount = walk.total_due;
  summary.minDueAmount = walk.minimum_due;
  summary.creditLimit = walk.credit_limit;
  summary.dueDate = walk.due_date;
  summary.lastStatementDate = walk.statement_date;
  summary.venra = std::move(extension);
  account.summary = std::move(summary);
  block.transaction = std::move(transactions);
  account.transactions = std::move(block);
  account.venra = std::move(metadata);
  return ReaderOutput<CreditCardAccount>{std::move(account), std::move(report)};
}

Fingerprint fingerprint_credit_card_axis(ParseContext& context) {
  return statement_fingerprint(context, kCardHeadRows, axis_card_headings);
}

}  // namespace venra
