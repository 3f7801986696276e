#include "decode/pdf/lines.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <iterator>
#include <numeric>

#include <utf8proc.h>

#include "base/text.hpp"
#include "error/error.hpp"

namespace venra {
namespace {

// A merge sort of glyph indices, stable by construction, with comparators
// that treat a value that is not a number as equal to everything: std::sort
// would need a strict weak order, which NaN breaks. Only the 4-byte indices
// move, into one buffer the caller keeps for reuse.
//
// Where no key is NaN the comparator is a strict weak order, whose stable
// sort is one and the same order by any method; glyphs mostly come painted
// in reading order already, and a line's always nearly so, so an order found
// sorted then is left as it is, and any other goes to the library's sort.
// With a NaN among the keys, the merges alone decide, as they always have.
template <class Less>
void stable_sort_nan_safe(std::vector<std::uint32_t>& order, std::vector<std::uint32_t>& buffer, Less less,
                          bool keys_are_numbers) {
  if (order.size() < 2) return;
  if (keys_are_numbers) {
    for (std::size_t i = 1; i < order.size(); ++i) {
      if (less(order[i], order[i - 1])) {
        std::stable_sort(order.begin(), order.end(), less);
        return;
      }
    }
    return;
  }
  buffer.resize(order.size());
  for (std::size_t width = 1; width < order.size(); width *= 2) {
    for (std::size_t low = 0; low < order.size(); low += 2 * width) {
      const std::size_t mid = std::min(low + width, order.size());
      const std::size_t high = std::min(low + 2 * width, order.size());
      std::size_t left = low, right = mid, out = low;
      while (left < mid && right < high) {
        // The right element moves first only when strictly less.
        if (less(order[right], order[left])) {
          buffer[out++] = order[right++];
        } else {
          buffer[out++] = order[left++];
        }
      }
      while (left < mid) buffer[out++] = order[left++];
      while (right < high) buffer[out++] = order[right++];
    }
    order.swap(buffer);
  }
}

bool reading_order_less(const PositionedChar& a, const PositionedChar& b) {
  if (a.y0 < b.y0) return true;
  if (b.y0 < a.y0) return false;
  return a.x0 < b.x0;
}

void trim_white_space(std::string& text) {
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
  text.erase(end);
  text.erase(0, begin);
}

template <class Emit>
void group(const std::vector<PositionedChar>& glyphs, double tolerance, Emit emit) {
  if (glyphs.size() > std::numeric_limits<std::uint32_t>::max()) {
    throw InternalError("a page holds more glyphs than line grouping indexes");
  }
  std::vector<std::uint32_t> order(glyphs.size());
  std::iota(order.begin(), order.end(), std::uint32_t{0});
  std::vector<std::uint32_t> buffer;
  const bool numbers = std::none_of(glyphs.begin(), glyphs.end(), [](const PositionedChar& glyph) {
    return std::isnan(glyph.x0) || std::isnan(glyph.y0);
  });
  stable_sort_nan_safe(
      order, buffer, [&](std::uint32_t a, std::uint32_t b) { return reading_order_less(glyphs[a], glyphs[b]); },
      numbers);
  std::vector<std::uint32_t> line;
  double mean = 0;
  auto close = [&] {
    stable_sort_nan_safe(
        line, buffer, [&](std::uint32_t a, std::uint32_t b) { return glyphs[a].x0 < glyphs[b].x0; }, numbers);
    std::vector<PositionedChar> chars;
    chars.reserve(line.size());
    for (std::uint32_t index : line) chars.push_back(glyphs[index]);
    std::string text = join_glyph_words(chars);
    emit(std::move(chars), std::move(text), mean);
    line.clear();
  };
  for (std::uint32_t index : order) {
    const double y0 = glyphs[index].y0;
    if (line.empty()) {
      mean = y0;
    } else if (std::abs(y0 - mean) <= tolerance) {
      const double n = static_cast<double>(line.size() + 1);
      mean = mean * ((n - 1) / n) + y0 / n;
    } else {
      close();
      mean = y0;
    }
    line.push_back(index);
  }
  if (!line.empty()) close();
}

}  // namespace

// A serif face's blank is exactly a quarter of its size, so words painted
// without blank glyphs stand just that far apart, a hair either way after
// the producer's arithmetic: such a gap must read the same every time.
bool word_gap_before(const PositionedChar& glyph, double previous_end) {
  constexpr double kWordGapShare = 0.25;
  constexpr double kRoundingShare = 0.02;
  // The gap is measured against the height of the glyph after it.
  const double threshold = kWordGapShare * std::abs(glyph.y1 - glyph.y0);
  return glyph.x0 - previous_end >= threshold * (1 - kRoundingShare);
}

std::string join_glyph_words(std::span<const PositionedChar> glyphs) {
  std::string text;
  if (glyphs.empty()) return text;
  // Written through a pointer into room made beforehand (a blank and its
  // text a glyph), since every glyph of a page passes here.
  std::size_t room = 0;
  for (const PositionedChar& glyph : glyphs) room += 1 + glyph.text.size();
  text.resize(room);
  char* out = text.data();
  double previous_end = glyphs.front().x0;
  for (const PositionedChar& glyph : glyphs) {
    if (word_gap_before(glyph, previous_end)) *out++ = ' ';
    if (glyph.text.size() == 1) {
      *out++ = glyph.text.front();
    } else {
      out = std::copy(glyph.text.begin(), glyph.text.end(), out);
    }
    previous_end = glyph.x1;
  }
  text.resize(static_cast<std::size_t>(out - text.data()));
  trim_white_space(text);
  return text;
}

std::vector<LineWord> line_words(std::span<const PositionedChar> glyphs) {
  std::vector<LineWord> words;
  if (glyphs.empty()) return words;
  bool open = false;
  auto append = [&](std::string_view piece, const PositionedChar& glyph) {
    if (!open) {
      words.push_back({std::string(), glyph.x0, glyph.x1});
      open = true;
    }
    words.back().text += piece;
    words.back().x1 = std::max(words.back().x1, glyph.x1);
  };
  double previous_end = glyphs.front().x0;
  for (const PositionedChar& glyph : glyphs) {
    if (word_gap_before(glyph, previous_end)) open = false;
    previous_end = glyph.x1;
    const std::string_view text = glyph.text;
    // Most glyphs are one ASCII character; those skip the walk over code points.
    if (text.size() == 1 && static_cast<unsigned char>(text.front()) < 0x80) {
      if (is_white_space(static_cast<char32_t>(text.front()))) {
        open = false;
      } else {
        append(text, glyph);
      }
      continue;
    }
    // A glyph's text may hold blanks of its own, even between two letters.
    if (trim_start(text).size() < text.size()) open = false;
    bool first = true;
    for (const std::string& piece : white_space_pieces(text)) {
      if (!first) open = false;
      append(piece, glyph);
      first = false;
    }
    if (trim_end(text).size() < text.size()) open = false;
  }
  return words;
}

std::vector<PositionedChar> keep_upright_chars(const std::vector<PositionedChar>& glyphs) {
  auto upright = [](const PositionedChar& glyph) { return glyph.upright; };
  // Most pages stand wholly upright: copied whole, in one go.
  const auto first_turned = std::find_if_not(glyphs.begin(), glyphs.end(), upright);
  if (first_turned == glyphs.end()) return glyphs;
  std::vector<PositionedChar> kept;
  kept.reserve(static_cast<std::size_t>(std::count_if(first_turned, glyphs.end(), upright)) +
               static_cast<std::size_t>(first_turned - glyphs.begin()));
  kept.assign(glyphs.begin(), first_turned);
  std::copy_if(first_turned, glyphs.end(), std::back_inserter(kept), upright);
  return kept;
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
