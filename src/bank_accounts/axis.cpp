// Axis Bank account statement workbook.
//
// The header's first column carries "Label :- value" texts (name, customer
// id, codes, contact details, nominee, joint holder), the address unlabelled
// on the lines under the name (after the joint holder's line), and the title "Statement of Account No - NUMBER for the period
// (From : dd-mm-yyyy To : dd-mm-yyyy)". The "SRL NO | Tran Date | CHQNO |
// PARTICULARS | DR | CR | BAL | SOL" row opens the transactions. Inside the
// table, without a serial number or a date, an OPENING BALANCE line prints
// the balance before the first row, a TRANSACTION TOTAL line the debit and
// credit totals, and a CLOSING BALANCE line the last balance; the label
// stands under SRL NO or PARTICULARS, or in a re-saved sheet under another
// column left of the money. A later page repeats the column heading.
// "Legend :" or the "BRANCH ADDRESS - ..." line closes the table; the latter,
// before or after the legend, names the account's branch, which the SOL
// column of a row gives only where it prints none. The
// download is named after the day it was made (dd-mm-yyyy).
#include <algorithm>
#include <string>
#include <vector>

#include "bank_accounts/readers.hpp"
#include "bank_accounts/workbook_statement.hpp"
#include "base/regex.hpp"
#include "base/text.hpp"
#include "models/balance.hpp"
#include "models/helpers.hpp"
#include "models/period.hpp"
#include "models/report.hpp"
#include "statements/column_headings.hpp"
#include "statements/header_block.hpp"

