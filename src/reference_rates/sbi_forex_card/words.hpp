// The words of a rate-sheet page: glyphs merged by position, each word with
// its box. Every later step of the rate-sheet reader reads these words.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "decode/pdf/document.hpp"
#include "decode/pdf/extract.hpp"

namespace venra {

struct PlacedWord {
  std::string text;  // glyph texts as painted, space glyphs included
  double x0 = 0;     // first glyph's left edge
  double x1 = 0;     // largest right edge of the word's glyphs
  double y0 = 0;     // first glyph's baseline; only the merging reads it
  double y_mid = 0;  // first glyph's vertical centre
};

using PageWords = std::vector<PlacedWord>;

struct DocumentWords {
  std::vector<PageWords> pages;  // in page order
  bool has_glyphs = false;       // on any page, upright or not
};

// One word list per page, within a page in the painting order of each word's
// first glyph. Pages are extracted one at a time and each page's glyphs go
// once its words are made, so a long sheet never holds all its glyphs at
// once. Fails as the extraction fails; past that, when the document makes
// more words than its file allows lines (PdfExtraction::max_text_lines).
Result<DocumentWords, DecodeError> document_words(PdfDocument& document);

// The glyphs of one page merged into words: a glyph continues the open word
// when it is upright, does not start a line, stays within 2.0 of the word's
// first baseline and starts between one glyph height inside and a quarter
// height beyond the word's right edge; a digit set apart from a word that
// reads as a currency code (code_shape), by a gap of more than a twentieth of
// its height or by a blank, starts a word of its own. A glyph that is not
// upright closes the open word and is dropped.
PageWords merge_glyphs_into_words(const std::vector<PositionedChar>& glyphs, const std::vector<bool>& line_starts);

// Reading order: by y_mid, then by x0 when neither y_mid is greater.
bool word_reading_order(const PlacedWord& a, const PlacedWord& b);

// References to the words in reading order, stably; the list is not touched.
std::vector<const PlacedWord*> words_in_reading_order(const PageWords& words);

// The page's words in reading order cut into lines: a new line starts where
// y_mid moves more than 2.0 from the word before (a difference that is no
// number keeps the line). Every word stands on exactly one line.
using PageLine = std::vector<const PlacedWord*>;
std::vector<PageLine> page_lines(const PageWords& words);

// One line's words, upper-cased, joined by one blank: how an error names a
// line of the page.
std::string line_text(const PageLine& line);

// The page's lines, each word upper-cased, words joined by one blank and
// lines by a line feed. The phrase tests search this text.
std::string page_text(const PageWords& words);

struct CodeShape {
  std::string code;  // three capitals
  bool paired;       // printed CODE/INR
};

// A currency code as a row prints it: white space collapsed and the text
// upper-cased, three capitals, alone or followed by "/INR"; none otherwise.
std::optional<CodeShape> code_shape(std::string_view text);

// True when the text holds an ASCII letter or any character outside ASCII
// (which may be a letter of another script): a word, not a figure or a dash.
bool holds_letter(std::string_view text);

// A stable merge sort of references under `less`. Unlike std::stable_sort it
// stays well defined when `less` is no strict weak order (coordinates that
// are not numbers), which a hostile page can arrange.
template <class Item, class Less>
void stable_sort_refs(std::vector<Item*>& items, Less less) {
  std::vector<Item*> scratch(items.size());
  for (std::size_t width = 1; width < items.size(); width *= 2) {
    for (std::size_t left = 0; left < items.size(); left += 2 * width) {
      const std::size_t middle = std::min(left + width, items.size());
      const std::size_t right = std::min(left + 2 * width, items.size());
      std::size_t i = left, j = middle, out = left;
      while (i < middle && j < right) scratch[out++] = less(*items[j], *items[i]) ? items[j++] : items[i++];
      while (i < middle) scratch[out++] = items[i++];
      while (j < right) scratch[out++] = items[j++];
    }
    items.swap(scratch);
  }
}

}  // namespace venra
