// Page 1 above the portfolio summary: an "Email Id:" line, under it the
// investor's name, the address lines and a "Mobile:" line, all in a block at
// the page's left with a notice printed beside it; then the statement period
// ("01-Jan-2024 To 31-Dec-2024"). The investor's PAN is printed on the folio
// lines further on, each folio's the PAN of its own first holder.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <string>
#include <utility>

#include "base/dates.hpp"
#include "base/regex.hpp"
#include "base/text.hpp"
#include "models/helpers.hpp"
#include "mutual_funds/cas.hpp"

namespace venra {
namespace {

constexpr double kInvestorColumnLimit = 200.0;  // the investor block stands left of this
// Past that edge a long name goes on while its glyphs follow at word gaps, a
// glyph's height at most; the notice beside the block stands further off.
constexpr double kNameGapShare = 1.0;

constexpr std::string_view kEmailLabelPattern = R"((?i)Email\s*Id\s*:)";
constexpr std::string_view kMobilePattern = R"((?i)Mobile\s*:\s*([+\d]+))";
// "Phone Off:", "Phone Res:", "Mobile No:", "E-mail:": the investor's
// contacts, printed under the address without being part of it.
constexpr std::string_view kContactLinePattern = R"((?i)^\s*(?:Phone|Mobile|E-?\s?mail)\b[^:]{0,20}:)";
constexpr std::string_view kPeriodDatePattern = R"(^\d{2}-\S{3}-\d{4})";
constexpr std::string_view kPeriodSeparator = " to ";

struct InvestorPatterns {
  Regex email_label{kEmailLabelPattern};
  Regex mobile{kMobilePattern};
  Regex contact_line{kContactLinePattern};
  Regex period_date{kPeriodDatePattern};
};

const InvestorPatterns& investor_patterns() {
  static const InvestorPatterns patterns;
  return patterns;
}

// The glyphs of a line that belong to the investor block: those starting left
// of the notice beside it, and then those that go on from them at word gaps,
// so that a long name is not cut where it crosses the notice's edge.
std::vector<PositionedChar> investor_glyphs(const PlacedTextLine& line) {
  std::vector<PositionedChar> kept;
  std::vector<PositionedChar> blanks;  // past the edge, kept only when a word follows them
  std::optional<double> reach;         // the right edge of the last visible glyph kept
  for (const PositionedChar& glyph : line.chars) {
    const bool blank = trim(glyph.text).empty();
    if (glyph.x0 < kInvestorColumnLimit) {
      kept.push_back(glyph);
      if (!blank) reach = glyph.x1;
      continue;
    }
    if (!reach) break;
    if (blank) {
      blanks.push_back(glyph);
      continue;
    }
    if (!(glyph.x0 - *reach <= kNameGapShare * std::abs(glyph.y1 - glyph.y0))) break;
    kept.insert(kept.end(), blanks.begin(), blanks.end());
    blanks.clear();
    kept.push_back(glyph);
    reach = glyph.x1;
  }
  return kept;
}

// A name as two printings of it compare: in any case, spacing and
// punctuation, with or without a title ("Mrs. Ananya Rao" on a folio, "ANANYA
// RAO" on page 1; "K. S. NARAYANAN" on page 1, "K S NARAYANAN" on a folio).
std::string person_key(std::string_view name) {
  const std::string lower = to_lower(strip_honorific(name).value_or(std::string(name)));
  std::string key;
  key.reserve(lower.size());
  for (char c : lower) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x80 || std::isalnum(byte)) key += c;
  }
  return key;
}

// A scheme's heading begins with its code and a dash: "AXBCG-Axis Bluechip Fund".
bool heads_with_code(std::string_view line, std::string_view code) {
  line = trim_start(line);
  return line.starts_with(code) && trim_start(line.substr(code.size())).starts_with('-');
}

}  // namespace

CasInvestor read_investor_block(const std::vector<PlacedTextLine>& page) {
  const InvestorPatterns& patterns = investor_patterns();
  CasInvestor investor;
  bool in_block = false;
  for (const PlacedTextLine& line : page) {
    if (trim(line.text).empty()) continue;
    // Words are told apart by the gaps between them, as in any line: some
    // statements paint the investor block without a single blank glyph.
    const std::string left = collapse_whitespace(join_glyph_words(investor_glyphs(line)));
    std::string_view left_text = left;
    if (left_text.empty()) continue;
    if (patterns.email_label.is_match(left_text)) {
      in_block = true;
      continue;
    }
    if (auto mobile = patterns.mobile.find(left_text)) {
      investor.mobile = std::string(mobile->str(1));
      return investor;
    }
    if (!in_block || patterns.contact_line.is_match(left_text)) continue;
    if (investor.name.empty()) {
      investor.name = std::string(left_text);
    } else {
      investor.address_lines.emplace_back(left_text);
    }
  }
  return investor;
}

void InvestorPan::settle(Holder holder) {
  if (std::exchange(open_folio_settled_, true)) return;
  if (!open_folio_pan_) return;
  if (holder == Holder::investor && !investor_pan_) investor_pan_ = std::move(open_folio_pan_);
  if (holder == Holder::untold && !untold_pan_) untold_pan_ = std::move(open_folio_pan_);
}

void InvestorPan::folio_opens(std::optional<std::string> pan) {
  // A folio that opened no scheme tells no holder.
  settle(Holder::untold);
  open_folio_pan_ = std::move(pan);
  open_folio_settled_ = false;
}

void InvestorPan::first_scheme_opens(std::string_view investor_name, const std::vector<std::string>& heading_lines,
                                     const std::optional<std::string>& scheme_code) {
  if (open_folio_settled_) return;
  if (heading_lines.empty()) return settle(Holder::untold);
  if (!investor_name.empty() && person_key(heading_lines.front()) == person_key(investor_name)) {
    return settle(Holder::investor);
  }
  // Another name stands above the scheme's own heading only where that
  // heading, its code first, starts on a later line.
  const bool below_another_line =
      scheme_code && !heads_with_code(heading_lines.front(), *scheme_code) &&
      std::any_of(heading_lines.begin() + 1, heading_lines.end(),
                  [&](const std::string& line) { return heads_with_code(line, *scheme_code); });
  settle(below_another_line ? Holder::someone_else : Holder::untold);
}

std::optional<std::string> InvestorPan::finish() {
  settle(Holder::untold);
  return investor_pan_ ? investor_pan_ : untold_pan_;
}

std::optional<CasPeriod> read_statement_period(std::string_view text, std::string_view lower) {
  const InvestorPatterns& patterns = investor_patterns();
  std::size_t at = lower.find(kPeriodSeparator);
  if (at == std::string_view::npos || lower.find(kPeriodSeparator, at + kPeriodSeparator.size()) != std::string_view::npos) {
    return std::nullopt;
  }
  if (!patterns.period_date.is_match(trim(lower.substr(0, at))) ||
      !patterns.period_date.is_match(trim(lower.substr(at + kPeriodSeparator.size())))) {
    return std::nullopt;
  }
  // The lower-cased copy may differ in length from the line (full case
  // mapping), so the line itself is split again at its own separator.
  std::string text_lower_ascii(text);
  for (char& c : text_lower_ascii) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  }
  std::size_t own = text_lower_ascii.find(kPeriodSeparator);
  if (own == std::string::npos) return std::nullopt;
  return CasPeriod{normalize_date_text(trim(text.substr(0, own))),
                   normalize_date_text(trim(text.substr(own + kPeriodSeparator.size())))};
}

}  // namespace venra
