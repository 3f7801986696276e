// The stages of the consolidated account statement reader, exposed for the
// reader's own files and their tests. The entry points the dispatch calls are
// in readers.hpp.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/decimal.hpp"
#include "decode/pdf/extract.hpp"
#include "decode/pdf/lines.hpp"
#include "error/error.hpp"
#include "models/mutual_funds.hpp"
#include "base/regex.hpp"
#include "models/report.hpp"

namespace venra {

// ---- Transaction table columns ---------------------------------------------

enum class CasColumn : std::uint8_t { Date, Transaction, Amount, Units, Price, Balance };

// One column of a transaction table: glyphs whose midpoint lies in
// [start, end) belong to it.
struct TransactionColumn {
  CasColumn name = CasColumn::Date;
  double start = 0;
  double end = 0;
};

// The texts a row's glyphs gave each column; a column that received no glyph
// has none, which callers read as the empty text.
struct RowCells {
  std::array<std::optional<std::string>, 6> texts;

  const std::optional<std::string>& cell(CasColumn column) const { return texts[static_cast<std::size_t>(column)]; }
  std::string_view text(CasColumn column) const {
    const auto& found = cell(column);
    return found ? std::string_view(*found) : std::string_view();
  }
};

// The column layout a transaction heading row sets up (Date, Transaction,
// Amount, Units, then Price and Balance when printed), or nothing when the
// line is not such a heading: the figures stand right-aligned under their
// headings, so the headings' right edges place the columns.
std::optional<std::vector<TransactionColumn>> find_transaction_columns(const PlacedTextLine& line);

// The row's visible glyphs distributed into the columns word by word (glyphs
// no more than a hair apart), each word to the column that holds its
// midpoint, each column's glyphs read left to right with a blank across a
// gap. A word that straddles two columns is never split between them.
RowCells split_row_by_columns(const std::vector<PositionedChar>& glyphs, const std::vector<TransactionColumn>& columns);

// ---- Transaction rows --------------------------------------------------------

// The row stage's fixed patterns.
struct TransactionRowPatterns {
  TransactionRowPatterns();
  Regex row_date;
  std::array<Regex, 3> run_together;
  Regex dividend;
  Regex reinvest;
  Regex stp;
  Regex date_with_time;  // "2024.05.01 10:20:30", a signature's
  Regex stamp_date;      // a signature stamp's "Date: 2024.05.01 10:20:30 +05'30'" line
};

// The one compiled copy, shared by every statement and thread.
const TransactionRowPatterns& transaction_row_patterns();

// Page headings and footers that stand wherever a page turns: the page
// number, the statement's title, the period line, a table heading whose
// `description` (the text where a row's description stands, or the whole
// line outside the table) begins "Date", and the two lines of a signature
// stamp drawn into the page. None of them belongs to a scheme's heading or
// continues a row's description.
bool is_page_furniture(const TransactionRowPatterns& patterns, std::string_view lower_line, std::string_view description);

// The rest of a line that begins with `label` (lower-case words, one blank
// between them), the label matched in any case and with blanks either side
// of its colon: "Closing Unit Balance : 922.215". None when the line does not
// begin with the label and its colon.
std::optional<std::string_view> after_label(std::string_view text, std::string_view label);

// The first token of a figure cell, commas dropped and brackets read as a
// minus sign; nothing when it is no number.
std::optional<Decimal> parse_amount_cell(std::string_view text);

// The category and the direction of a row, from its lower-cased description
// and its units (none when the row printed no units).
struct CasClassification {
  MutualFundTransactionCategory category = MutualFundTransactionCategory::UNKNOWN;
  MutualFundTransactionType type = MutualFundTransactionType::OTHERS;
  std::optional<Decimal> dividend_rate;
};
CasClassification classify_cas_transaction(std::string_view lower_description, const std::optional<Decimal>& units);

// What a scheme's rows give: its transactions and the unit balance they leave.
struct SchemeRows {
  std::vector<MutualFundTransaction> transactions;
  // The unit balance the rows leave, two ways: carried by the running
  // balance, which takes up each printed balance that breaks the chain, and
  // as the opening balance plus every row's units, which ignores them.
  Decimal running_balance;
  Decimal units_total;
  // The unit balance the last row printed, when no later row moved units
  // without printing one and every printed balance kept the chain: the
  // closing line prints that same figure.
  std::optional<Decimal> last_printed_balance;
};

// The transactions of one scheme's lines, in row order. Tax lines set the
// fees of the transaction above them, wrapped lines extend its narration, and
// an undated tax banner that prints an amount ("*** TDS on IDCW *** 12.50")
// becomes a transaction of its tax class on the day of the row above. An
// undated line whose figures are words of its own text ("*** SIP Registered
// 5,000.00 p.m. ***") goes on the narration above, or the first row's.
// Every row that prints a unit balance is compared with the running balance
// (opening balance plus units) in `row_level`; a mismatch adds one warning
// line to `warnings` (for standard error), is recorded, and reading goes on
// from the printed balance. Fails (parse_error, naming the scheme and the
// line) on a figure that does not read, on a dated row or a tax line when no
// column heading has placed the columns, on a tax line above every row, on an
// information line in a scheme with no row, on figures on a line that is no
// row, tax line or banner, and when a sum leaves the decimal range.
Result<SchemeRows> parse_transaction_block(
    const MutualFundHolding& holding, const std::vector<PlacedTextLine>& lines,
    const std::optional<std::vector<TransactionColumn>>& columns, RowLevel& row_level, std::string& warnings);

// How far a unit balance may stray from the units before it and still match.
Decimal unit_balance_tolerance();

// How errors and checks name a scheme: its name, ISIN and folio as printed.
std::string scheme_label(const MutualFundHolding& holding);

// ---- Scheme header -----------------------------------------------------------

// The heading stage's fixed patterns.
struct SchemeHeaderPatterns {
  SchemeHeaderPatterns();
  Regex isin_whole;
  Regex isin_part;
  Regex nominee;
  Regex nominee_field;
  Regex advisor;
  Regex registrar_field;
  Regex scheme_code;
  Regex former_name;
  Regex holding_mode;
  Regex blanks;
  Regex trailing_punctuation;
};

// The one compiled copy, shared by every statement and thread.
const SchemeHeaderPatterns& scheme_header_patterns();

// A new holding from the lines printed above a scheme's opening balance:
// scheme code and name, ISIN (rejoined when wrapped), advisor, registrar and
// first nominee. Every field found, the second and third nominees' included,
// is kept out of the name. Never fails; what it does not find stays empty.
MutualFundHolding parse_scheme_header(std::string_view folio, std::string_view amc,
                                      const std::vector<std::string>& heading_lines);

// ---- Page 1: the investor block and the statement period ---------------------

// The investor page 1 names.
struct CasInvestor {
  std::string name;
  std::vector<std::string> address_lines;
  std::optional<std::string> mobile;
};

// The investor's name, address lines and mobile from page 1's lines: the
// block under the "Email Id:" line, left of the notice printed beside it, up
// to its "Mobile:" line. A phone, mobile or e-mail line ("Phone Res:
// 02227891111") is no address line. Never fails; what the page does not
// print stays empty.
CasInvestor read_investor_block(const std::vector<PlacedTextLine>& page);

// The investor's own PAN among those the folio lines print. A folio is
// listed under its first holder, who need not be the investor (a minor's
// folio with the investor as guardian): its PAN is that holder's. A folio
// tells its first holder on the line under the folio line, above its first
// scheme's own heading (the line that holds the scheme code).
class InvestorPan {
 public:
  // A new folio, whose line printed `pan` (none when it prints none).
  void folio_opens(std::optional<std::string> pan);
  // The open folio's first scheme opens: `heading_lines` stood above its
  // opening balance and `scheme_code` is the code its heading gave. The
  // folio is the investor's when the first line is `investor_name` (as page 1
  // prints it, in any case and spacing, with or without a title); someone
  // else's when another line stands above the scheme's code; untold
  // otherwise.
  void first_scheme_opens(std::string_view investor_name, const std::vector<std::string>& heading_lines,
                          const std::optional<std::string>& scheme_code);
  // The PAN of the first folio of the investor's that prints one; where no
  // folio is told as the investor's, that of the first untold folio; none
  // where every folio printing a PAN is someone else's.
  std::optional<std::string> finish();

