// Once the records are read, each instrument's trades, corporate actions and
// position make its transactions and holding, and its units are checked
// against the opening the statement prints; each currency's positions are
// checked against that currency's Total row.
#include "intl_stocks/ibkr/statement.hpp"
#include "models/helpers.hpp"

namespace venra::ibkr {
namespace {

// An instrument renamed during the period appears under each of its names;
// the instrument table folds them into its first one.
const std::string& canonical_symbol(const Tables& tables, const std::string& symbol) {
  auto found = tables.instruments.find(symbol);
  return found == tables.instruments.end() ? symbol : found->second.symbol;
}

std::string check_name(std::string_view prefix) {
  std::string name(prefix);
  std::replace(name.begin(), name.end(), ' ', '_');
  return name;
}

// Everything the statement prints of one instrument, gathered under its
// canonical name from each of the names it was printed under.
struct Instrument {
  std::optional<OpenPosition> position;       // its names' positions summed
  std::vector<ValidationCheck> value_checks;  // one per position row printed
  SymbolTrades trades;
  Decimal corporate_change;
  Decimal transferred;
};

// A position is worth its quantity times its close price (and the contract's
// multiplier): the value printed beside them is held to that, per row as
// printed, within the money tolerance.
Result<ValidationCheck> position_value_check(const std::string& symbol, const OpenPosition& position) {
  VENRA_TRY(const Decimal contracts, position.quantity.mul(position.close_price));
  VENRA_TRY(const Decimal worth, contracts.mul(position.multiplier));
  return declared_check(check_name(symbol) + "_position_value_match", position.value, worth, "symbol: " + symbol);
}

Result<std::map<std::string, Instrument>> gather_instruments(Tables& tables) {
  std::map<std::string, Instrument> instruments;
  for (const auto& [symbol, position] : tables.positions) {
    const std::string& canonical = canonical_symbol(tables, symbol);
    Instrument& instrument = instruments[canonical];
    VENRA_TRY(ValidationCheck value_check, position_value_check(symbol, position));
    instrument.value_checks.push_back(std::move(value_check));
    if (!instrument.position) {
      instrument.position = position;
      continue;
    }
    OpenPosition& sum = *instrument.position;
    // Adding one name's units to another's is only sound in one currency.
    if (sum.currency != position.currency) {
      return ParseError::parse_error("IBKR activity statement prints the positions of " + canonical + " in both " +
                                     sum.currency + " and " + position.currency);
    }
    VENRA_TRY(sum.quantity, sum.quantity.add(position.quantity));
    VENRA_TRY(sum.value, sum.value.add(position.value));
    VENRA_TRY(sum.cost_basis, sum.cost_basis.add(position.cost_basis));
    sum.close_price = position.close_price;
  }
  // The first symbol to reach a canonical name hands its rows over whole, so
  // that a long statement's trades are never held twice.
  for (auto& [symbol, filed] : tables.trades) {
    SymbolTrades& joined = instruments[canonical_symbol(tables, symbol)].trades;
    if (joined.rows.empty()) {
      joined.rows = std::move(filed.rows);
    } else {
      joined.rows.insert(joined.rows.end(), std::make_move_iterator(filed.rows.begin()),
                         std::make_move_iterator(filed.rows.end()));
    }
    ProceedsTally& sum = joined.proceeds;
    VENRA_TRY(sum.printed, sum.printed.add(filed.proceeds.printed));
    VENRA_TRY(sum.computed, sum.computed.add(filed.proceeds.computed));
    sum.orders += filed.proceeds.orders;
    if (sum.disagreeing == 0) sum.first_disagreeing = std::move(filed.proceeds.first_disagreeing);
    sum.disagreeing += filed.proceeds.disagreeing;
  }
  tables.trades.clear();
  for (const auto& [symbol, change] : tables.corporate_changes) {
    Decimal& sum = instruments[canonical_symbol(tables, symbol)].corporate_change;
    VENRA_TRY(sum, sum.add(change));
  }
  for (const auto& [symbol, moved] : tables.transferred) {
    Decimal& sum = instruments[canonical_symbol(tables, symbol)].transferred;
    VENRA_TRY(sum, sum.add(moved));
  }
  return instruments;
}

// Passes when every order's proceeds agree with its quantity times its
// price; the sums stand beside it, and a failure names the first order that
// does not agree.
ValidationCheck proceeds_check(const std::string& symbol, const ProceedsTally& tally) {
  ValidationCheck check;
  check.name = check_name(symbol) + "_trade_proceeds_match";
  check.passed = tally.disagreeing == 0;
  check.source = CheckSource::declared;
  check.declared = tally.printed;
  check.computed = tally.computed;
  check.note = "symbol: " + symbol;
  if (!check.passed) {
    if (auto delta = tally.printed.sub(tally.computed); delta.ok()) check.delta = delta.value();
    *check.note += " (" + std::to_string(tally.disagreeing) + " of " + std::to_string(tally.orders) +
                   " orders print proceeds other than quantity x price; the first at " + tally.first_disagreeing + ")";
  }
  return check;
}

// Trades in time order. A text that does not read as a time (a wall time the
// clocks skipped, a garbled cell) has no place in time: those follow, in the
// order of their texts.
bool trade_date_order(const TradeRow& a, const TradeRow& b) {
  if (a.instant.has_value() != b.instant.has_value()) return a.instant.has_value();
  if (a.instant && *a.instant != *b.instant) return *a.instant < *b.instant;
  if (!a.text_is_instant && !b.text_is_instant) return a.date_text < b.date_text;
  // One instant written alike twice is no order at all.
  if (a.text_is_instant && b.text_is_instant) return false;
  return a.time_text() < b.time_text();
}

struct PeriodTotals {
  Decimal net_units;
  Decimal buy_units;
  Decimal buy_amount;
  Decimal sell_units;
  Decimal sell_amount;
  std::uint32_t buy_count = 0;
  std::uint32_t sell_count = 0;
};

Status report_symbol(const Tables& tables, const std::string& symbol, Instrument& instrument, Assembly& out,
                     ValidationReport& report) {
  const OpenPosition* position = instrument.position ? &*instrument.position : nullptr;
  std::vector<TradeRow>& rows = instrument.trades.rows;
  const Decimal& corporate_change = instrument.corporate_change;
  std::string description = symbol;
  std::string security_id;
  if (auto found = tables.instruments.find(symbol); found != tables.instruments.end()) {
    description = found->second.description;
    security_id = found->second.security_id;
  }
  const OpenPosition none;
  const OpenPosition& held = position ? *position : none;

  std::stable_sort(rows.begin(), rows.end(), trade_date_order);
  // The instrument's texts are held once for all its trades.
  const SharedText shared_description{description};
  const SharedText shared_symbol{symbol};
  const SharedText shared_security_id = security_id.empty() ? SharedText() : SharedText(security_id);
  const SharedText shared_narration{"Trade"};
  PeriodTotals period;
  for (const TradeRow& row : rows) {
    const Decimal units = row.units.value();
    const Decimal amount = row.amount.value();
    if (row.is_sell) {
      VENRA_TRY(period.net_units, period.net_units.sub(units));
      VENRA_TRY(period.sell_units, period.sell_units.add(units));
      VENRA_TRY(period.sell_amount, period.sell_amount.add(amount));
      ++period.sell_count;
    } else {
      VENRA_TRY(period.net_units, period.net_units.add(units));
      VENRA_TRY(period.buy_units, period.buy_units.add(units));
      VENRA_TRY(period.buy_amount, period.buy_amount.add(amount));
      ++period.buy_count;
    }
    EquityTransaction txn;
    txn.txnId = "IBKR-" + std::to_string(out.transactions.size() + 1);
    txn.companyName = shared_description;
    txn.symbol = shared_symbol;
    txn.isin = shared_security_id;
    txn.transactionDateTime = row.written_instant();
    txn.exchange = EquityExchange::OTHERS;
    txn.equityCategory = EquityCategory::EQUITY;
    txn.shareHolderEquityType = ShareHolderEquityType::COMMON_STOCK;
    txn.narration = shared_narration;
    txn.rate = row.price.value().abs();
    txn.totalCharge = row.charges.value().abs();
    txn.tradeValue = row.amount;
    txn.type = row.is_sell ? EquityTradeType::SELL : EquityTradeType::BUY;
    txn.units = row.units;
    out.transactions.push_back(std::move(txn));
  }

  // Without a printed prior quantity the opening is worked back from the
  // closing units, and the closing units then match themselves: only a
  // printed opening gives the units anything to be held to. Units that
  // corporate actions added or took away, or that transfers brought in or
  // sent out, were never traded, so they are worked back too.
  VENRA_TRY(const Decimal untraded, corporate_change.add(instrument.transferred));
  VENRA_TRY(const Decimal traded_opening, held.quantity.sub(period.net_units));
  VENRA_TRY(const Decimal computed_opening, traded_opening.sub(untraded));
  Decimal opening = computed_opening;
  const std::string name = check_name(symbol);
  std::string moved;
  if (!corporate_change.is_zero()) moved = corporate_change.to_string() + " units from Corporate Actions";
  if (!instrument.transferred.is_zero()) {
    moved += (moved.empty() ? "" : "; ") + instrument.transferred.to_string() + " units from Transfers";
  }
  const std::string opening_note =
      "symbol: " + symbol + " (Prior Quantity from MTM" + (moved.empty() ? "" : "; " + moved) + ")";
  const std::string units_note = "symbol: " + symbol + (moved.empty() ? "" : " (" + moved + ")");
  if (auto prior = tables.prior_quantities.find(symbol); prior != tables.prior_quantities.end()) {
    opening = prior->second;
    VENRA_TRY(const Decimal traded_closing, opening.add(period.net_units));
    VENRA_TRY(const Decimal computed_closing, traded_closing.add(untraded));
    VENRA_CHECK(add_check(report, declared_units_check(name + "_opening_units_match", prior->second, computed_opening,
                                                 opening_note)));
    VENRA_CHECK(add_check(report, declared_units_check(name + "_units_match", held.quantity, computed_closing,
                                                 units_note)));
  }

  for (ValidationCheck& check : instrument.value_checks) {
    VENRA_CHECK(add_check(report, std::move(check)));
  }
  if (!rows.empty()) {
    VENRA_CHECK(add_check(report, proceeds_check(symbol, instrument.trades.proceeds)));
  }

  if (position) {
    DeclaredTotals& sums = out.totals[position->currency];
    VENRA_TRY(sums.cost_basis, sums.cost_basis.add(position->cost_basis));
    VENRA_TRY(sums.value, sums.value.add(position->value));
  }

  if (held.quantity > Decimal{}) {
    EquityHolding holding;
    holding.issuerName = description;
    holding.isin = security_id;
    holding.units = held.quantity;
    VENRA_TRY(holding.rate, held.cost_basis.div(held.quantity));
    holding.lastTradedPrice = held.close_price;
    holding.description = symbol;
    holding.venra = EquityHoldingExtension{opening,
                                           held.quantity,
                                           period.buy_amount,
                                           period.sell_amount,
                                           period.buy_units,
                                           period.sell_units,
                                           period.buy_count,
                                           period.sell_count};
    out.holdings.push_back(std::move(holding));
  }
  return {};
}

// The Total row converted to the base currency: "Total in {base}", or where
// the statement does not say its base currency, the one such row it prints.
std::optional<DeclaredTotals> base_currency_totals(const Tables& tables) {
  if (!tables.base_currency.empty()) {
    auto found = tables.declared_totals.find(std::string(kBaseTotalPrefix) + tables.base_currency);
    if (found == tables.declared_totals.end()) return std::nullopt;
    return found->second;
  }
  std::optional<DeclaredTotals> only;
  for (const auto& [currency, totals] : tables.declared_totals) {
    if (!currency.starts_with(kBaseTotalPrefix)) continue;
    if (only) return std::nullopt;
    only = totals;
  }
  return only;
}

// Each currency's positions against that currency's Total row. The row
// converted to the base currency adds figures of different currencies at
// rates the statement does not print, so it is compared with nothing but the
// Net Asset Value's stocks; it gives the summary its figures where the
// positions are in several currencies. Figures in different currencies are
// never added together here.
Status total_checks(const Tables& tables, Assembly& assembly, ValidationReport& report) {
  std::map<std::string, DeclaredTotals> computed = assembly.totals;
  if (computed.empty()) computed.emplace();  // nothing held: both sides zero
  const bool several = computed.size() > 1;
  for (const auto& [currency, sums] : computed) {
    DeclaredTotals declared;
    if (auto found = tables.declared_totals.find(currency); found != tables.declared_totals.end()) {
      declared = found->second;
    }
    const std::string prefix = several ? check_name(currency) + "_" : std::string();
    std::optional<std::string> note;
    if (several) note = "currency: " + currency;
    VENRA_CHECK(add_check(report, declared_check(prefix + "total_cost_basis_match", declared.cost_basis,
                                                 sums.cost_basis, note)));
    VENRA_CHECK(add_check(report, declared_check(prefix + "total_current_value_match", declared.value, sums.value,
                                                 note)));
  }
  if (!several) {
    assembly.summary = computed.begin()->second;
  } else {
    assembly.summary = base_currency_totals(tables);
  }
  if (several && !assembly.summary) {
    std::string codes;
    for (const auto& entry : computed) codes += (codes.empty() ? "" : ", ") + entry.first;
    VENRA_CHECK(add_check(report, derived_check("position_currencies", Decimal::from_int(1),
                                                Decimal::from_int(static_cast<std::int64_t>(computed.size())),
                                                "positions in " + codes + "; no summary totals across currencies")));
  }
  // The stocks' worth in the base currency: the converted Total row, or the
  // positions' own total where they are all in the base currency.
  const bool in_base = !several && (tables.base_currency.empty() || computed.begin()->first == tables.base_currency);
  if (tables.net_asset_value_stock && (several ? assembly.summary.has_value() : in_base)) {
    VENRA_CHECK(add_check(report, declared_check("net_asset_value_stock_match", *tables.net_asset_value_stock,
                                                 assembly.summary->value,
                                                 "Net Asset Value: Stock against the Open Positions total")));
  }
  return {};
}

}  // namespace

Status assemble_instruments(Tables& tables, Assembly& out, ValidationReport& report) {
  VENRA_TRY(auto instruments, gather_instruments(tables));
  std::size_t trade_count = 0;
  for (const auto& entry : instruments) trade_count += entry.second.trades.rows.size();
  out.transactions.reserve(trade_count);
  for (auto& [symbol, instrument] : instruments) {
    VENRA_CHECK(report_symbol(tables, symbol, instrument, out, report));
    // An instrument's rows are spent once its transactions are made.
    std::vector<TradeRow>().swap(instrument.trades.rows);
  }
  return total_checks(tables, out, report);
}

}  // namespace venra::ibkr
