#include "reference_rates/sbi_forex_card/words.hpp"

#include <algorithm>
#include <cmath>
#include <optional>

#include "base/regex.hpp"
#include "base/text.hpp"

namespace venra {
namespace {

constexpr double kBaselineDrift = 2.0;   // from the word's first glyph
constexpr double kGapPerHeight = 0.25;   // widest gap inside a word, per glyph height
constexpr double kLineBreak = 2.0;       // page text: a larger y_mid step is a new line
constexpr double kTouching = 0.05;       // glyphs set side by side may overlap this much, per height

constexpr std::string_view kCurrencyPattern = R"(^([A-Z]{3})(/INR)?$)";
constexpr std::size_t kBareCode = 3;    // "USD"
constexpr std::size_t kPairedCode = 7;  // "USD/INR"

// A row may set its code a mere 2 units before its first rate ("USD/INR",
// then "82.85"), close enough for the gap to pass for one inside a word or to
// be filled with a blank: a figure there still starts a cell of its own.
bool figure_after_code(std::string_view word, std::string_view figure, double gap, double height) {
  if (figure.empty() || figure.front() < '0' || figure.front() > '9') return false;
  if (!(gap > kTouching * height) && !(!word.empty() && word.back() == ' ')) return false;
  const std::size_t printed = trim(word).size();
  return (printed == kBareCode || printed == kPairedCode) && code_shape(word).has_value();
}

// A word runs left to right: a glyph set left of the one before it, as a
// page painted backwards sets it, starts a word of its own.
bool continues_word(const PositionedChar& glyph, bool line_start, const PlacedWord& word, double last_x0) {
  if (line_start || glyph.x0 < last_x0) return false;
  const double height = std::fabs(glyph.y1 - glyph.y0);
  return std::fabs(glyph.y0 - word.y0) <= kBaselineDrift && glyph.x0 >= word.x1 - height &&
         glyph.x0 - word.x1 <= kGapPerHeight * height &&
         !figure_after_code(word.text, glyph.text, glyph.x0 - word.x1, height);
}

bool single_glyph(const PlacedWord& word) { return utf8_length(word.text) == 1; }

// Glyphs a page paints one by one, out of reading order, stand as words of
// one glyph each; one that follows its neighbour on the line at a gap inside
// a word joins it, so that the word reads as the page shows it. Words of
// several glyphs are the writer's own and stay apart however close they are:
// headings crowded into one another, a figure printed askew.
PageWords join_scattered_glyphs(PageWords words) {
  std::vector<std::size_t> owner(words.size());
  for (std::size_t i = 0; i < words.size(); ++i) owner[i] = i;
  std::vector<bool> gone(words.size(), false);
  for (const PageLine& line : page_lines(words)) {
    const PlacedWord* open = nullptr;  // the word the line's last kept word joined
    bool open_single = false;
    for (const PlacedWord* word : line) {
      const std::size_t index = static_cast<std::size_t>(word - words.data());
      if (open != nullptr && (open_single || single_glyph(*word))) {
        PlacedWord& into = words[owner[static_cast<std::size_t>(open - words.data())]];
        const double height = 2 * std::fabs(word->y_mid - word->y0);
        if (std::fabs(word->y0 - into.y0) <= kBaselineDrift && word->x0 >= into.x1 - kTouching * height &&
            word->x0 - into.x1 <= kGapPerHeight * height &&
            !figure_after_code(into.text, word->text, word->x0 - into.x1, height)) {
          into.text += word->text;
          into.x1 = std::max(into.x1, word->x1);
          gone[index] = true;
          owner[index] = owner[static_cast<std::size_t>(open - words.data())];
          open_single = false;
          continue;
        }
      }
      open = word;
      open_single = single_glyph(*word);
    }
  }
  PageWords kept;
  kept.reserve(words.size());
  for (std::size_t i = 0; i < words.size(); ++i) {
    if (!gone[i]) kept.push_back(std::move(words[i]));
  }
  return kept;
}

}  // namespace

std::optional<CodeShape> code_shape(std::string_view text) {
  static const Regex pattern(kCurrencyPattern);
  const std::string upper = to_upper(collapse_whitespace(text));
  auto match = pattern.find(upper);
  if (!match) return std::nullopt;
  return CodeShape{std::string(match->str(1)), match->group(2).has_value()};
}

PageWords merge_glyphs_into_words(const std::vector<PositionedChar>& glyphs, const std::vector<bool>& line_starts) {
  PageWords words;
  std::optional<PlacedWord> open;
  double last_x0 = 0;  // of the open word's last glyph
  const std::size_t count = std::min(glyphs.size(), line_starts.size());
  for (std::size_t i = 0; i < count; ++i) {
    const PositionedChar& glyph = glyphs[i];
    if (!glyph.upright) {
      if (open) words.push_back(std::move(*open));
      open.reset();
      continue;
    }
    if (open && continues_word(glyph, line_starts[i], *open, last_x0)) {
      open->text += glyph.text;
      if (glyph.x1 > open->x1) open->x1 = glyph.x1;
      last_x0 = glyph.x0;
      continue;
    }
    last_x0 = glyph.x0;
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
      words.pages.push_back(
          join_scattered_glyphs(merge_glyphs_into_words(extraction.pages[page], extraction.line_starts[page])));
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
