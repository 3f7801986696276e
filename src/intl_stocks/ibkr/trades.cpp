// "Trades": one Order row per stock order, with its executions and closed
// lots printed below it.
#include "intl_stocks/ibkr/statement.hpp"

namespace venra::ibkr {
namespace {

enum : std::size_t {
  kDiscriminator,
  kAssetCategory,
  kCurrency,
  kSymbol,
  kDateTime,
  kQuantity,
  kPrice,
  kProceeds,
  kCommission
};
// "Order" rows are the trades; executions and closed lots are their details.
constexpr std::array<Column, 9> kColumns = {{{"DataDiscriminator", 2},
                                             {"Asset Category", 3},
                                             {"Currency", 4, false},
                                             {"Symbol", 5},
                                             {"Date/Time", 6},
                                             {"Quantity", 7},
                                             {"T. Price", 8},
                                             {"Proceeds", 10},
                                             {"Comm/Fee", 11}}};

}  // namespace

const std::span<const Column> kTradeColumns = kColumns;

namespace {

// A buy pays and a sell receives its quantity times its price: the proceeds
// print that product with the opposite sign, within what the printed places
// of the price and the proceeds can hide.
Status tally_proceeds(ProceedsTally& tally, std::size_t line, const Decimal& quantity, const Decimal& price,
                      const Decimal& proceeds) {
  auto product = quantity.mul(price);
  if (!product.ok()) {
    return ParseError::parse_error("IBKR activity statement line " + std::to_string(line) +
                                   " (Trades): quantity x price is beyond the decimal range");
  }
  const Decimal priced = product.value();
  VENRA_TRY(tally.printed, tally.printed.add(proceeds.abs()));
  VENRA_TRY(tally.computed, tally.computed.add(priced.abs()));
  ++tally.orders;
  VENRA_TRY(const Decimal off, proceeds.add(priced));
  if (off.abs() < Decimal::from_int(1)) return {};
  VENRA_TRY(const Decimal allowance, rounding_allowance(quantity, Decimal::from_int(1), price, proceeds));
  if (within_rounding(off, allowance)) {
    ++tally.rounded;
    return {};
  }
  if (tally.disagreeing++ == 0) {
    tally.first_disagreeing = "line " + std::to_string(line) + ": " + quantity.to_string() + " at " +
                              price.to_string() + " for proceeds " + proceeds.to_string();
  }
  return {};
}

}  // namespace

Status read_trade_row(Tables& tables, const Record& record) {
  const SectionColumns& columns = tables.trade_columns;
  VENRA_TRY(const std::string_view discriminator, record.text(columns, kDiscriminator));
  VENRA_TRY(const std::string_view category, record.text(columns, kAssetCategory));
  if (discriminator != "Order" || category != kStocks) return {};
  VENRA_TRY(const std::string_view symbol, record.text(columns, kSymbol));
  VENRA_TRY(const std::string_view date_text, record.text(columns, kDateTime));
  // An order without the symbol it moved or the time it was made cannot be
  // filed, and passing it over would drop its units from every check.
  const std::string_view missing = symbol.empty() ? "Symbol" : date_text.empty() ? "Date/Time" : "";
  if (!missing.empty()) {
    return ParseError::parse_error("IBKR activity statement line " + std::to_string(record.line) +
                                   " (Trades): a stock order prints no " + std::string(missing));
  }
  VENRA_TRY(const Decimal quantity, record.figure(columns, kQuantity));
  VENRA_TRY(const Decimal price, record.figure(columns, kPrice));
  VENRA_TRY(const Decimal proceeds, record.figure(columns, kProceeds));
  VENRA_TRY(const Decimal charges, record.figure(columns, kCommission));
  VENRA_TRY(const Decimal amount, proceeds.add(charges));
  // Cancelled orders are printed with nothing paid or received.
  if (amount.is_zero()) return {};
  TradeRow row;
  TimeText time = read_ibkr_time(date_text);
  row.text_is_instant = time.instant.has_value();
  if (row.text_is_instant) {
    row.instant = time.instant;
  } else {
    row.date_text = std::move(time.text);
    row.instant = trade_instant(row.date_text);
  }
  row.is_sell = quantity.is_zero() || quantity.is_negative();
  row.amount = amount.abs();
  row.units = quantity.abs();
  row.price = price;
  row.charges = charges;
  VENRA_TRY(const std::string_view currency, record.text(columns, kCurrency));
  SymbolTrades& filed = tables.trades[Listing{std::string(symbol), std::string(trim(currency))}];
  filed.rows.push_back(std::move(row));
  tables.last_stock_trade_line = record.line;
  return tally_proceeds(filed.proceeds, record.line, quantity, price, proceeds);
}

}  // namespace venra::ibkr
