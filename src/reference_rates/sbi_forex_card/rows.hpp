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

// A cell of a currency row: a figure, or a mark ("-", "N.A.") saying that
// the card does not deal in that currency there.
struct RowFigure {
  const PlacedWord* word;
  std::optional<Decimal> value;  // none for a not-offered mark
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

struct CurrencyWord {
  std::size_t word_index;
  std::string code;
};

// Of the words that read as a three-letter code (with or without "/INR"),
// stand below `below` and end at or before `table_left`, the largest group
// that overlaps horizontally, ties to the right: the column the codes are
// printed in. Names and notes set without blanks ("UAE", "YEN", "FOR") stand
// elsewhere, each on its own; a word that ends a line of words and has no
// figure and nothing in the table within a row's height of it (a note's last
// word) is no code either. A word first on its line with words after it
// counts when a row's figures stand beside it: codes printed left of names.
CodeColumn find_code_column(const PageWords& words, double table_left, double below);

// The page's currency words in stored order: CODE/INR wherever it stands; a
// bare code only below the heading row, ending at or before `table_left`,
// with its centre in the code column.
std::vector<CurrencyWord> find_currency_words(const PageWords& words, double table_left, const RateColumns& table);

// The left edge of the rate table: the smallest x0 of its columns.
double table_left_edge(const std::vector<RateColumn>& columns);

// One rate per currency word, top to bottom. Words within 9 of a row's y_mid
// belong to the nearest row, unless they stand in the heading row: left of
// the code, and words of text between the code and the figures, are its name
// (a sheet may print the code column first), from 12 before the table's left
// edge on its cells: figures, and the marks of a rate not offered ("-",
// "N.A."). Zero figures, marks and empty cells are left out of the rates: a
// row may hold fewer rates than there are columns, or none. Rows are matched
// to the columns by position when the headings were positioned and every row
// fits; else all rows by order, a mark holding its cell. Fails with
// parse_error, naming page `page_number` (counted from 1) and the line, when
// a line below the heading row prints in the table a figure with a decimal
// fraction that joined no row and no word of text; when order matching is
// needed and a row that prints cells prints another number than the column
// count; and when a code stands at no height a row could be read at.
Result<CurrencyRows> read_currency_rows(const PageWords& words, const RateColumns& table,
                                        const std::set<std::string>& per_hundred, std::size_t page_number);

// Each cell under the column whose band holds its centre, marks giving no
// rate; a column with no cell has none. None when a cell falls under no
// column or two under one.
std::optional<RatesByColumn> assign_figures_to_columns(const std::vector<RowFigure>& figures,
                                                       const std::vector<RateColumn>& columns);

// One map per row, or none as soon as one row does not fit.
std::optional<std::vector<RatesByColumn>> match_figures_by_position(const std::vector<CurrencyRow>& rows,
                                                                    const std::vector<RateColumn>& columns);
std::optional<std::vector<RatesByColumn>> match_figures_by_order(const std::vector<CurrencyRow>& rows,
                                                                 const std::vector<RateColumn>& columns);

}  // namespace venra
