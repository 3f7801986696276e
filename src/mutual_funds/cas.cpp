// The consolidated account statement of an investor's mutual-fund holdings,
// a locked PDF. Page 1 holds the investor's name, address and mobile under
// an "Email Id:" line, then the statement period and a portfolio summary (one
// row per fund house with its cost and market value, and a total row). Then,
// fund house by fund house, folios ("Folio No: 1234567/89 PAN: ABCDE1234F
// KYC: OK PAN: OK") and within each folio its schemes: heading lines, an
// "Opening Unit Balance:" line, the transaction table, and a "Closing Unit
// Balance:" line with the closing units, NAV, cost value and market value.
//
// The lines are read once, top to bottom, with a small state machine; the
// closing line of a scheme files its holding and checks its units against the
// rows, and the portfolio summary is checked against the filed holdings at
// the end. A scheme printed without its closing line ends where the next
// scheme's heading, a folio or the statement's end begins.
//
// This file holds the walk over folios and schemes; page 1's investor block
// and period are read in cas_investor.cpp, the portfolio summary in
// cas_summary.cpp, a scheme's closing line in cas_closing.cpp, its heading in
// cas_header.cpp and its rows in cas_rows.cpp.
#include <algorithm>
#include <cstdio>
#include <exception>
#include <iterator>
#include <map>
#include <string>
#include <utility>
#include <variant>

#include "base/dates.hpp"
#include "base/numbers.hpp"
#include "base/regex.hpp"
#include "base/text.hpp"
#include "decode/pdf/document.hpp"
#include "models/helpers.hpp"
#include "models/period.hpp"
#include "mutual_funds/cas.hpp"
#include "mutual_funds/readers.hpp"

