/*
 * Guesses a format from a file name alone. A base name in the broker's U<account>_<from>_<to>
 * pattern, with any ".csv" endings removed, gives is_ibkr outright. Otherwise the longest needle
 * found anywhere in the lower-cased name, path included, picks the format.
 */
#include <array>
#include <utility>

#include "base/text.hpp"
#include "detect/detection.hpp"

namespace venra {
namespace {

struct Needle {
  std::string_view text;
  FormatId format;
};

// Searched in this order; the longest needle found wins, a later row among
// equally long ones.
constexpr std::array<Needle, 11> kNeedles = {{
    {"acct_statement", FormatId::ba_hdfc},
    {"optransactionhistoryux", FormatId::ba_bob},
    {"optransactionhistory", FormatId::ba_icici},
    {"accountstatement", FormatId::ba_sbi},
    {"billedstatements", FormatId::cc_hdfc},
    {"ccstatement", FormatId::cc_icici},
    {"cc_statement", FormatId::cc_axis},
    {"cas_", FormatId::mf_cams},
    {"cams", FormatId::mf_cams},
    {"axis bank statement", FormatId::ba_axis},
    {"forex_card_rates", FormatId::rt_sbi_forex_card},
}};

bool all_ascii_digits(std::string_view s) {
  for (char c : s) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// The broker names its activity statements U<account>_<from>_<to>.csv.
bool is_broker_statement_name(std::string_view base) {
  std::array<std::string_view, 3> pieces;
  std::size_t count = 0;
  std::size_t start = 0;
  while (true) {
    const std::size_t cut = base.find('_', start);
    // A fourth piece fails here, before it would overrun the array.
    if (count == pieces.size()) return false;
    pieces[count++] = base.substr(start, cut == std::string_view::npos ? std::string_view::npos : cut - start);
    if (cut == std::string_view::npos) break;
    start = cut + 1;
  }
  if (count != 3) return false;
  const auto account = pieces[0];
  // "u1234567_20240101_20241231" splits into "u1234567" and two 8-digit pieces, so it passes. A
  // lone "u" or a 7-digit date fails.
  return account.size() >= 2 && account[0] == 'u' && all_ascii_digits(account.substr(1)) &&
         pieces[1].size() == 8 && all_ascii_digits(pieces[1]) && pieces[2].size() == 8 &&
         all_ascii_digits(pieces[2]);
}

}  // namespace

std::optional<FormatId> filename_hint(std::optional<std::string_view> filename) {
  if (!filename) return std::nullopt;
  const std::string lower = to_lower(*filename);
  std::string_view base = lower;
  // Only '/' counts as a separator.
  if (const auto slash = base.rfind('/'); slash != std::string_view::npos) base.remove_prefix(slash + 1);
  while (base.ends_with(".csv")) base.remove_suffix(4);
  // The .csv loop above has stripped repeats such as "x.csv.csv", so the pattern test sees the
  // bare base.
  if (is_broker_statement_name(base)) return FormatId::is_ibkr;

  std::optional<FormatId> best;
  std::size_t best_length = 0;
  for (const Needle& needle : kNeedles) {
    // The search runs on the whole lower-cased name, not the base. So "optransactionhistoryux"
    // matches both of its needles, and the longer one gives ba_bob.
    if (lower.find(needle.text) != std::string::npos && needle.text.size() >= best_length) {
      best = needle.format;
      best_length = needle.text.size();
    }
  }
  return best;
}

}  // namespace venra
