// "Trades": one Order row per stock order, with its executions and closed
// lots printed below it.
#include "intl_stocks/ibkr/statement.hpp"

namespace venra::ibkr {
namespace {

enum : std::size_t { kDiscriminator, kAssetCategory, kSymbol, kDateTime, kQuantity, kPrice, kProceeds, kCommission };
// "Order" rows are the trades; executions and closed lots are their details.
constexpr std::array<Column, 8> kColumns = {{{"DataDiscriminator", 2},
                                             {"Asset Category", 3},
                                             {"Symbol", 5},
                                             {"Date/Time", 6},
                                             {"Quantity", 7},
                                             {"T. Price", 8},
                                             {"Proceeds", 10},
                                             {"Comm/Fee", 11}}};

}  // namespace

const std::span<const Column> kTradeColumns = kColumns;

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
  tables.trades[std::string(symbol)].push_back(std::move(row));
  tables.last_stock_trade_line = record.line;
  return {};
}

}  // namespace venra::ibkr