 private:
  enum class Holder : std::uint8_t { investor, someone_else, untold };
  void settle(Holder holder);

  std::optional<std::string> open_folio_pan_;
  bool open_folio_settled_ = true;
  std::optional<std::string> investor_pan_;
  std::optional<std::string> untold_pan_;
};

// The statement period's first and last day, as normalize_date_text gives them.
struct CasPeriod {
  std::string start;
  std::string end;
};

// The period a line prints ("01-Jan-2024 To 31-Dec-2024", `lower` its
// lower-cased text); none when the line is no such period.
std::optional<CasPeriod> read_statement_period(std::string_view text, std::string_view lower);

// ---- The portfolio summary -----------------------------------------------------

struct FundHouseTotals {
  Decimal invested;
  Decimal value;
};

// The cost and market value the summary prints, per fund house (byte order of
// their names: the checks' order) and for the whole portfolio.
struct PortfolioTotals {
  std::map<std::string, FundHouseTotals> fund_houses;
  std::optional<FundHouseTotals> total;

  bool empty() const { return fund_houses.empty() && !total; }
};

// Takes one line under "Portfolio Summary" into `totals`: a fund house's row
// (its name holding a fund-house word, then cost and market value) or the
// "Total"/"Grand Total" row. True at the total row, which ends the summary.
bool read_summary_row(std::string_view text, std::string_view lower, PortfolioTotals& totals);

// Each fund house's printed cost and market value against its filed
// holdings, and the total against all of them, within a rupee; a fund house
// with no holding filed fails its check. Fails only when a sum leaves the
// decimal range.
Status check_portfolio_summary(const PortfolioTotals& declared_totals, const std::vector<MutualFundHolding>& holdings,
                               ValidationReport& report);

// ---- The closing line ------------------------------------------------------------

// The figures a scheme's closing lines printed so far; the closing units
// (`units`) only ever on the closing line itself.
struct ClosingFigures {
  bool units = false;
  bool nav = false;
  bool cost = false;
  bool value = false;
};

// The closing units a "Closing Unit Balance:" line prints; none when the line
// prints no readable figure after its label.
std::optional<Decimal> closing_unit_balance(std::string_view closing_text);

// The NAV, its date, the cost value and the market value a closing line (or
// the line its figures wrapped onto) prints, into the holding, each one found
// marked in `found`. A figure printed beside its label must read: a
// misprinted one is refused by name (parse_error), never taken for 0.
Status read_closing_figures(MutualFundHolding& holding, std::string_view line_text, ClosingFigures& found);

// Once the scheme's closing lines are all read: the unrealised gain from
// cost and market value; the market value against the closing units at the
// NAV ("{isin}_market_value_match", within the shared tolerance) when all
// three are printed; and a failed check naming each of NAV, cost and market
// value that no closing line printed, its field left out rather than taken
// for 0.
Status finish_closing_figures(MutualFundHolding& holding, const ClosingFigures& found, ValidationReport& report);

// The units a scheme's rows bought and sold, and how many rows did each,
// into its holding. Fails only when a sum leaves the decimal range.
Status tally_period_units(MutualFundHolding& holding, const std::vector<MutualFundTransaction>& transactions);

// The closing units against the balance the rows leave: to the last place
// where the last row printed its balance, else within half a unit in the
// last place the closing line prints.
Result<ValidationCheck> closing_units_check(const MutualFundHolding& holding, const Decimal& closing,
                                           const SchemeRows& rows);

// The closing check of a scheme whose closing units the statement does not
// give: nothing to compare with, so it fails and says why.
ValidationCheck unchecked_closing_units(const MutualFundHolding& holding, const Decimal& rows_units,
                                        std::string_view reason);

// ---- Checks ------------------------------------------------------------------------

// A check's name from what it is about and what it checks, lower-cased with
// blanks as underscores: "Axis Mutual Fund" and "_value_match" give
// "axis_mutual_fund_value_match".
std::string check_name(std::string_view pattern_suffix, std::string_view fund_house);

// A printed figure against the reader's own, passing within `tolerance`
// either way; the difference is kept whether it passes or not.
Result<ValidationCheck> compared_check(std::string name, const Decimal& declared, const Decimal& computed,
                                       const Decimal& tolerance, std::string note);

// ---- The statement walk ------------------------------------------------------

struct CasResult {
  MutualFundsAccount account;
  ValidationReport report;
  // A scheme was completed or a portfolio-summary row read: without either
  // the document carries nothing of a statement, whatever its gate text said.
  bool holds_statement = false;
};

// The record and its finished report from the statement's page lines, with
// the balance warnings written to standard error. Fails (parse_error) on a
// scheme's line that parse_transaction_block refuses, on a NAV, cost or market
// value that a closing line prints but that does not read, and when a sum leaves
// the decimal range.
Result<CasResult> parse_cas_lines(std::vector<std::vector<PlacedTextLine>> pages,
                                  std::optional<std::string_view> filename);

}  // namespace venra
