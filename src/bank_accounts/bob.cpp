// Bank of Baroda account statement workbook.
//
// The export is a printed page on a wide grid of merged cells: a label stands
// at the start of a row ("Customer Id:", "Branch Name:", "IFSC Code:") with
// its value four cells to the right, and a second label further along the row
// with its value six cells to the right of it. The holder's name follows
// "Holder Name:" on the top row and stands alone again two rows under "Your
// Account Statement as on", the address in one multi-line cell of the row
// under the name, twelve cells right of it. Every field is found from its
// label, wherever a note row or a column in front moves the block. Under the "TRAN DATE" heading each transaction has its
// date in cell 0, the value date in cell 2, the narration in cell 5, the
// debit in cell 11, the credit in cell 17 and the balance in cell 24; amounts
// and balances carry "Cr"/"Dr" markers. The bank lists the newest row first.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "bank_accounts/readers.hpp"
#include "bank_accounts/workbook_statement.hpp"
#include "base/numbers.hpp"
#include "base/regex.hpp"
#include "base/text.hpp"
#include "models/helpers.hpp"
#include "models/period.hpp"
#include "statements/column_headings.hpp"
#include "statements/header_block.hpp"

namespace venra {
namespace {

constexpr std::string_view kStatement = "Bank of Baroda account statement";
constexpr std::string_view kInstitution = "Bank of Baroda";

// Header labels in column A, their values four cells along.
constexpr std::string_view kCustomerIdLabel = "Customer Id:";
constexpr std::string_view kBranchNameLabel = "Branch Name:";
constexpr std::string_view kIfscLabel = "IFSC Code:";
constexpr std::string_view kTitleLabel = "Statement of transactions in";
constexpr std::string_view kAsOnLabel = "Your Account Statement as on";
constexpr std::size_t kLeadValue = 4;
// Labels further along a row, their values six cells along.
constexpr std::string_view kAccountNoLabel = "Account No:";
constexpr std::string_view kMicrLabel = "MICR Code:";
constexpr std::size_t kSecondValueOffset = 6;
constexpr std::size_t kNomineeCell = 20;  // on the IFSC row
constexpr std::string_view kPeriodLabel = "Statement Period from";

// The holder: "... Holder Name: NAME", and in the row under it the address,
// one line per line feed, this many cells right of the name.
constexpr std::string_view kHolderNameLabel = "Holder Name";
// The other holders' names after their label, in the label's own cell.
constexpr std::string_view kJointHolderLabel = "Joint Holder";
constexpr std::size_t kAddressOffset = 12;
// The name alone again, at the start of the first row that prints text under
// the "as on" line; in a sheet without that line, where the bank puts it.
constexpr std::size_t kNameAgainRow = 9;
constexpr std::size_t kShortestNameAgain = 6;

// The transaction table's columns, by the headings it prints over its merged
// cells; "TRAN DATE" and "NARRATION" together make a row its heading.
enum Column : std::size_t { kTranDate, kNarration, kValueDate, kDebit, kCredit, kBalance };
const TableHeadings& table_headings() {
  static const TableHeadings headings({{"TRAN DATE"}, {"NARRATION"}, {"VALUE DATE", {}, false},
                                       {"WITHDRAWAL(DR)"}, {"DEPOSIT(CR)"}, {"BALANCE(INR)"}},
                                      2);
  return headings;
}

// A number in column A between these is a spreadsheet day (2009 to 2064): the print stamp.
constexpr double kFirstSerialDay = 40000;
constexpr double kLastSerialDay = 60000;

constexpr std::string_view kTitlePattern = R"(Statement of transactions in\s+(.*?)\s+\d+)";

enum class Nominee { none, registered, not_registered };

struct Walk {
  std::string holder_name, customer_id, account_number, branch, ifsc, micr, account_product, address;
  std::vector<std::string> joint_names;
  Nominee nominee = Nominee::none;
  std::optional<Date> statement_date;
  std::optional<Date> period_start, period_end;
  std::optional<LocalDateTime> serial_stamp;
  // Where the holder's name was found after its label, for the address under it.
  std::optional<std::size_t> holder_name_row, holder_name_column;
  std::optional<std::size_t> as_on_row;
  bool name_again_read = false;

