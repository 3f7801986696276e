// "Mark-to-Market Performance Summary": the units each stock was held in at
// the start of the period.
#include "intl_stocks/ibkr/statement.hpp"

namespace venra::ibkr {
namespace {

enum : std::size_t { kAssetCategory, kSymbol, kPriorQuantity };
constexpr std::array<Column, 3> kColumns = {{{"Asset Category", 2}, {"Symbol", 3}, {"Prior Quantity", 4}}};

}  // namespace

const std::span<const Column> kMarkToMarketColumns = kColumns;

Status read_mark_to_market_row(Tables& tables, const Record& record) {
  const SectionColumns& columns = tables.mark_to_market_columns;
  VENRA_TRY(const std::string_view category, record.text(columns, kAssetCategory));
  if (category != kStocks) return {};
  VENRA_TRY(const std::string_view symbol, record.text(columns, kSymbol));
  if (symbol.empty() || symbol == "Total") return {};
  VENRA_TRY(const Decimal prior, record.figure(columns, kPriorQuantity));
  tables.prior_quantities.insert_or_assign(std::string(symbol), prior);
  return {};
}

}  // namespace venra::ibkr
