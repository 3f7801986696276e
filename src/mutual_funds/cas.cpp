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
#include "mutual_funds/cas.hpp"
#include "mutual_funds/readers.hpp"

namespace venra {
namespace {

// ---- What the statement prints -----------------------------------------------

constexpr double kLineTolerance = 2.0;
constexpr double kInvestorColumnLimit = 200.0;  // the investor block stands left of this
// Past that edge a long name goes on while its glyphs follow at word gaps, a
// glyph's height at most; the notice beside the block stands further off.
constexpr double kNameGapShare = 1.0;
constexpr std::size_t kGatePages = 2;

// Any of these in the glyphs of the first two pages lets a statement in.
constexpr std::array<std::string_view, 5> kGateNeedles = {"CAMS", "KFINTECH", "KARVY",
                                                          "CONSOLIDATED ACCOUNT STATEMENT", "FOLIO NO"};
constexpr std::array<std::string_view, 2> kTitleNeedles = {"CONSOLIDATED ACCOUNT STATEMENT", "CAMSCASWS"};
constexpr std::array<std::string_view, 3> kRegistrarNeedles = {"CAMS", "KFINTECH", "KARVY"};
constexpr std::string_view kFolioNeedle = "FOLIO";

constexpr std::string_view kFileNameDatePattern = R"(_(\d{14})\d*)";
constexpr std::string_view kFileNameDateFormat = "%d%m%Y%H%M%S";
constexpr std::string_view kEmailLabelPattern = R"((?i)Email\s*Id\s*:)";
constexpr std::string_view kMobilePattern = R"((?i)Mobile\s*:\s*([+\d]+))";
constexpr std::string_view kOfficePhonePattern = R"((?i)^\s*Phone\s+Off\s*:)";
constexpr std::string_view kPeriodDatePattern = R"(^\d{2}-\S{3}-\d{4})";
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

constexpr std::array<std::string_view, 2> kTotalRows = {"total ", "grand total "};
constexpr std::string_view kTotalKey = "TOTAL_PORTFOLIO";
constexpr std::array<std::string_view, 4> kFundHouseWords = {"mutual", "fund", "mf", "amc"};

bool contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

template <std::size_t N>
bool contains_any(std::string_view text, const std::array<std::string_view, N>& parts) {
  return std::any_of(parts.begin(), parts.end(), [&](std::string_view part) { return contains(text, part); });
}

std::optional<Decimal> figure(std::string_view token) { return parse_decimal_without_commas(token); }

std::optional<Date> year_month_day(std::string_view text) { return parse_date(text, "%Y-%m-%d"); }

// The labels of a closing line with one blank after each colon and none
// before it, however the statement spaced them: "Balance :922.215" reads as
// "Balance: 922.215".
std::string tight_colons(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 8);
  for (std::size_t at = 0; at < text.size(); ++at) {
    if (text[at] != ':') {
      out += text[at];
      continue;
    }
    while (!out.empty() && out.back() == ' ') out.pop_back();
    out += ": ";
    while (at + 1 < text.size() && text[at + 1] == ' ') ++at;
  }
  return std::string(trim(out));
}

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

// The glyphs of a line that belong to the investor block: those starting left
// of the notice beside it, and then those that go on from them at word gaps,
// so that a long name is not cut where it crosses the notice's edge.
std::vector<PositionedChar> investor_glyphs(const PlacedTextLine& line) {
  std::vector<PositionedChar> kept;
  std::vector<PositionedChar> blanks;  // past the edge, kept only when a word follows them
  std::optional<double> reach;         // the right edge of the last visible glyph kept
  for (const PositionedChar& glyph : line.chars) {
    const bool blank = trim(glyph.text).empty();
    if (glyph.x0 < kInvestorColumnLimit) {
      kept.push_back(glyph);
      if (!blank) reach = glyph.x1;
      continue;
    }
    if (!reach) break;
    if (blank) {
      blanks.push_back(glyph);
      continue;
    }
    if (!(glyph.x0 - *reach <= kNameGapShare * std::abs(glyph.y1 - glyph.y0))) break;
    kept.insert(kept.end(), blanks.begin(), blanks.end());
    blanks.clear();
    kept.push_back(glyph);
    reach = glyph.x1;
  }
  return kept;
}

std::string check_name(std::string_view pattern_suffix, std::string_view fund_house) {
  std::string name(fund_house);
  name += pattern_suffix;
  std::replace(name.begin(), name.end(), ' ', '_');
  return to_lower(name);
}

// A printed figure against the reader's own, passing within `tolerance`
// either way; the difference is kept whether it passes or not.
Result<ValidationCheck> compared_check(std::string name, const Decimal& declared, const Decimal& computed,
                                       const Decimal& tolerance, std::string note) {
  VENRA_TRY(Decimal delta, declared.sub(computed));
  ValidationCheck check;
  check.name = std::move(name);
  check.passed = delta.abs() <= tolerance;
  check.source = CheckSource::declared;
  check.declared = declared;
  check.computed = computed;
  check.delta = delta;
  check.note = std::move(note);
  return check;
}

// One check per scheme, named by its ISIN (by its name when it prints none).
std::string closing_units_check_name(const MutualFundHolding& holding) {
  std::string key = holding.isin.value_or("");
  if (key.empty() && holding.venra && holding.venra->schemeName) key = *holding.venra->schemeName;
  return check_name("_closing_units_match", key.empty() ? "scheme" : key);
}

// The closing units must be the balance the rows leave. Where the last row
// printed it, the closing line prints the same figure, to the last place; else
// as the running balance carries it, or, where a row's printed balance broke
// the chain (a row failure already), as the rows' units add up from the
// opening balance.
Result<ValidationCheck> closing_units_check(const MutualFundHolding& holding, const Decimal& closing,
                                           const SchemeRows& rows) {
  if (rows.last_printed_balance) {
    return compared_check(closing_units_check_name(holding), closing, *rows.last_printed_balance, Decimal(),
                          "scheme: " + scheme_label(holding));
  }
  Decimal reference = rows.running_balance;
  VENRA_TRY(Decimal off_running, closing.sub(rows.running_balance));
  VENRA_TRY(Decimal off_total, closing.sub(rows.units_total));
  if (off_running.abs() > unit_balance_tolerance() && off_total.abs() <= unit_balance_tolerance()) {
    reference = rows.units_total;
  }
  return compared_check(closing_units_check_name(holding), closing, reference, unit_balance_tolerance(),
                        "scheme: " + scheme_label(holding));
}

// The closing check of a scheme whose closing units the statement does not
// give: nothing to compare with, so it fails and says why.
ValidationCheck unchecked_closing_units(const MutualFundHolding& holding, const Decimal& rows_units,
                                        std::string_view reason) {
  ValidationCheck check;
  check.name = closing_units_check_name(holding);
  check.passed = false;
  check.source = CheckSource::declared;
  check.computed = rows_units;
  check.note = "scheme: " + scheme_label(holding) + " (" + std::string(reason) + ")";
  return check;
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

// The figures a scheme's closing lines printed so far.
struct ClosingFigures {
  bool nav = false;
  bool cost = false;
  bool value = false;
};

// A filed holding whose closing line left figures to the line under it.
struct OpenClosing {
  std::size_t holding;  // in the walk's holdings
  ClosingFigures found;
};

struct FundHouseTotals {
  Decimal invested;
  Decimal value;
};

struct Investor {
  std::string name;
  std::vector<std::string> address_lines;
  std::optional<std::string> mobile;
};

struct CasPatterns {
  Regex email_label{kEmailLabelPattern};
  Regex mobile{kMobilePattern};
  Regex office_phone{kOfficePhonePattern};
  Regex period_date{kPeriodDatePattern};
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
  void read_investor_block(const std::vector<PlacedTextLine>& page);
  Status read_line(PlacedTextLine& line);
  void read_statement_period(std::string_view text, std::string_view lower);
  Status read_folio_line(std::string_view text, const RegexMatch& folio);
  void open_scheme(const PlacedTextLine& line, std::string_view text);
  Status close_scheme(std::string_view closing_text);
  Status read_closing_figures(MutualFundHolding& holding, std::string_view line_text, ClosingFigures& found);
  Status finish_closing();
  Status close_without_closing_line(std::vector<std::string>* next_heading);
  std::size_t next_heading_start(const std::vector<PlacedTextLine>& rows) const;
  bool read_summary_row(std::string_view text, std::string_view lower);
  Status fund_house_checks();
  ParseError unread_figures(std::string_view text) const;
  void leave_folio();

  const CasPatterns& patterns_ = compiled_patterns();
  const TransactionRowPatterns& row_patterns_ = transaction_row_patterns();
  MutualFundsAccount account_;
  ValidationReport report_;
  Investor investor_;
  std::optional<std::vector<TransactionColumn>> columns_;
  std::optional<std::string> period_start_, period_end_;
  std::string fund_house_;
  std::optional<std::string> fund_house_in_scheme_;  // on the line before, inside a scheme
  std::string folio_fund_house_;                     // the fund house the open folio is listed under
  std::optional<OpenClosing> open_closing_;
  std::optional<std::string> holder_pan_, kyc_, pan_kyc_;
  CasState state_ = Idle{};
  std::size_t page_number_ = 0;  // of the page being read, from 1
  std::optional<ParseError> unread_figures_;  // the first line printing them
  std::vector<MutualFundHolding> holdings_;
  std::vector<MutualFundTransaction> transactions_;
  std::map<std::string, FundHouseTotals> declared_totals_;  // byte order: the checks' order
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

void CasWalk::read_investor_block(const std::vector<PlacedTextLine>& page) {
  bool in_block = false;
  for (const PlacedTextLine& line : page) {
    if (trim(line.text).empty()) continue;
    // Words are told apart by the gaps between them, as in any line: some
    // statements paint the investor block without a single blank glyph.
    const std::string left = collapse_whitespace(join_glyph_words(investor_glyphs(line)));
    std::string_view left_text = left;
    if (left_text.empty()) continue;
    if (patterns_.email_label.is_match(left_text)) {
      in_block = true;
      continue;
    }
    if (auto mobile = patterns_.mobile.find(left_text)) {
      investor_.mobile = std::string(mobile->str(1));
      return;
    }
    if (!in_block || patterns_.office_phone.is_match(left_text)) continue;
    if (investor_.name.empty()) {
      investor_.name = std::string(left_text);
    } else {
      investor_.address_lines.emplace_back(left_text);
    }
  }
}

void CasWalk::read_statement_period(std::string_view text, std::string_view lower) {
  constexpr std::string_view kSeparator = " to ";
  std::size_t at = lower.find(kSeparator);
  if (at == std::string_view::npos || lower.find(kSeparator, at + kSeparator.size()) != std::string_view::npos) return;
  if (!patterns_.period_date.is_match(trim(lower.substr(0, at))) ||
      !patterns_.period_date.is_match(trim(lower.substr(at + kSeparator.size())))) {
    return;
  }
  // The lower-cased copy may differ in length from the line (full case
  // mapping), so the line itself is split again at its own separator.
  std::string text_lower_ascii(text);
  for (char& c : text_lower_ascii) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  }
  std::size_t own = text_lower_ascii.find(kSeparator);
  if (own == std::string::npos) return;
  period_start_ = normalize_date_text(trim(text.substr(0, own)));
  period_end_ = normalize_date_text(trim(text.substr(own + kSeparator.size())));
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
  if (!holder_pan_) {
    if (auto pan = patterns_.pan.find(text)) holder_pan_ = std::string(pan->str(1));
  }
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

  Decimal buy_units, sell_units;
  std::uint32_t buy_count = 0, sell_count = 0;
  for (const MutualFundTransaction& transaction : transactions) {
    if (!transaction.venra) continue;
    const Decimal& units = transaction.venra->units;
    bool buying = false, selling = false;
    if (transaction.type == MutualFundTransactionType::BUY) {
      buying = true;
    } else if (transaction.type == MutualFundTransactionType::SELL) {
      selling = true;
    } else if (!units.is_zero()) {
      (units.is_negative() ? selling : buying) = true;
    }
    if (buying) {
      VENRA_TRY(buy_units, buy_units.add(units.abs()));
      ++buy_count;
    } else if (selling) {
      VENRA_TRY(sell_units, sell_units.add(units.abs()));
      ++sell_count;
    }
  }
  if (holding.venra) {
    holding.venra->periodBuyUnits = buy_units;
    holding.venra->periodSellUnits = sell_units;
    holding.venra->periodBuyCount = buy_count;
    holding.venra->periodSellCount = sell_count;
  }
  std::move(transactions.begin(), transactions.end(), std::back_inserter(transactions_));

  std::optional<Decimal> closing_units;
  if (auto rest = after_label(closing_text, kClosingBalanceLabel)) {
    std::vector<std::string> tokens = white_space_pieces(*rest);
    if (!tokens.empty()) closing_units = figure(tokens.front());
  }
  holding.units = closing_units.value_or(Decimal());
  holding.closingUnits = holding.units;
  ClosingFigures found;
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

// The NAV, cost value and market value a closing line prints, into the
// holding. A figure printed beside its label must read: a misprinted one is
// refused by name, never taken for 0.
Status CasWalk::read_closing_figures(MutualFundHolding& holding, std::string_view line_text,
                                     ClosingFigures& found) {
  auto closing_figure = [&](std::string_view label, std::string_view text) -> Result<Decimal> {
    std::optional<Decimal> value = figure(text);
    if (value) return *value;
    return ParseError::parse_error("consolidated account statement, " + scheme_label(holding) + ": unreadable " +
                                   std::string(label) + " '" + std::string(text) + "' in the closing line '" +
                                   std::string(line_text) + "'");
  };
  std::vector<std::string> tokens = white_space_pieces(tight_colons(line_text));
  std::vector<std::string> lower;
  lower.reserve(tokens.size());
  for (const std::string& token : tokens) lower.push_back(to_lower(token));
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    const bool has_next = i + 1 < tokens.size();
    if (lower[i] == "value:" && i > 0 && lower[i - 1] == "cost" && has_next && holding.venra) {
      VENRA_TRY(holding.venra->totalInvested, closing_figure("Total Cost Value", tokens[i + 1]));
      found.cost = true;
    } else if (lower[i] == "nav" && i + 2 < tokens.size() && lower[i + 1] == "on" && holding.venra) {
      std::string date;
      for (char c : tokens[i + 2]) {
        if (c != ':') date += c;
      }
      holding.venra->navDate = year_month_day(normalize_date_text(date));
    } else if (lower[i] == "inr" && has_next) {
      // "NAV on 31-Dec-2024: INR 45.67" and "Market Value on 31-Dec-2024: INR 56,390.12".
      for (std::size_t back = 1; back <= 4 && back <= i; ++back) {
        const std::string& label = lower[i - back];
        if (label == "nav") {
          VENRA_TRY(Decimal value, closing_figure("NAV", tokens[i + 1]));
          holding.rate = value;
          holding.nav = value;
          found.nav = true;
          break;
        }
        if (label == "market") {
          VENRA_TRY(Decimal value, closing_figure("Market Value", tokens[i + 1]));
          if (holding.venra) holding.venra->currentValue = value;
          found.value = true;
          break;
        }
      }
    }
  }
  return {};
}

// The scheme's closing figures are all in: the unrealised gain follows from
// them, and each figure no closing line printed is named in a failed check,
// its field left out rather than taken for 0.
Status CasWalk::finish_closing() {
  if (!open_closing_) return {};
  const OpenClosing closing = *std::exchange(open_closing_, std::nullopt);
  MutualFundHolding& holding = holdings_[closing.holding];
  if (!holding.venra) return {};
  MutualFundHoldingExtension& extension = *holding.venra;
  if (extension.totalInvested && extension.currentValue) {
    VENRA_TRY(extension.unrealizedPl, extension.currentValue->sub(*extension.totalInvested));
  }
  std::string missing;
  for (const auto& [printed, label] : {std::pair{closing.found.nav, "NAV"},
                                       std::pair{closing.found.cost, "Total Cost Value"},
                                       std::pair{closing.found.value, "Market Value"}}) {
    if (printed) continue;
    missing += missing.empty() ? "no " : ", no ";
    missing += label;
  }
  if (missing.empty()) return {};
  std::string key = holding.isin.value_or("");
  if (key.empty() && extension.schemeName) key = *extension.schemeName;
  ValidationCheck check;
  check.name = check_name("_closing_figures_printed", key.empty() ? "scheme" : key);
  check.passed = false;
  check.source = CheckSource::declared;
  check.note = "scheme: " + scheme_label(holding) + " (the closing lines print " + missing + ")";
  report_.summary_level.pending_checks.push_back(std::move(check));
  return {};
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

bool CasWalk::read_summary_row(std::string_view text, std::string_view lower) {
  std::vector<std::string> tokens = white_space_pieces(text);
  std::optional<Decimal> cost, value;
  if (tokens.size() > 2) {
    cost = figure(tokens[tokens.size() - 2]);
    value = figure(tokens.back());
  }
  if (std::any_of(kTotalRows.begin(), kTotalRows.end(), [&](std::string_view row) { return lower.starts_with(row); })) {
    if (cost && value) declared_totals_[std::string(kTotalKey)] = {*cost, *value};
    return true;
  }
  if (!cost || !value) return false;
  std::string name;
  for (std::size_t i = 0; i + 2 < tokens.size(); ++i) {
    if (i > 0) name += ' ';
    name += tokens[i];
  }
  if (contains_any(to_lower(name), kFundHouseWords)) declared_totals_[name] = {*cost, *value};
  return false;
}

// The summary's figures are printed to the paisa but the holdings' are
// rounded per scheme, so a rupee either way is still a match.
Result<ValidationCheck> summary_check(std::string name, const Decimal& declared, const Decimal& computed,
                                      std::string note) {
  return compared_check(std::move(name), declared, computed, Decimal::from_int(1), std::move(note));
}

Status CasWalk::fund_house_checks() {
  if (declared_totals_.empty()) return {};
  std::map<std::string, FundHouseTotals> computed;
  for (const MutualFundHolding& holding : holdings_) {
    FundHouseTotals& totals = computed[holding.amc.value_or("")];
    if (!holding.venra) continue;
    VENRA_TRY(totals.invested, totals.invested.add(holding.venra->totalInvested.value_or(Decimal())));
    VENRA_TRY(totals.value, totals.value.add(holding.venra->currentValue.value_or(Decimal())));
  }
  Decimal invested_sum, value_sum;
  for (const auto& [name, declared] : declared_totals_) {
    if (name == kTotalKey) continue;
    auto found = computed.find(name);
    if (found == computed.end()) {
      ValidationCheck check;
      check.name = check_name("_invested_match", name);
      check.passed = false;
      check.declared = declared.invested;
      check.computed = Decimal();
      check.delta = declared.invested;
      check.note = "amc: " + name + " (no parsed schemes found)";
      report_.summary_level.pending_checks.push_back(std::move(check));
      continue;
    }
    VENRA_TRY(invested_sum, invested_sum.add(found->second.invested));
    VENRA_TRY(value_sum, value_sum.add(found->second.value));
    VENRA_CHECK(add_check(report_, summary_check(check_name("_invested_match", name), declared.invested,
                                                 found->second.invested, "amc: " + name)));
    VENRA_CHECK(add_check(report_, summary_check(check_name("_value_match", name), declared.value,
                                                 found->second.value, "amc: " + name)));
  }
  if (auto total = declared_totals_.find(std::string(kTotalKey)); total != declared_totals_.end()) {
    VENRA_CHECK(add_check(report_, summary_check("overall_invested_match", total->second.invested, invested_sum,
                                                 "overall portfolio")));
    VENRA_CHECK(add_check(report_, summary_check("overall_value_match", total->second.value, value_sum,
                                                 "overall portfolio")));
  }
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

  if (!period_start_) read_statement_period(text, lower);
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
    if (read_summary_row(text, lower)) state_ = Idle{};
  } else if (auto* folio = std::get_if<InFolio>(&state_)) {
    if (after_label(text, kOpeningBalanceLabel)) {
      open_scheme(line, text);
    } else if (!is_column_heading && !is_page_furniture(row_patterns_, lower, text)) {
      // A page may turn inside a scheme's heading; what the new page repeats is no part of it.
      folio->header_lines.emplace_back(text);
      if (!folio->unread_figures && patterns_.figure.is_match(text)) folio->unread_figures = unread_figures(text);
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
    if (is_column_heading) return {};
    scheme->rows.push_back(std::move(line));
  } else if (!is_column_heading && !unread_figures_ && patterns_.figure.is_match(text)) {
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

// A folio's heading lines that no opening line follows are read by nothing.
void CasWalk::leave_folio() {
  auto* folio = std::get_if<InFolio>(&state_);
  if (folio && folio->unread_figures && !unread_figures_) unread_figures_ = std::move(folio->unread_figures);
}

Status CasWalk::read_page(std::vector<PlacedTextLine>& lines, bool first_page) {
  ++page_number_;
  if (first_page) read_investor_block(lines);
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
    holder.pan = holder_pan_;
    account_.profile.emplace().holders.holder.push_back(std::move(holder));
  }
  VENRA_CHECK(fund_house_checks());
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
    if (period_start_) block.startDate = year_month_day(*period_start_);
    if (period_end_) block.endDate = year_month_day(*period_end_);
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
