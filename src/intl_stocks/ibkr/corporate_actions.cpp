// "Corporate Actions": splits, mergers and spin-offs that change a holding's
// units without a trade. The symbol is printed only inside the description:
// "AAPL(US0378331005) Split 4 for 1 (AAPL, APPLE INC, US0378331005)".
#include "intl_stocks/ibkr/statement.hpp"

namespace venra::ibkr {
namespace {

enum : std::size_t { kAssetCategory, kCurrency, kDescription, kQuantity };
constexpr std::array<Column, 4> kColumns = {
    {{"Asset Category", 2}, {"Currency", 3, false}, {"Description", 6}, {"Quantity", 7}}};


// The instrument whose units a row moves: the one its closing bracket names
// first, "(GEV, GE VERNOVA INC, US36828A1016)", which for a spin-off is the
// new company's and not that of the symbol the row opens with; the opening
// symbol where no bracket follows its own "(ISIN)".
std::string_view moved_symbol(std::string_view description, std::size_t first_open) {
  const std::size_t first_close = description.find(')', first_open);
  if (first_close == std::string_view::npos) return {};
  const std::size_t last_open = description.rfind('(');
  if (last_open == std::string_view::npos || last_open < first_close) return {};
  const std::string_view named = description.substr(last_open + 1);
  return trim(named.substr(0, named.find_first_of(",)")));
}

}  // namespace

const std::span<const Column> kCorporateActionColumns = kColumns;

// A split, merger or spin-off changes the units held without a trade; the
// change is summed per symbol, so that the opening worked back from the
// closing units leaves it out.
Status read_corporate_action_row(Tables& tables, const Record& record) {
  const SectionColumns& columns = tables.corporate_action_columns;
  VENRA_TRY(const std::string_view category, record.text(columns, kAssetCategory));
  if (category != kStocks) return {};
  VENRA_TRY(const Decimal change, record.figure(columns, kQuantity));
  if (change.is_zero()) return {};
  VENRA_TRY(const std::string_view description, record.text(columns, kDescription));
  const std::size_t open = description.find('(');
  const std::string_view symbol = trim(description.substr(0, open));
  if (open == std::string_view::npos || symbol.empty()) {
    return ParseError::parse_error("IBKR activity statement line " + std::to_string(record.line) + " (" +
                                   std::string(kCorporateActions) + "): a change of " + change.to_string() +
                                   " units names no symbol before '(' in '" + std::string(description) + "'");
  }
  const std::string_view moved = moved_symbol(description, open);
  VENRA_TRY(const std::string_view currency, record.text(columns, kCurrency));
  Decimal& sum = tables.corporate_changes[Listing{std::string(moved.empty() ? symbol : moved), std::string(trim(currency))}];
  VENRA_TRY(sum, sum.add(change));
  return {};
}

}  // namespace venra::ibkr
