// Lines rebuilt from the glyphs of one page: glyphs whose baselines lie close
// together form a line, read left to right, with a blank wherever a visible
// gap separates two glyphs.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <span>
#include <string>
#include <vector>

#include "decode/pdf/extract.hpp"

namespace venra {

struct TextLine {
  std::vector<PositionedChar> chars;  // by x0
  std::string text;                   // white space trimmed at both ends
};

struct PlacedTextLine {
  std::vector<PositionedChar> chars;
  std::string text;
  double y = 0;  // running mean of the glyphs' y0
};

// The lines of `glyphs`, top line first. A glyph joins the open line when its
// y0 lies within `tolerance` of the line's running mean y0. Never drops a
// glyph or a line; a line of blanks has an empty text.
std::vector<TextLine> group_text_lines(const std::vector<PositionedChar>& glyphs, double tolerance);

// The same lines, each with its mean y0.
std::vector<PlacedTextLine> group_placed_text_lines(const std::vector<PositionedChar>& glyphs, double tolerance);

// The text of glyphs in left-to-right order as a line writes it: a blank
// wherever a visible gap (a quarter of the next glyph's height or more, give
// or take the producer's rounding) separates two glyphs, white space trimmed
// at both ends. For a part of a line, so that words set apart without blank
// glyphs stay apart.
std::string join_glyph_words(std::span<const PositionedChar> glyphs);

// True when a visible gap parts `glyph` from the glyph before it, which ends
// at `previous_end`: a quarter of the glyph's height or more, give or take
// the producer's rounding. Where join_glyph_words writes a blank.
bool word_gap_before(const PositionedChar& glyph, double previous_end);

// A word of a line and the span it covers on the page.
struct LineWord {
  std::string text;
  double x0 = 0;  // its first glyph's left edge
  double x1 = 0;  // the largest right edge of its glyphs
};

// The words of glyphs in left-to-right order, split where join_glyph_words
// writes a blank (a blank glyph or a visible gap), so that the words are the
// pieces of the line's text and each knows where it stands.
std::vector<LineWord> line_words(std::span<const PositionedChar> glyphs);

// The glyphs of a page that stand upright. Rotated and sheared text (a
// watermark across the page, a note set along the margin, a stamp) is no
// part of a statement's lines, and grouped with them would break into its
// rows and words.
std::vector<PositionedChar> keep_upright_chars(const std::vector<PositionedChar>& glyphs);

// True when every glyph of `line` belongs to page furniture (PageFurniture):
// a line printed alike at one place on every page, which no row holds.
inline bool printed_on_every_page(std::span<const PositionedChar> glyphs) {
  return !glyphs.empty() &&
         std::all_of(glyphs.begin(), glyphs.end(), [](const PositionedChar& glyph) { return glyph.furniture; });
}

template <class Line>
bool printed_on_every_page(const Line& line) {
  return printed_on_every_page(std::span<const PositionedChar>(line.chars));
}

// Appends the texts of a page's lines, each followed by a line feed: the page
// as a person reads it, for a reader's phrase tests.
template <class Line>
void append_line_texts(std::string& out, const std::vector<Line>& lines) {
  for (const Line& line : lines) {
    out += line.text;
    out += '\n';
  }
}

// Orders positioned items (anything with a left x) by that x, stably: an item
// moves before another only when its x is strictly less, so equal x and x
// that are not a number keep their order. Only the pointers move.
template <class Item, class LeftX>
void insertion_sort_by_x(std::vector<Item*>& items, LeftX left_x) {
  for (std::size_t i = 1; i < items.size(); ++i) {
    Item* item = items[i];
    const double x = left_x(*item);
    std::size_t j = i;
    while (j > 0 && x < left_x(*items[j - 1])) {
      items[j] = items[j - 1];
      --j;
    }
    items[j] = item;
  }
}

template <class Item>
void insertion_sort_by_x(std::vector<Item*>& items) {
  insertion_sort_by_x(items, [](const Item& item) { return item.x0; });
}

}  // namespace venra