namespace venra {
namespace {

constexpr std::string_view kStatement = "Axis Bank account statement";
constexpr std::string_view kInstitution = "Axis Bank";

// Header labels at the start of column A.
constexpr std::string_view kNameLabel = "Name :-";
constexpr std::string_view kCustomerIdLabel = "Customer ID :-";
constexpr std::string_view kIfscLabel = "IFSC Code :-";
constexpr std::string_view kMicrLabel = "MICR Code :-";
constexpr std::string_view kNomineeLabel = "Nominee Registered :-";
constexpr std::string_view kMobileLabel = "Registered Mobile No :-";
constexpr std::string_view kEmailLabel = "Registered Email ID :-";
constexpr std::string_view kPanLabel = "PAN :-";
constexpr std::string_view kJointHolderLabel = "Joint Holder :-";
constexpr std::string_view kTitleLabel = "Statement of Account No";
// What marks a label: a text with it is no address line.
constexpr std::string_view kLabelMark = ":-";
// The address: up to this many rows under the name's, in its column.
constexpr std::size_t kAddressRows = 5;
// Where the address stands in a sheet that prints no name label: the rows
// the bank's own download puts it in, in the first column.
constexpr std::size_t kFirstAddressRow = 2;
constexpr std::size_t kLastAddressRow = 5;

constexpr std::string_view kTitlePattern = R"(Account No\s*-\s*(\d+).*?From\s*:\s*([\d-]+)\s*To\s*:\s*([\d-]+))";

// The transaction table.
// The transaction table's columns, by the headings it prints; "SRL NO" makes
// a row its heading. Some exports leave SOL out, others add a Value Date.
enum Column : std::size_t { kSerial, kTranDate, kChequeNo, kParticulars, kDebit, kCredit, kBalance, kBranch };
const TableHeadings& table_headings() {
  static const TableHeadings headings({{"SRL NO"}, {"Tran Date"}, {"CHQNO", {}, false}, {"PARTICULARS"}, {"DR"},
                                       {"CR"}, {"BAL"}, {"SOL", {}, false}},
                                      1);
  return headings;
}

// The statement's own figures, labelled in cell 0 or in PARTICULARS.
constexpr std::string_view kOpeningLabel = "OPENING BALANCE";
constexpr std::string_view kTotalsLabel = "TRANSACTION TOTAL";
constexpr std::string_view kClosingLabel = "CLOSING BALANCE";

// What closes the table.
constexpr std::string_view kLegend = "Legend :";
constexpr std::string_view kBranchAddress = "BRANCH ADDRESS";
constexpr std::string_view kBranchAddressLabel = "BRANCH ADDRESS -";

struct Walk {
  std::string holder_name, customer_id, ifsc, micr, nominee, mobile, email, pan;
  bool joint_holder = false;
  std::vector<std::string> joint_names;
  std::string account_number;
  std::optional<Date> start_date, end_date;
  std::vector<std::string> address_lines;
  std::optional<std::size_t> name_row, name_column;  // where "Name :-" stands
  bool in_table = false;
  std::optional<TableHeadings::Places> columns;  // from the heading row
  // The branch the statement names as the account's on its "BRANCH ADDRESS -"
  // line, and the code of the branch a row was booked at (SOL).
  std::optional<std::string> branch_address;
  std::string branch_code;
  std::optional<Decimal> opening, total_debits, total_credits, closing;
  std::vector<DepositTransaction> transactions;
  std::vector<std::string> date_only_paths;
  RecentDate recent_date;
  std::optional<std::size_t> row_under_no_table;  // the first, by the spreadsheet's numbering
  bool table_ended = false;                        // by the legend or the branch address
  std::optional<std::size_t> row_below_table;      // a dated row with an amount below the table
};

std::optional<TransactionMode> mode_from_particulars(std::string_view particulars) {
  if (particulars.starts_with("UPI/")) return TransactionMode::UPI;
  if (upper_contains(particulars, "IMPS") || upper_contains(particulars, "NEFT")) return TransactionMode::FT;
  // Cash from a machine is cash; this statement never says ATM.
  if (particulars.find("ATM") != std::string_view::npos || particulars.starts_with("CASH")) {
    return TransactionMode::CASH;
  }
  return std::nullopt;
}

// True when the row was a labelled header field.
bool read_label(Walk& walk, std::string_view first) {
  const auto value = [&](std::string_view label) { return std::string(trim(first.substr(label.size()))); };
  if (first.starts_with(kNameLabel)) {
    walk.holder_name = value(kNameLabel);
  } else if (first.starts_with(kCustomerIdLabel)) {
    walk.customer_id = value(kCustomerIdLabel);
  } else if (first.starts_with(kIfscLabel)) {
    walk.ifsc = value(kIfscLabel);
  } else if (first.starts_with(kMicrLabel)) {
    walk.micr = value(kMicrLabel);
  } else if (first.starts_with(kNomineeLabel)) {
    walk.nominee = value(kNomineeLabel);
  } else if (first.starts_with(kMobileLabel)) {
    walk.mobile = value(kMobileLabel);
  } else if (first.starts_with(kEmailLabel)) {
    walk.email = value(kEmailLabel);
  } else if (first.starts_with(kPanLabel)) {
    walk.pan = value(kPanLabel);
  } else if (first.starts_with(kJointHolderLabel)) {
    const std::string joint = value(kJointHolderLabel);
    if (joint != "-") walk.joint_holder = true;
    walk.joint_names = joint_holder_names(joint);
  } else {
    return false;
  }
  return true;
}

// Whether a header row's line is one of the holder's address: unlabelled, in
// the name's column on the rows under it, or where the bank puts it when the
// sheet prints no name label.
bool address_line_at(const Walk& walk, std::size_t index, std::size_t column) {
  if (walk.name_row) {
    return column == *walk.name_column && index > *walk.name_row && index <= *walk.name_row + kAddressRows;
  }
  return column == 0 && index >= kFirstAddressRow && index <= kLastAddressRow;
}

// A row above the table: a labelled field in whatever cell it stands (a title
// or note may stand left of it), the account's title, the table's heading,
// or a line of the holder's address.
Status read_header_row(Walk& walk, const Regex& title, std::size_t index, std::size_t row_number, RowTexts& row) {
  const auto all = row.all();
  const auto lead = first_printed_cell(all);
  if (!lead) return {};
  for (std::size_t column = *lead; column < all.size(); ++column) {
    const std::string_view text = all[column];
    if (text.empty() || !read_label(walk, text)) continue;
    if (text.starts_with(kNameLabel) && !walk.name_row) {
      walk.name_row = index;
      walk.name_column = column;
    }
    return {};
  }
  if (const auto at = cell_starting_with(all, kTitleLabel)) {
    if (auto match = title.find(all[*at])) {
      walk.account_number = std::string(match->str(1));
      walk.start_date = parse_date(match->str(2), "%d-%m-%Y");
      walk.end_date = parse_date(match->str(3), "%d-%m-%Y");
    }
    return {};
  }
  VENRA_TRY(walk.in_table, table_headings().take_places(walk.columns, kStatement, row_number, row.size(),
                                                         [&](std::size_t i) { return row[i]; }));
  if (walk.in_table) return {};
  const std::string_view line = all[*lead];
  if (address_line_at(walk, index, *lead) && !line.starts_with("Joint Holder") &&
      line.find(kLabelMark) == std::string_view::npos) {
    walk.address_lines.emplace_back(line);
  }
  return {};
}

// The branch named on the "BRANCH ADDRESS - ..." line, which stands under
// the table, before or after the legend.
void read_branch_address(Walk& walk, std::string_view first) {
  if (!first.starts_with(kBranchAddressLabel)) return;
  const std::string_view rest = first.substr(kBranchAddressLabel.size());
  if (const auto close = rest.find(']'); close != std::string_view::npos) {
    walk.branch_address = trim(rest.substr(0, close + 1));
  } else if (const auto open = rest.find('['); open != std::string_view::npos) {
    walk.branch_address = trim(rest.substr(0, open));
  } else {
    walk.branch_address = trim(rest.substr(0, rest.find(',')));
  }
}

// The "BRANCH ADDRESS" line outside the table, in whatever cell it starts.
bool read_branch_address_row(Walk& walk, RowTexts& row) {
  const auto all = row.all();
  const auto lead = first_printed_cell(all);
  if (!lead || !all[*lead].starts_with(kBranchAddress)) return false;
  read_branch_address(walk, all[*lead]);
  return true;
}

// A row that prints a date or a figure and is none of the statement's own figure lines.
Result<RowOutcome> read_transaction_row(Walk& walk, const Sheet& sheet, std::size_t index, RowTexts& row,
                                        bool prints_figures) {
  const TableHeadings::Places& at = *walk.columns;
  const std::string_view date_text = row[at[kTranDate]];
  std::optional<Date> date = date_of_date_cell(row.cell(at[kTranDate]));
  if (!date && !date_text.empty()) date = walk.recent_date.read(date_text, date_from_day_first_text);
  // On a row with a date, read or not, a figure that does not read is no blank: a first row
  // dropped for it would even move the opening balance taken from the rows.
  const bool dated = date || looks_dated(date_text);
  const std::size_t row_number = sheet_row_number(sheet, index);
  VENRA_TRY(const Decimal debit, amount_column_cell(kStatement, row_number, row, at[kDebit], dated));
  VENRA_TRY(const Decimal credit, amount_column_cell(kStatement, row_number, row, at[kCredit], dated));
  VENRA_TRY(const std::optional<Decimal> balance, balance_cell(kStatement, row_number, row, at[kBalance], dated));
  if (date_text.empty()) return missing_transaction_date(kStatement, row_number);
  if (!date && !prints_figures) return RowOutcome::furniture;  // a text that is no date, and no figure
  if (!date) return unreadable_transaction_date(kStatement, row_number, date_text);

  // A dated row that moves no money (a cheque book issued, a charge waived) is still a
  // printed row: a debit of 0.
  DepositTransaction transaction;
  transaction.type = TransactionType::DEBIT;
  transaction.amount = debit;
  if (credit.is_positive()) {
    transaction.type = TransactionType::CREDIT;
    transaction.amount = credit;
  }
  const auto reference_column = at.optional(kChequeNo);
  const std::string_view reference = reference_column ? row[*reference_column] : std::string_view{};
  transaction.mode = mode_from_particulars(row[at[kParticulars]]);
  transaction.currentBalance = balance;
  transaction.transactionTimestamp = walk.recent_date.midnight(*date);
  transaction.valueDate = date;
  transaction.narration = row[at[kParticulars]];
  if (!reference.empty() && reference != "-") transaction.reference.emplace(reference);
  walk.transactions.push_back(std::move(transaction));
  return RowOutcome::transaction;
}

// The label of an opening, totals or closing line, or empty for any other row.
// Downloads and re-saved sheets put it under any column left of the money, in
// capitals or not, some with a colon after it.
std::string_view figure_label(const Walk& walk, RowTexts& row) {
  const TableHeadings::Places& at = *walk.columns;
  const std::size_t money = std::min(at[kDebit], at[kCredit]);
  for (std::size_t column = 0; column < money; ++column) {
    std::string_view text = row[column];
    if (text.ends_with(':')) text = trim(text.substr(0, text.size() - 1));
    // Upper-cased only when as long as a label: a narration is not copied for it.
    const bool label_length = text.size() == kOpeningLabel.size() || text.size() == kClosingLabel.size() ||
                              text.size() == kTotalsLabel.size();
    if (!label_length) continue;
    const std::string label = to_upper(text);
    for (const std::string_view known : {kOpeningLabel, kTotalsLabel, kClosingLabel}) {
      if (label == known) return known;
    }
  }
  return {};
}

// A figure the statement prints for its checks; an unreadable one is the row's
// parse_error, since a check left out for it would pass over an altered figure.
Result<std::optional<Decimal>> printed_figure(const Sheet& sheet, std::size_t index, RowTexts& row,
                                              std::size_t column) {
  if (!prints_figure(row, column)) return std::optional<Decimal>{};
  VENRA_TRY(const Decimal figure, money_cell(kStatement, sheet_row_number(sheet, index), row, column, true));
  return std::optional<Decimal>{figure};
}

Status read_figure_row(Walk& walk, const Sheet& sheet, std::size_t index, RowTexts& row, std::string_view label) {
  const TableHeadings::Places& at = *walk.columns;
  if (label == kTotalsLabel) {
    VENRA_TRY(walk.total_debits, printed_figure(sheet, index, row, at[kDebit]));
    VENRA_TRY(walk.total_credits, printed_figure(sheet, index, row, at[kCredit]));
  } else {
    VENRA_TRY(auto balance, printed_figure(sheet, index, row, at[kBalance]));
    (label == kOpeningLabel ? walk.opening : walk.closing) = balance;
  }
  return {};
}

// One row inside the table.
Result<RowOutcome> read_table_row(Walk& walk, const Sheet& sheet, std::size_t index, RowTexts& row) {
  const TableHeadings::Places& at = *walk.columns;
  // Every row of a sheet is as wide as the heading row; a narrower one holds none of the table.
  if (row.size() < at.width()) return RowOutcome::furniture;
  const std::string_view first = row[at.first()];
  if (first == kLegend) return RowOutcome::table_end;
  if (first.starts_with(kBranchAddress)) {
    read_branch_address(walk, first);
    return RowOutcome::table_end;
  }
  // The column heading again, at the top of the next page.
  if (table_headings().reads_as(row[at[kSerial]], kSerial)) return RowOutcome::furniture;
  // The branch's code, from the first table row that prints one, whatever the row turns out to be:
  // the branch where the statement names none. An account moved in the period prints the old one's.
  if (const auto branch = at.optional(kBranch); branch && walk.branch_code.empty()) walk.branch_code = row[*branch];
  if (const std::string_view label = figure_label(walk, row); !label.empty()) {
    VENRA_CHECK(read_figure_row(walk, sheet, index, row, label));
    return RowOutcome::figures;
  }
  const bool prints_date = !row[at[kTranDate]].empty();
  const bool prints_figures =
      prints_figure(row, at[kDebit]) || prints_figure(row, at[kCredit]) || prints_figure(row, at[kBalance]);
  // Blank rows and the notes under the table print neither.
  if (!prints_date && !prints_figures) return RowOutcome::furniture;
  return read_transaction_row(walk, sheet, index, row, prints_figures);
}

// The statement's own opening, totals, closing and period against the rows,
// each only when printed, in the order the other bank readers report them.
Status check_printed_figures(const Walk& walk, ValidationReport& report) {
  const auto& transactions = walk.transactions;
  if (walk.total_debits) {
    VENRA_TRY(Decimal debits, sum_amounts(transactions, TransactionType::DEBIT));
    VENRA_CHECK(add_check(report, declared_check("total_debits_match", *walk.total_debits, debits)));
  }
  if (walk.total_credits) {
    VENRA_TRY(Decimal credits, sum_amounts(transactions, TransactionType::CREDIT));
    VENRA_CHECK(add_check(report, declared_check("total_credits_match", *walk.total_credits, credits)));
  }
  VENRA_TRY(const std::optional<Decimal> before_first, opening_balance_of(transactions));
  if (walk.opening && before_first) {
    VENRA_CHECK(add_check(report, declared_check("opening_balance_match", *walk.opening, *before_first)));
  }
  // A month without rows closes where it opened.
  VENRA_TRY(std::optional<Decimal> last_balance, closing_balance_of(transactions));
  if (transactions.empty()) last_balance = walk.opening;
  if (walk.closing && last_balance) {
    VENRA_CHECK(add_check(report, declared_check("closing_balance_match", *walk.closing, *last_balance)));
  }
  if (const auto period = StatementPeriod::printed(walk.start_date, walk.end_date)) {
    VENRA_CHECK(add_check(report, txn_dates_in_period_check(transactions, *period)));
  }
  return {};
}

// The headings by which this statement's sheet is known, and how surely.
Fingerprint axis_headings(std::string_view head) {
  const auto has = [&](std::string_view needle) { return head.find(needle) != std::string::npos; };
  if (has("CUSTOMER ID :-") || has("IFSC CODE :-") || has("JOINT HOLDER :-")) {
    return Fingerprint::strong("axis-bank-labels");
  }
  if (has("SRL NO")) return Fingerprint::weak("axis-bank-columns");
  return Fingerprint::none();
}

}  // namespace

Result<ReaderOutput<DepositAccount>> parse_bank_account_axis(ParseContext& context, const ParseInput& input) {
  VENRA_TRY(const Sheet* sheet, statement_sheet(context, kBankHeadRows, axis_headings));
  DepositMetadata metadata;
  metadata.institutionName = std::string(kInstitution);
  Walk walk;
  take_generated_date_from_filename(input.filename, metadata, walk.date_only_paths);

  static const Regex title(kTitlePattern);
  // At most a transaction a row: one allocation instead of a copy of every row at each doubling.
  walk.transactions.reserve(sheet->row_count());
  // Views over the sheet's own texts, written out only for the cells a row reads.
  RowTexts row(TextGrade::trimmed);
  // Above the table: header labels, address lines and furniture. Inside it
  // every row ends as a transaction, the statement's own figures (opening,
  // totals, closing), furniture (blank rows and notes printing neither date
  // nor figure) or a parse_error naming it; the legend or the branch address
  // ends the table.
  for (std::size_t index = 0; index < sheet->row_count(); ++index) {
    row.start(sheet->row(index));
    if (row.size() == 0) continue;
    if (walk.table_ended) {
      if (read_branch_address_row(walk, row)) continue;
      if (reads_as_transaction(walk.recent_date, row, date_from_day_first_text)) {
        walk.row_below_table = sheet_row_number(*sheet, index);
        break;
      }
      continue;
    }
    if (!walk.in_table) {
      if (read_branch_address_row(walk, row)) continue;
      VENRA_CHECK(read_header_row(walk, title, index, sheet_row_number(*sheet, index), row));
      if (!walk.in_table && !walk.row_under_no_table &&
          reads_as_transaction(walk.recent_date, row, date_from_day_first_text)) {
        walk.row_under_no_table = sheet_row_number(*sheet, index);
      }
      continue;
    }
    VENRA_TRY(const RowOutcome outcome, read_table_row(walk, *sheet, index, row));
    if (outcome == RowOutcome::table_end) walk.table_ended = true;
  }
  // Every transaction's timestamp is the midnight of a printed date.
  if (!walk.transactions.empty()) add_date_only_path(walk.date_only_paths, kTransactionTimestampPath);
  if (!walk.in_table && walk.account_number.empty()) {
    return ParseError::invalid_format(
        "Not an Axis Bank account statement: no SRL NO transaction table and no account number");
  }
  // A statement whose heading never opened the table would lose every row.
  if (!walk.in_table && walk.row_under_no_table) return row_under_no_table(kStatement, *walk.row_under_no_table);
  if (walk.row_below_table) return dated_row_outside_table(kStatement, *walk.row_below_table);

  ValidationReport report;
  VENRA_TRY(DerivedBalances balances, check_derived_closing(walk.transactions, report));
  // A period without rows (or rows printing no balance): the balances are
  // those its OPENING BALANCE and CLOSING BALANCE lines print.
  if (!balances.opening) {
    balances.opening = walk.opening;
    if (walk.closing) balances.closing = *walk.closing;
  }
  VENRA_CHECK(check_printed_figures(walk, report));
  finalize_validation_report(report);

  DepositAccount account;
  if (!walk.account_number.empty()) account.maskedAccNumber = mask_account_number(walk.account_number);

  DepositHolder holder;
  holder.name = walk.holder_name;
  holder.mobile = unless_empty(walk.mobile);
  holder.email = unless_empty(walk.email);
  holder.pan = unless_empty(walk.pan);
  holder.address = join_address_lines(walk.address_lines, ", ");
  if (walk.nominee.starts_with("Y")) holder.nominee = NomineeStatus::REGISTERED;
  if (walk.nominee.starts_with("N")) holder.nominee = NomineeStatus::NOT_REGISTERED;
  holder.venra = DepositHolderExtension{unless_empty(walk.customer_id)};
  account.profile = DepositProfile{deposit_holders(std::move(holder), walk.joint_names)};
  // The label printed with no name after it still says the account is held jointly.
  if (walk.joint_holder) account.profile->holders.type = DepositHoldersType::JOINT;

  DepositSummary summary;
  summary.currentBalance = balances.closing;
  summary.branch = unless_empty(walk.branch_address.value_or(walk.branch_code));
  summary.ifscCode = unless_empty(walk.ifsc);
  summary.micrCode = unless_empty(walk.micr);
  summary.venra = DepositSummaryExtension{balances.opening, std::nullopt};
  account.summary = std::move(summary);

  DepositTransactions block;
  block.startDate = walk.start_date;
  block.endDate = walk.end_date;
  block.transaction = std::move(walk.transactions);
  account.transactions = std::move(block);

  if (!walk.date_only_paths.empty()) metadata.dateOnlyPaths = std::move(walk.date_only_paths);
  account.venra = std::move(metadata);
  return ReaderOutput<DepositAccount>{std::move(account), std::move(report)};
}

Fingerprint fingerprint_bank_account_axis(ParseContext& context) {
  return statement_fingerprint(context, kBankHeadRows, axis_headings);
}

}  // namespace venra
