// State Bank of India account statement: a PDF, usually locked, whose text is
// rebuilt from glyph positions. The first page holds the holder's name and
// address and a column of "Label : value" lines; then a transaction table
// whose narrations wrap onto indented lines above and below the dated line;
// and at the end a summary row with the opening balance, the debit and credit
// counts and totals, and the closing balance.
//
// Every page's glyphs are grouped into lines, and consecutive lines into row
// blocks (a wider vertical gap starts a new block). One pass over the lines
// reads the header fields, the summary row and the table markers. Inside the
// table every line whose first word, in the date column, is a date starts a
// transaction; narration printed above a block's first dated line belongs to
// that row, and undated lines after a dated line continue it, into later
// blocks too. Rows may stand closer together than the block gap, so the
// markers skip only their own line, never the rows around it.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <exception>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "bank_accounts/readers.hpp"
#include "base/dates.hpp"
#include "base/decimal.hpp"
#include "base/numbers.hpp"
#include "base/regex.hpp"
#include "base/text.hpp"
#include "decode/pdf/document.hpp"
#include "decode/pdf/lines.hpp"
#include "models/balance.hpp"
#include "models/deposit.hpp"
#include "models/helpers.hpp"
#include "models/report.hpp"

namespace venra {
namespace {

// ---- What the statement prints -------------------------------------------

constexpr std::string_view kInstitutionName = "State Bank of India";
constexpr double kRecordVersion = 1.1;

constexpr double kLineTolerance = 2.0;     // glyphs this close vertically share a line
constexpr double kBlockGap = 11.5;         // a wider gap between lines starts a new row block
constexpr double kLeftColumnLimit = 300.0; // the holder's name and address stand left of this

// Page 1 of the statement, upper-cased, holds at least two of these.
constexpr std::array<std::string_view, 5> kFingerprintLabels = {"ACCOUNT NUMBER", "IFSC CODE", "MICR CODE",
                                                                "CIF NUMBER", "BRANCH NAME"};
constexpr std::string_view kFingerprintBankName = "STATE BANK OF INDIA";

// The account header, looked for in the glyphs of the first two pages.
constexpr std::array<std::string_view, 6> kGateLabels = {"Account Number", "Account Name", "IFSC Code",
                                                         "MICR Code",      "Branch Name",  "CIF Number"};
constexpr std::size_t kGateMinimumLabels = 2;

constexpr std::string_view kAccountNumberLabel = "Account Number";
constexpr std::string_view kAccountOpenDateLabel = "Account open Date :";
constexpr std::string_view kNotAvailable = "Not Available";
// Lines that end the holder's address block; so does any "Label :" line in the
// left column, and the table heading.
constexpr std::array<std::string_view, 3> kAddressEnders = {"Date of Statement", "Clear Balance", "Branch Code :"};
constexpr std::string_view kLabelLinePattern = R"(^[A-Za-z][A-Za-z ./]*\s:)";

// Table markers.
constexpr std::array<std::string_view, 2> kTableClosers = {"Statement Summary", "Closing Balance"};
constexpr std::string_view kBalanceHeading = "Balance";
constexpr std::string_view kDebitHeading = "Debit";
constexpr std::string_view kCreditHeading = "Credit";
constexpr std::size_t kHeadingLimit = 10;  // a stacked heading prints "Balance" on a line of its own
// Headings printed on one baseline ("Txn Date Value Date Description ... Debit Credit Balance"),
// or on two lines with "Balance" on the upper one beside the other money columns.
constexpr std::array<std::string_view, 2> kMoneyHeadingWords = {"Debit", "Credit"};
constexpr std::string_view kPageFooter = "Page no.";

// Wrapped narration lines are indented into the description column; the
// date column lies left of it.
constexpr double kContinuationFrom = 120.0;
constexpr double kContinuationTo = 150.0;
// Transaction date, value date, description, then debit, credit and balance.
constexpr std::size_t kDatedLineMinimumPieces = 6;
constexpr std::string_view kEmptyCell = "-";  // a debit or credit cell the row leaves empty, unless left blank
// Some producers set a balance's mark apart from its figure ("24,653.17 CR").
constexpr std::array<std::string_view, 2> kBalanceMarks = {"CR", "DR"};

constexpr std::string_view kFileNameDatePattern = R"((\d{2})(\d{2})(\d{4})_(\d{2})(\d{2})(\d{2}))";
// A date column too narrow for its date runs it into the value date; such a
// line still opens a row, which then fails to read and is named.
constexpr std::string_view kDatedLinePattern = R"(^\d{2}/\d{2}/\d{4})";
constexpr std::string_view kTransactionLinePattern = R"(^(\d{2}/\d{2}/\d{4})\s+(\d{2}/\d{2}/\d{4}))";
// A row's debit, credit and balance at the end of its line ("2,300.00 - 1,47,205.25").
constexpr std::string_view kMoneyColumnsPattern =
    R"((?:^|\s)(?:-|-?[\d,]+\.\d{2})\s+(?:-|-?[\d,]+\.\d{2})\s+[\d,]+\.\d{2}(?:\s?(?:CR|DR|Cr|Dr))?$)";
// A figure with paise, wherever it stands in a line.
constexpr std::string_view kFigurePattern = R"(\d\.\d\d(?:\D|$))";
// "Label : value" on the account header, a figure perhaps among its values.
constexpr std::string_view kHeaderFactPattern = R"(^[^:\d]*[A-Za-z][^:\d]*:)";
constexpr std::string_view kStatementDatePattern = R"(Date of Statement\s*:\s*(\d{2}-\d{2}-\d{4}))";
constexpr std::string_view kPeriodPattern =  // letters in any case
    R"(Statement From\s*:\s*(\d{2}-\d{2}-\d{4})\s*to\s*(\d{2}-\d{2}-\d{4}))";
constexpr std::string_view kSummaryRowPattern =  // markers in any case
    R"(^([\d,.]+\s?C?R?D?R?)\s+(\d+)\s+(\d+)\s+([\d,.]+)\s+([\d,.]+)\s+([\d,.]+\s?C?R?D?R?)$)";
constexpr std::size_t kSummaryRowMinimumLength = 31;

constexpr std::string_view kTableDateFormat = "%d/%m/%Y";
constexpr std::string_view kHeaderDateFormat = "%d-%m-%Y";

constexpr std::string_view kGeneratedDatePath = "venra.generatedDate";
constexpr std::string_view kTransactionTimestampPath = "transactions.transaction.transactionTimestamp";

// The header labels, tried in this order; the first that matches takes the
// line. "Account open Date :" follows them (it holds a date, not a text).
enum class LabelTest : std::uint8_t { starts_with, contains };
enum class LabelValue : std::uint8_t {
  second_colon_piece,  // between the first and the second ":"
  after_label,         // everything after the label
};

struct HeaderFields {
  std::string branch_name;
  std::string customer_id;
  std::string account_product;
  std::string ifsc_code;
  std::string currency_code;
  std::string micr_code;
  std::string nominee_text;
};

struct HeaderLabel {
  std::string_view label;
  LabelTest test;
  LabelValue value;
  std::string HeaderFields::*field;
};

constexpr std::array<HeaderLabel, 7> kHeaderLabels = {{
    {"Branch Name :", LabelTest::starts_with, LabelValue::second_colon_piece, &HeaderFields::branch_name},
    {"CIF Number :", LabelTest::contains, LabelValue::after_label, &HeaderFields::customer_id},
    {"Product :", LabelTest::starts_with, LabelValue::second_colon_piece, &HeaderFields::account_product},
    {"IFSC Code :", LabelTest::starts_with, LabelValue::second_colon_piece, &HeaderFields::ifsc_code},
    {"Currency :", LabelTest::starts_with, LabelValue::second_colon_piece, &HeaderFields::currency_code},
    {"MICR Code :", LabelTest::contains, LabelValue::after_label, &HeaderFields::micr_code},
    {"Nominee Name :", LabelTest::starts_with, LabelValue::second_colon_piece, &HeaderFields::nominee_text},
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

// ---- Small text tools ------------------------------------------------------

bool contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

bool passes(LabelTest test, std::string_view line, std::string_view label) {
  return test == LabelTest::starts_with ? line.starts_with(label) : contains(line, label);
}

std::string_view second_colon_piece(std::string_view line) {
  std::size_t first = line.find(':');
  if (first == std::string_view::npos) return {};
  std::string_view rest = line.substr(first + 1);
  return trim(rest.substr(0, rest.find(':')));
}

std::string_view after_label(std::string_view line, std::string_view label) {
  return trim(line.substr(line.find(label) + label.size()));
}

// ---- Lines and row blocks ----------------------------------------------------

// One grouped line as the walk sees it: trimmed text, the position of its
// leftmost glyph, and whether it opens a table row.
struct StatementLine {
  std::string_view text;
  std::span<const PositionedChar> glyphs;  // by x0
  double x0 = 0.0;
  double y0 = 0.0;
  bool has_glyphs = false;
  bool dated = false;  // its first word, in the date column, is a date
};

// Where the money columns stand, from their headings: each column reaches
// halfway to the heading beside it, and the debit column as far to the left
// of its heading. A cell is the words whose middle stands in its column, so
// that a cell left blank is seen as blank.
struct MoneyColumns {
  double debit_from = 0.0;
  double credit_from = 0.0;
  double balance_from = 0.0;
};

// The middles of the money headings met in one row block.
struct MoneyHeadings {
  std::optional<double> debit;
  std::optional<double> credit;
  std::optional<double> balance;
};

double middle(const LineWord& word) { return (word.x0 + word.x1) / 2; }

bool in_description_column(const StatementLine& line) {
  return line.x0 > kContinuationFrom && line.x0 < kContinuationTo;
}

bool prints_money_columns(std::string_view line) {
  static const Regex money_columns(kMoneyColumnsPattern);
  return money_columns.is_match(line);
}

// Runs of consecutive lines, split where the vertical gap exceeds kBlockGap.
std::vector<std::span<const StatementLine>> row_blocks(const std::vector<StatementLine>& lines) {
  std::vector<std::span<const StatementLine>> blocks;
  std::size_t start = 0;
  for (std::size_t i = 1; i <= lines.size(); ++i) {
    if (i == lines.size() || std::abs(lines[i].y0 - lines[i - 1].y0) > kBlockGap) {
      if (i > start) blocks.emplace_back(lines.data() + start, i - start);
      start = i;
    }
  }
  return blocks;
}

// ---- Amounts -----------------------------------------------------------------

// The table and summary print amounts with Indian digit grouping and, on
// balances, a "CR" or "DR" suffix, which some producers write "Cr" or "dr"
// or set apart by a blank. The sign is the caller's business.
std::optional<Decimal> parse_sbi_amount(std::string_view text) {
  return parse_decimal_text(remove_all(remove_all(remove_all(to_upper(strip_commas(text)), "CR"), "DR"), " "));
}

bool is_balance_mark(std::string_view word) {
  const std::string upper = to_upper(word);
  return std::find(kBalanceMarks.begin(), kBalanceMarks.end(), upper) != kBalanceMarks.end();
}

// A balance marked "DR" is owed to the bank: negative.
std::optional<Decimal> parse_sbi_balance(std::string_view text) {
  auto value = parse_sbi_amount(text);
  if (value && text.size() >= 2 && to_upper(text.substr(text.size() - 2)) == "DR") return value->negated();
  return value;
}

// ---- The reader --------------------------------------------------------------

struct Patterns {
  Regex dated_line{kDatedLinePattern};
  Regex transaction_line{kTransactionLinePattern};
  Regex statement_date{kStatementDatePattern};
  Regex period{kPeriodPattern, /*case_insensitive=*/true};
  Regex summary_row{kSummaryRowPattern, /*case_insensitive=*/true};
  Regex label_line{kLabelLinePattern};
  Regex figure{kFigurePattern};
  Regex header_fact{kHeaderFactPattern};
};

enum class TableMarker : std::uint8_t { none, heading, closer, footer };

// A narration line and where it stands on the page.
struct Fragment {
  std::string text;
  double y;
};

// A dated line's cells: its own piece of narration, then debit, credit and
// balance as printed ("-" or blank where a row leaves one empty).
struct RowCells {
  std::string description;
  std::string debit;
  std::string credit;
  std::string balance;
};

// The transaction being read: its dated line has been read, and narration
// may still follow.
struct OpenRow {
  DepositTransaction transaction;
  std::vector<std::string> narration;  // in reading order
  std::vector<Fragment> block_fragments;  // of the current block, put in page order when it ends
};

const Patterns& compiled_patterns() {
  static const Patterns patterns;
  return patterns;
}

class SbiStatementReader {
 public:
  StatementLine statement_line(const TextLine& line) const;
  void read_file_name_date(std::string_view filename);
  // Call before the page's first block; pages count from 1.
  void start_page(std::size_t page_number) { page_number_ = page_number; }
  // Call before the block's lines go through read_line.
  void start_block(std::span<const StatementLine> block);
  // True when the line belongs to the transaction table.
  Result<bool> read_line(const StatementLine& line);
  // The block's table lines, in order.
  Status read_table_lines(std::span<const StatementLine* const> lines);
  // Hands the transactions over; call once, after the last block.
  DepositAccount assemble();
  Status check(const DepositAccount& account, ValidationReport& report) const;

 private:
  void read_statement_date(std::string_view line);
  void read_period(std::string_view line);
  bool read_summary_row(std::string_view line);
  bool read_account_number(std::string_view line);
  void read_header_label(std::string_view line);
  void read_holder_and_address(std::string_view line, bool left_line, bool heading);
  TableMarker table_marker(const StatementLine& line) const;
  void note_money_headings(const StatementLine& line);
  bool reaches_money_columns(const StatementLine& line) const;
  Result<RowCells> row_cells(const StatementLine& line) const;
  ParseError unread_figures(std::string_view line) const;
  Status open_row(const StatementLine& line);
  void end_block_fragments();
  void close_row();
  Decimal current_balance() const;

  const Patterns& patterns_ = compiled_patterns();

  // Header.
  std::string account_number_;
  HeaderFields fields_;
  std::optional<Date> account_open_date_;
  std::string holder_name_;
  std::vector<std::string> address_lines_;
  bool collecting_address_ = false;
  std::optional<UtcDateTime> file_date_;
  std::vector<std::string> date_only_paths_;

  // Statement date, period and summary row.
  std::optional<UtcDateTime> statement_date_;
  std::optional<Date> period_start_;
  std::optional<Date> period_end_;
  std::optional<Decimal> summary_opening_;
  std::optional<Decimal> summary_closing_;
  std::optional<std::uint64_t> stated_debit_count_;
  std::optional<std::uint64_t> stated_credit_count_;
  std::optional<Decimal> stated_total_debits_;
  std::optional<Decimal> stated_total_credits_;

  // Transaction table.
  std::size_t page_number_ = 0;
  bool table_open_ = false;
  bool block_dated_ = false;
  MoneyHeadings block_headings_;
  // Known once a heading names all three money columns; until then a dated
  // line's last three pieces are its money cells.
  std::optional<MoneyColumns> money_columns_;
  std::optional<OpenRow> open_row_;
  std::vector<DepositTransaction> transactions_;
  // Rows printing a figure, not "-", in the debit and in the credit column:
  // what the summary row counts. A row printing "-" twice is kept as a debit
  // of 0 and counted in neither.
  std::uint64_t printed_debits_ = 0;
  std::uint64_t printed_credits_ = 0;
};

StatementLine SbiStatementReader::statement_line(const TextLine& line) const {
  StatementLine out{trim(line.text), line.chars};
  if (!line.chars.empty()) {
    out.x0 = line.chars.front().x0;
    out.y0 = line.chars.front().y0;
    out.has_glyphs = true;
  }
  // A date inside a wrapped narration stands in the description column.
  out.dated = out.x0 <= kContinuationFrom && patterns_.dated_line.is_match(out.text);
  return out;
}

void SbiStatementReader::start_block(std::span<const StatementLine> block) {
  block_dated_ = std::any_of(block.begin(), block.end(), [](const StatementLine& line) { return line.dated; });
  block_headings_ = {};
}

// The bank's download names end in the time of the download:
// ...DDMMYYYY_HHMMSS.pdf.
void SbiStatementReader::read_file_name_date(std::string_view filename) {
  static const Regex pattern(kFileNameDatePattern);
  auto match = pattern.find(filename);
  if (!match) return;
  auto day = parse_ascii_digits<std::uint32_t>(match->str(1));
  auto month = parse_ascii_digits<std::uint32_t>(match->str(2));
  auto year = parse_ascii_digits<std::uint32_t>(match->str(3));
  for (std::size_t group = 4; group <= 6; ++group) {
    if (!parse_ascii_digits<std::uint32_t>(match->str(group))) return;
  }
  if (!day || !month || !year) return;
  auto date = make_date(*year, *month, *day);
  if (!date) return;
  file_date_ = ist_midnight(*date);
  if (file_date_) add_date_only_path(date_only_paths_, kGeneratedDatePath);
}

Result<bool> SbiStatementReader::read_line(const StatementLine& line) {
  std::string_view text = line.text;
  // Inside the table a dated line or a line in the description column is
  // narration, which may quote a label ("Account Number : ...") of another
  // account; the header's fields come from outside it.
  bool narration = table_open_ && (line.dated || in_description_column(line));
  if (!narration) {
    read_statement_date(text);
    read_period(text);
  }
  const bool summary_row = read_summary_row(text);
  bool account_line = !narration && read_account_number(text) && !line.dated && !in_description_column(line);
  bool left_line = line.x0 < kLeftColumnLimit || !line.has_glyphs;
  if (!narration) {
    read_header_label(text);
    note_money_headings(line);
  }
  TableMarker marker = table_marker(line);
  read_holder_and_address(text, left_line, marker == TableMarker::heading);
  switch (marker) {
    case TableMarker::heading: {
      table_open_ = true;
      const MoneyHeadings& at = block_headings_;
      money_columns_.reset();
      if (at.debit && at.credit && at.balance && *at.debit < *at.credit && *at.credit < *at.balance) {
        money_columns_ = MoneyColumns{*at.debit - (*at.credit - *at.debit) / 2, (*at.debit + *at.credit) / 2,
                                      (*at.credit + *at.balance) / 2};
      }
      return false;
    }
    case TableMarker::closer:
      table_open_ = false;
      return false;
    case TableMarker::footer:
      return false;
    case TableMarker::none:
      break;
  }
  // A row printed where no heading opened the table would vanish without a
  // trace; a heading this reader does not know is no reason to lose it.
  if (!table_open_ && line.dated && patterns_.transaction_line.is_match(text)) {
    return ParseError::parse_error("No table heading above line: " + std::string(text));
  }
  if (table_open_ && !account_line) return true;
  // Outside the table a figure belongs to the account header ("Clear
  // Balance : 3,22,365.70CR") or to the summary row (one too short to be read
  // is a new account's row of zeros); one printed anywhere else is read by
  // nothing, and passing it over would hide what it stands for.
  if (patterns_.figure.is_match(text) && !patterns_.header_fact.is_match(text) && !summary_row &&
      !patterns_.summary_row.is_match(text)) {
    return unread_figures(text);
  }
  return false;
}

ParseError SbiStatementReader::unread_figures(std::string_view line) const {
  return ParseError::parse_error("Figures that no table reads on page " + std::to_string(page_number_) +
                                 ", in line: " + std::string(line));
}

// The money headings of the table ("Debit", "Credit", "Balance"), wherever
// the heading prints them: on one baseline, or "Balance" on a line of its own.
void SbiStatementReader::note_money_headings(const StatementLine& line) {
  if (!contains(line.text, kDebitHeading) && !contains(line.text, kCreditHeading) &&
      !contains(line.text, kBalanceHeading)) {
    return;
  }
  for (const LineWord& word : line_words(line.glyphs)) {
    if (word.text == kDebitHeading) block_headings_.debit = middle(word);
    if (word.text == kCreditHeading) block_headings_.credit = middle(word);
    if (word.text == kBalanceHeading) block_headings_.balance = middle(word);
  }
}

// An undated line reaching into the money columns prints a row's money.
bool SbiStatementReader::reaches_money_columns(const StatementLine& line) const {
  if (!money_columns_ || !patterns_.figure.is_match(line.text)) return false;
  for (const LineWord& word : line_words(line.glyphs)) {
    if (middle(word) >= money_columns_->debit_from && patterns_.figure.is_match(word.text)) return true;
  }
  return false;
}

void SbiStatementReader::read_statement_date(std::string_view line) {
  if (statement_date_) return;
  auto match = patterns_.statement_date.find(line);
  if (!match) return;
  auto date = parse_date(match->str(1), kHeaderDateFormat);
  if (!date) return;
  statement_date_ = ist_midnight(*date);
  if (statement_date_) add_date_only_path(date_only_paths_, kGeneratedDatePath);
}

void SbiStatementReader::read_period(std::string_view line) {
  auto match = patterns_.period.find(line);
  if (!match) return;
  if (auto start = parse_date(match->str(1), kHeaderDateFormat)) period_start_ = start;
  if (auto end = parse_date(match->str(2), kHeaderDateFormat)) period_end_ = end;
}

// "25,000.00CR 39 21 1,64,682.30 4,62,048.00 3,22,365.70CR": opening balance,
// number of debits and of credits, their totals, closing balance.
bool SbiStatementReader::read_summary_row(std::string_view line) {
  if (line.size() < kSummaryRowMinimumLength) return false;
  std::string upper = to_upper(line);
  if (!(contains(upper, "CR") || contains(upper, "DR"))) return false;
  auto match = patterns_.summary_row.find(line);
  if (!match) return false;
  if (auto v = parse_sbi_balance(match->str(1))) summary_opening_ = v;
  if (auto v = parse_ascii_digits<std::uint64_t>(match->str(2))) stated_debit_count_ = v;
  if (auto v = parse_ascii_digits<std::uint64_t>(match->str(3))) stated_credit_count_ = v;
  if (auto v = parse_sbi_amount(match->str(4))) stated_total_debits_ = v;
  if (auto v = parse_sbi_amount(match->str(5))) stated_total_credits_ = v;
  if (auto v = parse_sbi_balance(match->str(6))) summary_closing_ = v;
  return true;
}

// "Account Number : 00000012345678901 (SAVINGS)". The line also repeats at
// the top of later pages, and is never part of the table. True when the line
// holds the label.
bool SbiStatementReader::read_account_number(std::string_view line) {
  if (!contains(line, kAccountNumberLabel)) return false;
  std::size_t first = line.find(':');
  if (first == std::string_view::npos) return true;
  std::string_view piece = line.substr(first + 1);
  piece = trim(piece.substr(0, piece.find(':')));
  piece = trim(piece.substr(0, piece.find('(')));
  if (!piece.empty()) account_number_ = std::string(piece);
  return true;
}

void SbiStatementReader::read_header_label(std::string_view line) {
  for (const HeaderLabel& label : kHeaderLabels) {
    if (!passes(label.test, line, label.label)) continue;
    std::string_view value = label.value == LabelValue::second_colon_piece ? second_colon_piece(line)
                                                                           : after_label(line, label.label);
    fields_.*label.field = std::string(value);
    return;
  }
  if (contains(line, kAccountOpenDateLabel)) {
    if (auto date = parse_date(after_label(line, kAccountOpenDateLabel), kTableDateFormat)) account_open_date_ = date;
  }
}

// The first titled line in the left column is the holder ("MR RAHUL KUMAR
// SHARMA"); the untitled left-column lines after it are the address, up to
// the statement date or balance lines, the first label line or the table
// heading, whichever comes first: a statement that prints none of the first
// would otherwise hand the whole page to the address.
void SbiStatementReader::read_holder_and_address(std::string_view line, bool left_line, bool heading) {
  bool ends_address = heading || (left_line && patterns_.label_line.is_match(line)) ||
                      std::any_of(kAddressEnders.begin(), kAddressEnders.end(),
                                  [&](std::string_view ender) { return line.starts_with(ender); });
  if (ends_address) collecting_address_ = false;
  auto name = strip_honorific(line);
  if (name) {
    if (left_line && holder_name_.empty()) {
      holder_name_ = std::move(*name);
      collecting_address_ = true;
    }
    return;
  }
  if (ends_address || !left_line || !collecting_address_) return;
  if (!line.empty() && !line.starts_with(kNotAvailable)) address_lines_.emplace_back(line);
}

// The "Balance" column heading opens the table (again on every page); the
// summary closes it. A marker counts only where the statement prints it:
// never on a dated line or in the description column, where a narration may
// say anything, and a closer never in a block that holds a dated row.
TableMarker SbiStatementReader::table_marker(const StatementLine& line) const {
  std::string_view text = line.text;
  if (line.dated || in_description_column(line)) return TableMarker::none;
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

// Every table line ends in one outcome: a dated line opens a transaction (a
// row whose money columns print "-" or nothing twice is a debit of 0) or is
// the parse_error naming it; an undated line that prints a row's money is the
// parse_error naming it; a line in the description column continues a row's
// narration; any other line printing a figure is the parse_error naming it;
// anything else (a blank, the stacked heading's "No.") is furniture. The markers and footers never reach here (read_line). Lines
// printed above a block's first dated line belong to that row; lines after a
// dated line continue it, and a block without one continues the row above.
Status SbiStatementReader::read_table_lines(std::span<const StatementLine* const> lines) {
  std::vector<Fragment> above;
  bool dated_seen = false;
  for (const StatementLine* line : lines) {
    if (line->text.empty()) continue;
    if (line->dated) {
      VENRA_CHECK(open_row(*line));
      if (!dated_seen) {
        auto& fragments = open_row_->block_fragments;
        fragments.insert(fragments.begin(), above.begin(), above.end());
        above.clear();
        dated_seen = true;
      }
      continue;
    }
    // The money of a row whose date is missing or printed otherwise than dd/mm/yyyy:
    // passed over, or taken into the narration above, the row would vanish.
    if (prints_money_columns(line->text) || reaches_money_columns(*line)) {
      return ParseError::parse_error("No readable transaction date in line: " + std::string(line->text));
    }
    if (!in_description_column(*line)) {
      if (patterns_.figure.is_match(line->text)) return unread_figures(line->text);
      continue;
    }
    Fragment fragment{std::string(line->text), line->y0};
    if (dated_seen) {
      open_row_->block_fragments.push_back(std::move(fragment));
    } else {
      above.push_back(std::move(fragment));
    }
  }
  if (open_row_) {
    auto& fragments = open_row_->block_fragments;
    fragments.insert(fragments.end(), above.begin(), above.end());
    end_block_fragments();
  }
  return {};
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
    while (description.ends_with('-')) description.remove_suffix(1);
    description = trim(description);
    if (!description.empty()) row.block_fragments.push_back({std::string(description), line.y0});
  }
  open_row_ = std::move(row);
  add_date_only_path(date_only_paths_, kTransactionTimestampPath);
  return {};
}

// The cells of a dated line: by where they stand under the money headings
// once a heading has placed them; before that, the last three pieces of the
// line, which then needs at least six.
Result<RowCells> SbiStatementReader::row_cells(const StatementLine& line) const {
  RowCells cells;
  auto append = [](std::string& cell, std::string_view word) {
    if (!cell.empty()) cell += ' ';
    cell += word;
  };
  if (money_columns_) {
    std::vector<LineWord> words = line_words(line.glyphs);
    // The first two words are the dates.
    for (std::size_t i = std::min<std::size_t>(2, words.size()); i < words.size(); ++i) {
      const double at = middle(words[i]);
      std::string& cell = at < money_columns_->debit_from    ? cells.description
                          : at < money_columns_->credit_from  ? cells.debit
                          : at < money_columns_->balance_from ? cells.credit
                                                              : cells.balance;
      append(cell, words[i].text);
    }
    return cells;
  }
  std::vector<std::string> pieces = white_space_pieces(line.text);
  if (pieces.size() >= 2 && is_balance_mark(pieces.back())) {
    pieces[pieces.size() - 2] += " " + pieces.back();
    pieces.pop_back();
  }
  const std::size_t n = pieces.size();
  if (n < kDatedLineMinimumPieces) return ParseError::parse_error("Unreadable amounts in line: " + std::string(line.text));
  for (std::size_t i = 2; i + 3 < n; ++i) append(cells.description, pieces[i]);
  cells.debit = pieces[n - 3];
  cells.credit = pieces[n - 2];
  cells.balance = pieces[n - 1];
  return cells;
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

Decimal SbiStatementReader::current_balance() const {
  if (!transactions_.empty()) return *transactions_.back().currentBalance;
  return summary_closing_.value_or(Decimal());
}

DepositAccount SbiStatementReader::assemble() {
  close_row();
  DepositAccount account;
  account.maskedAccNumber = account_number_.empty() ? std::string() : mask_account_number(account_number_);
  account.version = kRecordVersion;

  DepositHolder holder;
  holder.name = holder_name_;
  holder.address = join_address_lines(address_lines_, ", ");
  if (!fields_.nominee_text.empty() && fields_.nominee_text != kNotAvailable) holder.nominee = NomineeStatus::REGISTERED;
  holder.venra = DepositHolderExtension{unless_empty(fields_.customer_id)};
  account.profile = DepositProfile{DepositHolders{DepositHoldersType::SINGLE, {std::move(holder)}}};

  DepositSummary summary;
  summary.currentBalance = current_balance();
  summary.currency = unless_empty(fields_.currency_code);
  summary.branch = unless_empty(fields_.branch_name);
  summary.ifscCode = unless_empty(fields_.ifsc_code);
  summary.micrCode = unless_empty(fields_.micr_code);
  summary.openingDate = account_open_date_;
  if (!fields_.account_product.empty() || summary_opening_) {
    summary.venra = DepositSummaryExtension{summary_opening_, unless_empty(fields_.account_product)};
  }
  account.summary = std::move(summary);

  DepositTransactions transactions;
  transactions.startDate = period_start_;
  transactions.endDate = period_end_;
  transactions.transaction = std::move(transactions_);
  account.transactions = std::move(transactions);

  DepositMetadata metadata;
  metadata.institutionName = std::string(kInstitutionName);
  if (statement_date_) {
    metadata.generatedDate = statement_date_;
  } else if (file_date_) {
    metadata.generatedDate = file_date_;
    metadata.generatedDateDerived = true;
  }
  if (!date_only_paths_.empty()) metadata.dateOnlyPaths = date_only_paths_;
  account.venra = std::move(metadata);
  return account;
}

// The statement's own figures against the rows read. Amounts may differ by
// up to 1 (the bank rounds its totals); counts must agree exactly.
Result<ValidationCheck> sbi_check(std::string_view name, const Decimal& declared, const Decimal& computed,
                                  bool exact) {
  VENRA_TRY(Decimal delta, declared.sub(computed));
  ValidationCheck check;
  check.name = std::string(name);
  check.passed = exact ? delta.is_zero() : delta.abs() <= Decimal::from_int(1);
  check.source = CheckSource::declared;
  check.declared = declared;
  check.computed = computed;
  check.delta = delta;
  return check;
}

Decimal count_value(std::uint64_t count) { return *Decimal::from_parts(count, 0, false); }

Status SbiStatementReader::check(const DepositAccount& account, ValidationReport& report) const {
  const auto& rows = account.transactions->transaction;

  if (!summary_opening_) {
    // Without the summary row there is nothing printed to compare with, but
    // the rows must still chain from the balance before the first one.
    if (!rows.empty()) {
      VENRA_TRY(Decimal opening, balance_before(rows.front()));
      VENRA_TRY(report.row_level, check_balance_chain(opening, rows));
    }
    return {};
  }

  const Decimal& opening = *summary_opening_;
  Decimal credits, debits;
  for (const DepositTransaction& row : rows) {
    if (row.type == TransactionType::CREDIT) {
      VENRA_TRY(credits, credits.add(row.amount));
    } else {
      VENRA_TRY(debits, debits.add(row.amount));
    }
  }
  VENRA_TRY(report.row_level, check_balance_chain(opening, rows));

  auto& pending = report.summary_level.pending_checks;
  if (!rows.empty()) {
    VENRA_TRY(Decimal before_first, balance_before(rows.front()));
    VENRA_TRY(auto c, sbi_check("opening_balance_match", opening, before_first, false));
    pending.push_back(std::move(c));
  }
  VENRA_TRY(Decimal with_credits, opening.add(credits));
  VENRA_TRY(Decimal expected_closing, with_credits.sub(debits));
  VENRA_TRY(auto closing, sbi_check("closing_balance_match", account.summary->currentBalance, expected_closing, false));
  pending.push_back(std::move(closing));
  // The check above weighs the last row's balance; the closing balance the
  // summary prints must add up as well. Without rows the two are the same.
  if (summary_closing_ && !rows.empty()) {
    VENRA_TRY(auto c, sbi_check("summary_closing_balance_match", *summary_closing_, expected_closing, false));
    pending.push_back(std::move(c));
  }
  if (stated_total_debits_) {
    VENRA_TRY(auto c, sbi_check("txn_debits_match", *stated_total_debits_, debits, false));
    pending.push_back(std::move(c));
  }
  if (stated_total_credits_) {
    VENRA_TRY(auto c, sbi_check("txn_credits_match", *stated_total_credits_, credits, false));
    pending.push_back(std::move(c));
  }
  if (stated_debit_count_) {
    VENRA_TRY(auto c, sbi_check("txn_debits_count_match", count_value(*stated_debit_count_),
                                count_value(printed_debits_), true));
    pending.push_back(std::move(c));
  }
  if (stated_credit_count_) {
    VENRA_TRY(auto c, sbi_check("txn_credits_count_match", count_value(*stated_credit_count_),
                                count_value(printed_credits_), true));
    pending.push_back(std::move(c));
  }
  return {};
}

std::size_t count_labels(std::string_view text, std::span<const std::string_view> labels) {
  return std::count_if(labels.begin(), labels.end(), [&](std::string_view label) { return contains(text, label); });
}

// Reads each page as soon as it is extracted and lets its glyphs go, so that a
// merchant's year of thousands of pages is never held whole. The first two
// pages wait, as lines, for the gate. A fault met while reading is kept and
// the rest of the pages are only extracted: a page that cannot be extracted
// is reported first, as it is when the document is extracted before it is read.
class SbiPageReader {
 public:
  SbiPageReader(PdfExtraction& extraction, SbiStatementReader& reader) : extraction_(extraction), reader_(reader) {}

  // Called by the extraction with each page, in order. Its calls are inside
  // the walk, which would report a thrown error as the page's; it is kept
  // for finish to throw again.
  void page_extracted(std::size_t page) {
    try {
      if (failed_) {
        extraction_.release_page(page);
        return;
      }
      waiting_.push_back(placed_lines(page));
      if (!admitted_ && page + 1 >= kGatePages) decide_gate();
      if (admitted_) read_waiting_pages();
    } catch (...) {
      thrown_ = std::current_exception();
    }
  }

  Status finish(Result<void, DecodeError> extracted) {
    if (!extracted.ok()) return to_parse_error(extracted.error());
    if (thrown_) std::rethrow_exception(thrown_);
    if (!admitted_ && !failed_) {
      // A document shorter than the gate.
      decide_gate();
      read_waiting_pages();
    }
    if (failed_) return *failed_;
    return {};
  }

 private:
  static constexpr std::size_t kGatePages = 2;

  // The page's lines as a person sees them: grouped by where the glyphs
  // stand, whatever order the page paints them in, and without the text that
  // is not upright.
  std::vector<TextLine> placed_lines(std::size_t page) {
    std::vector<TextLine> lines = group_text_lines(keep_upright_chars(extraction_.pages[page]), kLineTolerance);
    extraction_.release_page(page);
    return lines;
  }

  // Labels are looked for in the lines of the gate's pages, so that a label
  // split over glyph runs, painted in any order or without blank glyphs still
  // reads whole.
  void decide_gate() {
    std::string head;
    for (const std::vector<TextLine>& lines : waiting_) append_line_texts(head, lines);
    admitted_ = true;
    if (count_labels(head, kGateLabels) < kGateMinimumLabels) {
      failed_ = ParseError::invalid_format("Not a State Bank of India statement: no account header found");
      waiting_.clear();
    }
  }

  void read_waiting_pages() {
    for (std::vector<TextLine>& lines : waiting_) {
      if (failed_) break;
      if (Status read = read_lines(lines); !read.ok()) failed_ = std::move(read).error();
      ++next_page_;
    }
    waiting_.clear();
  }

  Status read_lines(const std::vector<TextLine>& grouped) {
    if (auto counted = extraction_.count_text_lines(grouped.size()); !counted.ok()) {
      return to_parse_error(counted.error());
    }
    reader_.start_page(next_page_ + 1);
    std::vector<StatementLine> lines;
    lines.reserve(grouped.size());
    for (const TextLine& line : grouped) lines.push_back(reader_.statement_line(line));
    std::vector<const StatementLine*> table_lines;
    for (std::span<const StatementLine> block : row_blocks(lines)) {
      reader_.start_block(block);
      table_lines.clear();
      for (const StatementLine& line : block) {
        VENRA_TRY(bool in_table, reader_.read_line(line));
        if (in_table) table_lines.push_back(&line);
      }
      VENRA_CHECK(reader_.read_table_lines(table_lines));
    }
    return {};
  }

  PdfExtraction& extraction_;
  SbiStatementReader& reader_;
  std::vector<std::vector<TextLine>> waiting_;  // pages grouped and not yet read
  std::optional<bool> admitted_;  // decided once the gate's pages are in
  std::size_t next_page_ = 0;     // the first page not yet read
  std::optional<ParseError> failed_;
  std::exception_ptr thrown_;
};

}  // namespace

Fingerprint fingerprint_bank_account_sbi(ParseContext& context) {
  auto document = cached_pdf_document(context);
  if (!document.ok()) return Fingerprint::none();
  std::string page_one = to_upper(cached_pdf_text(**document));
  std::size_t labels = count_labels(page_one, kFingerprintLabels);
  if (labels < 2) return Fingerprint::none();
  if (contains(page_one, kFingerprintBankName)) return Fingerprint::strong("sbi-statement-header");
  if (labels == 2) return Fingerprint::none();
  return Fingerprint::weak("sbi-header-fields");
}

Result<ReaderOutput<DepositAccount>> parse_bank_account_sbi(ParseContext& context,
                                                            std::optional<std::string_view> filename) {
  auto document = cached_pdf_document(context);
  if (!document.ok()) return to_parse_error(document.error());
  SbiStatementReader reader;
  ValidationReport report;
  if (filename) reader.read_file_name_date(*filename);
  PdfExtraction extraction;
  SbiPageReader pages(extraction, reader);
  auto extracted = extract_pdf_pages(**document, extraction, [&](std::size_t page) { pages.page_extracted(page); });
  VENRA_CHECK(pages.finish(std::move(extracted)));

  DepositAccount account = reader.assemble();
  VENRA_CHECK(reader.check(account, report));
  finalize_validation_report(report);
  return ReaderOutput<DepositAccount>{std::move(account), std::move(report)};
}

}  // namespace venra
