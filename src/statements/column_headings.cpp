#include "statements/column_headings.hpp"

#include <algorithm>

namespace venra {
namespace {

// No heading a statement prints is longer; a narration is never read as one.
constexpr std::size_t kLongestHeading = 64;

// A heading as read, without the stop or colon some exports print after it
// ("S No." and "S No", "Balance :" and "Balance" are one heading).
std::string heading_key(std::string_view text) {
  std::string key = heading_as_read(text);
  while (!key.empty() && (key.back() == '.' || key.back() == ':' || key.back() == ' ')) key.pop_back();
  return key;
}

}  // namespace

std::string heading_as_read(std::string_view text) {
  std::string key;
  key.reserve(text.size());
  bool blank = false;
  int depth = 0;
  for (char c : text) {
    if (c == '(') ++depth;
    if (depth > 0) {
      if (c == ')') --depth;
      continue;
    }
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
      blank = true;
      continue;
    }
    if (blank && !key.empty() && key.back() != '/' && c != '/') key += ' ';
    blank = false;
    key += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  }
  return key;
}

TableHeadings::TableHeadings(std::initializer_list<ColumnHeading> columns, std::size_t anchors)
    : columns_(columns), anchors_(anchors) {
  keys_.reserve(columns_.size());
  for (const ColumnHeading& column : columns_) {
    auto& keys = keys_.emplace_back();
    keys.push_back(heading_key(column.printed));
    for (const std::string_view other : column.also) {
      if (!other.empty()) keys.push_back(heading_key(other));
    }
  }
}

bool TableHeadings::reads_as(std::string_view cell, std::size_t column) const {
  if (cell.empty() || cell.size() > kLongestHeading) return false;
  // Asked of a cell of every table row, where a date or serial number stands:
  // a first letter that starts none of the column's keys settles it at once.
  const std::size_t printed = cell.find_first_not_of(" \t\n\r");
  if (printed == std::string_view::npos) return false;
  const char lead = cell[printed];
  if (lead != '(') {
    const char lowered = (lead >= 'A' && lead <= 'Z') ? static_cast<char>(lead - 'A' + 'a') : lead;
    const auto& keys = keys_[column];
    if (std::none_of(keys.begin(), keys.end(),
                     [&](const std::string& known) { return !known.empty() && known.front() == lowered; })) {
      return false;
    }
  }
  const std::string key = heading_key(cell);
  const bool goes_on = columns_[column].title_goes_on;
  for (const std::string& known : keys_[column]) {
    if (goes_on ? key.starts_with(known) : key == known) return true;
  }
  return false;
}

void TableHeadings::settle(Places& places) {
  bool any = false;
  for (const auto& place : places.at) {
    if (!place) continue;
    places.width_ = std::max(places.width_, *place + 1);
    places.first_ = any ? std::min(places.first_, *place) : *place;
    any = true;
  }
}

ParseError TableHeadings::missing_heading(std::string_view statement, std::size_t row_number,
                                          std::string_view heading) {
  return ParseError::parse_error(std::string(statement) + " row " + std::to_string(row_number) +
                                 ": the table heading has no '" + std::string(heading) + "' column");
}

}  // namespace venra
