// The rows of one scheme's transaction table. A row starts with its date;
// its description may wrap onto lines below; "*** Stamp Duty ***" and
// "*** STT Paid ***" lines carry the tax charged on the row above them, while
// an undated "*** TDS on IDCW ***" line that prints its own amount is a
// charge of its own; and page headings repeat wherever the table crosses a
// page. Every row prints the unit balance after it, which the units of the
// rows must reproduce.
#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include "base/dates.hpp"
#include "base/numbers.hpp"
#include "base/regex.hpp"
#include "base/text.hpp"
#include "mutual_funds/cas.hpp"

namespace venra {
namespace {

using TxnCategory = MutualFundTransactionCategory;
using Direction = MutualFundTransactionType;

constexpr std::string_view kRowDatePattern = R"(^\d{2}-\S{3}-\d{4})";
constexpr std::array<std::string_view, 3> kTaxMarkers = {"*** Stamp Duty ***", "*** STT ***", "*** STT Paid ***"};
constexpr std::string_view kTaxBanner = "***";
constexpr std::string_view kOpeningLabel = "opening unit balance";
// An information line's words follow one another at word gaps, figures and
// all; a figure printed in a column of the table stands further off than
// this share of a glyph's height from the text before it.
constexpr double kTextGapShare = 1.0;

// Descriptions come with words run together where the statement's layout
// dropped the blank: "PurchaseSIP", "Redemption(Online)", "Instalment1".
constexpr std::array<std::string_view, 3> kRunTogetherPatterns = {"([a-z])([A-Z])", R"(([a-zA-Z])(\())",
                                                                  "([a-z])([0-9])"};

// A signing service's stamp flattened into the page: "Digitally signed by
// ..." over "Date: 2024.05.01 10:20:30 +05'30'". A date with its time is the
// signing's, never a figure of the statement's tables.
constexpr std::string_view kSignedByLine = "digitally signed by";
constexpr std::string_view kDateWithTimePattern = R"(\d{1,4}[./-]\d{1,2}[./-]\d{1,4}[ T]+\d{1,2}:\d{2}(?::\d{2})?)";
constexpr std::string_view kStampDatePattern = R"(^date\s*:\s*\d{1,4}[./-]\d{1,2}[./-]\d{1,4}[ T]+\d{1,2}:\d{2})";
constexpr std::string_view kDividendPattern = R"((?i)(?:div\.|dividend|idcw).*?@\s*rs\.\s*([\d\.]+))";
constexpr std::string_view kReinvestPattern = "(?i)reinvest";
constexpr std::string_view kStpPattern = R"((?i)\bs\s*t\s*p\b|systematic\s+transfer)";

constexpr std::array<std::string_view, 6> kReversalWords = {"reversal", "rejection", "dishonoured",
                                                            "mismatch", "insufficient balance", "payment not received"};

// The direction of each category, in the category order up to REVERSAL;
// UNKNOWN lies past the table.
constexpr std::array<Direction, 19> kCategoryDirections = {
    Direction::BUY,     // PURCHASE
    Direction::BUY,     // PURCHASE_SIP
    Direction::SELL,    // REDEMPTION
    Direction::BUY,     // SWITCH_IN
    Direction::SELL,    // SWITCH_OUT
    Direction::BUY,     // SWITCH_IN_MERGER
    Direction::SELL,    // SWITCH_OUT_MERGER
    Direction::BUY,     // STP_IN
    Direction::SELL,    // STP_OUT
    Direction::OTHERS,  // DIVIDEND_PAYOUT
    Direction::BUY,     // DIVIDEND_REINVEST
    Direction::OTHERS,  // STT_TAX
    Direction::OTHERS,  // STAMP_DUTY_TAX
    Direction::OTHERS,  // TDS_TAX
    Direction::OTHERS,  // MISC
    Direction::BUY,     // GIFT_IN
    Direction::SELL,    // GIFT_OUT
    Direction::OTHERS,  // SEGREGATION
    Direction::SELL,    // REVERSAL
};

Direction direction_of(TxnCategory category) {
  auto index = static_cast<std::size_t>(category);
  return index < kCategoryDirections.size() ? kCategoryDirections[index] : Direction::OTHERS;
}

bool contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

std::string first_token(std::string_view text) {
  std::vector<std::string> tokens = white_space_pieces(text);
  return tokens.empty() ? std::string() : std::move(tokens.front());
}

std::string clean_description(const TransactionRowPatterns& patterns, std::string_view text) {
  std::string out(text);
  for (const Regex& pattern : patterns.run_together) out = pattern.replace_all(out, "$1 $2");
  return out;
}

bool is_tax_line(std::string_view text) {
  for (std::string_view marker : kTaxMarkers) {
    if (contains(text, marker)) return true;
  }
  return false;
}

std::optional<Date> row_date(std::string_view text) { return parse_date(normalize_date_text(text), "%Y-%m-%d"); }

char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Whether the line's words, from the first that stands in the description
// column on, run at word gaps to the line's end: an information line such as
// "*** SIP Registered 5,000.00 p.m. instalment 12/60 ***", whose figures are
// part of its text, not the table's.
bool runs_as_text(const PlacedTextLine& line, const std::vector<TransactionColumn>& columns) {
  const double description_start = columns[1].start;
  const PositionedChar* previous = nullptr;  // a line's glyphs stand left to right
  for (const PositionedChar& glyph : line.chars) {
    if (trim(glyph.text).empty() || !((glyph.x0 + glyph.x1) * 0.5 >= description_start)) continue;
    if (previous && !(glyph.x0 - previous->x1 <= kTextGapShare * std::abs(glyph.y1 - glyph.y0))) return false;
    previous = &glyph;
  }
  return previous != nullptr;
}

MutualFundTransaction make_transaction(const MutualFundHolding& holding, std::string description,
                                       const CasClassification& kind, const Decimal& amount,
                                       const std::optional<Decimal>& units, const std::optional<Decimal>& price,
                                       const std::optional<Decimal>& printed_balance, std::optional<Date> day) {
  MutualFundTransaction transaction;
  transaction.isin = holding.isin;
  transaction.narration = std::move(description);
  transaction.amount = amount;
  transaction.closingUnits = printed_balance.value_or(Decimal());
  transaction.nav = price.value_or(Decimal());
  transaction.orderDate = day;
  transaction.executionDate = day;
  transaction.type = kind.type;
  MutualFundTransactionExtension& extension = transaction.venra.emplace();
  extension.units = units.value_or(Decimal());
  extension.transactionCategory = kind.category;
  extension.dividendRate = kind.dividend_rate;
  extension.folioNo = holding.folioNo;
  return transaction;
}

}  // namespace

TransactionRowPatterns::TransactionRowPatterns()
    : row_date(kRowDatePattern),
      run_together{Regex(kRunTogetherPatterns[0]), Regex(kRunTogetherPatterns[1]), Regex(kRunTogetherPatterns[2])},
      dividend(kDividendPattern),
      reinvest(kReinvestPattern),
      stp(kStpPattern),
      date_with_time(kDateWithTimePattern),
      stamp_date(kStampDatePattern) {}

const TransactionRowPatterns& transaction_row_patterns() {
  static const TransactionRowPatterns patterns;
  return patterns;
}

std::optional<std::string_view> after_label(std::string_view text, std::string_view label) {
  text = trim(text);
  if (text.size() < label.size()) return std::nullopt;
  for (std::size_t i = 0; i < label.size(); ++i) {
    if (ascii_lower(text[i]) != label[i]) return std::nullopt;
  }
  std::string_view rest = trim_start(text.substr(label.size()));
  if (!rest.starts_with(':')) return std::nullopt;
  return trim(rest.substr(1));
}

bool is_page_furniture(const TransactionRowPatterns& patterns, std::string_view lower_line, std::string_view description) {
  if (contains(lower_line, "consolidated account") || contains(lower_line, "(inr)") || lower_line.starts_with("page ")) {
    return true;
  }
  if (lower_line.starts_with(kSignedByLine) || patterns.stamp_date.is_match(lower_line)) return true;
  if (std::size_t to = lower_line.find(" to "); to != std::string_view::npos) {
    if (patterns.row_date.is_match(trim(lower_line.substr(0, to)))) return true;
  }
  return to_lower(description).starts_with("date") && contains(lower_line, "transaction") &&
         contains(lower_line, "amount");
}

std::optional<Decimal> parse_amount_cell(std::string_view text) {
  std::string figure;
  for (char c : first_token(text)) {
    if (c == ',' || c == ')') continue;
    figure += c == '(' ? '-' : c;
  }
  return parse_decimal_text(figure);
}

CasClassification classify_cas_transaction(std::string_view d, const std::optional<Decimal>& units) {
  const TransactionRowPatterns& patterns = transaction_row_patterns();
  const Regex& dividend = patterns.dividend;
  const Regex& reinvest = patterns.reinvest;
  const Regex& stp = patterns.stp;
  CasClassification result;
  auto decide = [&](TxnCategory category) {
    result.category = category;
    result.type = direction_of(category);
    return result;
  };

  if (auto found = dividend.find(d)) {
    result.dividend_rate = parse_decimal_text(found->str(1));
    return decide(reinvest.is_match(d) ? TxnCategory::DIVIDEND_REINVEST : TxnCategory::DIVIDEND_PAYOUT);
  }
  if (!units) {
    if (contains(d, "stt")) return decide(TxnCategory::STT_TAX);
    if (contains(d, "stamp")) return decide(TxnCategory::STAMP_DUTY_TAX);
    if (contains(d, "tds")) return decide(TxnCategory::TDS_TAX);
    return decide(TxnCategory::MISC);
  }
  const bool is_switch = contains(d, "switch") || stp.is_match(d);
  const bool is_merger = contains(d, "merger");
  if (units->is_zero()) return decide(TxnCategory::UNKNOWN);
  if (!units->is_negative()) {
    if (contains(d, "gift")) return decide(TxnCategory::GIFT_IN);
    if (is_switch) return decide(is_merger ? TxnCategory::SWITCH_IN_MERGER : TxnCategory::SWITCH_IN);
    if (contains(d, "segregat")) return decide(TxnCategory::SEGREGATION);
    if (contains(d, "sip") || contains(d, "systematic") || contains(d, "instalment") || contains(d, "installment") ||
        (contains(d, "sys") && contains(d, "invest"))) {
      return decide(TxnCategory::PURCHASE_SIP);
    }
    return decide(TxnCategory::PURCHASE);
  }
  if (contains(d, "gift")) return decide(TxnCategory::GIFT_OUT);
  for (std::string_view word : kReversalWords) {
    if (contains(d, word)) return decide(TxnCategory::REVERSAL);
  }
  if (is_switch) return decide(is_merger ? TxnCategory::SWITCH_OUT_MERGER : TxnCategory::SWITCH_OUT);
  return decide(TxnCategory::REDEMPTION);
}

// Unit balances are printed to three places; a rounding step in the last one is no break.
Decimal unit_balance_tolerance() { return *Decimal::from_parts(5, 3, false); }

std::string scheme_label(const MutualFundHolding& holding) {
  std::string label = holding.venra && holding.venra->schemeName ? *holding.venra->schemeName : "";
  if (holding.isin) label += (label.empty() ? "ISIN " : " (ISIN ") + *holding.isin + (label.empty() ? "" : ")");
  if (holding.folioNo && !holding.folioNo->empty()) label += " in folio " + *holding.folioNo;
  return label.empty() ? "an unnamed scheme" : label;
}

Result<SchemeRows> parse_transaction_block(
    const MutualFundHolding& holding, const std::vector<PlacedTextLine>& lines,
    const std::optional<std::vector<TransactionColumn>>& columns, RowLevel& row_level, std::string& warnings) {
  const TransactionRowPatterns& patterns = transaction_row_patterns();
  const Decimal tolerance = unit_balance_tolerance();
  Decimal balance = holding.venra ? holding.venra->openingBalance : Decimal();
  Decimal units_total = balance;
  std::optional<Decimal> last_printed_balance;
  bool chain_broken = false;
  std::vector<MutualFundTransaction> transactions;
  std::string information_above_rows;  // for the first row's narration
  std::optional<std::string> first_information_line;

  auto line_error = [&](std::string_view what, std::string_view line_text) {
    return ParseError::parse_error("consolidated account statement, " + scheme_label(holding) + ": " +
                                   std::string(what) + " in the line '" + std::string(line_text) + "'");
  };
  // A figure column that printed something must read: an unreadable figure
  // is never taken for an absent one.
  auto figure_of = [&](const RowCells& cells, CasColumn column, std::string_view label,
                       std::string_view line_text) -> Result<std::optional<Decimal>> {
    std::string_view text = trim(cells.text(column));
    if (text.empty()) return std::optional<Decimal>();
    auto value = parse_amount_cell(text);
    if (!value) return line_error("unreadable " + std::string(label) + " '" + std::string(text) + "'", line_text);
    return value;
  };

  // Every line ends in one outcome: the opening line (read by the walk);
  // a tax line setting the fees of the row above (or printing none, or
  // zero); page furniture, a banner without figures or a dated notice
  // without figures, passed over; a continuation of the narration above; an
  // information line whose figures are words of its text, on the narration
  // above (the first row's when above every row); a transaction (a dated
  // row, or an undated tax banner that prints an amount, dated as the row
  // above); or an error naming the line (a dated row or a tax line that no
  // columns place, a figure that does not read, a tax with no row above it,
  // an information line in a scheme with no row, figures on a line that is
  // none of these).
  for (const PlacedTextLine& line : lines) {
    // Wide word spacing doubles the blanks of a line's text; the markers are matched word by word.
    const std::string spaced = collapse_whitespace(line.text);
    const std::string lower_line = to_lower(spaced);
    if (after_label(spaced, kOpeningLabel)) continue;
    if (!columns) {
      if (is_tax_line(spaced)) return line_error("a tax line that no column heading places", spaced);
      if (patterns.row_date.is_match(trim(spaced)) && !is_page_furniture(patterns, lower_line, spaced)) {
        return line_error("a dated row that no column heading places", spaced);
      }
      continue;
    }
    RowCells cells = split_row_by_columns(line.chars, *columns);
    if (is_tax_line(spaced)) {
      std::string_view printed = trim(cells.text(CasColumn::Amount));
      if (printed.empty()) continue;
      // Tax lines never show brackets for a sign, so a bracketed figure does not read here either.
      auto tax = parse_decimal_without_commas(first_token(printed));
      if (!tax) return line_error("unreadable tax amount '" + std::string(printed) + "'", spaced);
      if (tax->is_zero()) continue;
      if (transactions.empty()) return line_error("a tax line with no row above it", spaced);
      transactions.back().venra->fees = tax->abs();
      continue;
    }

    if (!patterns.row_date.is_match(cells.text(CasColumn::Date))) {
      std::string_view description = trim(cells.text(CasColumn::Transaction));
      if (is_page_furniture(patterns, lower_line, description)) continue;
      const bool has_figure =
          !trim(cells.text(CasColumn::Amount)).empty() || !trim(cells.text(CasColumn::Units)).empty();
      const bool is_banner =
          description.size() >= 3 && (description.starts_with(kTaxBanner) || description.ends_with(kTaxBanner));
      const bool digits_in_text =
          std::any_of(description.begin(), description.end(), [](char c) { return c >= '0' && c <= '9'; });
      // Banners such as "*** Address Updated ***" carry no figures and belong to no row.
      if (is_banner && !has_figure && !digits_in_text) continue;
      CasClassification kind = classify_cas_transaction(to_lower(description), std::nullopt);
      const bool is_tax = kind.category == TxnCategory::STT_TAX || kind.category == TxnCategory::STAMP_DUTY_TAX ||
                          kind.category == TxnCategory::TDS_TAX;
      // "Registered SIP: 05-Jan-2024 to 05-Dec-2028, 5,000.00" or "*** SIP
      // Registered 5,000.00 p.m. ***": its figures are words of its own text,
      // which goes on the narration above, or on the first row's when it
      // stands above every row. A tax banner's amount in the Amount column is
      // a charge however near its text it stands.
      if ((is_banner && !has_figure) || (has_figure && !(is_banner && is_tax) && runs_as_text(line, *columns))) {
        std::string& narration = transactions.empty() ? information_above_rows : *transactions.back().narration;
        if (!narration.empty()) narration += ' ';
        narration += clean_description(patterns, trim(spaced));
        // A note in the description column alone, in a scheme with no row, is passed over as banners are.
        if (transactions.empty() && has_figure && !first_information_line) first_information_line = spaced;
        continue;
      }
      if (is_banner) {
        // "*** TDS on IDCW *** 12.50" under a payout: a charge of its own, on the row's day.
        VENRA_TRY(auto amount, figure_of(cells, CasColumn::Amount, "Amount", spaced));
        VENRA_TRY(auto units, figure_of(cells, CasColumn::Units, "Units", spaced));
        if (!amount || units || !is_tax) return line_error("figures on a line that is no row and no tax", spaced);
        if (transactions.empty()) return line_error("a tax line with no row above it", spaced);
        const std::optional<Date> day = transactions.back().orderDate;
        transactions.push_back(
            make_transaction(holding, clean_description(patterns, description), kind, *amount, {}, {}, {}, day));
        continue;
      }
      if (has_figure) return line_error("figures without a date", spaced);
      if (description.empty() || transactions.empty()) continue;
      std::string& narration = *transactions.back().narration;
      narration += ' ';
      narration += clean_description(patterns, description);
      continue;
    }

    VENRA_TRY(auto amount, figure_of(cells, CasColumn::Amount, "Amount", spaced));
    VENRA_TRY(auto units, figure_of(cells, CasColumn::Units, "Units", spaced));
    VENRA_TRY(auto price, figure_of(cells, CasColumn::Price, "Price", spaced));
    VENRA_TRY(auto printed_balance, figure_of(cells, CasColumn::Balance, "Unit Balance", spaced));
    if (!amount && !units) continue;  // a dated notice
    if (!cells.cell(CasColumn::Transaction)) return line_error("figures without a description", spaced);
    std::string description = clean_description(patterns, cells.text(CasColumn::Transaction));

    CasClassification kind = classify_cas_transaction(to_lower(description), units);
    if (transactions.empty() && !information_above_rows.empty()) description += ' ' + information_above_rows;
    transactions.push_back(make_transaction(holding, std::move(description), kind, amount.value_or(Decimal()),
                                            units, price, printed_balance, row_date(cells.text(CasColumn::Date))));

    if (units) {
      VENRA_TRY(balance, balance.add(*units));
      VENRA_TRY(units_total, units_total.add(*units));
      last_printed_balance = printed_balance;
    }
    if (!printed_balance) continue;
    last_printed_balance = printed_balance;
    const std::uint64_t index = row_level.checked_rows++;
    VENRA_TRY(Decimal difference, balance.sub(*printed_balance));
    if (difference.abs() <= tolerance) continue;

    const std::string scheme = holding.venra && holding.venra->schemeName ? *holding.venra->schemeName : "";
    warnings += "WARNING: Row-by-row checksum mismatch in " + scheme + ". Computed " + balance.to_string() +
                ", Printed " + printed_balance->to_string() + ". Resyncing.\n";
    row_level.failed_rows.push_back(RowFailure{index, *transactions.back().narration, balance, *printed_balance, difference});
    row_level.passed = false;
    balance = *printed_balance;
    chain_broken = true;
  }
  if (transactions.empty() && first_information_line) {
    return line_error("an information line in a scheme with no row", *first_information_line);
  }
  if (chain_broken) last_printed_balance.reset();
  return SchemeRows{std::move(transactions), balance, units_total, last_printed_balance};
}

}  // namespace venra
