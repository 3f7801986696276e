// Once the records are read, each instrument's trades, corporate actions and
// position make its transactions and holding, and its units are checked
// against the opening the statement prints; each currency's positions are
// checked against that currency's Total row.
#include <set>

#include "intl_stocks/ibkr/statement.hpp"
#include "models/helpers.hpp"

namespace venra::ibkr {

namespace {

// Half a unit in the last place a figure is printed to (0.005 for 12.34).
Decimal half_last_place(const Decimal& printed) {
  const int place = std::min(printed.scale() + 1, Decimal::kMaxScale);
  return Decimal::from_parts(5, place, false).value_or(Decimal{});
}

}  // namespace

Result<Decimal> rounding_allowance(const Decimal& quantity, const Decimal& multiplier, const Decimal& price,
                                   const Decimal& value) {
  VENRA_TRY(const Decimal units, quantity.abs().mul(multiplier.abs()));
  VENRA_TRY(const Decimal hidden, units.mul(half_last_place(price)));
  return hidden.add(half_last_place(value));
}

bool within_rounding(const Decimal& difference, const Decimal& allowance) {
  const Decimal off = difference.abs();
  return off < Decimal::from_int(1) || off <= allowance;
}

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
// printed, within what the printed places of the price and the value can
// hide. The check keeps its difference whether it passed or not.
Result<ValidationCheck> position_value_check(const std::string& symbol, const OpenPosition& position) {
  VENRA_TRY(const Decimal contracts, position.quantity.mul(position.close_price));
  VENRA_TRY(const Decimal worth, contracts.mul(position.multiplier));
  VENRA_TRY(const Decimal difference, position.value.sub(worth));
  ValidationCheck check;
  check.name = check_name(symbol) + "_position_value_match";
  check.passed = difference.abs() < Decimal::from_int(1);
  check.source = CheckSource::declared;
  check.declared = position.value;
  check.computed = worth;
  check.delta = difference;
  check.note = "symbol: " + symbol;
  if (!check.passed) {
    VENRA_TRY(const Decimal allowance,
              rounding_allowance(position.quantity, position.multiplier, position.close_price, position.value));
    check.passed = within_rounding(difference, allowance);
    if (check.passed) {
      *check.note += " (within " + allowance.normalized().to_string() +
                     ", what the printed places of the close price and the value can hide)";
    }
  }
  return check;
}

// How checks and notes name a listing: its symbol, followed by its currency
// where the statement lists the symbol in more than one.
std::string listing_label(const Listing& key) {
  return key.second.empty() ? key.first : key.first + " " + key.second;
}

// The record keys an instrument by its canonical symbol alone while the
// statement prints that symbol in one currency (or none); a symbol printed
// in several is as many instruments, one per currency, and a row of it that
// prints no currency cannot be filed.
class InstrumentKeys {
 public:
  explicit InstrumentKeys(const Tables& tables) : tables_(tables) {
    for (const auto& entry : tables.positions) note(entry.first);
    for (const auto& entry : tables.trades) note(entry.first);
    for (const auto& entry : tables.corporate_changes) note(entry.first);
    for (const auto& entry : tables.transferred) note(entry.first);
  }

  Result<Listing> key(const Listing& printed) const {
    const std::string& canonical = canonical_symbol(tables_, printed.first);
    auto found = currencies_.find(canonical);
    if (found == currencies_.end() || found->second.size() < 2) return Listing{canonical, std::string()};
    if (!printed.second.empty()) return Listing{canonical, printed.second};
    std::string codes;
    for (const std::string& code : found->second) codes += (codes.empty() ? "" : ", ") + code;
    return ParseError::parse_error("IBKR activity statement prints " + canonical + " in " + codes +
                                   " and a row of it in no currency, which cannot be told to be either listing's");
  }