namespace venra {
namespace {

// ---- What the statement prints -----------------------------------------------

constexpr double kLineTolerance = 2.0;
constexpr std::size_t kGatePages = 2;

// Any of these in the glyphs of the first two pages lets a statement in.
constexpr std::array<std::string_view, 5> kGateNeedles = {"CAMS", "KFINTECH", "KARVY",
                                                          "CONSOLIDATED ACCOUNT STATEMENT", "FOLIO NO"};
constexpr std::array<std::string_view, 2> kTitleNeedles = {"CONSOLIDATED ACCOUNT STATEMENT", "CAMSCASWS"};
constexpr std::array<std::string_view, 3> kRegistrarNeedles = {"CAMS", "KFINTECH", "KARVY"};
constexpr std::string_view kFolioNeedle = "FOLIO";

constexpr std::string_view kFileNameDatePattern = R"(_(\d{14})\d*)";
constexpr std::string_view kFileNameDateFormat = "%d%m%Y%H%M%S";
// The whole number as printed, blanks around its slash or dash included:
// "10007010 / 11" and "10007010 / 12" are two folios. A part set off by
// blanks starts with a digit; "- PAN" is no part of it.
constexpr std::string_view kFolioPattern =
    R"((?i)Folio\s*No\s*:\s*([a-zA-Z0-9/\-]+(?:\s*[/\-]\s*\d[a-zA-Z0-9/\-]*)*))";
// A figure with a decimal fraction: an amount, units, a NAV.
constexpr std::string_view kFigurePattern = R"(\d\.\d\d)";
constexpr std::string_view kPanPattern = R"((?i)PAN\s*:\s*([A-Z]{5}\d{4}[A-Z]))";
constexpr std::string_view kKycPattern = R"((?i)KYC\s*:\s*(\S+(?:\s+OK)?))";
constexpr std::string_view kPanKycPattern = R"((?i)PAN\s*:\s*(OK))";

constexpr std::string_view kPortfolioSummaryLine = "portfolio summary";
constexpr std::array<std::string_view, 3> kFundHouseEndings = {" mutual fund", " mf", " fund house"};
constexpr std::string_view kOpeningBalanceLabel = "opening unit balance";
constexpr std::string_view kClosingBalanceLabel = "closing unit balance";
constexpr std::string_view kFolioLine = "folio no";
// The closing figures may wrap onto the line under the closing line.
constexpr std::array<std::string_view, 2> kClosingValueLabels = {"cost value", "market value"};

bool contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

template <std::size_t N>
bool contains_any(std::string_view text, const std::array<std::string_view, N>& parts) {
  return std::any_of(parts.begin(), parts.end(), [&](std::string_view part) { return contains(text, part); });
}

std::optional<Decimal> figure(std::string_view token) { return parse_decimal_without_commas(token); }

std::optional<Date> year_month_day(std::string_view text) { return parse_date(text, "%Y-%m-%d"); }

// Blanks around a folio number's slash are the printer's, not the number's.
bool same_folio(std::string_view a, std::string_view b) {
  auto next = [](std::string_view text, std::size_t& at) {
    while (at < text.size() && text[at] == ' ') ++at;
    return at < text.size() ? text[at++] : '\0';
  };
  std::size_t i = 0, j = 0;
  for (;;) {
    const char x = next(a, i), y = next(b, j);
    if (x != y) return false;
    if (x == '\0') return true;
  }
}

// ---- The walk's state --------------------------------------------------------

struct Idle {};
struct PortfolioSummary {};
struct InFolio {
  std::string folio;
  std::vector<std::string> header_lines;
  // The first heading line printing a figure, lost unless a scheme opens.
  std::optional<ParseError> unread_figures;
};
struct InScheme {
  MutualFundHolding holding;
  std::vector<PlacedTextLine> rows;
};
using CasState = std::variant<Idle, PortfolioSummary, InFolio, InScheme>;

// A filed holding whose closing line left figures to the line under it.
struct OpenClosing {
  std::size_t holding;  // in the walk's holdings
  ClosingFigures found;
};

struct CasPatterns {
  Regex folio{kFolioPattern};
  Regex pan{kPanPattern};
  Regex kyc{kKycPattern};
  Regex pan_kyc{kPanKycPattern};
  Regex figure{kFigurePattern};
};

const CasPatterns& compiled_patterns() {
  static const CasPatterns patterns;
  return patterns;
}

class CasWalk {
 public:
  void generated_date_from_filename(std::string_view filename);
  // The lines of one page, pages in order; takes the lines that become rows
  // of the open scheme.
  Status read_page(std::vector<PlacedTextLine>& lines, bool first_page);
  // The balance warnings gathered so far go to standard error.
  void write_warnings();
  Result<CasResult> finish();

 private:
  Status read_line(PlacedTextLine& line);
  Status read_folio_line(std::string_view text, const RegexMatch& folio);
  void open_scheme(const PlacedTextLine& line, std::string_view text);
  Status close_scheme(std::string_view closing_text);
  Status finish_closing();
  Status close_without_closing_line(std::vector<std::string>* next_heading);
  std::size_t next_heading_start(const std::vector<PlacedTextLine>& rows) const;
  ParseError unread_figures(std::string_view text) const;
  bool prints_figure(std::string_view text) const;
  void leave_folio();