  bool in_table = false;
  std::optional<TableHeadings::Places> columns;  // from the heading row
  std::vector<DepositTransaction> transactions;
  std::vector<std::string> date_only_paths;
  RecentDate recent_date;
  std::optional<std::size_t> row_under_no_table;  // the first, by the spreadsheet's numbering
};

std::string replace_all(std::string_view text, std::string_view from, std::string_view to) {
  std::string out;
  std::size_t pos = 0;
  while (true) {
    const std::size_t next = text.find(from, pos);
    if (next == std::string_view::npos) break;
    out.append(text.substr(pos, next - pos));
    out.append(to);
    pos = next + from.size();
  }
  out.append(text.substr(pos));
  return out;
}

std::vector<std::string_view> split_all(std::string_view text, std::string_view separator) {
  std::vector<std::string_view> pieces;
  std::size_t pos = 0;
  while (true) {
    const std::size_t next = text.find(separator, pos);
    if (next == std::string_view::npos) break;
    pieces.push_back(text.substr(pos, next - pos));
    pos = next + separator.size();
  }
  pieces.push_back(text.substr(pos));
  return pieces;
}

std::string_view cell(RowTexts& texts, std::size_t position) {
  return position < texts.size() ? trim(texts[position]) : std::string_view{};
}

// The "Cr" or "Dr" that ends a printed amount, in whatever case the export
// prints it, or nothing.
std::string bob_marker(std::string_view text) {
  text = trim(text);
  if (text.size() < 2) return {};
  // Two bytes fit a string's own buffer, and to_upper takes ASCII the short way.
  std::string marker = to_upper(text.substr(text.size() - 2));
  return marker == "CR" || marker == "DR" ? marker : std::string{};
}

// The figure of an amount or balance as printed, its marker (bob_marker) cut
// off: "1,234.50", "12,345.00Cr", "500.00Dr", and in some exports "500.00 Dr"
// or "500.00 DR", the marker a blank apart.
std::optional<Decimal> figure_before_marker(std::string_view text, std::string_view marker) {
  text = trim(text);
  text.remove_suffix(marker.size());
  return with_commas_removed(text, [](std::string_view digits) { return parse_decimal_text(trim(digits)); });
}

std::optional<Decimal> parse_bob_amount(std::string_view text) { return figure_before_marker(text, bob_marker(text)); }

// A balance marked "Dr" is overdrawn.
std::optional<Decimal> parse_bob_balance(std::string_view text) {
  const std::string marker = bob_marker(text);
  auto value = figure_before_marker(text, marker);
  if (value && marker == "DR") return value->negated();
  return value;
}

std::optional<Date> parse_bob_date(std::string_view text) {
  if (text.size() == 10) {
    if (auto date = parse_slashed_date(text)) return date;
  }
  return parse_date(text, "%d/%m/%Y");
}

std::optional<TransactionMode> mode_from_narration(std::string_view narration) {
  if (upper_contains(narration, "UPI")) return TransactionMode::UPI;
  if (upper_contains(narration, "NEFT") || upper_contains(narration, "IMPS")) return TransactionMode::FT;
  if (narration.find("CASH") != std::string_view::npos) return TransactionMode::CASH;
  return std::nullopt;
}

// The first cell equal to `label`; its value stands `kSecondValueOffset` cells along.
std::optional<std::string_view> value_after_label(std::span<const std::string_view> texts, std::string_view label) {
  for (std::size_t i = 0; i < texts.size(); ++i) {
    if (trim(texts[i]) != label) continue;
    if (texts.size() > i + kSecondValueOffset) return trim(texts[i + kSecondValueOffset]);
    return std::nullopt;
  }
  return std::nullopt;
}

void read_statement_dates(Walk& walk, std::string_view lead, std::span<const std::string_view> texts) {
  const auto as_on = split_all(lead, "as on");
  if (as_on.size() >= 2) walk.statement_date = parse_bob_date(trim(as_on[1]));
  for (const auto& text : texts) {
    if (!text.starts_with(kPeriodLabel)) continue;
    const auto after_from = split_all(text, "from");
    if (after_from.size() >= 2) {
      const auto dates = split_all(after_from[1], "to");
      if (dates.size() == 2) {
        walk.period_start = parse_bob_date(trim(dates[0]));
        walk.period_end = parse_bob_date(trim(dates[1]));
      }
    }
    break;
  }
}

// Column A's number as the print stamp: whole days since 1899-12-30 and the time of day.
std::optional<LocalDateTime> print_stamp_from_serial(std::string_view lead) {
  // Decimal or exponent form only: strtod would also take hexadecimal and "inf".
  if (lead.empty() || lead.find_first_not_of("0123456789.eE+-") != std::string_view::npos) return std::nullopt;
  std::string text(lead);
  char* end = nullptr;
  const double value = std::strtod(text.c_str(), &end);
  if (end != text.c_str() + text.size() || !(value > kFirstSerialDay && value < kLastSerialDay)) return std::nullopt;
  const double whole = std::trunc(value);
  const auto seconds = static_cast<std::int64_t>(std::llround((value - whole) * 86400.0));
  auto date = add_days(Date{1899, 12, 30}, static_cast<std::int64_t>(whole) + seconds / 86400);
  if (!date) return std::nullopt;
  const std::int64_t second_of_day = seconds % 86400;
  LocalDateTime local{*date};
  local.hour = static_cast<std::uint8_t>(second_of_day / 3600);
  local.minute = static_cast<std::uint8_t>(second_of_day / 60 % 60);
  local.second = static_cast<std::uint8_t>(second_of_day % 60);
  return local;
}

// The print stamp when column A is a real date cell. Its day number is counted in the
// workbook's own date system (a 1904 workbook's 40000 is four years later), and an
// OpenDocument date shows as ISO text, not as a number; the window of days is the same.
std::optional<LocalDateTime> print_stamp_from_date_cell(const Cell& lead_cell) {
  auto local = datetime_of_date_cell(lead_cell);
  if (!local) return std::nullopt;
  const auto whole_days = days_from_civil(local->date) - days_from_civil(Date{1899, 12, 30});
  const double day = static_cast<double>(whole_days) +
                     (local->hour * 3600.0 + local->minute * 60.0 + local->second) / 86400.0;
  if (!(day > kFirstSerialDay && day < kLastSerialDay)) return std::nullopt;
  return local;
}

// A row above the table: the labels in whatever cell they stand, and a
// print stamp at the start of a row that prints nothing else of the header.
void read_header_row(Walk& walk, const Regex& title, std::size_t index, std::span<const Cell> row,
                     RowTexts& texts) {
  const auto all = texts.all();
  const auto lead = first_printed_cell(all);
  if (!lead) return;
  if (const auto at = cell_starting_with(all, kCustomerIdLabel)) {
    walk.customer_id = cell_along(all, *at, kLeadValue);
    if (auto number = value_after_label(all, kAccountNoLabel)) walk.account_number = *number;
  } else if (const auto at = cell_starting_with(all, kBranchNameLabel)) {
    walk.branch = cell_along(all, *at, kLeadValue);
    if (auto micr = value_after_label(all, kMicrLabel)) walk.micr = *micr;
  } else if (const auto at = cell_starting_with(all, kIfscLabel)) {
    walk.ifsc = cell_along(all, *at, kLeadValue);
    const std::string answer = to_lower(cell_along(all, *at, kNomineeCell));
    if (answer == "no" || answer == "not registered") {
      walk.nominee = Nominee::not_registered;
    } else if (answer == "yes" || answer == "registered") {
      walk.nominee = Nominee::registered;
    }
  } else if (const auto at = cell_starting_with(all, kTitleLabel)) {
    if (auto match = title.find(trim(all[*at]))) walk.account_product = trim(match->str(1));
  } else if (const auto at = cell_starting_with(all, kAsOnLabel)) {
    read_statement_dates(walk, trim(all[*at]), all);
    walk.as_on_row = index;
  } else {
    const Cell& lead_cell = row[*lead];
    const auto serial = lead_cell.date_time();
    const bool own_calendar = (serial && serial->system == DateSystem::from_1904) ||
                              lead_cell.kind() == CellKind::iso_date_time;
    auto stamp = own_calendar ? print_stamp_from_date_cell(lead_cell) : print_stamp_from_serial(trim(all[*lead]));
    if (stamp) walk.serial_stamp = stamp;
  }
}

// The holder's name after its label, the address under it, and the name
// alone again under the "as on" line, which the bank prints in full.
void read_holder_rows(Walk& walk, std::size_t index, std::span<const Cell> row, RowTexts& texts) {
  const auto all = texts.all();
  const auto joint_at = cell_starting_with(all, kJointHolderLabel);
  if (joint_at) {
    const std::string_view label = trim(all[*joint_at]);
    const std::size_t colon = label.find(':');
    std::string_view names = colon == std::string_view::npos ? std::string_view{} : trim(label.substr(colon + 1));
    // A label alone in its cell, as the labels of column A print, has its value four cells along.
    if (names.empty() && colon != std::string_view::npos && colon + 1 == label.size()) {
      names = cell_along(all, *joint_at, kLeadValue);
    }
    walk.joint_names = joint_holder_names(names);
  }
  if (!walk.holder_name_row) {
    if (const auto at = cell_holding(all, kHolderNameLabel)) {
      const auto pieces = split_all(all[*at], ":");
      if (pieces.size() >= 2) walk.holder_name = trim(pieces[1]);
      walk.holder_name_row = index;
      walk.holder_name_column = *at;
      return;
    }
  } else if (index == *walk.holder_name_row + 1) {
    const std::string_view address = cell_along(all, *walk.holder_name_column, kAddressOffset);
    if (!address.empty()) walk.address = trim(replace_all(address, "\n", ", "));
  }
  if (walk.name_again_read) return;
  const bool under_as_on = walk.as_on_row ? index > *walk.as_on_row : index == kNameAgainRow;
  if (!under_as_on) return;
  const auto lead = first_printed_cell(all);
  // A print stamp between them is no name, nor are the joint holders; the first other text is the name or none.
  if (!lead || row[*lead].kind() != CellKind::text || joint_at == lead) return;
  walk.name_again_read = true;
  const std::string_view name = trim(all[*lead]);
  if (name.size() >= kShortestNameAgain) walk.holder_name = name;
}

// The table's heading row, which no header field stands in.
bool opens_table(RowTexts& texts) {
  return table_headings().heads(texts.size(), [&](std::size_t i) { return trim(texts[i]); });
}

// A date as the table prints it, a time of day after it or not.
std::optional<Date> parse_bob_day(std::string_view text) { return parse_bob_date(text.substr(0, text.find(' '))); }

// The row outside the table is the header's; inside it the row ends as a
// transaction, furniture (the repeated heading, page markers, the closing note,
// blank rows and text printing neither date nor figure) or a parse_error naming it.
Result<RowOutcome> read_table_row(Walk& walk, const Sheet& sheet, std::size_t index, std::span<const Cell> row,
                                  RowTexts& texts) {
  const std::size_t row_number = sheet_row_number(sheet, index);
  if (!walk.in_table) {
    const auto text_at = [&](std::size_t i) { return trim(texts[i]); };
    VENRA_TRY(walk.in_table, table_headings().take_places(walk.columns, kStatement, row_number, texts.size(), text_at));
    if (walk.in_table) return RowOutcome::furniture;
    if (!walk.row_under_no_table && reads_as_transaction(walk.recent_date, texts, parse_bob_day)) {
      walk.row_under_no_table = row_number;
    }
    return RowOutcome::furniture;
  }
  const TableHeadings::Places& at = *walk.columns;
  // The date column, where the page's own lines (page markers, the closing note) stand too.
  const std::string_view lead = cell(texts, at[kTranDate]);
  // The heading again, at the top of a later page.
  if (table_headings().reads_as(lead, kTranDate)) return RowOutcome::furniture;
  if (lead.find("This is computer-generated") != std::string_view::npos ||
      lead.find("Page") != std::string_view::npos) {
    return RowOutcome::furniture;
  }

  const std::string_view debit_text = cell(texts, at[kDebit]);
  const std::string_view credit_text = cell(texts, at[kCredit]);
  const std::string_view balance_text = cell(texts, at[kBalance]);
  const bool prints_figures =
      !prints_no_amount(debit_text) || !prints_no_amount(credit_text) || !prints_no_amount(balance_text);
  if (lead.empty()) {
    if (prints_figures) return missing_transaction_date(kStatement, row_number);
    return RowOutcome::furniture;
  }
  const auto debit = parse_bob_amount(debit_text);
  const auto credit = parse_bob_amount(credit_text);
  const auto balance = parse_bob_balance(balance_text);
  std::optional<Date> date = at[kTranDate] < row.size() ? date_of_date_cell(row[at[kTranDate]]) : std::nullopt;
  if (!date) date = walk.recent_date.read(lead.substr(0, lead.find(' ')), parse_bob_date);
  // Neither a date nor a figure: a note, a count.
  if (!date && !prints_figures) return RowOutcome::furniture;
  if (!date && !looks_dated(lead)) return unreadable_transaction_date(kStatement, row_number, lead);
  // On a row with a date, read or not, a figure that does not read is no blank: skipping the row
  // or reading a zero would leave the record short of what the bank printed.
  for (const auto& [text, value] : {std::pair{debit_text, debit.has_value()}, std::pair{credit_text, credit.has_value()},
                                    std::pair{balance_text, balance.has_value()}}) {
    if (!prints_no_amount(text) && !value) return unreadable_amount(kStatement, row_number, text);
  }
  for (const auto& [text, value] : {std::pair{debit_text, debit}, std::pair{credit_text, credit}}) {
    if (value && value->is_negative()) return signed_amount(kStatement, row_number, text);
  }
  if (!date) return unreadable_transaction_date(kStatement, row_number, lead);

  // An empty or 0.00 cell beside the other means the money went the other way; a row
  // that moves no money (a cheque book issued, a charge waived) is a debit of 0.
  DepositTransaction transaction;
  transaction.type = TransactionType::DEBIT;
  transaction.amount = debit.value_or(Decimal{});
  if (credit && credit->is_positive()) {
    transaction.type = TransactionType::CREDIT;
    transaction.amount = *credit;
  }

  std::optional<Date> value_date;
  if (const auto column = at.optional(kValueDate); column && *column < row.size()) {
    value_date = date_of_date_cell(row[*column]);
    if (!value_date) value_date = walk.recent_date.read(cell(texts, *column), parse_bob_date);
  }
  const std::string_view narration = cell(texts, at[kNarration]);
  transaction.mode = mode_from_narration(narration);
  transaction.currentBalance = balance;
  transaction.transactionTimestamp = walk.recent_date.midnight(*date);
  transaction.valueDate = value_date;
  transaction.narration = std::string(narration);
  walk.transactions.push_back(std::move(transaction));
  return RowOutcome::transaction;
}

// The bank prints the newest row first; a statement already in date order is
// left as it is. One date throughout says nothing, and is turned round.
void put_oldest_first(std::vector<DepositTransaction>& transactions) {
  if (transactions.size() < 2) return;
  const auto& first = transactions.front().transactionTimestamp;
  const auto& last = transactions.back().transactionTimestamp;
  if (first && last && *first < *last) return;
  std::reverse(transactions.begin(), transactions.end());
}

std::string clean_address(std::string_view address) {
  std::string single = replace_all(address, "  ", " ");
  return replace_all(single, " ,", ",");
}

// The headings by which this statement's sheet is known, and how surely.
Fingerprint bob_headings(std::string_view head) {
  const auto has = [&](std::string_view needle) { return head.find(needle) != std::string::npos; };
  if (has("STATEMENT OF TRANSACTIONS IN") || has("BANK OF BARODA")) return Fingerprint::strong("bob-statement-title");
  // "ACCOUNT NO:" with its colon, as this statement labels it: an Axis Bank
  // statement also has a "Tran Date" column and "Account No -" in its title.
  if (has("TRAN DATE") && (has("HOLDER NAME") || has("ACCOUNT NO:"))) return Fingerprint::strong("bob-header");
  if (has("THIS IS COMPUTER-GENERATED") || has("MICR CODE")) return Fingerprint::weak("bob-fields");
  return Fingerprint::none();
}

}  // namespace

Result<ReaderOutput<DepositAccount>> parse_bank_account_bob(ParseContext& context, const ParseInput&) {
  VENRA_TRY(const Sheet* sheet, statement_sheet(context, kBankHeadRows, bob_headings));
  static const Regex title(kTitlePattern);
  Walk walk;
  // At most a transaction a row: one allocation instead of a copy of every row at each doubling.
  walk.transactions.reserve(sheet->row_count());
  // Views over the sheet's own texts, written out only for the cells a row
  // reads: the grid is wide and most of a row is the margin of merged cells.
  RowTexts texts(TextGrade::clean);
  // Each row feeds the header labels and the rows read by position, and then
  // ends in one table outcome: a transaction, furniture, or a parse_error
  // naming it (read_table_row). The table runs to the end of the sheet.
  for (std::size_t index = 0; index < sheet->row_count(); ++index) {
    const auto row = sheet->row(index);
    texts.start(row);
    if (!walk.in_table && !opens_table(texts)) {
      read_header_row(walk, title, index, row, texts);
      read_holder_rows(walk, index, row, texts);
    }
    VENRA_CHECK(read_table_row(walk, *sheet, index, row, texts));
  }
  if (!walk.in_table && walk.account_number.empty()) {
    return ParseError::invalid_format(
        "Not a Bank of Baroda account statement: no TRAN DATE transaction table and no account number");
  }
  // A statement whose heading never opened the table would lose every row.
  if (!walk.in_table && walk.row_under_no_table) return row_under_no_table(kStatement, *walk.row_under_no_table);
  put_oldest_first(walk.transactions);
  // Every transaction's timestamp is the midnight of a printed date.
  if (!walk.transactions.empty()) add_date_only_path(walk.date_only_paths, kTransactionTimestampPath);

  DepositAccount account;
  if (!walk.account_number.empty()) account.maskedAccNumber = mask_account_number(walk.account_number);

  DepositHolder holder;
  holder.name = walk.holder_name;
  if (!walk.address.empty()) holder.address = clean_address(walk.address);
  if (walk.nominee == Nominee::registered) holder.nominee = NomineeStatus::REGISTERED;
  if (walk.nominee == Nominee::not_registered) holder.nominee = NomineeStatus::NOT_REGISTERED;
  holder.venra = DepositHolderExtension{unless_empty(walk.customer_id)};
  account.profile = DepositProfile{deposit_holders(std::move(holder), walk.joint_names)};

  ValidationReport report;
  VENRA_TRY(DerivedBalances balances, check_derived_closing(walk.transactions, report));
  if (const auto period = StatementPeriod::printed(walk.period_start, walk.period_end)) {
    VENRA_CHECK(add_check(report, txn_dates_in_period_check(walk.transactions, *period)));
  }
  finalize_validation_report(report);

  DepositSummary summary;
  summary.currentBalance = balances.closing;
  summary.branch = unless_empty(walk.branch);
  summary.ifscCode = unless_empty(walk.ifsc);
  summary.micrCode = unless_empty(walk.micr);
  summary.venra = DepositSummaryExtension{balances.opening, unless_empty(walk.account_product)};
  account.summary = std::move(summary);

  DepositTransactions block;
  block.startDate = walk.period_start;
  block.endDate = walk.period_end;
  block.transaction = std::move(walk.transactions);
  account.transactions = std::move(block);

  DepositMetadata metadata;
  metadata.institutionName = std::string(kInstitution);
  if (walk.serial_stamp) {
    metadata.generatedDate = ist_datetime(*walk.serial_stamp);
  } else if (walk.statement_date) {
    metadata.generatedDate = ist_midnight(*walk.statement_date);
    add_date_only_path(walk.date_only_paths, kGeneratedDatePath);
  }
  if (!walk.date_only_paths.empty()) metadata.dateOnlyPaths = std::move(walk.date_only_paths);
  account.venra = std::move(metadata);
  return ReaderOutput<DepositAccount>{std::move(account), std::move(report)};
}

Fingerprint fingerprint_bank_account_bob(ParseContext& context) {
  return statement_fingerprint(context, kBankHeadRows, bob_headings);
}

}  // namespace venra
