#include "reference_rates/sbi_forex_card/rows.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "base/numbers.hpp"
#include "base/regex.hpp"
#include "base/text.hpp"

namespace venra {
namespace {

constexpr double kRowHeight = 9;      // a word joins the nearest row within this of its y_mid
constexpr double kFigureMargin = 12;  // figures start no further left of the table than this
constexpr double kFigureCentre = 0.5;
constexpr std::uint32_t kPerHundredUnit = 100;
// What a card-rate cell prints where the card does not deal in the currency.
constexpr std::string_view kNotOffered[] = {"-", "--", "N.A.", "N.A", "NA", "N/A"};

// A printed figure: digits, "." and grouping commas; anything else (a dash,
// N.A.) is no figure.
std::optional<Decimal> read_figure(std::string_view text) {
  // White space of any kind is dropped; what is left must be ASCII digits and
  // points only, since the decimal parser would also take signs and "_".
  std::string digits = collapse_whitespace(text);
  std::erase_if(digits, [](char c) { return c == ' ' || c == ','; });
  const auto digit_or_point = [](char c) { return (c >= '0' && c <= '9') || c == '.'; };
  if (digits.empty() || !std::all_of(digits.begin(), digits.end(), digit_or_point)) return std::nullopt;
  return parse_decimal_text(digits);
}

bool marks_not_offered(std::string_view text) {
  const std::string mark = normalise_text(text);
  return std::find(std::begin(kNotOffered), std::end(kNotOffered), mark) != std::end(kNotOffered);
}

std::optional<std::vector<RatesByColumn>> match_each(const std::vector<CurrencyRow>& rows, auto match_row) {
  std::vector<RatesByColumn> maps;
  maps.reserve(rows.size());
  for (const CurrencyRow& row : rows) {
    auto rates = match_row(row);
    if (!rates) return std::nullopt;
    maps.push_back(std::move(*rates));
  }
  return maps;
}

// The heights at which something is printed that only a currency row
// prints: a figure anywhere, or any word in the table. Sorted; heights that
// are no number are left out.
std::vector<double> heights_of_row_marks(const PageWords& words, double figures_start) {
  std::vector<double> heights;
  for (const PlacedWord& word : words) {
    if (!std::isfinite(word.y_mid)) continue;
    if (word.x0 >= figures_start || read_figure(word.text)) heights.push_back(word.y_mid);
  }
  std::sort(heights.begin(), heights.end());
  return heights;
}

bool any_within(const std::vector<double>& sorted, double centre, double reach) {
  auto first = std::lower_bound(sorted.begin(), sorted.end(), centre - reach);
  return first != sorted.end() && *first <= centre + reach;
}

// The words that may be codes printed bare: three capital letters (or
// CODE/INR) below the heading row, ending at or before the table, with no
// word printed between them and the figures on their line of the page text.
// A name or a note set without blank glyphs has a word after its "YEN" or
// "FOR"; a code stands last before the figures (a unit figure may sit
// between). A note may also end in three capitals that stand in the code
// column ("ALL THE RATES ARE FOR CARD USE"): a word with words before it on
// its line and no figure and nothing in the table within a row's height is
// the last word of a sentence across the page, not a code. A sheet may print
// its codes left of the names: a word first on its line, a row's figures
// beside it, may then be a code with its name after it; the code column
// (the largest group of such words standing one under another) tells.
std::vector<bool> may_be_bare_codes(const PageWords& words, double table_left, double below) {
  const double figures_start = table_left - kFigureMargin;
  const std::vector<double> row_marks = heights_of_row_marks(words, figures_start);
  std::vector<bool> may_be(words.size(), false);
  for (const PageLine& line : page_lines(words)) {
    std::vector<const PlacedWord*> by_x;
    for (const PlacedWord* word : line) {
      // "/INR" set apart from its code still belongs to it.
      if (std::isfinite(word->x0) && holds_letter(word->text) && !trim(word->text).starts_with('/')) {
        by_x.push_back(word);
      }
    }
    stable_sort_refs(by_x, [](const PlacedWord& a, const PlacedWord& b) { return a.x0 < b.x0; });
    for (const PlacedWord* word : line) {
      if (!(word->x1 <= table_left) || word->y_mid <= below || !code_shape(word->text)) continue;
      auto next = std::lower_bound(by_x.begin(), by_x.end(), word->x1,
                                   [](const PlacedWord* other, double x) { return other->x0 < x; });
      while (next != by_x.end() && *next == word) ++next;
      const bool words_after = next != by_x.end() && (*next)->x0 < figures_start;
      const bool words_before = !by_x.empty() && by_x.front() != word && by_x.front()->x1 <= word->x0;
      const bool by_row_marks = std::isfinite(word->y_mid) && any_within(row_marks, word->y_mid, kRowHeight);
      if (words_after && (words_before || !by_row_marks)) continue;
      if (words_before && std::isfinite(word->y_mid) && !by_row_marks) continue;
      may_be[word - words.data()] = true;
    }
  }
  return may_be;
}

// The first line, top to bottom, that prints rates no currency row took: a
// figure with a decimal fraction in the table, below the heading row, with
// no word of text beside it in the table. Its code was not found where codes
// stand (a later page may set them elsewhere), or it stands too far from its
// row; either way the sheet would otherwise come back short and look whole.
// A note's figures stand among its words, and a page number prints no
// fraction, so neither counts; an "N.A." cell is no text.
std::optional<std::string> first_line_of_lost_rates(const PageWords& words, const RateColumns& table,
                                                    const std::vector<bool>& in_a_row) {
  const double figures_start = table_left_edge(table.columns) - kFigureMargin;
  for (const PageLine& line : page_lines(words)) {
    bool lost = false, text_in_table = false;
    for (const PlacedWord* word : line) {
      if (!(word->y_mid > table.heading_bottom) || !(word->x0 >= figures_start)) continue;
      if (holds_letter(word->text) && !marks_not_offered(word->text)) {
        text_in_table = true;
      } else if (!in_a_row[word - words.data()] && word->text.find('.') != std::string::npos &&
                 read_figure(word->text)) {
        lost = true;
      }
    }
    if (lost && !text_in_table) return line_text(line);
  }
  return std::nullopt;
}

}  // namespace

double table_left_edge(const std::vector<RateColumn>& columns) {
  double table_left = std::numeric_limits<double>::max();
  for (const RateColumn& column : columns) {
    if (column.x0 < table_left) table_left = column.x0;
  }
  return table_left;
}

CodeColumn find_code_column(const PageWords& words, double table_left, double below) {
  const std::vector<bool> may_be = may_be_bare_codes(words, table_left, below);
  std::vector<const PlacedWord*> candidates;
  for (std::size_t i = 0; i < words.size(); ++i) {
    if (may_be[i]) candidates.push_back(&words[i]);
  }
  stable_sort_refs(candidates, [](const PlacedWord& a, const PlacedWord& b) { return a.x0 < b.x0; });
  CodeColumn best, group;
  std::size_t best_size = 0, group_size = 0;
  for (const PlacedWord* word : candidates) {
    if (group_size > 0 && group.x1 >= word->x0) {
      ++group_size;
      if (word->x1 > group.x1) group.x1 = word->x1;
    } else {
      group = {word->x0, word->x1};
      group_size = 1;
    }
    if (group_size >= best_size) {
      best = group;
      best_size = group_size;
    }
  }
  return best;
}

std::vector<CurrencyWord> find_currency_words(const PageWords& words, double table_left, const RateColumns& table) {
  const std::vector<bool> may_be = may_be_bare_codes(words, table_left, table.heading_bottom);
  std::vector<CurrencyWord> found;
  for (std::size_t i = 0; i < words.size(); ++i) {
    const PlacedWord& word = words[i];
    auto shape = code_shape(word.text);
    if (!shape) continue;
    // CODE/INR says what it is wherever it stands; a bare three-letter word
    // is a code only in the column the codes are printed in.
    const double centre = (word.x0 + word.x1) * kFigureCentre;
    if (shape->paired || (may_be[i] && centre >= table.codes.x0 && centre <= table.codes.x1)) {
      found.push_back({i, std::move(shape->code)});
    }
  }
  return found;
}

std::optional<RatesByColumn> assign_figures_to_columns(const std::vector<RowFigure>& figures,
                                                       const std::vector<RateColumn>& columns) {
  RatesByColumn rates;
  std::vector<bool> filled(columns.size(), false);
  for (const RowFigure& figure : figures) {
    const double x = (figure.word->x0 + figure.word->x1) * kFigureCentre;
    auto column = std::find_if(columns.begin(), columns.end(),
                               [&](const RateColumn& c) { return c.band_left <= x && x < c.band_right; });
    if (column == columns.end()) return std::nullopt;
    const auto index = static_cast<std::size_t>(column - columns.begin());
    if (filled[index]) return std::nullopt;
    filled[index] = true;
    if (figure.value) rates.emplace(column->key, *figure.value);
  }
  return rates;
}

std::optional<std::vector<RatesByColumn>> match_figures_by_position(const std::vector<CurrencyRow>& rows,
                                                                    const std::vector<RateColumn>& columns) {
  return match_each(rows, [&](const CurrencyRow& row) { return assign_figures_to_columns(row.figures, columns); });
}

std::optional<std::vector<RatesByColumn>> match_figures_by_order(const std::vector<CurrencyRow>& rows,
                                                                 const std::vector<RateColumn>& columns) {
  return match_each(rows, [&](const CurrencyRow& row) -> std::optional<RatesByColumn> {
    // A row that prints no cell at all quotes no rate, in whatever order.
    if (!row.figures.empty() && row.figures.size() != columns.size()) return std::nullopt;
    RatesByColumn rates;
    for (std::size_t i = 0; i < row.figures.size(); ++i) {
      if (row.figures[i].value) rates.insert_or_assign(columns[i].key, *row.figures[i].value);
    }
    return rates;
  });
}

Result<CurrencyRows> read_currency_rows(const PageWords& words, const RateColumns& table,
                                        const std::set<std::string>& per_hundred, std::size_t page_number) {
  const std::vector<RateColumn>& columns = table.columns;
  const double table_left = table_left_edge(columns);
  const std::vector<CurrencyWord> currency_words = find_currency_words(words, table_left, table);

  // Top to bottom. A code whose y_mid is no number cannot be near anything:
  // it keeps its row, empty, after the others.
  std::vector<const CurrencyWord*> top_to_bottom;
  std::vector<const CurrencyWord*> unplaceable;
  for (const CurrencyWord& currency : currency_words) {
    (std::isfinite(words[currency.word_index].y_mid) ? top_to_bottom : unplaceable).push_back(&currency);
  }
  stable_sort_refs(top_to_bottom, [&](const CurrencyWord& a, const CurrencyWord& b) {
    return words[a.word_index].y_mid < words[b.word_index].y_mid;
  });
  std::vector<double> row_y;
  for (const CurrencyWord* currency : top_to_bottom) row_y.push_back(words[currency->word_index].y_mid);

  std::vector<std::vector<const PlacedWord*>> name_words(top_to_bottom.size());
  std::vector<CurrencyRow> rows(top_to_bottom.size());
  for (std::size_t k = 0; k < top_to_bottom.size(); ++k) rows[k].code = top_to_bottom[k]->code;

  std::vector<bool> in_a_row(words.size(), false);
  if (!row_y.empty()) {
    for (std::size_t i = 0; i < words.size(); ++i) {
      const PlacedWord& word = words[i];
      if (!std::isfinite(word.y_mid)) continue;
      if (word.y_mid >= table.heading_top && word.y_mid <= table.heading_bottom) continue;
      // The nearest row by binary search; between two equally near rows the
      // upper one, and among rows at one height the first.
      const auto above = std::lower_bound(row_y.begin(), row_y.end(), word.y_mid);
      std::size_t nearest;
      if (above == row_y.end()) {
        nearest = std::lower_bound(row_y.begin(), row_y.end(), row_y.back()) - row_y.begin();
      } else if (above == row_y.begin()) {
        nearest = 0;
      } else {
        const double below_y = *(above - 1);
        nearest = (word.y_mid - below_y <= *above - word.y_mid)
                      ? std::lower_bound(row_y.begin(), row_y.end(), below_y) - row_y.begin()
                      : above - row_y.begin();
      }
      const PlacedWord& code_word = words[top_to_bottom[nearest]->word_index];
      if (&code_word == &word || std::fabs(code_word.y_mid - word.y_mid) > kRowHeight) continue;
      if (code_word.x0 >= word.x1) {
        name_words[nearest].push_back(&word);
      } else if (word.x0 >= table_left - kFigureMargin) {
        if (auto value = read_figure(word.text)) {
          rows[nearest].figures.push_back({&word, *value});
          in_a_row[i] = true;
        } else if (marks_not_offered(word.text)) {
          rows[nearest].figures.push_back({&word, std::nullopt});
        }
      } else if (holds_letter(word.text) && !trim(word.text).starts_with('/')) {
        // A name printed right of its code, before the figures; "/INR" set
        // apart from its code is no part of it.
        name_words[nearest].push_back(&word);
      }
    }
  }

  for (std::size_t k = 0; k < rows.size(); ++k) {
    stable_sort_refs(name_words[k], [](const PlacedWord& a, const PlacedWord& b) { return a.x0 < b.x0; });
    std::string joined;
    for (std::size_t i = 0; i < name_words[k].size(); ++i) {
      if (i > 0) joined += ' ';
      joined += name_words[k][i]->text;
    }
    rows[k].name = normalise_text(joined);
    if (rows[k].name.empty()) rows[k].name = rows[k].code;
    if (table.headings_positioned) {
      std::vector<const RowFigure*> order;
      for (const RowFigure& figure : rows[k].figures) order.push_back(&figure);
      stable_sort_refs(order, [](const RowFigure& a, const RowFigure& b) { return a.word->x0 < b.word->x0; });
      std::vector<RowFigure> sorted;
      for (const RowFigure* figure : order) sorted.push_back(*figure);
      rows[k].figures = std::move(sorted);
    }
  }
  if (auto line = first_line_of_lost_rates(words, table, in_a_row)) {
    return ParseError::parse_error("SBI forex card rate sheet prints figures in no currency row on page " +
                                   std::to_string(page_number) + ": '" + *line + "'");
  }

  // A code at no height a row could be read at is near nothing: its row
  // cannot be told from one the card does not deal in.
  if (!unplaceable.empty()) {
    return ParseError::parse_error("SBI forex card rate sheet prints 0 " + unplaceable.front()->code +
                                   " figures across " + std::to_string(columns.size()) + " columns");
  }

  CurrencyRows result;
  std::optional<std::vector<RatesByColumn>> maps;
  if (table.headings_positioned) maps = match_figures_by_position(rows, columns);
  if (!maps) {
    maps = match_figures_by_order(rows, columns);
    result.figuresMatchedByOrder = true;
  }
  if (!maps) {
    for (const CurrencyRow& row : rows) {
      if (!row.figures.empty() && row.figures.size() != columns.size()) {
        return ParseError::parse_error("SBI forex card rate sheet prints " + std::to_string(row.figures.size()) + " " +
                                       row.code + " figures across " + std::to_string(columns.size()) + " columns");
      }
    }
  }

  for (std::size_t k = 0; k < rows.size(); ++k) {
    RatesByColumn& rates = (*maps)[k];
    std::erase_if(rates, [](const auto& entry) { return entry.second.is_zero(); });
    const std::uint32_t unit = per_hundred.contains(rows[k].code) ? kPerHundredUnit : 1;
    result.currencies.push_back({rows[k].code, std::move(rows[k].name), unit, std::move(rates)});
  }
  return result;
}

}  // namespace venra
