// A scheme's closing line: "Closing Unit Balance: 922.215 NAV on 31-Dec-2024:
// INR 45.67 Total Cost Value: 40,000.00 Market Value on 31-Dec-2024: INR
// 42,117.56", its last figures sometimes wrapped onto the line under it. It
// files the scheme's holding: the closing units are checked against the
// balance the rows leave, and a figure it does not print is named in a
// failed check.
#include <algorithm>
#include <string>
#include <utility>

#include "base/dates.hpp"
#include "base/numbers.hpp"
#include "base/text.hpp"
#include "models/helpers.hpp"
#include "mutual_funds/cas.hpp"

namespace venra {
namespace {

constexpr std::string_view kClosingBalanceLabel = "closing unit balance";

std::optional<Decimal> figure(std::string_view token) { return parse_decimal_without_commas(token); }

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

// Checks of one scheme are named by its ISIN (by its name when it prints none).
std::string scheme_check_name(const MutualFundHolding& holding, std::string_view suffix) {
  std::string key = holding.isin.value_or("");
  if (key.empty() && holding.venra && holding.venra->schemeName) key = *holding.venra->schemeName;
  return check_name(suffix, key.empty() ? "scheme" : key);
}

// Half a unit in the last place `figure` prints.
Decimal half_last_place(const Decimal& figure) {
  return Decimal::from_parts(5, figure.scale() + 1, false).value_or(Decimal());
}

// How far units times NAV may stray from the value printed beside them when
// all three are printed rounded: the units times the NAV's rounding, the NAV
// times the units', and the value's own.
Result<Decimal> rounding_allowance(const Decimal& units, const Decimal& nav, const Decimal& value) {
  VENRA_TRY(Decimal from_nav, units.abs().mul(half_last_place(nav)));
  VENRA_TRY(Decimal from_units, nav.abs().mul(half_last_place(units)));
  VENRA_TRY(Decimal both, from_nav.add(from_units));
  return both.add(half_last_place(value));
}

std::string closing_units_check_name(const MutualFundHolding& holding) {
  return scheme_check_name(holding, "_closing_units_match");
}

}  // namespace

std::string check_name(std::string_view pattern_suffix, std::string_view fund_house) {
  std::string name(fund_house);
  name += pattern_suffix;
  std::replace(name.begin(), name.end(), ' ', '_');
  return to_lower(name);
}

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

Status tally_period_units(MutualFundHolding& holding, const std::vector<MutualFundTransaction>& transactions) {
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
  return {};
}

std::optional<Decimal> closing_unit_balance(std::string_view closing_text) {
  auto rest = after_label(closing_text, kClosingBalanceLabel);
  if (!rest) return std::nullopt;
  std::vector<std::string> tokens = white_space_pieces(*rest);
  if (tokens.empty()) return std::nullopt;
  return figure(tokens.front());
}

// Where the last row printed the balance, the closing line prints the same
// figure, to the last place; else as the running balance carries it, or,
// where a row's printed balance broke the chain (a row failure already), as
// the rows' units add up from the opening balance: either to the last place
// the closing line prints, a half unit there being its rounding.
Result<ValidationCheck> closing_units_check(const MutualFundHolding& holding, const Decimal& closing,
                                           const SchemeRows& rows) {
  if (rows.last_printed_balance) {
    return compared_check(closing_units_check_name(holding), closing, *rows.last_printed_balance, Decimal(),
                          "scheme: " + scheme_label(holding));
  }
  const Decimal rounding = Decimal::from_parts(5, closing.scale() + 1, false).value_or(Decimal());
  Decimal reference = rows.running_balance;
  VENRA_TRY(Decimal off_running, closing.sub(rows.running_balance));
  VENRA_TRY(Decimal off_total, closing.sub(rows.units_total));
  if (off_running.abs() > rounding && off_total.abs() <= rounding) reference = rows.units_total;
  return compared_check(closing_units_check_name(holding), closing, reference, rounding,
                        "scheme: " + scheme_label(holding));
}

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

Status read_closing_figures(MutualFundHolding& holding, std::string_view line_text, ClosingFigures& found) {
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
      holding.venra->navDate = parse_date(normalize_date_text(date), "%Y-%m-%d");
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

Status finish_closing_figures(MutualFundHolding& holding, const ClosingFigures& found, ValidationReport& report) {
  if (!holding.venra) return {};
  MutualFundHoldingExtension& extension = *holding.venra;
  if (extension.totalInvested && extension.currentValue) {
    VENRA_TRY(extension.unrealizedPl, extension.currentValue->sub(*extension.totalInvested));
  }
  // The market value is the closing units at the NAV, both printed beside
  // it; the rows' amounts are not held to their units at their price (stamp
  // duty and NAV rounding part them). The registrar multiplies figures it
  // prints rounded, so the product may stray by what their last places hide:
  // for a high NAV on a large balance, many rupees. Within a rupee it passes
  // as it always did.
  if (found.units && found.nav && extension.currentValue) {
    const Decimal& value = *extension.currentValue;
    VENRA_TRY(Decimal at_nav, holding.closingUnits.mul(holding.nav));
    VENRA_TRY(Decimal allowance, rounding_allowance(holding.closingUnits, holding.nav, value));
    VENRA_TRY(ValidationCheck check,
              compared_check(scheme_check_name(holding, "_market_value_match"), value,
                             at_nav.round_half_away(value.scale()), allowance, "scheme: " + scheme_label(holding)));
    check.passed = check.passed || check.delta->abs() < Decimal::from_int(1);
    report.summary_level.pending_checks.push_back(std::move(check));
  }
  std::string missing;
  for (const auto& [printed, label] : {std::pair{found.nav, "NAV"}, std::pair{found.cost, "Total Cost Value"},
                                       std::pair{found.value, "Market Value"}}) {
    if (printed) continue;
    missing += missing.empty() ? "no " : ", no ";
    missing += label;
  }
  if (missing.empty()) return {};
  ValidationCheck check;
  check.name = scheme_check_name(holding, "_closing_figures_printed");
  check.passed = false;
  check.source = CheckSource::declared;
  check.note = "scheme: " + scheme_label(holding) + " (the closing lines print " + missing + ")";
  report.summary_level.pending_checks.push_back(std::move(check));
  return {};
}

}  // namespace venra
