// "Net Asset Value": the account's worth by asset class in its base
// currency. Only the "Stock" row is taken: its Current Total is the worth of
// the positions, which Open Positions also prints in the base currency. The
// other classes (cash, options, accruals) hold nothing the record carries
// and are not compared, nor is the rate of return the section prints in a
// table of its own after them.
#include "intl_stocks/ibkr/statement.hpp"

namespace venra::ibkr {
namespace {

enum : std::size_t { kAssetClass, kCurrentTotal };
constexpr std::array<Column, 2> kColumns = {{{"Asset Class", 2}, {"Current Total", 6}}};

}  // namespace

const std::span<const Column> kNetAssetValueColumns = kColumns;

Status read_net_asset_value_row(Tables& tables, const Record& record) {
  const SectionColumns& columns = tables.net_asset_value_columns;
  VENRA_TRY(const std::string_view asset_class, record.text(columns, kAssetClass));
  if (trim(asset_class) != kStockClass) return {};
  VENRA_TRY(tables.net_asset_value_stock, record.figure(columns, kCurrentTotal));
  return {};
}

}  // namespace venra::ibkr
