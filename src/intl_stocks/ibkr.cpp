#include <array>

#include "intl_stocks/readers.hpp"

namespace venra {
namespace {

constexpr std::array<std::string_view, 10> kSectionNames = {
    "Statement",
    "Account Information",
    "Change in NAV",
    "Mark-to-Market Performance Summary",
    "Realized & Unrealized Performance Summary",
    "Cash Report",
    "Open Positions",
    "Trades",
    "Deposits & Withdrawals",
    "Financial Instrument Information",
};
constexpr std::array<std::string_view, 5> kRowKinds = {"Data", "Total", "Notes", "Header", "SubTotal"};
constexpr std::size_t kLinesExamined = 200;

template <std::size_t N>
bool is_one_of(std::string_view text, const std::array<std::string_view, N>& names) {
  for (auto name : names) {
    if (name == text) return true;
  }
  return false;
}

// A section row: "<section>,<row kind>,...", compared as written (no
// trimming, no unquoting).
bool is_section_row(std::string_view line) {
  const std::size_t first = line.find(',');
  if (first == std::string_view::npos) return false;
  const std::string_view rest = line.substr(first + 1);
  const std::string_view kind = rest.substr(0, rest.find(','));
  return is_one_of(line.substr(0, first), kSectionNames) && is_one_of(kind, kRowKinds);
}

}  // namespace

Fingerprint fingerprint_intl_stocks_ibkr(ParseContext& context) {
  std::string_view text = hint_text(context);
  std::size_t counted = 0;
  for (std::size_t examined = 0; examined < kLinesExamined && !text.empty(); ++examined) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    if (end != std::string_view::npos && line.ends_with('\r')) line.remove_suffix(1);
    if (is_section_row(line)) ++counted;
  }
  if (counted == 0) return Fingerprint::none();
  if (counted == 1) return Fingerprint::weak("ibkr-single-section");
  return Fingerprint::strong("ibkr-section-grid");
}

Result<ReaderOutput<EquitiesAccount>> parse_intl_stocks_ibkr(std::string_view) {
  return ParseError::unsupported("the is-ibkr reader is not part of this build yet");
}

}  // namespace venra
