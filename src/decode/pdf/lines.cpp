#include "decode/pdf/lines.hpp"

#include <algorithm>

#include <utf8proc.h>

#include "base/text.hpp"

namespace venra {
namespace {

// A merge sort, stable by construction, with comparators that treat a value
// that is not a number as equal to everything: std::sort would need a strict
// weak order, which NaN breaks.
template <class Less>
void stable_sort_nan_safe(std::vector<PositionedChar>& glyphs, Less less) {
  if (glyphs.size() < 2) return;
  std::vector<PositionedChar> buffer(glyphs.size());
  for (std::size_t width = 1; width < glyphs.size(); width *= 2) {
    for (std::size_t low = 0; low < glyphs.size(); low += 2 * width) {
      const std::size_t mid = std::min(low + width, glyphs.size());
      const std::size_t high = std::min(low + 2 * width, glyphs.size());
      std::size_t left = low, right = mid, out = low;
      while (left < mid && right < high) {
        // The right element moves first only when strictly less.
        if (less(glyphs[right], glyphs[left])) {
          buffer[out++] = std::move(glyphs[right++]);
        } else {
          buffer[out++] = std::move(glyphs[left++]);
        }
      }
      while (left < mid) buffer[out++] = std::move(glyphs[left++]);
      while (right < high) buffer[out++] = std::move(glyphs[right++]);
    }
    glyphs.swap(buffer);
  }
}

bool reading_order_less(const PositionedChar& a, const PositionedChar& b) {
  if (a.y0 < b.y0) return true;
  if (b.y0 < a.y0) return false;
  return a.x0 < b.x0;
}

bool left_to_right_less(const PositionedChar& a, const PositionedChar& b) { return a.x0 < b.x0; }

std::string trim_white_space(const std::string& text) {
  std::size_t begin = 0, end = text.size();
  // Walk code points from the front, then from the back.
  while (begin < end) {
    utf8proc_int32_t cp;
    const auto length = utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t*>(text.data() + begin),
                                         static_cast<utf8proc_ssize_t>(end - begin), &cp);
    if (length <= 0 || !is_white_space(static_cast<char32_t>(cp))) break;
    begin += static_cast<std::size_t>(length);
  }
  while (end > begin) {
    std::size_t start = end - 1;
    while (start > begin && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
    utf8proc_int32_t cp;
    const auto length = utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t*>(text.data() + start),
                                         static_cast<utf8proc_ssize_t>(end - start), &cp);
    if (length <= 0 || !is_white_space(static_cast<char32_t>(cp))) break;
    end = start;
  }
  return text.substr(begin, end - begin);
}

template <class Emit>
void group(const std::vector<PositionedChar>& input, double tolerance, Emit emit) {
  std::vector<PositionedChar> glyphs = input;
  stable_sort_nan_safe(glyphs, reading_order_less);
  std::vector<PositionedChar> line;
  double mean = 0;
  auto close = [&] {
    stable_sort_nan_safe(line, left_to_right_less);
    std::string text = join_glyph_words(line);
    emit(std::move(line), std::move(text), mean);
    line = {};
  };
  for (PositionedChar& glyph : glyphs) {
    if (line.empty()) {
      mean = glyph.y0;
      line.push_back(std::move(glyph));
    } else if (std::abs(glyph.y0 - mean) <= tolerance) {
      const double n = static_cast<double>(line.size() + 1);
      mean = mean * ((n - 1) / n) + glyph.y0 / n;
      line.push_back(std::move(glyph));
    } else {
      close();
      mean = glyph.y0;
      line.push_back(std::move(glyph));
    }
  }
  if (!line.empty()) close();
}

}  // namespace

std::string join_glyph_words(std::span<const PositionedChar> glyphs) {
  std::string text;
  if (glyphs.empty()) return text;
  double previous_end = glyphs.front().x0;
  for (const PositionedChar& glyph : glyphs) {
    // The gap is measured against the height of the glyph after it.
    if (glyph.x0 - previous_end > 0.25 * std::abs(glyph.y1 - glyph.y0)) text.push_back(' ');
    text += glyph.text;
    previous_end = glyph.x1;
  }
  return trim_white_space(text);
}

std::vector<TextLine> group_text_lines(const std::vector<PositionedChar>& glyphs, double tolerance) {
  std::vector<TextLine> lines;
  group(glyphs, tolerance, [&](std::vector<PositionedChar> chars, std::string text, double) {
    lines.push_back({std::move(chars), std::move(text)});
  });
  return lines;
}

std::vector<PlacedTextLine> group_placed_text_lines(const std::vector<PositionedChar>& glyphs, double tolerance) {
  std::vector<PlacedTextLine> lines;
  group(glyphs, tolerance, [&](std::vector<PositionedChar> chars, std::string text, double mean) {
    lines.push_back({std::move(chars), std::move(text), mean});
  });
  return lines;
}

}  // namespace venra
