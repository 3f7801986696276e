// ICICI Bank detailed account statement workbook.
//
// "Account Number" rows carry, in their third cell, the number and after
// " - " a holder's name ("000101234567 ( INR ) - SAMPLE HOLDER"), one row per
// holder. The "S No. | Value Date | Transaction Date | Cheque Number |
// Transaction Remarks | Withdrawal Amount | Deposit Amount | Balance" row
// opens the transactions; a long remark goes on in the rows below whose
// first cell is empty and that print no date and no figure; "Legends Used in
// Account Statement" ends the table.
// The bank may list a day's rows in an order in which the balances do not
// follow one another, so each day is put back into balance order before the
// checks. The download is named after the day it was made (dd-mm-yyyy).
#include <algorithm>
#include <string>
#include <vector>

#include "bank_accounts/readers.hpp"
#include "bank_accounts/workbook_statement.hpp"
#include "base/text.hpp"
#include "models/balance.hpp"

namespace venra {
namespace {

constexpr std::string_view kStatement = "ICICI Bank account statement";
constexpr std::string_view kInstitution = "ICICI Bank";

constexpr std::string_view kAccountNumberLabel = "Account Number";
constexpr std::size_t kAccountCell = 2;
constexpr std::string_view kHolderSeparator = " - ";

// The transaction table.
constexpr std::string_view kTableHeading = "S No.";
constexpr std::string_view kLegend = "Legends Used in Account Statement";
constexpr std::size_t kSerial = 0;       // "S No."; empty on a remark's continuation
constexpr std::size_t kValueDate = 1;    // "Value Date"
constexpr std::size_t kDate = 2;         // "Transaction Date"
constexpr std::size_t kCheque = 3;       // "Cheque Number"
constexpr std::size_t kRemarks = 4;      // "Transaction Remarks"
constexpr std::size_t kWithdrawal = 5;   // "Withdrawal Amount (INR )"
constexpr std::size_t kDeposit = 6;      // "Deposit Amount (INR )"
constexpr std::size_t kBalance = 7;      // "Balance (INR )"
constexpr std::size_t kTransactionWidth = 8;

struct Walk {
  std::string masked_account_number;
  std::vector<DepositHolder> holders;
  bool in_table = false;
  std::vector<DepositTransaction> transactions;
  std::vector<std::string> date_only_paths;
  RecentDate recent_date;
  std::optional<std::size_t> row_under_no_table;  // the first, by the spreadsheet's numbering
};

std::optional<TransactionMode> mode_from_remarks(std::string_view remarks) {
  if (remarks.starts_with("UPI/")) return TransactionMode::UPI;
  if (upper_contains(remarks, "IMPS") || upper_contains(remarks, "NEFT")) return TransactionMode::FT;
  // Cash from a machine is cash; this statement never says ATM.
  if (remarks.find("ATM") != std::string_view::npos || remarks.starts_with("CASH")) return TransactionMode::CASH;
  return std::nullopt;
}

void read_account_number_row(Walk& walk, RowTexts& row) {
  if (row.size() <= kAccountCell) return;
  const std::string_view text = row[kAccountCell];
  const auto separator = text.find(kHolderSeparator);
  if (separator == std::string_view::npos) return;
  std::string_view number = text.substr(0, separator);
  number = trim(number.substr(0, number.find(' ')));
  walk.masked_account_number = mask_account_number(number);
  DepositHolder holder;
  holder.name = std::string(trim(text.substr(separator + kHolderSeparator.size())));
  walk.holders.push_back(std::move(holder));
}

// A row that prints a date or a figure, with or without its serial number.
// Its date is the transaction date, or the value date when only that is printed.
Result<RowOutcome> read_transaction_row(Walk& walk, const Sheet& sheet, std::size_t index, RowTexts& row,
                                        bool prints_figures) {
  const std::size_t date_column = row[kDate].empty() ? kValueDate : kDate;
  const std::string_view date_text = row[date_column];
  std::optional<Date> date = date_of_date_cell(row.cell(date_column));
  if (!date && !date_text.empty()) date = walk.recent_date.read(date_text, date_from_day_first_text);
  const bool dated = date || looks_dated(date_text);
  const std::size_t row_number = sheet_row_number(sheet, index);
  VENRA_TRY(const Decimal withdrawal, amount_column_cell(kStatement, row_number, row, kWithdrawal, dated));
  VENRA_TRY(const Decimal deposit, amount_column_cell(kStatement, row_number, row, kDeposit, dated));
  VENRA_TRY(const Decimal balance, money_cell(kStatement, row_number, row, kBalance, dated));
  if (date_text.empty()) return missing_transaction_date(kStatement, row_number);
  if (!date && !prints_figures) return RowOutcome::furniture;  // a text that is no date, and no figure
  if (!date) return unreadable_transaction_date(kStatement, row_number, date_text);

  // Both sides 0.00 (a cheque book issued, a charge waived) is still a printed row: a debit of 0.
  DepositTransaction transaction;
  transaction.type = TransactionType::DEBIT;
  transaction.amount = withdrawal;
  if (deposit.is_positive()) {
    transaction.type = TransactionType::CREDIT;
    transaction.amount = deposit;
  }
  transaction.mode = mode_from_remarks(row[kRemarks]);
  transaction.currentBalance = balance;
  transaction.transactionTimestamp = walk.recent_date.midnight(*date);
  transaction.valueDate = date;
  transaction.narration = row[kRemarks];
  if (!row[kCheque].empty()) transaction.reference.emplace(row[kCheque]);
  walk.transactions.push_back(std::move(transaction));
  return RowOutcome::transaction;
}

// One row inside the table.
Result<RowOutcome> read_table_row(Walk& walk, const Sheet& sheet, std::size_t index, RowTexts& row) {
  if (row[0].starts_with(kLegend)) return RowOutcome::table_end;
  if (row.size() < kTransactionWidth) return RowOutcome::furniture;
  const bool prints_date = !row[kValueDate].empty() || !row[kDate].empty();
  const bool prints_figures =
      prints_figure(row, kWithdrawal) || prints_figure(row, kDeposit) || prints_figure(row, kBalance);
  // A row that prints a date or a figure is a transaction even without its serial number:
  // taken for a continuation, its amount would vanish into the row above.
  if (prints_date || prints_figures) return read_transaction_row(walk, sheet, index, row, prints_figures);
  // Printing neither, an unnumbered remark is the rest of the previous row's; before the
  // first row there is none to go on.
  if (!row[kSerial].empty() || row[kRemarks].empty() || walk.transactions.empty()) return RowOutcome::furniture;
  walk.transactions.back().narration += row[kRemarks];
  return RowOutcome::continuation;
}

Status walk_rows(Walk& walk, const Sheet& sheet) {
  // At most a transaction a row: one allocation instead of a copy of every row at each doubling.
  walk.transactions.reserve(sheet.row_count());
  // Views over the sheet's own texts, written out only for the cells a row reads.
  RowTexts row(TextGrade::trimmed);
  // Above the table: the account number rows and furniture. Inside it every
  // row ends as a transaction, a remark's continuation, furniture (blank rows,
  // numbered rows printing nothing) or a parse_error naming it, and the legend
  // ends the table.
  for (std::size_t index = 0; index < sheet.row_count(); ++index) {
    row.start(sheet.row(index));
    if (row.size() == 0) continue;
    const std::string_view first = row[0];
    if (first == kAccountNumberLabel) read_account_number_row(walk, row);
    if (first == kTableHeading) {
      walk.in_table = true;
      continue;
    }
    if (!walk.in_table) {
      if (!walk.row_under_no_table &&
          reads_as_transaction(walk.recent_date, row, kTransactionWidth, {kDate, kValueDate},
                               {kWithdrawal, kDeposit, kBalance}, date_from_day_first_text)) {
        walk.row_under_no_table = sheet_row_number(sheet, index);
      }
      continue;
    }
    VENRA_TRY(const RowOutcome outcome, read_table_row(walk, sheet, index, row));
    if (outcome == RowOutcome::table_end) break;
  }
  return {};
}

// The headings by which this statement's sheet is known, and how surely.
Fingerprint icici_headings(std::string_view head) {
  const auto has = [&](std::string_view needle) { return head.find(needle) != std::string::npos; };
  if (has("DETAILED STATEMENT") || has("LEGENDS USED IN ACCOUNT STATEMENT")) {
    return Fingerprint::strong("icici-bank-title");
  }
  if ((has("DEPOSIT AMOUNT") || has("WITHDRAWAL AMOUNT")) && has("S NO.")) {
    return Fingerprint::weak("icici-bank-columns");
  }
  return Fingerprint::none();
}

}  // namespace

Result<ReaderOutput<DepositAccount>> parse_bank_account_icici(ParseContext& context, const ParseInput& input) {
  VENRA_TRY(const Sheet* sheet, statement_sheet(context, kBankHeadRows, icici_headings));
  DepositMetadata metadata;
  metadata.institutionName = std::string(kInstitution);
  Walk walk;
  take_generated_date_from_filename(input.filename, metadata, walk.date_only_paths);
  VENRA_CHECK(walk_rows(walk, *sheet));
  // Every transaction's timestamp is the midnight of a printed date.
  if (!walk.transactions.empty()) add_date_only_path(walk.date_only_paths, kTransactionTimestampPath);
  if (!walk.in_table && walk.holders.empty()) {
    return ParseError::invalid_format(
        "Not an ICICI Bank account statement: no S No. transaction table and no Account Number row");
  }
  // A statement whose heading never opened the table would lose every row.
  if (!walk.in_table && walk.row_under_no_table) return row_under_no_table(kStatement, *walk.row_under_no_table);

  auto& transactions = walk.transactions;
  VENRA_TRY(bool reordered, order_transactions(transactions));
  ValidationReport report;
  VENRA_TRY(DerivedBalances balances, check_derived_closing(transactions, report));
  finalize_validation_report(report);

  DepositAccount account;
  account.maskedAccNumber = std::move(walk.masked_account_number);
  const auto holders_type = walk.holders.size() >= 2 ? DepositHoldersType::JOINT : DepositHoldersType::SINGLE;
  account.profile = DepositProfile{DepositHolders{holders_type, std::move(walk.holders)}};

  DepositSummary summary;
  summary.currentBalance = balances.closing;
  if (balances.opening) summary.venra = DepositSummaryExtension{balances.opening, std::nullopt};
  account.summary = std::move(summary);

  DepositTransactions block;
  if (!transactions.empty()) {
    // Earliest to latest, whichever way round the bank listed the days.
    const auto [earliest, latest] = std::minmax_element(
        transactions.begin(), transactions.end(),
        [](const DepositTransaction& a, const DepositTransaction& b) { return a.valueDate < b.valueDate; });
    block.startDate = earliest->valueDate;
    block.endDate = latest->valueDate;
  }
  if (reordered) block.venra = DepositTransactionsExtension{true};
  block.transaction = std::move(transactions);
  account.transactions = std::move(block);

  if (!walk.date_only_paths.empty()) metadata.dateOnlyPaths = std::move(walk.date_only_paths);
  account.venra = std::move(metadata);
  return ReaderOutput<DepositAccount>{std::move(account), std::move(report)};
}

Fingerprint fingerprint_bank_account_icici(ParseContext& context) {
  return statement_fingerprint(context, kBankHeadRows, icici_headings);
}

}  // namespace venra