  const CasPatterns& patterns_ = compiled_patterns();
  const TransactionRowPatterns& row_patterns_ = transaction_row_patterns();
  MutualFundsAccount account_;
  ValidationReport report_;
  CasInvestor investor_;
  std::optional<std::vector<TransactionColumn>> columns_;
  std::optional<CasPeriod> period_;
  std::string fund_house_;
  std::optional<std::string> fund_house_in_scheme_;  // on the line before, inside a scheme
  std::string folio_fund_house_;                     // the fund house the open folio is listed under
  std::optional<OpenClosing> open_closing_;
  InvestorPan investor_pan_;
  std::optional<std::string> kyc_, pan_kyc_;
  CasState state_ = Idle{};
  std::size_t page_number_ = 0;  // of the page being read, from 1
  std::optional<ParseError> unread_figures_;  // the first line printing them
  std::vector<MutualFundHolding> holdings_;
  std::vector<MutualFundTransaction> transactions_;
  PortfolioTotals declared_totals_;
  std::string warnings_;
};

void CasWalk::generated_date_from_filename(std::string_view filename) {
  static const Regex file_name_date(kFileNameDatePattern);
  auto found = file_name_date.find(filename);
  if (!found) return;
  auto local = parse_local_datetime(found->str(1), kFileNameDateFormat);
  if (!local) return;
  auto instant = ist_datetime(*local);
  if (!instant) return;
  account_.venra->generatedDate = instant;
  account_.venra->generatedDateDerived = true;
}

Status CasWalk::read_folio_line(std::string_view text, const RegexMatch& folio) {
  std::string number(trim(folio.str(1)));
  // A continuation page repeats the open folio's line ("Folio No: 1234567/89
  // (contd.)") under the same fund house: the folio, and its open scheme, go on.
  const std::string* open_folio = nullptr;
  if (const auto* scheme = std::get_if<InScheme>(&state_); scheme && scheme->holding.folioNo) {
    open_folio = &*scheme->holding.folioNo;
  } else if (const auto* in_folio = std::get_if<InFolio>(&state_)) {
    open_folio = &in_folio->folio;
  }
  if (open_folio && same_folio(*open_folio, number) && fund_house_ == folio_fund_house_) return {};
  folio_fund_house_ = fund_house_;
  std::optional<std::string> pan;
  if (auto found = patterns_.pan.find(text)) pan = std::string(found->str(1));
  investor_pan_.folio_opens(std::move(pan));
  if (auto kyc = patterns_.kyc.find(text)) kyc_ = std::string(kyc->str(1));
  if (auto pan_kyc = patterns_.pan_kyc.find(text)) pan_kyc_ = std::string(pan_kyc->str(1));
  VENRA_CHECK(close_without_closing_line(nullptr));
  leave_folio();
  state_ = InFolio{std::move(number), {}};
  return {};
}

void CasWalk::open_scheme(const PlacedTextLine& line, std::string_view text) {
  InFolio& folio = std::get<InFolio>(state_);
  MutualFundHolding holding = parse_scheme_header(folio.folio, fund_house_, folio.header_lines);
  investor_pan_.first_scheme_opens(investor_.name, folio.header_lines, holding.schemeCode);
  if (auto rest = after_label(text, kOpeningBalanceLabel)) {
    std::vector<std::string> tokens = white_space_pieces(*rest);
    if (!tokens.empty()) {
      if (auto opening = figure(tokens.front()); opening && holding.venra) holding.venra->openingBalance = *opening;
    }
  }
  if (holding.venra) {
    holding.venra->kyc = kyc_;
    holding.venra->panKyc = pan_kyc_;
  }
  state_ = InScheme{std::move(holding), {line}};
}

Status CasWalk::close_scheme(std::string_view closing_text) {
  InScheme& scheme = std::get<InScheme>(state_);
  MutualFundHolding& holding = scheme.holding;
  VENRA_TRY(SchemeRows rows, parse_transaction_block(holding, scheme.rows, columns_, report_.row_level, warnings_));
  std::vector<MutualFundTransaction>& transactions = rows.transactions;

  VENRA_CHECK(tally_period_units(holding, transactions));
  std::move(transactions.begin(), transactions.end(), std::back_inserter(transactions_));

  const std::optional<Decimal> closing_units = closing_unit_balance(closing_text);
  holding.units = closing_units.value_or(Decimal());
  holding.closingUnits = holding.units;
  ClosingFigures found;
  found.units = closing_units.has_value();
  VENRA_CHECK(read_closing_figures(holding, closing_text, found));

  if (closing_units) {
    VENRA_CHECK(add_check(report_, closing_units_check(holding, *closing_units, rows)));
  } else {
    report_.summary_level.pending_checks.push_back(unchecked_closing_units(
        holding, rows.running_balance, "the closing line prints no readable unit balance"));
  }

  std::string folio = holding.folioNo.value_or("");
  holdings_.push_back(std::move(holding));
  state_ = InFolio{std::move(folio), {}};
  open_closing_ = OpenClosing{holdings_.size() - 1, found};
  if (found.nav && found.cost && found.value) return finish_closing();
  return {};
}

Status CasWalk::finish_closing() {
  if (!open_closing_) return {};
  const OpenClosing closing = *std::exchange(open_closing_, std::nullopt);
  return finish_closing_figures(holdings_[closing.holding], closing.found, report_);
}

// Where the next scheme's heading begins among the lines an open scheme took:
// after its last dated row, at the first line that starts left of the
// description column. A wrapped narration starts in that column; a heading
// starts at the page's margin, under the dates.
std::size_t CasWalk::next_heading_start(const std::vector<PlacedTextLine>& rows) const {
  std::size_t after_last_row = 1;  // the opening line comes first
  for (std::size_t i = 1; i < rows.size(); ++i) {
    const std::string spaced = collapse_whitespace(rows[i].text);
    const bool dated = columns_ ? row_patterns_.row_date.is_match(
                                      split_row_by_columns(rows[i].chars, *columns_).text(CasColumn::Date))
                                : row_patterns_.row_date.is_match(spaced);
    if (dated) after_last_row = i + 1;
  }
  for (std::size_t i = after_last_row; i < rows.size(); ++i) {
    const std::string spaced = collapse_whitespace(rows[i].text);
    if (spaced.empty() || is_page_furniture(row_patterns_, to_lower(spaced), spaced)) continue;
    if (!columns_) return i;
    const double description_start = (*columns_)[1].start;
    for (const PositionedChar& glyph : rows[i].chars) {
      if (trim(glyph.text).empty()) continue;
      if (glyph.x0 < description_start) return i;
      break;
    }
  }
  return rows.size();
}

// A scheme left without its closing line ends where the next scheme's heading,
// a folio, the portfolio summary or the statement's end begins. Its rows are
// still read, each with its own scheme, but its holding cannot be filed: the
// closing figures are unknown, so its closing check fails and names it. The
// lines of the next scheme's heading that the open scheme took go back to
// `next_heading`, when given.
Status CasWalk::close_without_closing_line(std::vector<std::string>* next_heading) {
  auto* scheme = std::get_if<InScheme>(&state_);
  if (!scheme) return {};
  const std::size_t heading_start = next_heading_start(scheme->rows);
  if (next_heading) {
    for (std::size_t i = heading_start; i < scheme->rows.size(); ++i) {
      const std::string spaced = collapse_whitespace(scheme->rows[i].text);
      if (!is_page_furniture(row_patterns_, to_lower(spaced), spaced)) next_heading->push_back(spaced);
    }
  }
  scheme->rows.resize(heading_start);
  VENRA_TRY(SchemeRows rows,
            parse_transaction_block(scheme->holding, scheme->rows, columns_, report_.row_level, warnings_));
  std::move(rows.transactions.begin(), rows.transactions.end(), std::back_inserter(transactions_));
  report_.summary_level.pending_checks.push_back(
      unchecked_closing_units(scheme->holding, rows.running_balance, "no closing unit balance line"));
  state_ = Idle{};
  return {};
}

bool is_fund_house_header(std::string_view lower) {
  return std::any_of(kFundHouseEndings.begin(), kFundHouseEndings.end(),
                     [&](std::string_view ending) { return lower.ends_with(ending); });
}

Status CasWalk::read_line(PlacedTextLine& line) {
  auto layout = find_transaction_columns(line);
  const bool is_column_heading = layout.has_value();
  if (layout) columns_ = std::move(layout);
  // A producer that widens word spacing leaves two blanks where the page shows
  // one gap; the labels below are matched word by word, and a fund house must
  // read as the summary's token-joined name does.
  const std::string spaced = collapse_whitespace(line.text);
  std::string_view text = spaced;
  if (text.empty()) return {};
  std::string lower = to_lower(text);
  // The line under a closing line that left figures out may print them,
  // past a page's headings and footer; a line that prints none of them goes
  // on to be read as any other.
  if (open_closing_ && !is_column_heading && !is_page_furniture(row_patterns_, lower, text)) {
    if (contains_any(lower, kClosingValueLabels) && !after_label(text, kOpeningBalanceLabel) &&
        !after_label(text, kClosingBalanceLabel)) {
      const ClosingFigures before = open_closing_->found;
      VENRA_CHECK(read_closing_figures(holdings_[open_closing_->holding], text, open_closing_->found));
      const ClosingFigures& after = open_closing_->found;
      const bool read_any = after.nav != before.nav || after.cost != before.cost || after.value != before.value;
      VENRA_CHECK(finish_closing());
      if (read_any) return {};
    } else {
      VENRA_CHECK(finish_closing());
    }
  }

  if (!period_) period_ = read_statement_period(text, lower);
  if (lower == kPortfolioSummaryLine) {
    VENRA_CHECK(close_without_closing_line(nullptr));
    leave_folio();
    state_ = PortfolioSummary{};
    return {};
  }
  // Inside a scheme such a line is a wrapped narration ("Switch In - From" /
  // "Axis Mutual Fund"). A scheme cut off before its closing line leaves the
  // walk inside it, though, so there the line still heads the next fund house
  // when a folio line follows it directly.
  std::optional<std::string> fund_house_in_scheme = std::exchange(fund_house_in_scheme_, std::nullopt);
  if (is_fund_house_header(lower) && !std::holds_alternative<PortfolioSummary>(state_)) {
    if (std::holds_alternative<InScheme>(state_)) {
      fund_house_in_scheme_ = std::string(text);
    } else {
      fund_house_ = std::string(text);
    }
  }
  if (auto folio = patterns_.folio.find(text)) {
    if (fund_house_in_scheme) fund_house_ = std::move(*fund_house_in_scheme);
    return read_folio_line(text, *folio);
  }

  if (std::holds_alternative<PortfolioSummary>(state_)) {
    if (read_summary_row(text, lower, declared_totals_)) state_ = Idle{};
  } else if (auto* folio = std::get_if<InFolio>(&state_)) {
    if (after_label(text, kOpeningBalanceLabel)) {
      open_scheme(line, text);
    } else if (!is_column_heading && !is_page_furniture(row_patterns_, lower, text) &&
               !printed_on_every_page(line)) {
      // A page may turn inside a scheme's heading; what the new page repeats is no part of it.
      folio->header_lines.emplace_back(text);
      if (!folio->unread_figures && prints_figure(text)) folio->unread_figures = unread_figures(text);
    }
  } else if (auto* scheme = std::get_if<InScheme>(&state_)) {
    if (after_label(text, kClosingBalanceLabel)) return close_scheme(text);
    if (after_label(text, kOpeningBalanceLabel)) {
      // The scheme before printed no closing line; this opening line starts the next.
      std::vector<std::string> heading;
      std::string folio_number = scheme->holding.folioNo.value_or("");
      VENRA_CHECK(close_without_closing_line(&heading));
      state_ = InFolio{std::move(folio_number), std::move(heading)};
      open_scheme(line, text);
      return {};
    }
    if (lower.starts_with(kFolioLine)) return {};
    // A notice printed alike at the foot of every page is no row's narration.
    if (is_column_heading || printed_on_every_page(line)) return {};
    scheme->rows.push_back(std::move(line));
  } else if (!is_column_heading && !unread_figures_ && prints_figure(text) &&
             !is_page_furniture(row_patterns_, lower, text)) {
    // Between the statement's tables a figure belongs to none of them;
    // passed over, it would take what it stands for with it.
    unread_figures_ = unread_figures(text);
  }
  return {};
}

// Fails a statement once the walk has found one (finish): a document that
// holds none is refused as no statement at all.
ParseError CasWalk::unread_figures(std::string_view text) const {
  return ParseError::parse_error("consolidated account statement: figures that no table reads on page " +
                                 std::to_string(page_number_) + ", in line: " + std::string(text));
}

// A date with its time, such as a signature's, is no figure of a table.
bool CasWalk::prints_figure(std::string_view text) const {
  return patterns_.figure.is_match(text) &&
         patterns_.figure.is_match(row_patterns_.date_with_time.replace_all(text, " "));
}

// A folio's heading lines that no opening line follows are read by nothing.
void CasWalk::leave_folio() {
  auto* folio = std::get_if<InFolio>(&state_);
  if (folio && folio->unread_figures && !unread_figures_) unread_figures_ = std::move(folio->unread_figures);
}

Status CasWalk::read_page(std::vector<PlacedTextLine>& lines, bool first_page) {
  ++page_number_;
  if (first_page) investor_ = read_investor_block(lines);
  for (PlacedTextLine& line : lines) {
    VENRA_CHECK(read_line(line));
  }
  return {};
}

void CasWalk::write_warnings() {
  std::fwrite(warnings_.data(), 1, warnings_.size(), stderr);
  warnings_.clear();
}

Result<CasResult> CasWalk::finish() {
  VENRA_CHECK(finish_closing());
  VENRA_CHECK(close_without_closing_line(nullptr));
  leave_folio();
  const bool holds_statement = !holdings_.empty() || !declared_totals_.empty();
  if (holds_statement && unread_figures_) return *unread_figures_;
  if (!investor_.name.empty()) {
    MutualFundsHolder holder;
    holder.name = investor_.name;
    holder.mobile = investor_.mobile;
    holder.address = join_address_lines(investor_.address_lines, "\n");
    holder.pan = investor_pan_.finish();
    account_.profile.emplace().holders.holder.push_back(std::move(holder));
  }
  VENRA_CHECK(check_portfolio_summary(declared_totals_, holdings_, report_));
  if (!holdings_.empty()) {
    MutualFundsSummary& summary = account_.summary.emplace();
    for (const MutualFundHolding& holding : holdings_) {
      if (!holding.venra) continue;
      VENRA_TRY(summary.investmentValue,
                summary.investmentValue.add(holding.venra->totalInvested.value_or(Decimal())));
      VENRA_TRY(summary.currentValue, summary.currentValue.add(holding.venra->currentValue.value_or(Decimal())));
    }
    summary.investment.holdings.holding = std::move(holdings_);
  }
  if (!transactions_.empty()) {
    MutualFundTransactions& block = account_.transactions.emplace();
    if (period_) {
      block.startDate = year_month_day(period_->start);
      block.endDate = year_month_day(period_->end);
    }
    if (const auto period = StatementPeriod::printed(block.startDate, block.endDate)) {
      VENRA_CHECK(add_check(report_, txn_dates_in_period_check(transactions_, *period)));
    }
    block.transaction = std::move(transactions_);
  }
  finalize_validation_report(report_);
  return CasResult{std::move(account_), std::move(report_), holds_statement};
}

// Reads each page as soon as it is extracted and then lets its glyphs and
// lines go, so that a long statement is never held whole: only the open
// scheme's rows outlive their page. The outcome is decided as if the whole
// document had been extracted first and its lines all made before the walk:
// a failed extraction outweighs a refused gate, which outweighs too many
// lines, which outweighs a failed walk; and no balance warning is written
// unless the walk's own outcome is the answer.
class CasPageReader {
 public:
  CasPageReader(PdfExtraction& extraction, std::optional<std::string_view> filename) : extraction_(extraction) {
    if (filename) walk_.generated_date_from_filename(*filename);
  }

