// "Open Positions": a Summary row per holding, in its own currency, and a
// Total row per currency.
#include "intl_stocks/ibkr/statement.hpp"

namespace venra::ibkr {
namespace {

enum : std::size_t {
  kDiscriminator,
  kAssetCategory,
  kCurrency,
  kSymbol,
  kQuantity,
  kMultiplier,
  kCostBasis,
  kClosePrice,
  kValue
};
// The "Summary" rows carry the positions; "Lot" rows repeat their units.
// "Mult" is the contract multiplier: 1 for a share, and not every export
// prints it.
constexpr std::array<Column, 9> kColumns = {{{"DataDiscriminator", 2},
                                             {"Asset Category", 3},
                                             {"Currency", 4},
                                             {"Symbol", 5},
                                             {"Quantity", 6},
                                             {"Mult", 7, false},
                                             {"Cost Basis", 9},
                                             {"Close Price", 10},
                                             {"Value", 11}}};

}  // namespace

const std::span<const Column> kPositionColumns = kColumns;

// Only the Summary rows of stocks become positions. Each is keyed by its symbol and currency, so a
// symbol listed in two currencies stays two positions, and a second row of the same pair replaces
// the first.
Status read_position_row(Tables& tables, const Record& record) {
  const SectionColumns& columns = tables.position_columns;
  VENRA_TRY(const std::string_view discriminator, record.text(columns, kDiscriminator));
  VENRA_TRY(const std::string_view category, record.text(columns, kAssetCategory));
  // Lot rows and other asset categories end here without error, before their symbol or figures are
  // read.
  if (discriminator != "Summary" || category != kStocks) return {};
  VENRA_TRY(const std::string_view symbol, record.text(columns, kSymbol));
  if (symbol.empty()) return {};
  OpenPosition position;
  VENRA_TRY(const std::string_view currency, record.text(columns, kCurrency));
  position.currency = currency;
  VENRA_TRY(position.quantity, record.figure(columns, kQuantity));
  VENRA_TRY(position.value, record.figure(columns, kValue));
  VENRA_TRY(position.cost_basis, record.figure(columns, kCostBasis));
  VENRA_TRY(position.close_price, record.figure(columns, kClosePrice));
  // A multiplier of zero is not stored, so the position keeps its default rather than making the
  // worth in the value check zero.
  VENRA_TRY(const Decimal multiplier, record.figure(columns, kMultiplier));
  if (!multiplier.is_zero()) position.multiplier = multiplier;
  Listing listing{std::string(symbol), position.currency};
  tables.positions.insert_or_assign(std::move(listing), std::move(position));
  return {};
}

// Each stock Total row is filed under its Currency text. A per-currency total lands under a code
// such as "EUR", and the row converted to the base currency lands under kBaseTotalPrefix followed
// by that currency. A repeated currency keeps the last row.
Status read_position_total(Tables& tables, const Record& record) {
  const SectionColumns& columns = tables.position_columns;
  VENRA_TRY(const std::string_view category, record.text(columns, kAssetCategory));
  if (category != kStocks) return {};
  DeclaredTotals totals;
  VENRA_TRY(totals.cost_basis, record.figure(columns, kCostBasis));
  VENRA_TRY(totals.value, record.figure(columns, kValue));
  VENRA_TRY(const std::string_view currency, record.text(columns, kCurrency));
  tables.declared_totals.insert_or_assign(std::string(currency), totals);
  return {};
}

}  // namespace venra::ibkr
