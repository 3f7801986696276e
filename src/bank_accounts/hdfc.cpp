// HDFC Bank account statement workbook.
//
// The first sheet opens with the bank's title row ("HDFC BANK Ltd." ...
// "Statement of accounts"), then the holder block: the name alone on the
// first line under the title that prints in the column the table starts in,
// the address under it, a "JOINT HOLDERS :" line naming the other holders
// (or none), and the account facts as "Label : value" texts
// ("Cust ID : 12345678", "Account No : 50100123456789 SAVINGS MAX"). A
// "Date | Narration | Chq./Ref.No. | Value Dt | Withdrawal Amt. | Deposit Amt.
// | Closing Balance" row opens the transactions, rows of asterisks frame them,
// a page break closes the table until the heading comes again, and a
// STATEMENT SUMMARY block prints the opening balance, the Dr and Cr counts,
// the totals and the closing balance in the row under its headings.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "bank_accounts/readers.hpp"
#include "bank_accounts/workbook_statement.hpp"
#include "base/numbers.hpp"
#include "base/regex.hpp"
#include "base/text.hpp"
#include "models/balance.hpp"
#include "models/helpers.hpp"
#include "models/period.hpp"
#include "statements/column_headings.hpp"

namespace venra {
namespace {

constexpr std::string_view kStatement = "HDFC account statement";
constexpr std::string_view kInstitution = "HDFC Bank";

// The header: its labels are searched in the rows above the table heading,
// at most this many from the top.
constexpr std::size_t kHeadingRows = kBankHeadRows;
// The title row, known by either of its texts (in any case).
constexpr std::string_view kBankTitle = "HDFC BANK";
constexpr std::string_view kStatementTitle = "STATEMENT OF ACCOUNTS";
// The holder block: the name on its first line, the address on up to this
// many lines under it.
constexpr std::size_t kAddressLines = 5;
// Where the block stands in a sheet without the title row: the rows the
// bank's own download puts it in.
constexpr std::size_t kHolderNameRow = 5;
// Where the bank prints the name: this many rows under its title row.
constexpr std::size_t kNameBelowTitle = 5;

// The transaction table's columns, by the headings it prints; "Date" and
// "Narration" together make a row its heading.
enum Column : std::size_t { kDate, kNarration, kChequeRef, kValueDate, kWithdrawal, kDeposit, kBalance };
const TableHeadings& table_headings() {
  static const TableHeadings headings(
      {{"Date"}, {"Narration"}, {"Chq./Ref.No.", {"Ref No."}, false}, {"Value Dt", {}, false}, {"Withdrawal Amt."},
       {"Deposit Amt."}, {"Closing Balance"}},
      2);
  return headings;
}

// The summary block's figures, in the row under these headings.
enum SummaryColumn : std::size_t { kSummaryOpening, kDrCount, kCrCount, kSummaryDebits, kSummaryCredits, kSummaryClosing };
const TableHeadings& summary_headings() {
  static const TableHeadings headings(
      {{"Opening Balance"}, {"Dr Count"}, {"Cr Count"}, {"Debits"}, {"Credits"}, {"Closing Bal"}}, 1);
  return headings;
}

// The labels of the holder block, read out of the heading text, in which each
// cell is followed by " | ", so "([^|]+)" ends with its cell.
struct HeadingPatterns {
  Regex nomination{R"(Nomination\s*:\s*(Registered|Not[-\s]Registered))"};
  Regex period{R"(Statement From\s*:\s*(\d{2}/\d{2}/\d{4})\s*To\s*:\s*(\d{2}/\d{2}/\d{4}))"};
  Regex branch{R"((?:Account Branch|Branch)\s*:\s*([^|]+))"};
  // Overdraft limits are printed with Indian digit grouping ("1,00,000.00").
  Regex od_limit{R"(OD Limit\s*:\s*([\d,\.]+))"};
  Regex currency{R"(Currency\s*:\s*([A-Za-z]+))"};
  Regex ifsc{R"((?:RTGS/NEFT IFSC|IFSC)\s*:\s*([A-Z0-9]+))"};
  Regex micr{R"(MICR\s*:\s*(\d+))"};
  Regex opening_date{R"(A/C Open Date\s*:\s*(\d{2}/\d{2}/\d{4}))"};
  Regex account_number{R"(Account No\s*:\s*([\w]+))"};
  Regex customer_id{R"(Cust ID\s*:\s*(\d+))"};
  Regex account_product{R"(Account No\s*:\s*[\w]+\s+([^|]+))"};
  // Under the address: the other holders' names, or nothing after the colon.
  Regex joint_holders{R"(JOINT HOLDERS\s*:([^|]*))"};
};

// Day-first dates with one- or two-digit days and months and a two- or
// four-digit year: a spreadsheet re-saved shows "1/4/24". None for anything
// else, so that an unreadable date is never mistaken for a real one.
std::optional<Date> parse_hdfc_date(std::string_view text) {
  if (auto date = parse_slashed_date(text)) return date;
  if (auto date = parse_date(text, "%d/%m/%y")) return date;
  return parse_date(text, "%d/%m/%Y");
}

std::optional<Decimal> amount_cell(std::string_view text) { return parse_decimal_without_commas(trim(text)); }


std::optional<TransactionMode> mode_from_narration(std::string_view narration) {
  if (narration.starts_with("UPI-") || narration.find("UPI") != std::string_view::npos) return TransactionMode::UPI;
  if (narration.starts_with("POS ") || narration.find("CCPAY") != std::string_view::npos) {
    return TransactionMode::CARD;
  }
  // Cash at a machine or the counter is cash either way; this statement never says ATM.
  if (narration.find("ATM") != std::string_view::npos) return TransactionMode::CASH;
  if (narration.find("CASH") != std::string_view::npos) return TransactionMode::CASH;
  return std::nullopt;
}

struct Walk {
  bool in_table = false;
  bool in_summary = false;
  bool saw_table_heading = false;
  // What ends every statement: the summary block, then the "Generated On:" line.
  bool saw_summary_title = false;
  bool saw_generated_on = false;
  std::optional<UtcDateTime> generated;
  // Where the table's columns stand, from its heading row; the leftmost is
  // the column the page's own lines (frames, page breaks, the summary) start in.
  std::optional<TableHeadings::Places> columns;
  std::size_t lead = 0;
  std::optional<TableHeadings::Places> summary_columns;