  void read_page(std::size_t page) {
    // An exception thrown here would read as a failed page; it waits until
    // the extraction has had its say.
    if (thrown_) return;
    try {
      if (admitted_ && !*admitted_) {
        extraction_.release_page(page);
        return;
      }
      waiting_.push_back(placed_lines(page));
      if (!admitted_ && page + 1 >= kGatePages) decide_gate();
      if (admitted_) walk_waiting_pages();
    } catch (...) {
      thrown_ = std::current_exception();
    }
  }

  Result<ReaderOutput<MutualFundsAccount>> finish(Result<void, DecodeError> extracted) {
    if (!extracted.ok()) return to_parse_error(extracted.error());
    if (thrown_) std::rethrow_exception(thrown_);
    if (!admitted_) {
      // A document shorter than the gate.
      decide_gate();
      walk_waiting_pages();
    }
    if (!*admitted_) return ParseError::invalid_format("Not a mutual fund consolidated account statement");
    if (too_many_lines_) return *too_many_lines_;
    walk_.write_warnings();
    if (walk_failed_) return *walk_failed_;
    VENRA_TRY(CasResult result, walk_.finish());
    // A registrar's name alone lets a document through the gate; an empty
    // record must not then pass as a checked statement.
    if (!result.holds_statement) {
      return ParseError::invalid_format("Not a mutual fund consolidated account statement");
    }
    return ReaderOutput<MutualFundsAccount>{std::move(result.account), std::move(result.report)};
  }

