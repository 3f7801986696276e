// What the parts of the State Bank of India account reader share: the line
// the walk reads, the amounts as the statement prints them, the patterns
// compiled once, and the reader whose walk (mod.cpp) hands each line to the
// part of the statement it belongs to: the header block (header.cpp), the
// table's heading and columns (heading.cpp), its rows (rows.cpp) and the
// summary row with the checks it makes possible (summary.cpp).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "base/decimal.hpp"
#include "base/regex.hpp"
#include "decode/pdf/lines.hpp"
#include "models/deposit.hpp"
#include "models/report.hpp"

namespace venra::sbi_account {

// ---- What every part of the statement prints ---------------------------------

// Table dates ("01/04/2024") and the account's open date; the header's own
// dates print "01-04-2024".
constexpr std::string_view kTableDateFormat = "%d/%m/%Y";
constexpr std::string_view kHeaderDateFormat = "%d-%m-%Y";

// Wrapped narration lines are indented into the description column; the
// date column lies left of it.
constexpr double kContinuationFrom = 120.0;
constexpr double kContinuationTo = 150.0;
// Lines further apart than this stand in different row blocks.
constexpr double kBlockGap = 11.5;

// A date column too narrow for its date runs it into the value date; such a
// line still opens a row, which then fails to read and is named.
constexpr std::string_view kDatedLinePattern = R"(^\d{2}/\d{2}/\d{4})";
constexpr std::string_view kTransactionLinePattern = R"(^(\d{2}/\d{2}/\d{4})\s+(\d{2}/\d{2}/\d{4}))";
// A figure with paise, wherever it stands in a line.
constexpr std::string_view kFigurePattern = R"(\d\.\d\d(?:\D|$))";
// "Label : value" on the account header, a figure perhaps among its values.
constexpr std::string_view kHeaderFactPattern = R"(^[^:\d]*[A-Za-z][^:\d]*:)";
constexpr std::string_view kLabelLinePattern = R"(^[A-Za-z][A-Za-z ./]*\s:)";
constexpr std::string_view kStatementDatePattern = R"(Date of Statement\s*:\s*(\d{2}-\d{2}-\d{4}))";
constexpr std::string_view kPeriodPattern =  // letters in any case
    R"(Statement From\s*:\s*(\d{2}-\d{2}-\d{4})\s*to\s*(\d{2}-\d{2}-\d{4}))";
constexpr std::string_view kSummaryRowPattern =  // markers in any case
    R"(^([\d,.]+\s?C?R?D?R?)\s+(\d+)\s+(\d+)\s+([\d,.]+)\s+([\d,.]+)\s+([\d,.]+\s?C?R?D?R?)$)";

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

const Patterns& compiled_patterns();

// ---- Small text tools ------------------------------------------------------

enum class LabelTest : std::uint8_t { starts_with, contains };

bool contains(std::string_view text, std::string_view part);
bool passes(LabelTest test, std::string_view line, std::string_view label);

// ---- Lines -----------------------------------------------------------------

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

// True when a line starting at x0 with this text opens a table row.
bool opens_row(double x0, std::string_view text);

// The line these glyphs print, placed where its first glyph stands.
StatementLine statement_line_of(std::string_view text, std::span<const PositionedChar> glyphs);

// Runs of consecutive lines, split where the vertical gap is wider than
// rows stand apart.
std::vector<std::span<const StatementLine>> row_blocks(const std::vector<StatementLine>& lines);

// ---- Amounts -----------------------------------------------------------------

// The table and summary print amounts with Indian digit grouping and, on
// balances, a "CR" or "DR" suffix, which some producers write "Cr" or "dr"
// or set apart by a blank. The sign is the caller's business.
std::optional<Decimal> parse_sbi_amount(std::string_view text);
// A balance marked "DR" is owed to the bank: negative.
std::optional<Decimal> parse_sbi_balance(std::string_view text);
// "CR" or "DR" in any case, a balance's mark printed apart from its figure.
bool is_balance_mark(std::string_view word);

// ---- The table's heading and columns -----------------------------------------

enum class TableMarker : std::uint8_t { none, heading, closer, footer };

// What undated text beside a row's narration columns is.
enum class StrayText : std::uint8_t { narration, furniture, table_end };

// Where a column stands, from the table's heading: between the headings
// beside its own, so that a figure set flush with either edge of its column,
// or centred, stands in it. A word stands in the band when it lies wholly
// between its ends.
struct Band {
  double from = 0.0;
  double to = 0.0;
  bool holds(const LineWord& word) const { return word.x0 >= from && word.x1 <= to; }
};

// The money columns, left to right.
enum MoneyColumn : std::uint8_t { debit_column, credit_column, balance_column };
using MoneyBands = std::array<Band, 3>;

// A balance the statement prints as carried from one page or statement to
// the next ("BALANCE B/F 10,000.00"), and how many rows stand above it.
struct ForwardBalance {
  Decimal balance;
  std::size_t rows_above = 0;
  std::size_t page = 0;
  bool carried = false;  // "C/F" at a page's foot rather than "B/F" at its top
};

// True when the line ends in a row's debit, credit and balance.
bool prints_money_columns(std::string_view line);

// ---- Rows --------------------------------------------------------------------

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
  std::vector<std::string> narration;     // in reading order
  std::vector<Fragment> block_fragments;  // of the current block, put in page order when it ends
  // Where its last line stands: a line within the block gap below it, or
  // at the top of a later page, continues it.
  double last_y = 0.0;
  std::size_t page = 0;
};

