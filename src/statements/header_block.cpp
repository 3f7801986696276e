/*
 * Scans one row's cell texts, returning the first match from the left, so a label printed twice
 * counts at its leftmost cell. An empty row yields none, or an empty view from cell_along.
 */
#include "statements/header_block.hpp"

#include "base/text.hpp"

namespace venra {

std::optional<std::size_t> cell_starting_with(std::span<const std::string_view> texts, std::string_view label) {
  for (std::size_t i = 0; i < texts.size(); ++i) {
    // Trimming first lets a label indented with blanks still count as starting the cell.
    if (trim(texts[i]).starts_with(label)) return i;
  }
  return std::nullopt;
}

std::optional<std::size_t> cell_holding(std::span<const std::string_view> texts, std::string_view needle) {
  for (std::size_t i = 0; i < texts.size(); ++i) {
    if (texts[i].find(needle) != std::string_view::npos) return i;
  }
  return std::nullopt;
}

std::string_view cell_along(std::span<const std::string_view> texts, std::size_t column, std::size_t offset) {
  // A value cell past the row's end (a label in the last cell with offset 1) gives an empty view
  // instead of an out-of-range read.
  const std::size_t at = column + offset;
  return at < texts.size() ? trim(texts[at]) : std::string_view{};
}

std::optional<std::size_t> first_printed_cell(std::span<const std::string_view> texts) {
  for (std::size_t i = 0; i < texts.size(); ++i) {
    if (!trim(texts[i]).empty()) return i;
  }
  return std::nullopt;
}

}  // namespace venra