 private:
  // The gate's needles are looked for in the lines of its pages, so that a
  // name painted in any order, or word by word without blank glyphs, reads whole.
  void decide_gate() {
    std::string text;
    for (const std::vector<PlacedTextLine>& lines : waiting_) append_line_texts(text, lines);
    admitted_ = contains_any(to_upper(text), kGateNeedles);
    if (!*admitted_) waiting_.clear();
  }

  // After a failed walk the lines are still made and counted: too many of
  // them anywhere in the document is the answer that outweighs it.
  std::vector<PlacedTextLine> placed_lines(std::size_t page) {
    if (too_many_lines_) {
      extraction_.release_page(page);
      return {};
    }
    std::vector<PlacedTextLine> lines =
        group_placed_text_lines(keep_upright_chars(extraction_.pages[page]), kLineTolerance);
    extraction_.release_page(page);
    if (auto counted = extraction_.count_text_lines(lines.size()); !counted.ok()) {
      too_many_lines_ = to_parse_error(counted.error());
      return {};
    }
    return lines;
  }

  void walk_waiting_pages() {
    for (std::vector<PlacedTextLine>& lines : waiting_) {
      const bool first_page = next_page_++ == 0;
      if (too_many_lines_ || walk_failed_) continue;
      if (auto read = walk_.read_page(lines, first_page); !read.ok()) walk_failed_ = std::move(read).error();
    }
    waiting_.clear();
  }

