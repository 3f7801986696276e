// "Mark-to-Market Performance Summary": the units each stock was held in at
// the start of the period.
#include "intl_stocks/ibkr/statement.hpp"

namespace venra::ibkr {
namespace {

enum : std::size_t { kAssetCategory, kSymbol, kPriorQuantity, kCurrentQuantity };
// No currency is printed: a symbol listed twice has a row for each listing,
// told apart by the units it ends with.
constexpr std::array<Column, 4> kColumns = {
    {{"Asset Category", 2}, {"Symbol", 3}, {"Prior Quantity", 4}, {"Current Quantity", 5, false}}};

}  // namespace

const std::span<const Column> kMarkToMarketColumns = kColumns;

Status read_mark_to_market_row(Tables& tables, const Record& record) {
  const SectionColumns& columns = tables.mark_to_market_columns;
  VENRA_TRY(const std::string_view category, record.text(columns, kAssetCategory));
  if (category != kStocks) return {};
  VENRA_TRY(const std::string_view symbol, record.text(columns, kSymbol));
  if (symbol.empty() || symbol == "Total") return {};
  PriorQuantity row;
  VENRA_TRY(row.prior, record.figure(columns, kPriorQuantity));
  VENRA_TRY(row.current, record.figure(columns, kCurrentQuantity));
  tables.prior_quantities[std::string(symbol)].push_back(row);
  return {};
}

}  // namespace venra::ibkr
