// "Transfers": shares moved in from another broker or out to one. Each row
// moves units as a trade would, without a price paid here. Its "Xfer Price"
// and "Market Value" are what the other broker reported, which the record
// does not carry: they are not compared.
//
//   Transfers,Data,Stocks,USD,MSFT,2024-02-15,ACATS,In,Other Broker,U0000,25,0,10500,0,0,
#include "intl_stocks/ibkr/statement.hpp"

namespace venra::ibkr {
namespace {

enum : std::size_t { kAssetCategory, kCurrency, kSymbol, kDirection, kQuantity };
// "Direction" says "In" or "Out"; an export that leaves it out signs "Qty".
constexpr std::array<Column, 5> kColumns = {
    {{"Asset Category", 2}, {"Currency", 3, false}, {"Symbol", 4}, {"Direction", 7, false}, {"Qty", 10}}};

}  // namespace

const std::span<const Column> kTransferColumns = kColumns;

Status read_transfer_row(Tables& tables, const Record& record) {
  const SectionColumns& columns = tables.transfer_columns;
  VENRA_TRY(const std::string_view category, record.text(columns, kAssetCategory));
  if (category != kStocks) return {};
  VENRA_TRY(const Decimal quantity, record.figure(columns, kQuantity));
  if (quantity.is_zero()) return {};
  VENRA_TRY(const std::string_view symbol, record.text(columns, kSymbol));
  VENRA_TRY(const std::string_view direction, record.text(columns, kDirection));
  const std::string_view way = trim(direction);
  if (trim(symbol).empty() || (!way.empty() && way != "In" && way != "Out")) {
    return ParseError::parse_error("IBKR activity statement line " + std::to_string(record.line) + " (" +
                                   std::string(kTransfers) + "): a transfer of " + quantity.to_string() +
                                   (trim(symbol).empty() ? std::string(" units names no symbol")
                                                         : " units goes neither In nor Out but '" +
                                                               std::string(way) + "'"));
  }
  const Decimal moved = way.empty() ? quantity : way == "In" ? quantity.abs() : quantity.abs().negated();
  VENRA_TRY(const std::string_view currency, record.text(columns, kCurrency));
  Decimal& sum = tables.transferred[Listing{std::string(symbol), std::string(trim(currency))}];
  VENRA_TRY(sum, sum.add(moved));
  return {};
}

}  // namespace venra::ibkr