  PdfExtraction& extraction_;
  CasWalk walk_;
  std::optional<bool> admitted_;  // decided once the gate's pages are in
  std::vector<std::vector<PlacedTextLine>> waiting_;  // pages grouped and not yet walked
  std::size_t next_page_ = 0;     // the first page not yet walked
  std::optional<ParseError> too_many_lines_;
  std::optional<ParseError> walk_failed_;
  std::exception_ptr thrown_;
};

}  // namespace

Result<CasResult> parse_cas_lines(std::vector<std::vector<PlacedTextLine>> pages,
                                  std::optional<std::string_view> filename) {
  CasWalk walk;
  if (filename) walk.generated_date_from_filename(*filename);
  for (std::size_t page = 0; page < pages.size(); ++page) {
    auto read = walk.read_page(pages[page], page == 0);
    if (!read.ok()) {
      walk.write_warnings();
      return std::move(read).error();
    }
  }
  walk.write_warnings();
  return walk.finish();
}

Result<ReaderOutput<MutualFundsAccount>> parse_mutual_funds_cams(ParseContext& context, const ParseInput& input) {
  auto document = cached_pdf_document(context);
  if (!document.ok()) return to_parse_error(document.error());
  PdfExtraction extraction;
  CasPageReader reader(extraction, input.filename);
  auto extracted = extract_pdf_pages(**document, extraction, [&](std::size_t page) { reader.read_page(page); });
  return reader.finish(std::move(extracted));
}

Fingerprint fingerprint_mutual_funds_cams(ParseContext& context) {
  auto document = cached_pdf_document(context);
  if (!document.ok()) return Fingerprint::none();
  std::string page_one = to_upper(cached_pdf_text(**document));
  if (contains_any(page_one, kTitleNeedles)) return Fingerprint::strong("cas-title");
  if (contains_any(page_one, kRegistrarNeedles) && contains(page_one, kFolioNeedle)) {
    return Fingerprint::weak("cas-registrar");
  }
  return Fingerprint::none();
}

}  // namespace venra
