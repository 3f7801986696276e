// The currency rows of the rate table: each row's code, name and figures,
// the figures placed under their columns by position or else by order.
#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "base/decimal.hpp"
#include "error/error.hpp"
#include "models/rate_sheet.hpp"
#include "reference_rates/sbi_forex_card/columns.hpp"
#include "reference_rates/sbi_forex_card/words.hpp"

namespace venra {

struct RowFigure {
  const PlacedWord* word;
  Decimal value;
};

struct CurrencyRow {
  std::string code;
  std::string name;
  std::vector<RowFigure> figures;
};

using RatesByColumn = std::map<std::string, Decimal>;

struct CurrencyRows {
  std::vector<CurrencyRate> currencies;  // top to bottom
  bool figuresMatchedByOrder = false;
};

// One rate per currency word (USD, or USD/INR anywhere; a bare code only left
// of the table), top to bottom. Words within 9 of a row's y_mid belong to the
// nearest row: left of the code they are its name, from 12 before the table's
// left edge on its figures. Zero figures are left out of the rates. Rows are
// matched to the columns by position when the headings were positioned and
// every row fits; else all rows by order. Fails with parse_error when order
// matching is needed and a row's figure count differs from the column count.
Result<CurrencyRows> read_currency_rows(const PageWords& words, const std::vector<RateColumn>& columns,
                                        bool headings_positioned, const std::set<std::string>& per_hundred);

// Each figure under the column whose band holds its centre; none when a
// figure falls under no column, two under one, or a column gets none.
std::optional<RatesByColumn> assign_figures_to_columns(const std::vector<RowFigure>& figures,
                                                       const std::vector<RateColumn>& columns);

// One map per row, or none as soon as one row does not fit.
std::optional<std::vector<RatesByColumn>> match_figures_by_position(const std::vector<CurrencyRow>& rows,
                                                                    const std::vector<RateColumn>& columns);
std::optional<std::vector<RatesByColumn>> match_figures_by_order(const std::vector<CurrencyRow>& rows,
                                                                 const std::vector<RateColumn>& columns);

}  // namespace venra
