#include "reference_rates/sbi_forex_card/words.hpp"

#include <algorithm>
#include <cmath>
#include <optional>

#include "base/text.hpp"

namespace venra {
namespace {

constexpr double kBaselineDrift = 2.0;   // from the word's first glyph
constexpr double kGapPerHeight = 0.25;   // widest gap inside a word, per glyph height
constexpr double kLineBreak = 2.0;       // page text: a larger y_mid step is a new line

bool continues_word(const PositionedChar& glyph, bool line_start, const PlacedWord& word) {
  if (line_start) return false;
  const double height = std::fabs(glyph.y1 - glyph.y0);
  return std::fabs(glyph.y0 - word.y0) <= kBaselineDrift && glyph.x0 >= word.x1 - height &&
         glyph.x0 - word.x1 <= kGapPerHeight * height;
}

}  // namespace

PageWords merge_glyphs_into_words(const std::vector<PositionedChar>& glyphs, const std::vector<bool>& line_starts) {
  PageWords words;
  std::optional<PlacedWord> open;
  const std::size_t count = std::min(glyphs.size(), line_starts.size());
  for (std::size_t i = 0; i < count; ++i) {
    const PositionedChar& glyph = glyphs[i];
    if (!glyph.upright) {
      if (open) words.push_back(std::move(*open));
      open.reset();
      continue;
    }
    if (open && continues_word(glyph, line_starts[i], *open)) {
      open->text += glyph.text;
      if (glyph.x1 > open->x1) open->x1 = glyph.x1;
      continue;
    }
    if (open) words.push_back(std::move(*open));
    open = PlacedWord{std::string(glyph.text), glyph.x0, glyph.x1, glyph.y0, (glyph.y0 + glyph.y1) * 0.5};
  }
  if (open) words.push_back(std::move(*open));
  return words;
}

Result<DocumentWords, DecodeError> document_words(PdfDocument& document) {
  DocumentWords words;
  PdfExtraction extraction;
  // A document past the word limit is still extracted to its end, so that a
  // page that cannot be read is reported first, as it would be were the
  // pages read whole; its words are no longer kept.
  std::optional<DecodeError> too_many;
  auto extracted = extract_pdf_pages(document, extraction, [&](std::size_t page) {
    if (!extraction.pages[page].empty()) words.has_glyphs = true;
    if (!too_many) {
      words.pages.push_back(merge_glyphs_into_words(extraction.pages[page], extraction.line_starts[page]));
      if (auto counted = extraction.count_text_lines(words.pages.back().size()); !counted.ok()) {
        too_many = std::move(counted).error();
      }
    }
    extraction.release_page(page);
  });
  if (!extracted.ok()) return std::move(extracted).error();
  if (too_many) return std::move(*too_many);
  return words;
}

bool word_reading_order(const PlacedWord& a, const PlacedWord& b) {
  if (a.y_mid < b.y_mid) return true;
  return !(a.y_mid > b.y_mid) && a.x0 < b.x0;
}

std::vector<const PlacedWord*> words_in_reading_order(const PageWords& words) {
  std::vector<const PlacedWord*> order;
  order.reserve(words.size());
  for (const PlacedWord& word : words) order.push_back(&word);
  stable_sort_refs(order, word_reading_order);
  return order;
}

bool holds_letter(std::string_view text) {
  return std::any_of(text.begin(), text.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || static_cast<unsigned char>(c) >= 0x80;
  });
}

std::vector<PageLine> page_lines(const PageWords& words) {
  std::vector<PageLine> lines;
  const PlacedWord* previous = nullptr;
  for (const PlacedWord* word : words_in_reading_order(words)) {
    if (previous == nullptr || std::fabs(word->y_mid - previous->y_mid) > kLineBreak) lines.emplace_back();
    lines.back().push_back(word);
    previous = word;
  }
  return lines;
}

std::string line_text(const PageLine& line) {
  std::string text;
  for (const PlacedWord* word : line) {
    if (!text.empty()) text += ' ';
    text += to_upper(word->text);
  }
  return text;
}

std::string page_text(const PageWords& words) {
  std::string text;
  for (const PageLine& line : page_lines(words)) {
    // Words whose text is empty add no separator before the first word that
    // has one, so the text never opens with a blank.
    for (const PlacedWord* word : line) {
      if (!text.empty()) text += word == line.front() ? '\n' : ' ';
      text += to_upper(word->text);
    }
  }
  return text;
}

}  // namespace venra
