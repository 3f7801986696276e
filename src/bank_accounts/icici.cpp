// ICICI Bank detailed account statement workbook.
//
// "Account Number" rows carry, in their third cell, the number and after
// " - " a holder's name ("000101234567 ( INR ) - SAMPLE HOLDER"), one row per
// holder. The "S No. | Value Date | Transaction Date | Cheque Number |
// Transaction Remarks | Withdrawal Amount | Deposit Amount | Balance" row
// opens the transactions; a long remark goes on in the rows below whose
// first cell is empty and that print no date and no figure; "Legends Used in
// Account Statement" ends the table.
// The bank may list the days newest first, and a day's rows in an order in
// which the balances do not follow one another, so the rows are put back into
// date order and each day into balance order before the checks. The download is named after the day it was made (dd-mm-yyyy),
// or, saved under a name of the user's, often after the days it covers.
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "bank_accounts/readers.hpp"
#include "bank_accounts/workbook_statement.hpp"
#include "base/regex.hpp"
#include "base/text.hpp"
#include "models/balance.hpp"
#include "models/period.hpp"
#include "statements/column_headings.hpp"

namespace venra {
namespace {

constexpr std::string_view kStatement = "ICICI Bank account statement";
constexpr std::string_view kInstitution = "ICICI Bank";

// "Account Number", then two cells on, the number and the holder.
constexpr std::string_view kAccountNumberLabel = "Account Number";
constexpr std::size_t kAccountCellOffset = 2;
constexpr std::string_view kHolderSeparator = " - ";

// The transaction table's columns, by the headings it prints; "S No." makes a
// row its heading. Some exports add a "Transaction Posted Date" column.
constexpr std::string_view kLegend = "Legends Used in Account Statement";
enum Column : std::size_t { kSerial, kValueDate, kDate, kCheque, kRemarks, kWithdrawal, kDeposit, kBalance };
const TableHeadings& table_headings() {
  static const TableHeadings headings(
      {{"S No."}, {"Value Date", {}, false}, {"Transaction Date"}, {"Cheque Number", {}, false},
       {"Transaction Remarks"}, {"Withdrawal Amount (INR )"}, {"Deposit Amount (INR )"}, {"Balance (INR )"}},
      1);
  return headings;
}

struct Walk {
  std::string account_number;  // as printed: a second, different one is refused
  std::string masked_account_number;
  std::vector<DepositHolder> holders;
  bool in_table = false;
  std::optional<TableHeadings::Places> columns;  // from the heading row
  std::vector<DepositTransaction> transactions;
  std::vector<std::string> date_only_paths;
  RecentDate recent_date;
  std::optional<std::size_t> row_under_no_table;  // the first, by the spreadsheet's numbering
  bool table_ended = false;                        // by the legend
  std::optional<std::size_t> row_below_table;      // a dated row with an amount below the legend
};

std::optional<TransactionMode> mode_from_remarks(std::string_view remarks) {
  if (remarks.starts_with("UPI/")) return TransactionMode::UPI;
  if (upper_contains(remarks, "IMPS") || upper_contains(remarks, "NEFT")) return TransactionMode::FT;
  // Cash from a machine is cash; this statement never says ATM.
  if (remarks.find("ATM") != std::string_view::npos || remarks.starts_with("CASH")) return TransactionMode::CASH;
  return std::nullopt;
}

// One "Account Number" row: a holder of the account. A page repeats the
// block, so a holder already named is that holder again; a different number
// is another account's rows, which one record cannot hold.
Status read_account_number_row(Walk& walk, std::size_t row_number, RowTexts& row, std::size_t label) {
  if (row.size() <= label + kAccountCellOffset) return {};
  const std::string_view text = row[label + kAccountCellOffset];
  const auto separator = text.find(kHolderSeparator);
  if (separator == std::string_view::npos) return {};
  std::string_view number = text.substr(0, separator);
  number = trim(number.substr(0, number.find(' ')));
  if (!walk.account_number.empty() && number != walk.account_number) {
    return ParseError::parse_error(std::string(kStatement) + " row " + std::to_string(row_number) +
                                   ": account number " + std::string(number) + ", the rows above belong to " +
                                   walk.account_number + ": one statement is read per account");
  }
  walk.account_number = number;
  walk.masked_account_number = mask_account_number(number);
  std::string name(trim(text.substr(separator + kHolderSeparator.size())));
  const bool named = std::any_of(walk.holders.begin(), walk.holders.end(),
                                 [&](const DepositHolder& holder) { return holder.name == name; });
  if (named) return {};
  DepositHolder holder;
  holder.name = std::move(name);
  walk.holders.push_back(std::move(holder));
  return {};
}

// A row that prints a date or a figure, with or without its serial number.
// Its date is the transaction date, or the value date when only that is printed.
Result<RowOutcome> read_transaction_row(Walk& walk, const Sheet& sheet, std::size_t index, RowTexts& row,
                                        bool prints_figures) {
  const TableHeadings::Places& at = *walk.columns;
  const auto value_date_column = at.optional(kValueDate);
  const std::size_t date_column = row[at[kDate]].empty() && value_date_column ? *value_date_column : at[kDate];
  const std::string_view date_text = row[date_column];
  std::optional<Date> date = date_of_date_cell(row.cell(date_column));
  if (!date && !date_text.empty()) date = walk.recent_date.read(date_text, date_from_day_first_text);
  const bool dated = date || looks_dated(date_text);
  const std::size_t row_number = sheet_row_number(sheet, index);
  VENRA_TRY(const Decimal withdrawal, amount_column_cell(kStatement, row_number, row, at[kWithdrawal], dated));
  VENRA_TRY(const Decimal deposit, amount_column_cell(kStatement, row_number, row, at[kDeposit], dated));
  VENRA_TRY(const std::optional<Decimal> balance, balance_cell(kStatement, row_number, row, at[kBalance], dated));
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
  transaction.mode = mode_from_remarks(row[at[kRemarks]]);
  transaction.currentBalance = balance;
  transaction.transactionTimestamp = walk.recent_date.midnight(*date);
  transaction.valueDate = date;
  transaction.narration = row[at[kRemarks]];
  if (const auto cheque = at.optional(kCheque); cheque && !row[*cheque].empty()) {
    transaction.reference.emplace(row[*cheque]);
  }
  walk.transactions.push_back(std::move(transaction));
  return RowOutcome::transaction;
}

// One row inside the table.
Result<RowOutcome> read_table_row(Walk& walk, const Sheet& sheet, std::size_t index, RowTexts& row) {
  const TableHeadings::Places& at = *walk.columns;
  if (row.size() < at.width()) return RowOutcome::furniture;
  if (row[at.first()].starts_with(kLegend)) return RowOutcome::table_end;
  const auto value_date = at.optional(kValueDate);
  const bool prints_date = (value_date && !row[*value_date].empty()) || !row[at[kDate]].empty();
  const bool prints_figures =
      prints_figure(row, at[kWithdrawal]) || prints_figure(row, at[kDeposit]) || prints_figure(row, at[kBalance]);
  // A row that prints a date or a figure is a transaction even without its serial number:
  // taken for a continuation, its amount would vanish into the row above.
  if (prints_date || prints_figures) return read_transaction_row(walk, sheet, index, row, prints_figures);
  // Printing neither, an unnumbered remark is the rest of the previous row's; before the
  // first row there is none to go on.
  const std::string_view remarks = row[at[kRemarks]];
  if (!row[at[kSerial]].empty() || remarks.empty() || walk.transactions.empty()) return RowOutcome::furniture;
  walk.transactions.back().narration += remarks;
  return RowOutcome::continuation;
}

Status walk_rows(Walk& walk, const Sheet& sheet) {
  // At most a transaction a row: one allocation instead of a copy of every row at each doubling.
  walk.transactions.reserve(sheet.row_count());
  // Views over the sheet's own texts, written out only for the cells a row reads.
  RowTexts row(TextGrade::trimmed);
  // Above the table: the account number rows and furniture. Inside it every
  // row ends as the account block a later page repeats, a transaction, a
  // remark's continuation, furniture (blank rows, the heading again, numbered
  // rows printing nothing) or a parse_error naming it, and the legend ends
  // the table; below it, a dated row with an amount is refused.
  for (std::size_t index = 0; index < sheet.row_count(); ++index) {
    row.start(sheet.row(index));
    if (row.size() == 0) continue;
    const std::size_t row_number = sheet_row_number(sheet, index);
    if (walk.table_ended) {
      if (reads_as_transaction(walk.recent_date, row, date_from_day_first_text)) {
        walk.row_below_table = row_number;
        break;
      }
      continue;
    }
    const auto text_at = [&](std::size_t i) { return row[i]; };
    // The account block stands above the table, and again at the top of a later page.
    std::size_t label = 0;
    while (label < row.size() && row.cell(label).is_empty()) ++label;
    if (label < row.size() && row[label] == kAccountNumberLabel) {
      VENRA_CHECK(read_account_number_row(walk, row_number, row, label));
      continue;
    }
    if (!walk.in_table) {
      VENRA_TRY(walk.in_table, table_headings().take_places(walk.columns, kStatement, row_number, row.size(), text_at));
      if (walk.in_table) continue;
    }
    if (!walk.in_table) {
      if (!walk.row_under_no_table && reads_as_transaction(walk.recent_date, row, date_from_day_first_text)) {
        walk.row_under_no_table = row_number;
      }
      continue;
    }
    // The heading again, at the top of a later page.
    const std::size_t serial = (*walk.columns)[kSerial];
    if (serial < row.size() && table_headings().reads_as(row[serial], kSerial)) continue;
    VENRA_TRY(const RowOutcome outcome, read_table_row(walk, sheet, index, row));
    if (outcome == RowOutcome::table_end) walk.table_ended = true;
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

// The days a file name gives ("ICICI_Statement_01-04-2024_to_30-04-2024.xls"),
// earliest first: a name of two dates, the second not before the first, is
// the days the statement covers, and says nothing of the day it was made.
std::optional<std::pair<Date, Date>> file_name_range(std::optional<std::string_view> filename) {
  if (!filename) return std::nullopt;
  static const Regex dated(R"(\d{2}-\d{2}-\d{4})");
  const auto found = dated.find_all(*filename);
  if (found.size() != 2) return std::nullopt;
  const auto first = parse_date(found[0].str(), "%d-%m-%Y");
  const auto last = parse_date(found[1].str(), "%d-%m-%Y");
  if (!first || !last || *last < *first) return std::nullopt;
  return std::pair{*first, *last};
}

}  // namespace

Result<ReaderOutput<DepositAccount>> parse_bank_account_icici(ParseContext& context, const ParseInput& input) {
  VENRA_TRY(const Sheet* sheet, statement_sheet(context, kBankHeadRows, icici_headings));
  DepositMetadata metadata;
  metadata.institutionName = std::string(kInstitution);
  Walk walk;
  const auto named_range = file_name_range(input.filename);
  if (!named_range) take_generated_date_from_filename(input.filename, metadata, walk.date_only_paths);
  VENRA_CHECK(walk_rows(walk, *sheet));
  // Every transaction's timestamp is the midnight of a printed date.
  if (!walk.transactions.empty()) add_date_only_path(walk.date_only_paths, kTransactionTimestampPath);
  if (!walk.in_table && walk.holders.empty()) {
    return ParseError::invalid_format(
        "Not an ICICI Bank account statement: no S No. transaction table and no Account Number row");
  }
  // A statement whose heading never opened the table would lose every row.
  if (!walk.in_table && walk.row_under_no_table) return row_under_no_table(kStatement, *walk.row_under_no_table);
  if (walk.row_below_table) return dated_row_outside_table(kStatement, *walk.row_below_table);

  auto& transactions = walk.transactions;
  // Some downloads list the newest day first; the checks run in date order.
  const bool turned_round = put_newest_first_in_date_order(transactions);
  VENRA_TRY(const bool reordered_within_days, order_transactions(transactions));
  const bool reordered = turned_round || reordered_within_days;
  ValidationReport report;
  VENRA_TRY(DerivedBalances balances, check_derived_closing(transactions, report));
  // The statement prints no period and its rows' dates make one that takes
  // in any row; the days its file name gives, or the day the name says it
  // was made, bound them.
  if (named_range) {
    const auto period = StatementPeriod::file_name_range(named_range->first, named_range->second);
    VENRA_CHECK(add_check(report, txn_dates_in_period_check(transactions, period)));
  } else if (const auto made = metadata.generatedDate ? ist_local_date(*metadata.generatedDate) : std::nullopt) {
    VENRA_CHECK(add_check(report, txn_dates_in_period_check(transactions, StatementPeriod::up_to_file_name_date(*made))));
  }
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