 private:
  void note(const Listing& printed) {
    if (!printed.second.empty()) currencies_[canonical_symbol(tables_, printed.first)].insert(printed.second);
  }
  const Tables& tables_;
  std::map<std::string, std::set<std::string>> currencies_;
};

Result<std::map<Listing, Instrument>> gather_instruments(Tables& tables) {
  const InstrumentKeys keys(tables);
  std::map<Listing, Instrument> instruments;
  for (const auto& [printed, position] : tables.positions) {
    VENRA_TRY(const Listing key, keys.key(printed));
    Instrument& instrument = instruments[key];
    const Listing shown{printed.first, key.second};
    VENRA_TRY(ValidationCheck value_check, position_value_check(listing_label(shown), position));
    instrument.value_checks.push_back(std::move(value_check));
    if (!instrument.position) {
      instrument.position = position;
      continue;
    }
    OpenPosition& sum = *instrument.position;
    // Adding one name's units to another's is only sound in one currency.
    if (sum.currency != position.currency) {
      return ParseError::parse_error("IBKR activity statement prints the positions of " + key.first + " in both " +
                                     sum.currency + " and " + position.currency);
    }
    VENRA_TRY(sum.quantity, sum.quantity.add(position.quantity));
    VENRA_TRY(sum.value, sum.value.add(position.value));
    VENRA_TRY(sum.cost_basis, sum.cost_basis.add(position.cost_basis));
    sum.close_price = position.close_price;
  }
  // The first symbol to reach a canonical name hands its rows over whole, so
  // that a long statement's trades are never held twice.
  for (auto& [printed, filed] : tables.trades) {
    VENRA_TRY(const Listing key, keys.key(printed));
    SymbolTrades& joined = instruments[key].trades;
    if (joined.rows.empty()) {
      joined.rows = std::move(filed.rows);
    } else {
      joined.rows.insert(joined.rows.end(), std::make_move_iterator(filed.rows.begin()),
                         std::make_move_iterator(filed.rows.end()));
    }
    ProceedsTally& sum = joined.proceeds;
    VENRA_TRY(sum.printed, sum.printed.add(filed.proceeds.printed));
    VENRA_TRY(sum.computed, sum.computed.add(filed.proceeds.computed));
    sum.rounded += filed.proceeds.rounded;
    sum.orders += filed.proceeds.orders;
    if (sum.disagreeing == 0) sum.first_disagreeing = std::move(filed.proceeds.first_disagreeing);
    sum.disagreeing += filed.proceeds.disagreeing;
  }
  tables.trades.clear();
  for (const auto& [printed, change] : tables.corporate_changes) {
    VENRA_TRY(const Listing key, keys.key(printed));
    Decimal& sum = instruments[key].corporate_change;
    VENRA_TRY(sum, sum.add(change));
  }
  for (const auto& [printed, moved] : tables.transferred) {
    VENRA_TRY(const Listing key, keys.key(printed));
    Decimal& sum = instruments[key].transferred;
    VENRA_TRY(sum, sum.add(moved));
  }
  return instruments;
}

// The instrument table's row for a listing. A symbol of one listing takes
// the row of its name; of several, the row whose exchange trades in the
// listing's currency, or the symbol's only row where its exchange tells no
// currency.
const InstrumentInfo* instrument_info(const Tables& tables, const Listing& key) {
  if (key.second.empty()) {
    auto found = tables.instruments.find(key.first);
    return found == tables.instruments.end() ? nullptr : &found->second;
  }
  auto rows = tables.listings.find(key.first);
  if (rows == tables.listings.end()) return nullptr;
  for (const InstrumentInfo& info : rows->second) {
    if (info.currency == key.second) return &info;
  }
  if (rows->second.size() == 1 && rows->second.front().currency.empty()) return &rows->second.front();
  return nullptr;
}

// The Mark-to-Market row of a listing, which prints no currency. A symbol of
// one listing takes its row (the last, where printed twice); of several, the
// row whose Current Quantity is the listing's closing units, where no other
// row and no other listing closes with the same. `told` is false where rows
// are printed but none can be told to be the listing's.
struct PriorMatch {
  std::optional<Decimal> prior;
  bool told = true;
};

PriorMatch prior_quantity(const Tables& tables, const Listing& key, const Decimal& closing,
                          const std::vector<Decimal>& closings_of_symbol) {
  auto rows = tables.prior_quantities.find(key.first);
  if (rows == tables.prior_quantities.end() || rows->second.empty()) return {};
  if (key.second.empty()) return {rows->second.back().prior};
  if (std::count(closings_of_symbol.begin(), closings_of_symbol.end(), closing) != 1) return {std::nullopt, false};
  std::optional<Decimal> match;
  for (const PriorQuantity& row : rows->second) {
    if (row.current != closing) continue;
    if (match) return {std::nullopt, false};
    match = row.prior;
  }
  return {match, match.has_value()};
}

// Passes when every order's proceeds agree with its quantity times its
// price; the sums and their difference stand beside it, and a failure names
// the first order that does not agree.
ValidationCheck proceeds_check(const std::string& symbol, const ProceedsTally& tally) {
  ValidationCheck check;
  check.name = check_name(symbol) + "_trade_proceeds_match";
  check.passed = tally.disagreeing == 0;
  check.source = CheckSource::declared;
  check.declared = tally.printed;
  check.computed = tally.computed;
  check.note = "symbol: " + symbol;
  if (auto delta = tally.printed.sub(tally.computed); delta.ok()) check.delta = delta.value();
  if (!check.passed) {
    *check.note += " (" + std::to_string(tally.disagreeing) + " of " + std::to_string(tally.orders) +
                   " orders print proceeds other than quantity x price; the first at " + tally.first_disagreeing + ")";
  } else if (tally.rounded != 0) {
    *check.note += " (" + std::to_string(tally.rounded) + " of " + std::to_string(tally.orders) +
                   " orders print proceeds off quantity x price by what the printed places of their price and "
                   "proceeds can hide)";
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

Status report_symbol(const Tables& tables, const Listing& key, const std::vector<Decimal>& closings_of_symbol,
                     Instrument& instrument, Assembly& out, ValidationReport& report) {
  const std::string& symbol = key.first;
  const std::string label = listing_label(key);
  const OpenPosition* position = instrument.position ? &*instrument.position : nullptr;
  std::vector<TradeRow>& rows = instrument.trades.rows;
  const Decimal& corporate_change = instrument.corporate_change;
  std::string description = symbol;
  std::string security_id;
  if (const InstrumentInfo* info = instrument_info(tables, key)) {
    description = info->description;
    security_id = info->security_id;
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
  const std::string name = check_name(label);
  std::string moved;
  if (!corporate_change.is_zero()) moved = corporate_change.to_string() + " units from Corporate Actions";
  if (!instrument.transferred.is_zero()) {
    moved += (moved.empty() ? "" : "; ") + instrument.transferred.to_string() + " units from Transfers";
  }
  const std::string opening_note =
      "symbol: " + label + " (Prior Quantity from MTM" + (moved.empty() ? "" : "; " + moved) + ")";
  const std::string units_note = "symbol: " + label + (moved.empty() ? "" : " (" + moved + ")");
  const PriorMatch prior = prior_quantity(tables, key, held.quantity, closings_of_symbol);
  if (!prior.told) {
    const std::size_t printed = tables.prior_quantities.find(symbol)->second.size();
    VENRA_CHECK(add_check(report, derived_check(name + "_prior_quantity_listing", Decimal::from_int(1), Decimal(),
                                                "symbol: " + label + " (Mark-to-Market prints " +
                                                    std::to_string(printed) + " rows of " + symbol +
                                                    " and no currency; none ends with this listing's units alone)")));
  }
  if (prior.prior) {
    opening = *prior.prior;
    VENRA_TRY(const Decimal traded_closing, opening.add(period.net_units));
    VENRA_TRY(const Decimal computed_closing, traded_closing.add(untraded));
    VENRA_CHECK(add_check(report, declared_units_check(name + "_opening_units_match", *prior.prior, computed_opening,
                                                 opening_note)));
    VENRA_CHECK(add_check(report, declared_units_check(name + "_units_match", held.quantity, computed_closing,
                                                 units_note)));
  }

  for (ValidationCheck& check : instrument.value_checks) {
    VENRA_CHECK(add_check(report, std::move(check)));
  }
  if (!rows.empty()) {
    VENRA_CHECK(add_check(report, proceeds_check(label, instrument.trades.proceeds)));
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
  const std::optional<DeclaredTotals> totals =
      several ? base_currency_totals(tables) : std::optional<DeclaredTotals>(computed.begin()->second);
  if (totals) {
    assembly.summary_cost_basis = totals->cost_basis;
    assembly.summary_value = totals->value;
  }
  // The stocks' worth in the base currency: the converted Total row, or the
  // positions' own total where they are all in the base currency.
  const bool in_base = !several && (tables.base_currency.empty() || computed.begin()->first == tables.base_currency);
  if (tables.net_asset_value_stock && (several ? totals.has_value() : in_base)) {
    VENRA_CHECK(add_check(report, declared_check("net_asset_value_stock_match", *tables.net_asset_value_stock,
                                                 totals->value,
                                                 "Net Asset Value: Stock against the Open Positions total")));
  }
  if (!several || totals) return {};
  // Without a Total row converted to the base currency, the Net Asset Value
  // still prints the stocks' worth in it; their cost it prints in no one
  // currency, so the summary gives none.
  if (tables.net_asset_value_stock) {
    assembly.summary_value = *tables.net_asset_value_stock;
    return {};
  }
  std::string codes;
  for (const auto& entry : computed) codes += (codes.empty() ? "" : ", ") + entry.first;
  VENRA_CHECK(add_check(report, derived_check("position_currencies", Decimal::from_int(1),
                                              Decimal::from_int(static_cast<std::int64_t>(computed.size())),
                                              "positions in " + codes + "; no summary totals across currencies")));
  return {};
}

// "AAPL 26, MSFT 5", the first ten of a list and a count of the rest.
std::string first_ten(const std::vector<std::string>& items) {
  std::string text;
  for (std::size_t at = 0; at < items.size() && at < 10; ++at) text += (at == 0 ? "" : ", ") + items[at];
  if (items.size() > 10) text += " and " + std::to_string(items.size() - 10) + " more";
  return text;
}

// A file cut at a line end keeps only whole records, but what it lost shows
// where a section left names what the statement then lacks: a stock the
// Mark-to-Market table holds at the end of the period that Open Positions
// prints no row of (its positions cut away), or instruments named while the
// statement prints no Financial Instrument Information at all (the table
// every statement closes with, giving each instrument its name and security
// id). A statement that prints that table but no row of some instrument
// keeps reading: the instrument's symbol stands for its name.
Status sections_the_statement_lacks(const Tables& tables, const std::map<Listing, Instrument>& instruments,
                                    ValidationReport& report) {
  std::set<std::string> positioned;
  std::vector<std::string> unnamed;
  for (const auto& [key, instrument] : instruments) {
    if (instrument.position) positioned.insert(key.first);
    if (tables.listings.empty()) unnamed.push_back(listing_label(key));
  }
  std::vector<std::string> unpositioned;
  std::size_t held = 0;
  for (const auto& [symbol, rows] : tables.prior_quantities) {
    for (const PriorQuantity& row : rows) {
      if (row.current.is_zero()) continue;
      ++held;
      if (!positioned.contains(canonical_symbol(tables, symbol))) {
        unpositioned.push_back(symbol + " " + row.current.to_string());
      }
    }
  }
  if (!unpositioned.empty()) {
    const auto count = [](std::size_t n) { return Decimal::from_int(static_cast<std::int64_t>(n)); };
    VENRA_CHECK(add_check(report, declared_check("open_positions_printed", count(held),
                                                 count(held - unpositioned.size()),
                                                 "Mark-to-Market Performance Summary holds " + first_ten(unpositioned) +
                                                     " at the end of the period, of which Open Positions prints no "
                                                     "row; the statement may be cut short")));
  }
  if (!unnamed.empty()) {
    VENRA_CHECK(add_check(
        report, derived_check("instrument_information_printed",
                              Decimal::from_int(static_cast<std::int64_t>(instruments.size())),
                              Decimal::from_int(static_cast<std::int64_t>(instruments.size() - unnamed.size())),
                              "no Financial Instrument Information row names " + first_ten(unnamed) +
                                  ", so the record gives the symbol as the name and no security id; the statement "
                                  "may be cut short")));
  }
  return {};
}

}  // namespace

Status assemble_instruments(Tables& tables, Assembly& out, ValidationReport& report) {
  VENRA_TRY(auto instruments, gather_instruments(tables));
  std::size_t trade_count = 0;
  // Each symbol's listings' closing units, which tell its Mark-to-Market rows apart.
  std::map<std::string, std::vector<Decimal>> closings;
  for (const auto& [key, instrument] : instruments) {
    trade_count += instrument.trades.rows.size();
    if (!key.second.empty()) {
      closings[key.first].push_back(instrument.position ? instrument.position->quantity : Decimal());
    }
  }
  out.transactions.reserve(trade_count);
  const std::vector<Decimal> one_listing;
  for (auto& [key, instrument] : instruments) {
    auto found = closings.find(key.first);
    VENRA_CHECK(report_symbol(tables, key, found == closings.end() ? one_listing : found->second, instrument, out,
                              report));
    // An instrument's rows are spent once its transactions are made.
    std::vector<TradeRow>().swap(instrument.trades.rows);
  }
  VENRA_CHECK(total_checks(tables, out, report));
  return sections_the_statement_lacks(tables, instruments, report);
}

}  // namespace venra::ibkr
