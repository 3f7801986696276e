// HDFC Bank account statement workbook.
//
// The first sheet opens with the holder block: the name alone in column A of
// row 6, the address under it, and the account facts as "Label : value" texts
// ("Cust ID : 12345678", "Account No : 50100123456789 SAVINGS MAX"). A
// "Date | Narration | Chq./Ref.No. | Value Dt | Withdrawal Amt. | Deposit Amt.
// | Closing Balance" row opens the transactions, rows of asterisks frame them,
// a page break closes the table until the heading comes again, and a
// STATEMENT SUMMARY block prints the opening balance, the totals and the
// closing balance in the row under its headings.
#include <string>
#include <vector>

#include "bank_accounts/readers.hpp"
#include "bank_accounts/workbook_statement.hpp"
#include "base/numbers.hpp"
#include "base/regex.hpp"
#include "base/text.hpp"
#include "models/balance.hpp"
#include "models/helpers.hpp"

namespace venra {
namespace {

constexpr std::string_view kStatement = "HDFC account statement";
constexpr std::string_view kInstitution = "HDFC Bank";

// The holder block: its labels are searched only in these rows.
constexpr std::size_t kHeadingRows = 20;
constexpr std::size_t kHolderNameRow = 5;
constexpr std::size_t kFirstAddressRow = 6;
constexpr std::size_t kLastAddressRow = 10;

// Transaction table columns.
constexpr std::size_t kDate = 0;
constexpr std::size_t kNarration = 1;
constexpr std::size_t kChequeRef = 2;    // "Chq./Ref.No."
constexpr std::size_t kValueDate = 3;    // "Value Dt"
constexpr std::size_t kWithdrawal = 4;   // "Withdrawal Amt."
constexpr std::size_t kDeposit = 5;      // "Deposit Amt."
constexpr std::size_t kBalance = 6;      // "Closing Balance"
constexpr std::size_t kTableWidth = 7;

// The summary row under "Opening Balance | ... | Debits | Credits | Closing Bal".
constexpr std::size_t kSummaryOpening = 0;
constexpr std::size_t kSummaryDebits = 4;
constexpr std::size_t kSummaryCredits = 5;
constexpr std::size_t kSummaryClosing = 6;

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
  std::optional<UtcDateTime> generated;

  std::string heading_text;
  std::string holder_name;
  std::vector<std::string> address_lines;

