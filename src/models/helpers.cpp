/*
 * Name, account-number and list helpers for the statement readers, built on the base/text trimming
 * and case functions. strip_honorific upper-cases only the head of a name and tests it against a
 * fixed title list. joint_holder_names splits a comma list and passes each piece through
 * strip_honorific. deposit_holders turns those names into holders placed after the first.
 * mask_account_number relies on character_starts, so it counts UTF-8 characters rather than bytes.
 */
#include "models/helpers.hpp"

#include <algorithm>
#include <array>
#include <vector>

#include "base/text.hpp"

namespace venra {
namespace {

// MASTER, KUMARI and BABY title a minor's account.
constexpr std::array<std::string_view, 12> kTitles = {"MR",   "MRS", "MS",   "MISS",   "M/S",    "DR",
                                                      "SHRI", "SMT", "PROF", "MASTER", "KUMARI", "BABY"};

// True only for non-empty text whose length changes when trim_start removes its head. Empty text
// is false, so callers test for the end of the name separately.
bool starts_with_white_space(std::string_view text) { return !text.empty() && trim_start(text).size() != text.size(); }

// Byte offsets at which each UTF-8 character starts; a stray continuation or
// invalid byte counts as a character of its own.
std::vector<std::size_t> character_starts(std::string_view text) {
  std::vector<std::size_t> starts;
  std::size_t i = 0;
  while (i < text.size()) {
    starts.push_back(i);
    const auto lead = static_cast<unsigned char>(text[i]);
    std::size_t length = 1;
    // Lead bytes F0–F7 give 4 bytes, E0–EF give 3, F8 and above give 1, C0–DF give 2, and anything
    // below C0 (ASCII or a stray continuation) gives 1. For example, "é" is C3 A9 and gives 2.
    if (lead >= 0xF0 && lead < 0xF8) length = 4;
    else if (lead >= 0xE0) length = lead < 0xF0 ? 3 : 1;
    else if (lead >= 0xC0) length = 2;
    // A sequence cut short by the end of the text counts as its lead byte alone, which also keeps
    // text[i + k] below inside the text.
    if (i + length > text.size()) length = 1;
    for (std::size_t k = 1; k < length; ++k) {
      // Every following byte must have the form 10xxxxxx. Otherwise only the lead byte is taken,
      // and the next byte starts a character of its own.
      if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) {
        length = 1;
        break;
      }
    }
    i += length;
  }
  return starts;
}

}  // namespace

std::optional<std::string> strip_honorific(std::string_view name) {
  const std::string_view trimmed = trim(name);
  // Only a title's length of the name is ever compared; a reader passes
  // every line of a page through here, however long.
  constexpr std::size_t kLongestTitle =
      std::max_element(kTitles.begin(), kTitles.end(), [](auto a, auto b) { return a.size() < b.size(); })->size();
  // substr clips to the name, so a 2-character name yields a 2-character copy, and compare then
  // fails for any longer title.
  std::string upper(trimmed.substr(0, kLongestTitle));
  for (char& c : upper) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  // Titles are tried in list order, and the boundary test below settles prefixes. For "MRS SMITH",
  // MR matches first but leaves "S SMITH", which has no leading white space, so the loop goes on
  // to MRS.
  for (std::string_view title : kTitles) {
    if (upper.compare(0, title.size(), title) != 0) continue;
    std::string_view rest = trimmed.substr(title.size());
    if (!rest.empty() && rest.front() == '.') {
      std::string_view after_point = rest.substr(1);
      // "MR.SMITH" fails here because text follows the point with no white space. "DR." alone
      // passes with an empty rest.
      if (!after_point.empty() && !starts_with_white_space(after_point)) continue;
      rest = after_point;
    } else if (!rest.empty() && !starts_with_white_space(rest)) {
      continue;
    }
    return collapse_whitespace(rest);
  }
  return std::nullopt;
}

std::string mask_account_number(std::string_view number) {
  const std::string_view trimmed = trim(number);
  const std::vector<std::size_t> starts = character_starts(trimmed);
  const std::size_t count = starts.size();
  // Two leading and four trailing characters already cover six or fewer, so there would be nothing
  // to hide.
  if (count <= 6) return std::string(trimmed);
  std::string out(trimmed.substr(0, starts[2]));
  // For example, "1234567890" has 10 characters and becomes "12" + "XXXX" + "7890".
  out.append(count - 6, 'X');
  out.append(trimmed.substr(starts[count - 4]));
  return out;
}

std::optional<std::string> unless_empty(std::string_view text) {
  if (text.empty()) return std::nullopt;
  return std::string(text);
}

void add_date_only_path(std::vector<std::string>& paths, std::string_view path) {
  // A linear search that keeps the paths in first-added order with no repeats.
  if (std::find(paths.begin(), paths.end(), path) == paths.end()) paths.emplace_back(path);
}

std::optional<std::string> join_address_lines(std::span<const std::string> lines, std::string_view separator) {
  if (lines.empty()) return std::nullopt;
  std::string address;
  for (const std::string& line : lines) {
    // For lines {"", "A", "B"} with ", ", the result is "A, B", because the empty first line adds
    // nothing and no separator precedes "A".
    if (!address.empty()) address += separator;
    address += line;
  }
  return address;
}

std::vector<std::string> joint_holder_names(std::string_view value) {
  std::vector<std::string> names;
  while (true) {
    // With no comma left, find gives npos, substr takes the whole remainder, and the loop ends
    // after this last piece. A trailing comma yields an empty final piece, which the test below
    // drops.
    const std::size_t comma = value.find(',');
    const std::string_view piece = trim(value.substr(0, comma));
    // A piece that starts with no title is kept with its white space collapsed.
    std::string name = strip_honorific(piece).value_or(collapse_whitespace(piece));
    const std::string upper = to_upper(name);
    // The placeholders are compared upper-cased, so "n/a" and "Not Available" also name no one.
    if (!name.empty() && upper != "-" && upper != "NA" && upper != "N/A" && upper != "NOT AVAILABLE") {
      names.push_back(std::move(name));
    }
    if (comma == std::string_view::npos) break;
    value.remove_prefix(comma + 1);
  }
  return names;
}

DepositHolders deposit_holders(DepositHolder first, std::span<const std::string> joint_names) {
  DepositHolders holders;
  // SINGLE only when no joint name was given; the first holder alone never makes JOINT.
  holders.type = joint_names.empty() ? DepositHoldersType::SINGLE : DepositHoldersType::JOINT;
  holders.holder.reserve(1 + joint_names.size());
  holders.holder.push_back(std::move(first));
  // Each joint holder is a default DepositHolder with only its name set.
  for (const std::string& name : joint_names) holders.holder.emplace_back().name = name;
  return holders;
}

}  // namespace venra
