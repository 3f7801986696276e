// The transaction table of a scheme: a heading row (Date, Transaction,
// Amount, Units, Price or NAV, Unit Balance) whose headings place the
// columns, and rows whose glyphs fall into them. The figures are printed
// right-aligned under their headings while the description runs free, so the
// right edges of the figure headings bound the columns, and the Amount column
// reaches a fixed distance left of its heading's right edge.
#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <utility>

#include "base/text.hpp"
#include "mutual_funds/cas.hpp"

namespace venra {
namespace {

constexpr double kHeadingGap = 3.0;       // a wider gap between glyphs starts a new heading cell
constexpr double kColumnMargin = 3.0;     // columns start this far left of their reference edge
constexpr double kAmountWidth = 65.0;     // the widest amount printed under the Amount heading
constexpr double kTableRightEdge = 1000;  // the Balance column runs to the page's end
constexpr double kWordGap = 0.5;          // a wider gap between glyphs of a cell is a blank
constexpr std::size_t kShortList = 20;

struct HeadingCell {
  std::string text;
  double start = 0;
  double end = 0;
};

bool is_blank(std::string_view text) { return trim(text).empty(); }

// The heading row's glyphs cut at blanks, at word gaps and at gaps wider than kHeadingGap.
// A unit printed with its heading, "Amount (INR)" or "NAV(INR)", belongs to
// it: the figures stand right-aligned under the whole heading, so the unit
// widens its cell and the cell keeps the heading's name.
std::vector<HeadingCell> heading_cells(const std::vector<PositionedChar>& glyphs) {
  std::vector<HeadingCell> cells;
  std::optional<HeadingCell> open;
  double last_right = 0;
  bool unit_of_last = false;  // the open cell is a bracketed unit one blank after a heading
  bool after_blank = false;
  auto close = [&] {
    if (open && !open->text.empty()) {
      if (unit_of_last) {
        cells.back().end = open->end;
      } else {
        if (auto bracket = open->text.find('('); bracket != std::string::npos && bracket > 0 &&
                                                  open->text.ends_with(')')) {
          open->text.resize(bracket);
        }
        cells.push_back(std::move(*open));
      }
    }
    open.reset();
    unit_of_last = false;
  };
  for (const PositionedChar& glyph : glyphs) {
    if (is_blank(glyph.text)) {
      close();
      after_blank = true;
      continue;
    }
    // A word gap parts two headings as a blank glyph does: a page may paint
    // its words one by one, in any order, and no blanks.
    const bool word_gap = open && word_gap_before(glyph, last_right);
    if (open && (glyph.x0 - last_right > kHeadingGap || word_gap)) close();
    if (!open) {
      unit_of_last = (after_blank || word_gap) && !cells.empty() && glyph.text.starts_with('(') &&
                     glyph.x0 - last_right <= std::abs(glyph.y1 - glyph.y0);
      open = HeadingCell{std::string(glyph.text), glyph.x0, glyph.x1};
    } else {
      open->text += glyph.text;
    }
    after_blank = false;
    last_right = glyph.x1;
    open->end = glyph.x1;
  }
  close();
  return cells;
}

// Stable by x0: a glyph moves before another only when its x0 is strictly
// less, so equal or unordered (NaN) positions keep their order. A hostile
// row may hold any number of glyphs, hence a merge sort past short lists.
void sort_by_x(std::vector<const PositionedChar*>& glyphs) {
  if (glyphs.size() <= kShortList) {
    insertion_sort_by_x(glyphs);
    return;
  }
  std::vector<const PositionedChar*> buffer(glyphs.size());
  for (std::size_t width = 1; width < glyphs.size(); width *= 2) {
    for (std::size_t left = 0; left < glyphs.size(); left += 2 * width) {
      std::size_t mid = std::min(left + width, glyphs.size());
      std::size_t right = std::min(left + 2 * width, glyphs.size());
      std::size_t i = left, j = mid, out = left;
      while (i < mid && j < right) buffer[out++] = glyphs[j]->x0 < glyphs[i]->x0 ? glyphs[j++] : glyphs[i++];
      while (i < mid) buffer[out++] = glyphs[i++];
      while (j < right) buffer[out++] = glyphs[j++];
    }
    glyphs.swap(buffer);
  }
}

}  // namespace

std::optional<std::vector<TransactionColumn>> find_transaction_columns(const PlacedTextLine& line) {
  std::string lower = to_lower(line.text);
  if (lower.find("date") == std::string::npos || lower.find("transaction") == std::string::npos) return std::nullopt;

  // A heading printed twice on one line: the right-hand one places the column.
  std::map<std::string, std::pair<double, double>> edges;
  for (const HeadingCell& cell : heading_cells(line.chars)) edges[to_lower(cell.text)] = {cell.start, cell.end};
  for (const char* key : {"date", "transaction", "amount", "units"}) {
    if (!edges.contains(key)) return std::nullopt;
  }
  auto end_of = [&](std::string_view first, std::string_view second) {
    if (auto it = edges.find(std::string(first)); it != edges.end()) return it->second.second;
    if (auto it = edges.find(std::string(second)); it != edges.end()) return it->second.second;
    return 0.0;
  };
  const double date = edges["date"].first;
  const double transaction = edges["transaction"].first;
  const double price = end_of("price", "nav");
  // "Unit Balance" gives the cells "unit" and "balance"; either says the column is there.
  const double balance = end_of("unit", "balance");

  // The figure columns in the order their headings stand: a registrar may
  // print Price before Units. Each runs from the one before it to its own
  // heading's right edge; the first reaches left as far as the widest
  // amount, and the Balance column, printed last, to the page's end.
  struct FigureHeading {
    CasColumn name;
    double right;
  };
  std::vector<FigureHeading> figures = {{CasColumn::Amount, edges["amount"].second},
                                        {CasColumn::Units, edges["units"].second}};
  if (price > 0) figures.push_back({CasColumn::Price, price});
  if (balance > 0) figures.push_back({CasColumn::Balance, std::max(balance, end_of("balance", "unit"))});
  std::stable_sort(figures.begin(), figures.end(),
                   [](const FigureHeading& a, const FigureHeading& b) { return a.right < b.right; });

  const double first_figure = figures.front().right - kAmountWidth;
  std::vector<TransactionColumn> columns = {
      {CasColumn::Date, date - kColumnMargin, transaction - kColumnMargin},
      {CasColumn::Transaction, transaction - kColumnMargin, first_figure},
  };
  double start = first_figure;
  for (const FigureHeading& figure : figures) {
    const bool last = &figure == &figures.back();
    const double end = last && figure.name == CasColumn::Balance ? kTableRightEdge : figure.right + kColumnMargin;
    columns.push_back({figure.name, start, end});
    start = end;
  }
  return columns;
}

RowCells split_row_by_columns(const std::vector<PositionedChar>& glyphs, const std::vector<TransactionColumn>& columns) {
  std::vector<const PositionedChar*> visible;
  for (const PositionedChar& glyph : glyphs) {
    if (!is_blank(glyph.text)) visible.push_back(&glyph);
  }
  sort_by_x(visible);
  // A word goes whole to the column that holds its middle: a description
  // running long must not lend its last letter to the Amount column, where it
  // would stand for the figure, nor a wide figure lend its first digit to the
  // description.
  // The Amount column is wide, since amounts are; a description's last words
  // may stand in it a word gap before the amount. A word there that is no
  // figure and that another word follows in the column goes on the
  // description; two figures there stay together, and do not read.
  std::vector<std::vector<const PositionedChar*>> taken(columns.size());
  std::vector<const PositionedChar*> amount_word;  // the last word placed in the Amount column
  auto column_of = [&](CasColumn name) -> std::vector<const PositionedChar*>* {
    for (std::size_t i = 0; i < columns.size(); ++i) {
      if (columns[i].name == name) return &taken[i];
    }
    return nullptr;
  };
  std::vector<const PositionedChar*>* amount_column = column_of(CasColumn::Amount);
  std::vector<const PositionedChar*>* description_column = column_of(CasColumn::Transaction);
  auto word_text = [](const std::vector<const PositionedChar*>& word) {
    std::string text;
    for (const PositionedChar* glyph : word) text += glyph->text;
    return text;
  };
  for (std::size_t first = 0; first < visible.size();) {
    std::size_t last = first;
    while (last + 1 < visible.size() && visible[last + 1]->x0 - visible[last]->x1 <= kWordGap) ++last;
    const double middle = (visible[first]->x0 + visible[last]->x1) * 0.5;
    std::vector<const PositionedChar*> word(visible.begin() + static_cast<std::ptrdiff_t>(first),
                                            visible.begin() + static_cast<std::ptrdiff_t>(last) + 1);
    for (std::size_t i = 0; i < columns.size(); ++i) {
      if (columns[i].start <= middle && middle < columns[i].end) {
        if (&taken[i] == amount_column && description_column && !amount_word.empty() &&
            !parse_amount_cell(word_text(amount_word))) {
          amount_column->resize(amount_column->size() - amount_word.size());
          description_column->insert(description_column->end(), amount_word.begin(), amount_word.end());
        }
        taken[i].insert(taken[i].end(), word.begin(), word.end());
        if (&taken[i] == amount_column) amount_word = word;
        break;
      }
    }
    first = last + 1;
  }
  RowCells cells;
  for (std::size_t i = 0; i < columns.size(); ++i) {
    if (taken[i].empty()) continue;
    std::string text;
    const PositionedChar* previous = nullptr;
    for (const PositionedChar* glyph : taken[i]) {
      if (previous && glyph->x0 - previous->x1 > kWordGap) text += ' ';
      text += glyph->text;
      previous = glyph;
    }
    cells.texts[static_cast<std::size_t>(columns[i].name)] = std::string(trim(text));
  }
  return cells;
}

}  // namespace venra