  std::vector<DepositTransaction> transactions;
  std::vector<std::string> date_only_paths;
  std::optional<Decimal> opening, total_debits, total_credits, closing;
  RecentDate recent_date;
  std::optional<std::size_t> row_under_no_table;  // the first, by the spreadsheet's numbering
};

void collect_heading_row(Walk& walk, std::size_t index, std::span<const std::string_view> texts) {
  for (const auto& text : texts) {
    if (text.empty()) continue;
    walk.heading_text += text;
    walk.heading_text += " | ";
  }
  const std::string_view first = texts.empty() ? std::string_view{} : texts[0];
  if (index == kHolderNameRow && !first.empty()) {
    auto without_title = strip_honorific(first);
    walk.holder_name = without_title ? *without_title : collapse_whitespace(first);
  }
  if (index >= kFirstAddressRow && index <= kLastAddressRow) {
    const std::string_view line = trim(first);
    if (!line.empty() && line.find("JOINT HOLDERS") == std::string_view::npos &&
        line.find("Nomination") == std::string_view::npos) {
      walk.address_lines.emplace_back(line);
    }
  }
}

// "Generated On:" with the date-time, or a date alone, in the next cell.
void read_generated_on(Walk& walk, std::span<const Cell> row, std::span<const std::string_view> texts) {
  if (texts.size() < 2) return;
  if (auto local = datetime_of_date_cell(row[1])) {
    if (auto instant = ist_datetime(*local)) walk.generated = instant;
    return;
  }
  const std::string_view text = trim(texts[1]);
  if (auto local = parse_local_datetime(text, "%d-%b-%Y %H:%M:%S")) {
    if (auto instant = ist_datetime(*local)) walk.generated = instant;
  } else if (auto date = parse_date(text, "%d-%b-%Y")) {
    if (auto instant = ist_midnight(*date)) walk.generated = instant;
  }
}

// The "Date | Narration | ..." row that opens the table.
bool is_table_heading(RowTexts& texts) {
  return texts[kDate] == "Date" && texts.size() >= kTableWidth && texts[kNarration] == "Narration";
}

// A table row the walk has not already named as furniture.
Result<RowOutcome> read_transaction_row(Walk& walk, const Sheet& sheet, std::size_t index, RowTexts& texts) {
  // The texts come trimmed; trimming them again here was a tenth of the row's cost.
  std::optional<Date> date = date_of_date_cell(texts.cell(kDate));
  const std::string_view date_text = texts[kDate];
  if (!date && !date_text.empty()) date = walk.recent_date.read(date_text, parse_hdfc_date);

  const bool dated = date || looks_dated(date_text);
  const std::size_t row_number = sheet_row_number(sheet, index);
  VENRA_TRY(const Decimal withdrawal, amount_column_cell(kStatement, row_number, texts, kWithdrawal, dated));
  VENRA_TRY(const Decimal deposit, amount_column_cell(kStatement, row_number, texts, kDeposit, dated));
  VENRA_TRY(const Decimal balance, money_cell(kStatement, row_number, texts, kBalance, dated));
  if (!date) {
    // Neither a date nor a figure: a blank row, a note, a page number or count.
    if (!prints_figure(texts, kWithdrawal) && !prints_figure(texts, kDeposit) && !prints_figure(texts, kBalance)) {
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

  std::optional<Date> value_date = date_of_date_cell(texts.cell(kValueDate));
  if (!value_date && !texts[kValueDate].empty()) value_date = walk.recent_date.read(texts[kValueDate], parse_hdfc_date);

  // Built where it stays rather than built and moved in.
  DepositTransaction& transaction = walk.transactions.emplace_back();
  const std::string_view narration = texts[kNarration];
  const std::string_view reference = texts[kChequeRef];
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

// True when this was the summary row (its first cell is the opening balance).
// A row under the headings that prints its totals or closing but whose first
// cell does not read is that row with a misprinted opening, not a heading.
Result<bool> read_summary_row(Walk& walk, std::size_t row_number, std::span<const std::string_view> texts) {
  auto opening = amount_cell(texts[kSummaryOpening]);
  const bool wide = texts.size() >= kTableWidth;
  if (!opening) {
    const bool prints_totals = wide && (amount_cell(texts[kSummaryDebits]) || amount_cell(texts[kSummaryCredits]) ||
                                        amount_cell(texts[kSummaryClosing]));
    if (prints_totals && !texts[kSummaryOpening].empty()) {
      return unreadable_amount(kStatement, row_number, texts[kSummaryOpening]);
    }
    return false;
  }
  walk.opening = opening;
  if (wide) {
    VENRA_TRY(walk.total_debits, summary_figure(row_number, texts[kSummaryDebits]));
    VENRA_TRY(walk.total_credits, summary_figure(row_number, texts[kSummaryCredits]));
    VENRA_TRY(walk.closing, summary_figure(row_number, texts[kSummaryClosing]));
  }
  return true;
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
  // that prints a figure is a transaction or an error, whatever its first cell.
  for (std::size_t index = 0; index < sheet.row_count(); ++index) {
    const auto row = sheet.row(index);
    texts.start(row);
    // A blank row adds nothing to the heading, and its first cell is empty.
    if (index < kHeadingRows) collect_heading_row(walk, index, texts.all());

    const std::string_view first = texts[0];
    if (first.starts_with("*")) continue;
    if (first.find("**Continue**") != std::string_view::npos) {
      walk.in_table = false;
    } else if (first.find("STATEMENT SUMMARY") != std::string_view::npos) {
      walk.in_summary = true;
      walk.in_table = false;
    } else if (walk.in_summary) {
      VENRA_TRY(const bool summary_row, read_summary_row(walk, sheet_row_number(sheet, index), texts.all()));
      if (summary_row) walk.in_summary = false;
    } else if (first.find("Generated On:") != std::string_view::npos) {
      read_generated_on(walk, row, texts.all());
    } else if (is_table_heading(texts)) {
      // Also the heading repeated on a later page while the table is open.
      walk.in_table = true;
      walk.saw_table_heading = true;
    } else if (walk.in_table) {
      if (first.find("Opening Balance") != std::string_view::npos || texts.size() < kTableWidth) continue;
      VENRA_CHECK(read_transaction_row(walk, sheet, index, texts));
    } else if (!walk.row_under_no_table &&
               reads_as_transaction(walk.recent_date, texts, kTableWidth, {kDate}, {kWithdrawal, kDeposit, kBalance},
                                    parse_hdfc_date)) {
      walk.row_under_no_table = sheet_row_number(sheet, index);
    }
  }
  // Rows between a closed table and the next heading are passed over; a
  // statement whose heading never opened a table would lose every row.
  if (!walk.saw_table_heading && walk.row_under_no_table) {
    return row_under_no_table(kStatement, *walk.row_under_no_table);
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
void read_details(const Walk& walk, DepositAccount& account, DepositHolder& holder, DepositSummary& summary,
                  DepositTransactions& block) {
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

  holder.name = walk.holder_name;
  holder.address = join_address_lines(walk.address_lines, ", ");
}

// The printed summary against the rows, the opening and current balances,
// and the running balance from the opening.
Status check_statement(Walk& walk, DepositSummary& summary, ValidationReport& report) {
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
  if (!transactions.empty()) {
    VENRA_TRY(Decimal before_first, balance_before(transactions.front()));
    if (opening) {
      VENRA_CHECK(add_check(report, declared_check("opening_balance_match", *opening, before_first)));
    } else {
      opening = before_first;
    }
  }
  if (opening) {
    if (!summary.venra) summary.venra = DepositSummaryExtension{};
    summary.venra->openingBalance = opening;
  }

  if (walk.closing) {
    summary.currentBalance = *walk.closing;
    if (!transactions.empty()) {
      VENRA_CHECK(add_check(report, declared_check("closing_balance_match", *walk.closing,
                                                   transactions.back().currentBalance)));
    }
  } else {
    summary.currentBalance = transactions.empty() ? Decimal{} : transactions.back().currentBalance;
  }

  if (!transactions.empty()) {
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
  DepositSummary summary;
  DepositTransactions block;
  read_details(walk, account, holder, summary, block);
  if (!walk.saw_table_heading && account.maskedAccNumber.empty()) {
    return ParseError::invalid_format(
        "Not an HDFC account statement: no Date/Narration transaction table and no account number");
  }

  ValidationReport report;
  VENRA_CHECK(check_statement(walk, summary, report));

  account.profile = DepositProfile{DepositHolders{DepositHoldersType::SINGLE, {std::move(holder)}}};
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