  std::string heading_text;
  // The rows above the table heading, from the top: the holder block is read
  // out of them in the column the table starts in once its heading places it.
  std::vector<std::vector<std::string>> header_rows;

  std::vector<DepositTransaction> transactions;
  std::vector<std::string> date_only_paths;
  std::optional<Decimal> opening, total_debits, total_credits, closing;
  std::optional<Decimal> debit_count, credit_count;
  RecentDate recent_date;
  // The first row outside the table that prints a date and an amount, by the
  // spreadsheet's numbering, and whether a table had opened above it.
  std::optional<std::size_t> row_outside_table;
  bool outside_row_after_table = false;
};

void collect_heading_row(Walk& walk, std::span<const std::string_view> texts) {
  for (const auto& text : texts) {
    if (text.empty()) continue;
    walk.heading_text += text;
    walk.heading_text += " | ";
  }
  walk.header_rows.emplace_back(texts.begin(), texts.end());
}

// A title of the statement ("HDFC BANK Ltd.", "Statement of accounts"), in any case.
bool is_title(std::string_view text) {
  const std::string upper = to_upper(trim(text));
  return upper.starts_with(kBankTitle) || upper.starts_with(kStatementTitle);
}

// The row of the bank's title, where the rows above are a person's notes.
std::optional<std::size_t> title_row(const Walk& walk) {
  for (std::size_t row = 0; row < walk.header_rows.size(); ++row) {
    if (std::any_of(walk.header_rows[row].begin(), walk.header_rows[row].end(), is_title)) return row;
  }
  return std::nullopt;
}

bool blank_row(const std::vector<std::string>& row) {
  return std::all_of(row.begin(), row.end(), [](const std::string& text) { return trim(text).empty(); });
}

// The holder's name and address lines from the holder block, in the column
// the table starts in (the first, unless a title stands left of it): the
// name on the first line under the title row that prints there, which a
// title or a label (text with a colon) never is, the address under it.
// Without a title row the block is read where the bank puts it.
//
// The bank prints the name a fixed number of rows under its title, beside
// the account facts; blank rows a person adds above the block move it down.
// A first line that stands below that row, while the row prints something
// else, follows a name printed blank: it is the address, and the name is
// left out rather than taken from it. A line with a title (MR, MS ...) is
// the name wherever it stands.
void read_holder_block(const Walk& walk, DepositHolder& holder) {
  const auto text_in = [&](std::size_t row) -> std::string_view {
    if (row >= walk.header_rows.size() || walk.lead >= walk.header_rows[row].size()) return {};
    return trim(walk.header_rows[row][walk.lead]);
  };
  std::optional<std::size_t> name_row;
  bool name_printed = true;
  if (const auto title = title_row(walk)) {
    std::optional<std::size_t> first_line;
    for (std::size_t row = *title + 1; row < walk.header_rows.size() && !first_line; ++row) {
      const std::string_view text = text_in(row);
      if (text.empty() || is_title(text)) continue;
      if (text.find(':') != std::string_view::npos) break;  // the block's labels, and no name above them
      first_line = row;
    }
    if (!first_line) return;
    std::size_t bank_place = *title + kNameBelowTitle;
    while (bank_place < *first_line && blank_row(walk.header_rows[bank_place])) ++bank_place;
    name_row = first_line;
    if (*first_line > bank_place && !strip_honorific(text_in(*first_line))) {
      name_row = bank_place;
      name_printed = false;
    }
  } else {
    name_row = kHolderNameRow;
  }
  const std::string_view name = name_printed ? text_in(*name_row) : std::string_view{};
  if (!name.empty()) {
    auto without_title = strip_honorific(name);
    holder.name = without_title ? *without_title : collapse_whitespace(name);
  }
  std::vector<std::string> address_lines;
  for (std::size_t row = *name_row + 1; row <= *name_row + kAddressLines; ++row) {
    const std::string_view line = text_in(row);
    if (!line.empty() && line.find("JOINT HOLDERS") == std::string_view::npos &&
        line.find("Nomination") == std::string_view::npos) {
      address_lines.emplace_back(line);
    }
  }
  holder.address = join_address_lines(address_lines, ", ");
}

// "Generated On:" with the date-time, or a date alone, in the next cell.
void read_generated_on(Walk& walk, std::span<const Cell> row, std::span<const std::string_view> texts) {
  const std::size_t value = walk.lead + 1;
  if (texts.size() <= value) return;
  if (auto local = datetime_of_date_cell(row[value])) {
    if (auto instant = ist_datetime(*local)) walk.generated = instant;
    return;
  }
  const std::string_view text = trim(texts[value]);
  if (auto local = parse_local_datetime(text, "%d-%b-%Y %H:%M:%S")) {
    if (auto instant = ist_datetime(*local)) walk.generated = instant;
  } else if (auto date = parse_date(text, "%d-%b-%Y")) {
    if (auto instant = ist_midnight(*date)) walk.generated = instant;
  }
}

// The "Date | Narration | ..." row that opens the table, wherever it starts.
// Inside the table only the heading repeated where it stood is looked for:
// the rows are the table's, and a date cell never reads as "Date".
bool is_table_heading(const Walk& walk, RowTexts& texts) {
  const TableHeadings& headings = table_headings();
  if (walk.in_table) {
    const std::size_t date = (*walk.columns)[kDate];
    return date < texts.size() && headings.reads_as(texts[date], kDate);
  }
  return headings.heads(texts.size(), [&](std::size_t i) { return texts[i]; });
}

// A table row the walk has not already named as furniture.
Result<RowOutcome> read_transaction_row(Walk& walk, const Sheet& sheet, std::size_t index, RowTexts& texts) {
  const TableHeadings::Places& at = *walk.columns;
  // The texts come trimmed; trimming them again here was a tenth of the row's cost.
  std::optional<Date> date = date_of_date_cell(texts.cell(at[kDate]));
  const std::string_view date_text = texts[at[kDate]];
  if (!date && !date_text.empty()) date = walk.recent_date.read(date_text, parse_hdfc_date);

  const bool dated = date || looks_dated(date_text);
  const std::size_t row_number = sheet_row_number(sheet, index);
  VENRA_TRY(const Decimal withdrawal, amount_column_cell(kStatement, row_number, texts, at[kWithdrawal], dated));
  VENRA_TRY(const Decimal deposit, amount_column_cell(kStatement, row_number, texts, at[kDeposit], dated));
  VENRA_TRY(const std::optional<Decimal> balance, balance_cell(kStatement, row_number, texts, at[kBalance], dated));
  if (!date) {
    // Neither a date nor a figure: a blank row, a note, a page number or count.
    if (!prints_figure(texts, at[kWithdrawal]) && !prints_figure(texts, at[kDeposit]) &&
        !prints_figure(texts, at[kBalance])) {
      return RowOutcome::furniture;
    }
    if (date_text.empty()) return missing_transaction_date(kStatement, row_number);
    return unreadable_transaction_date(kStatement, row_number, date_text);
  }

  // A dated row that moves no money (a cheque book issued, a charge waived)
  // is still a printed row: a debit of 0.
  TransactionType type = TransactionType::DEBIT;
  Decimal amount = withdrawal;
  if (!withdrawal.is_positive() && deposit.is_positive()) {
    type = TransactionType::CREDIT;
    amount = deposit;
  }

  std::optional<Date> value_date;
  if (const auto column = at.optional(kValueDate)) {
    value_date = date_of_date_cell(texts.cell(*column));
    if (!value_date && !texts[*column].empty()) value_date = walk.recent_date.read(texts[*column], parse_hdfc_date);
  }

  // Built where it stays rather than built and moved in.
  DepositTransaction& transaction = walk.transactions.emplace_back();
  const std::string_view narration = texts[at[kNarration]];
  const auto reference_column = at.optional(kChequeRef);
  const std::string_view reference = reference_column ? texts[*reference_column] : std::string_view{};
  transaction.type = type;
  transaction.amount = amount;
  transaction.mode = mode_from_narration(narration);
  transaction.currentBalance = balance;
  transaction.transactionTimestamp = walk.recent_date.midnight(*date);
  transaction.valueDate = value_date;
  transaction.narration = narration;
  if (!reference.empty()) transaction.reference.emplace(reference);
  return RowOutcome::transaction;
}

// A figure of the summary row: none when the cell is blank. One that does not
// read is the row's parse_error: its check left out, "passed" would stand over
// a printed figure that nothing compared.
Result<std::optional<Decimal>> summary_figure(std::size_t row_number, std::string_view text) {
  if (prints_no_amount(trim(text))) return std::optional<Decimal>{};
  auto figure = amount_cell(text);
  if (!figure) return unreadable_amount(kStatement, row_number, text);
  return figure;
}

// A count of the summary row: none when the cell is blank, the row's
// parse_error when it prints something that is no whole count.
Result<std::optional<Decimal>> summary_count(std::size_t row_number, std::string_view text) {
  if (prints_no_amount(trim(text))) return std::optional<Decimal>{};
  const auto count = parse_int_without_commas(trim(text));
  if (!count || *count < 0) return unreadable_amount(kStatement, row_number, text);
  return std::optional<Decimal>{Decimal::from_int(*count)};
}

// True when this was the summary row (the opening balance under its heading).
// A row under the headings that prints its totals or closing but whose
// opening does not read is that row with a misprinted opening, not a heading.
Result<bool> read_summary_row(Walk& walk, std::size_t row_number, RowTexts& texts) {
  const TableHeadings::Places& at = *walk.summary_columns;
  if (texts.size() < at.width()) return false;
  auto opening = amount_cell(texts[at[kSummaryOpening]]);
  if (!opening) {
    const bool prints_totals = amount_cell(texts[at[kSummaryDebits]]) || amount_cell(texts[at[kSummaryCredits]]) ||
                               amount_cell(texts[at[kSummaryClosing]]);
    if (prints_totals && !texts[at[kSummaryOpening]].empty()) {
      return unreadable_amount(kStatement, row_number, texts[at[kSummaryOpening]]);
    }
    return false;
  }
  walk.opening = opening;
  VENRA_TRY(walk.total_debits, summary_figure(row_number, texts[at[kSummaryDebits]]));
  VENRA_TRY(walk.total_credits, summary_figure(row_number, texts[at[kSummaryCredits]]));
  VENRA_TRY(walk.closing, summary_figure(row_number, texts[at[kSummaryClosing]]));
  VENRA_TRY(walk.debit_count, summary_count(row_number, texts[at[kDrCount]]));
  VENRA_TRY(walk.credit_count, summary_count(row_number, texts[at[kCrCount]]));
  return true;
}

// A summary row: its headings place the figures of the row under them.
Status read_summary_block_row(Walk& walk, const Sheet& sheet, std::size_t index, RowTexts& texts) {
  const TableHeadings& headings = summary_headings();
  const std::size_t row_number = sheet_row_number(sheet, index);
  VENRA_TRY(const bool heading, headings.take_places(walk.summary_columns, kStatement, row_number, texts.size(),
                                                      [&](std::size_t i) { return texts[i]; }));
  if (heading) return {};
  if (!walk.summary_columns) return {};  // a line above the headings
  VENRA_TRY(const bool summary_row, read_summary_row(walk, row_number, texts));
  if (summary_row) walk.in_summary = false;
  return {};
}

Status walk_rows(Walk& walk, const Sheet& sheet) {
  // At most a transaction a row: one allocation instead of a copy of every row at each doubling.
  walk.transactions.reserve(sheet.row_count());
  // Views over the sheet's own texts, written out only for the cells a row
  // reads as text: the figures are read from their values.
  RowTexts texts(TextGrade::clean);
  // Every row ends in one outcome: furniture (blank rows, asterisk frames,
  // page breaks, headings, also one repeated inside the table, the
  // "Generated On:" line, the opening-balance line and text without a date
  // or a figure), the summary block's figures, a
  // transaction, or the parse_error that names it. Inside the table a row
  // that prints a figure is a transaction or an error, whatever its first cell;
  // outside it, a row printing a date beside an amount is refused after the walk.
  for (std::size_t index = 0; index < sheet.row_count(); ++index) {
    const auto row = sheet.row(index);
    texts.start(row);
    if (!walk.saw_table_heading && index < kHeadingRows &&
        !table_headings().heads(texts.size(), [&](std::size_t i) { return texts[i]; })) {
      collect_heading_row(walk, texts.all());
    }

    const std::string_view first = walk.lead < texts.size() ? texts[walk.lead] : std::string_view{};
    if (first.starts_with("*")) continue;
    if (first.find("**Continue**") != std::string_view::npos) {
      walk.in_table = false;
    } else if (first.find("STATEMENT SUMMARY") != std::string_view::npos) {
      walk.in_summary = true;
      walk.saw_summary_title = true;
      walk.in_table = false;
    } else if (walk.in_summary) {
      VENRA_CHECK(read_summary_block_row(walk, sheet, index, texts));
    } else if (first.find("Generated On:") != std::string_view::npos) {
      walk.saw_generated_on = true;
      read_generated_on(walk, row, texts.all());
    } else if (is_table_heading(walk, texts)) {
      // Also the heading repeated on a later page while the table is open.
      if (!walk.in_table) {
        const auto text_at = [&](std::size_t i) { return texts[i]; };
        VENRA_TRY(walk.columns,
                  table_headings().places(kStatement, sheet_row_number(sheet, index), texts.size(), text_at));
        walk.lead = walk.columns->first();
      }
      walk.in_table = true;
      walk.saw_table_heading = true;
    } else if (walk.in_table) {
      if (first.find("Opening Balance") != std::string_view::npos || texts.size() < walk.columns->width()) continue;
      VENRA_CHECK(read_transaction_row(walk, sheet, index, texts));
    } else if (!walk.row_outside_table && reads_as_transaction(walk.recent_date, texts, parse_hdfc_date)) {
      walk.row_outside_table = sheet_row_number(sheet, index);
      walk.outside_row_after_table = walk.saw_table_heading;
    }
  }
  // Every transaction's timestamp is the midnight of a printed date.
  if (!walk.transactions.empty()) add_date_only_path(walk.date_only_paths, kTransactionTimestampPath);
  return {};
}

std::optional<std::string> trimmed_group(const Regex& pattern, std::string_view text, std::size_t group = 1) {
  auto match = pattern.find(text);
  if (!match) return std::nullopt;
  return std::string(trim(match->str(group)));
}

// The holder block's labels, filled into the record.
void read_details(const Walk& walk, DepositAccount& account, DepositHolder& holder,
                  std::vector<std::string>& joint_names, DepositSummary& summary, DepositTransactions& block) {
  static const HeadingPatterns patterns;
  const std::string_view heading = walk.heading_text;

  if (auto match = patterns.nomination.find(heading)) {
    const std::string status = to_upper(match->str(1));
    if (status == "REGISTERED") {
      holder.nominee = NomineeStatus::REGISTERED;
    } else if (status.find("NOT") != std::string::npos) {
      holder.nominee = NomineeStatus::NOT_REGISTERED;
    }
  }
  if (auto match = patterns.period.find(heading)) {
    block.startDate = parse_hdfc_date(match->str(1));
    block.endDate = parse_hdfc_date(match->str(2));
  }
  summary.branch = trimmed_group(patterns.branch, heading);
  if (auto match = patterns.od_limit.find(heading)) summary.currentOdLimit = amount_cell(match->str(1));
  summary.currency = trimmed_group(patterns.currency, heading);
  summary.ifscCode = trimmed_group(patterns.ifsc, heading);
  summary.micrCode = trimmed_group(patterns.micr, heading);
  if (auto match = patterns.opening_date.find(heading)) summary.openingDate = parse_hdfc_date(match->str(1));
  if (auto number = trimmed_group(patterns.account_number, heading)) {
    account.maskedAccNumber = mask_account_number(*number);
  }
  if (auto customer_id = trimmed_group(patterns.customer_id, heading)) {
    holder.venra = DepositHolderExtension{std::move(customer_id)};
  }
  if (auto product = trimmed_group(patterns.account_product, heading); product && !product->empty()) {
    summary.venra = DepositSummaryExtension{std::nullopt, std::move(product)};
  }

  if (auto match = patterns.joint_holders.find(heading)) joint_names = joint_holder_names(match->str(1));

  read_holder_block(walk, holder);
}

// The summary's Dr Count and Cr Count against the rows of each direction.
Status check_printed_counts(const Walk& walk, ValidationReport& report) {
  const auto count = [&](TransactionType type) {
    return Decimal::from_int(static_cast<std::int64_t>(std::count_if(
        walk.transactions.begin(), walk.transactions.end(), [&](const auto& row) { return row.type == type; })));
  };
  if (walk.debit_count) {
    VENRA_CHECK(add_check(report, declared_check("txn_debits_count_match", *walk.debit_count,
                                                 count(TransactionType::DEBIT))));
  }
  if (walk.credit_count) {
    VENRA_CHECK(add_check(report, declared_check("txn_credits_count_match", *walk.credit_count,
                                                 count(TransactionType::CREDIT))));
  }
  return {};
}

// The printed summary against the rows, the opening and current balances,
// the rows' dates against the printed period, and the running balance from
// the opening.
Status check_statement(Walk& walk, DepositSummary& summary, const DepositTransactions& block,
                       ValidationReport& report) {
  const auto& transactions = walk.transactions;
  VENRA_TRY(Decimal debit_sum, sum_amounts(transactions, TransactionType::DEBIT));
  VENRA_TRY(Decimal credit_sum, sum_amounts(transactions, TransactionType::CREDIT));
  if (walk.total_debits) {
    VENRA_CHECK(add_check(report, declared_check("total_debits_match", *walk.total_debits, debit_sum)));
  }
  if (walk.total_credits) {
    VENRA_CHECK(add_check(report, declared_check("total_credits_match", *walk.total_credits, credit_sum)));
  }

  std::optional<Decimal> opening = walk.opening;
  VENRA_TRY(const std::optional<Decimal> before_first, opening_balance_of(transactions));
  if (before_first) {
    if (opening) {
      VENRA_CHECK(add_check(report, declared_check("opening_balance_match", *opening, *before_first)));
    } else {
      opening = before_first;
    }
  }
  if (opening) {
    if (!summary.venra) summary.venra = DepositSummaryExtension{};
    summary.venra->openingBalance = opening;
  }

  VENRA_TRY(const std::optional<Decimal> after_last, closing_balance_of(transactions));
  if (walk.closing) {
    summary.currentBalance = *walk.closing;
    if (after_last) {
      VENRA_CHECK(add_check(report, declared_check("closing_balance_match", *walk.closing, *after_last)));
    }
  } else {
    summary.currentBalance = after_last.value_or(Decimal{});
  }

  VENRA_CHECK(check_printed_counts(walk, report));
  // The summary's own sum, which alone weighs a statement that lists no rows.
  if (walk.opening && walk.total_debits && walk.total_credits && walk.closing) {
    VENRA_TRY(const Decimal with_credits, walk.opening->add(*walk.total_credits));
    VENRA_TRY(const Decimal computed_closing, with_credits.sub(*walk.total_debits));
    VENRA_CHECK(add_check(report, declared_check("summary_arithmetic_match", *walk.closing, computed_closing)));
  }
  if (const auto period = StatementPeriod::printed(block.startDate, block.endDate)) {
    VENRA_CHECK(add_check(report, txn_dates_in_period_check(transactions, *period)));
  }

  // A statement that stops after its rows, with neither its summary block
  // nor the "Generated On:" line below it, may have lost its last rows too.
  // One that prints the closing lines without a summary ends where the bank
  // ended it.
  if (!walk.saw_summary_title && !walk.saw_generated_on) {
    VENRA_CHECK(add_check(report, closing_summary_missing("STATEMENT SUMMARY block nor Generated On line")));
  }
  if (opening && !transactions.empty()) {
    VENRA_TRY(report.row_level, check_balance_chain(*opening, transactions));
  }
  finalize_validation_report(report);
  return {};
}

// The headings by which this statement's sheet is known, and how surely.
Fingerprint hdfc_headings(std::string_view head) {
  if (head.find("HDFC BANK LTD") != std::string::npos || head.find("CHQ./REF.NO.") != std::string::npos) {
    return Fingerprint::strong("hdfc-bank-header");
  }
  if (head.find("A/C OPEN DATE") != std::string::npos || head.find("ACCOUNT BRANCH :") != std::string::npos) {
    return Fingerprint::weak("hdfc-bank-fields");
  }
  return Fingerprint::none();
}

}  // namespace

Result<ReaderOutput<DepositAccount>> parse_bank_account_hdfc(ParseContext& context, const ParseInput&) {
  VENRA_TRY(const Sheet* sheet, statement_sheet(context, kBankHeadRows, hdfc_headings));
  Walk walk;
  VENRA_CHECK(walk_rows(walk, *sheet));

  DepositAccount account;
  DepositHolder holder;
  std::vector<std::string> joint_names;
  DepositSummary summary;
  DepositTransactions block;
  read_details(walk, account, holder, joint_names, summary, block);
  if (!walk.saw_table_heading && account.maskedAccNumber.empty()) {
    return ParseError::invalid_format(
        "Not an HDFC account statement: no Date/Narration transaction table and no account number");
  }
  // A dated row with an amount between a closed table and the next heading
  // would be lost; a statement whose heading never opened a table would lose every row.
  if (walk.row_outside_table) {
    if (walk.outside_row_after_table) return dated_row_outside_table(kStatement, *walk.row_outside_table);
    if (!walk.saw_table_heading) return row_under_no_table(kStatement, *walk.row_outside_table);
  }

  ValidationReport report;
  VENRA_CHECK(check_statement(walk, summary, block, report));

  account.profile = DepositProfile{deposit_holders(std::move(holder), joint_names)};
  account.summary = std::move(summary);
  block.transaction = std::move(walk.transactions);
  account.transactions = std::move(block);
  DepositMetadata metadata;
  metadata.institutionName = std::string(kInstitution);
  metadata.generatedDate = walk.generated;
  if (!walk.date_only_paths.empty()) metadata.dateOnlyPaths = std::move(walk.date_only_paths);
  account.venra = std::move(metadata);
  return ReaderOutput<DepositAccount>{std::move(account), std::move(report)};
}

Fingerprint fingerprint_bank_account_hdfc(ParseContext& context) {
  return statement_fingerprint(context, kBankHeadRows, hdfc_headings);
}

}  // namespace venra
