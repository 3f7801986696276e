#include "decode/pdf/furniture.hpp"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <string_view>
#include <utility>

namespace venra {
namespace {

// A line is furniture on this many pages at least.
constexpr std::size_t kFurniturePages = 3;
// A writer draws its furniture at the very same numbers on every page; a
// line moved by a quarter unit or more stands elsewhere.
constexpr double kPlaceStep = 0.25;
constexpr double kFarthest = 1e12;  // no page reaches this far

std::int64_t place_step(double value) {
  if (!(std::abs(value) < kFarthest)) return std::numeric_limits<std::int64_t>::min();
  return std::llround(value / kPlaceStep);
}

std::uint64_t combine(std::uint64_t hash, std::uint64_t value) {
  return hash ^ (value + 0x9e3779b97f4a7c15ULL + (hash << 6) + (hash >> 2));
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Calls visit(begin, end) for each line of the page's text flow: from a
// glyph that starts a line to the next one that does.
template <class Visit>
void for_each_flow_line(const std::vector<PositionedChar>& glyphs, const std::vector<bool>& line_starts,
                        Visit visit) {
  const std::size_t count = std::min(glyphs.size(), line_starts.size());
  std::size_t begin = 0;
  for (std::size_t i = 1; i <= count; ++i) {
    if (i == count || line_starts[i]) {
      visit(begin, i);
      begin = i;
    }
  }
}

}  // namespace

void PageFurniture::add_page(const std::vector<PositionedChar>& glyphs, const std::vector<bool>& line_starts) {
  constexpr std::uint64_t kHashStart = 14695981039346656037ULL;
  constexpr std::uint64_t kHashStep = 1099511628211ULL;
  // Every glyph of every page passes here: one walk, a character at a time,
  // the open line's hash and flags held in locals.
  std::vector<FlowLine>& found = found_;
  found.clear();
  std::uint64_t hash = kHashStart;
  bool prints = false, figure = false;
  unsigned char before = 0, last = 0;
  std::size_t begin = 0;
  auto close = [&](std::size_t end) {
    if (end == begin) return;
    const PositionedChar& first = glyphs[begin];
    found.push_back({hash,
                     combine(static_cast<std::uint64_t>(place_step(first.x0)),
                             static_cast<std::uint64_t>(place_step(first.y0))),
                     first.y0, prints, figure});
  };
  auto take = [&](char byte) {
    const auto c = static_cast<unsigned char>(byte);
    hash = (hash ^ c) * kHashStep;
    prints |= c > ' ';
    // A figure with a decimal fraction: a digit, a point, a digit.
    figure |= last == '.' && is_digit(byte) && is_digit(static_cast<char>(before));
    before = last;
    last = c;
  };
  const std::size_t count = std::min(glyphs.size(), line_starts.size());
  auto starts = line_starts.begin();
  for (std::size_t i = 0; i < count; ++i, ++starts) {
    if (*starts && i > begin) {
      close(i);
      begin = i;
      hash = kHashStart;
      prints = figure = false;
      before = last = 0;
    }
    const std::string_view text = glyphs[i].text;
    if (text.size() == 1) {
      take(text.front());
    } else {
      for (const char byte : text) take(byte);
    }
  }
  close(count);
  // The rows stand between the page's first and last lines printing figures.
  double rows_top = std::numeric_limits<double>::infinity();
  double rows_bottom = -std::numeric_limits<double>::infinity();
  for (const FlowLine& line : found) {
    if (!line.figure) continue;
    rows_top = std::min(rows_top, line.y);
    rows_bottom = std::max(rows_bottom, line.y);
  }
  std::vector<std::uint64_t>& texts = texts_;
  texts.clear();
  for (const FlowLine& line : found) texts.push_back(line.text);
  std::sort(texts.begin(), texts.end());
  std::vector<std::uint64_t> signatures;  // left empty on a page without candidates
  std::vector<std::uint64_t>& candidates = candidates_;
  candidates.clear();
  for (std::size_t i = 0; i < found.size(); ++i) {
    const FlowLine& line = found[i];
    if (!line.prints || line.figure || !(line.y < rows_top || line.y > rows_bottom)) continue;
    const auto same = std::equal_range(texts.begin(), texts.end(), line.text);
    if (same.second - same.first != 1) continue;
    // 0 stands for no candidate.
    if (signatures.empty()) signatures.resize(found.size());
    signatures[i] = std::max<std::uint64_t>(combine(line.text, line.place), 1);
    candidates.push_back(signatures[i]);
  }
  std::sort(candidates.begin(), candidates.end());
  if (pages_ == 0) {
    first_page_ = candidates;
  } else if (pages_ == 1) {
    every_later_ = candidates;
  } else {
    kept_.clear();
    std::set_intersection(every_later_.begin(), every_later_.end(), candidates.begin(), candidates.end(),
                          std::back_inserter(kept_));
    every_later_.swap(kept_);
  }
  lines_.push_back(std::move(signatures));
  ++pages_;
}

void PageFurniture::mark(std::size_t page, std::vector<PositionedChar>& glyphs, const std::vector<bool>& line_starts) {
  if (page >= lines_.size()) return;
  const std::vector<std::uint64_t> signatures = std::exchange(lines_[page], {});
  if (pages_ < kFurniturePages || every_later_.empty()) return;
  std::size_t index = 0;
  for_each_flow_line(glyphs, line_starts, [&](std::size_t begin, std::size_t end) {
    const std::uint64_t signature = index < signatures.size() ? signatures[index] : 0;
    ++index;
    if (signature == 0 || !std::binary_search(every_later_.begin(), every_later_.end(), signature)) return;
    // Every page from the second on prints it; page 1 may too.
    const std::size_t printed_on =
        pages_ - 1 + (std::binary_search(first_page_.begin(), first_page_.end(), signature) ? 1 : 0);
    if (printed_on < kFurniturePages) return;
    for (std::size_t i = begin; i < end; ++i) glyphs[i].furniture = true;
  });
}

}  // namespace venra