// ---- The header block --------------------------------------------------------

struct HeaderFields {
  std::string branch_name;
  std::string customer_id;
  std::string account_product;
  std::string ifsc_code;
  std::string currency_code;
  std::string micr_code;
  std::string nominee_text;
};

// Whether the holder named a nominee: the header prints "Not Available" when not.
bool nominee_registered(const HeaderFields& fields);

// ---- The reader --------------------------------------------------------------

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
  // The statement's printed figures against the rows read, into the report.
  Status check(const DepositAccount& account, ValidationReport& report) const;

 private:
  // The header block (header.cpp).
  void read_statement_date(std::string_view line);
  void read_period(std::string_view line);
  bool read_account_number(std::string_view line);
  void read_header_label(std::string_view line);
  void read_holder_and_address(std::string_view line, bool left_line, bool heading);
  // A line of the header block as page 1 prints it, or a "Label : value"
  // line.
  bool repeats_header(std::string_view line) const;
  // The table's heading and columns (heading.cpp).
  TableMarker table_marker(const StatementLine& line) const;
  bool table_reads_page() const { return table_open_ && table_ended_on_page_ != page_number_; }
  void note_headings(const StatementLine& line);
  void open_table();
  // Narration wraps within the description column: between the headings
  // beside "Description", or where the bank sets it when no heading says.
  bool in_description_column(const StatementLine& line) const;
  // Where a line of a row's block continues its narration: between the
  // transaction dates and the money.
  bool in_narration_columns(const StatementLine& line) const;
  bool reaches_money_columns(const StatementLine& line) const;
  // True for a line of the heading itself ("No." under "Ref No./Cheque").
  bool heading_line(const StatementLine& line) const;
  // The rows (rows.cpp).
  Result<RowCells> row_cells(const StatementLine& line) const;
  std::vector<LineWord> cell_words(const StatementLine& line) const;
  std::optional<RowCells> cells_by_bands(const std::vector<LineWord>& words, const PositionedChar& first_glyph) const;
  // Notes a brought- or carried-forward line; false when the line is none.
  bool read_forward_balance(const StatementLine& line);
  ParseError unread_text(std::string_view line) const;
  // The line without a mark drawn in the margin left of the table (a
  // reader's tick); `text` holds the rest's text when there was one.
  StatementLine without_margin(const StatementLine& line, std::string& text) const;
  bool continues_open_row(const StatementLine& line) const;
  // Undated text of a row's block left of its narration columns (in the
  // date column), or right of them where no heading placed the money.
  Result<StrayText> read_stray_text(const StatementLine& line, bool dated_seen, std::optional<double> first_dated_y,
                                    bool dated_below) const;
  // A line read where no table is open: a row there, or a figure no table
  // reads, is named.
  Status read_outside_table(const StatementLine& line, bool summary_row);
  Status open_row(const StatementLine& line);
  void end_block_fragments();
  void close_row();
  // The summary row (summary.cpp).
  bool read_summary_row(std::string_view line);
  // A summary row the page prints over two lines of one block, read whole.
  void read_split_summary_row(std::span<const StatementLine> block);
  Decimal current_balance() const;
  Status check_forward_balances(std::span<const DepositTransaction> rows, ValidationReport& report) const;
  Status check_against_summary(const DepositAccount& account, ValidationReport& report) const;

  ParseError unread_figures(std::string_view line) const;

  const Patterns& patterns_ = compiled_patterns();

  // Header.
  std::string account_number_;
  HeaderFields fields_;
  std::optional<Date> account_open_date_;
  std::string holder_name_;
  std::vector<std::string> joint_holder_names_;
  std::vector<std::string> address_lines_;
  std::unordered_set<std::string> header_lines_;  // page 1's, above its table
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
  bool summary_title_printed_ = false;  // "Statement Summary" or "Closing Balance" outside the rows

  // Transaction table.
  std::size_t page_number_ = 0;
  bool table_open_ = false;
  std::size_t table_ended_on_page_ = 0;  // text after a page's last row ended its table there
  std::string table_ended_by_;
  bool block_dated_ = false;
  bool block_heading_ = false;  // the block holds the table's heading
  std::vector<LineWord> block_heading_words_;
  // Known once a heading names all three money columns; until then a dated
  // line's last three pieces are its money cells.
  std::optional<MoneyBands> money_bands_;
  std::optional<double> money_columns_from_;  // the Debit heading's left edge
  std::optional<Band> description_band_;
  std::optional<double> value_date_from_;  // where the value-date column starts, right of the dates
  std::optional<double> table_left_;  // the heading's left edge: left of it lies the margin
  std::vector<const StatementLine*> summary_lines_;  // of the block, read together as the summary row
  std::vector<ForwardBalance> forward_balances_;
  std::optional<OpenRow> open_row_;
  std::vector<DepositTransaction> transactions_;
  // Rows printing a figure, not "-", in the debit and in the credit column:
  // what the summary row counts. A row printing "-" twice is kept as a debit
  // of 0 and counted in neither.
  std::uint64_t printed_debits_ = 0;
  std::uint64_t printed_credits_ = 0;
};

}  // namespace venra::sbi_account
