// The heading lines of a scheme: "B205RG-Aditya Birla Sun Life Liquid Fund -
// Growth-Regular Plan (Non-Demat) - ISIN: INF209K01BR9(Advisor: ARN-0000)
// Registrar : CAMS Nominee 1: ...", run together and wrapped at arbitrary
// points, an ISIN sometimes cut in two. Each field found is cut out of a
// working copy; what remains after the scheme code is the scheme name.
#include <algorithm>
#include <array>
#include <string>

#include <utf8proc.h>

#include "base/regex.hpp"
#include "base/text.hpp"
#include "mutual_funds/cas.hpp"

namespace venra {
namespace {

constexpr std::size_t kIsinLength = 12;
constexpr std::string_view kIsinWholePattern = R"((?i)ISIN\s*:\s*([A-Z0-9]{12}))";
constexpr std::string_view kIsinPartPattern = R"((?i)ISIN\s*:\s*([A-Z0-9]+))";
// A nominee's name is letters, digits and blanks, with the initials, apostrophes
// and hyphens of names like "K. D'Souza-Rao"; any other character ends it.
constexpr std::string_view kNomineePattern = R"((?i)Nominee\s+1\s*:\s*([a-zA-Z0-9\s.'\-]+?)(?:\s+Nominee\s+2|$))";
// A nominee field runs up to the next nominee's label, an advisor, registrar
// or ISIN label, or a character no name holds, so that cutting the first
// leaves none of the second behind and takes no other field with it; group 1
// is what is cut.
constexpr std::string_view kNomineeFieldPattern =
    R"((?i)(Nominee\s+[1-3]\s*:[a-zA-Z0-9\s.'\-]*?))"
    R"((?:\s+Nominee\s+\d|\s*\(?\s*Advisor\s*:|\s+Registrar\s*:|\s+ISIN\s*:|[^a-zA-Z0-9\s.'\-]|$))";
constexpr std::size_t kNomineeFields = 3;
constexpr std::string_view kAdvisorPattern = R"((?i)(?:\()?Advisor\s*:\s*(?:Registrar\s*:\s*)?(.*?)(?:\)|Registrar|$))";
constexpr std::string_view kRegistrarFieldPattern = R"((?i)Registrar\s*:\s*[A-Za-z]+)";
constexpr std::string_view kSchemeCodePattern = R"(^\s*([A-Za-z0-9]+)\s*-)";
constexpr std::array<std::string_view, 4> kRegistrars = {"KFINTECH", "KARVY", "CAMS", "FRANKLIN"};

// Bracketed former names and holding-mode notes are no part of the name.
constexpr std::string_view kFormerNamePattern = R"((?i)\((formerly|erstwhile).+?\))";
constexpr std::string_view kHoldingModePattern = R"((?i)\((Demat|Non-Demat|Non Demat).*)";
constexpr std::string_view kTrailingPunctuationPattern = R"([^a-zA-Z0-9_)]+$)";

// Abbreviations and fund-house initials that stay in capitals in a name.
constexpr std::array<std::string_view, 32> kCapitalWords = {
    "ELSS", "SIP", "NAV",  "NFO",   "ETF", "FOF", "IDCW",   "STP", "SWP", "ULIP", "SEBI",
    "RBI",  "NRI", "NIFTY", "BSE",  "NSE", "NASDAQ", "US",  "HDFC", "ICICI", "SBI", "IDBI",
    "IDFC", "UTI", "DSP",  "JM",    "LIC", "ITI", "NJ",     "PGIM", "BOI", "HSBC"};

struct CodePoint {
  char32_t value = 0;
  std::size_t size = 1;
};

// One character; a byte that starts no valid sequence counts as one
// character that is not alphanumeric.
CodePoint next_code_point(std::string_view text, std::size_t at) {
  utf8proc_int32_t value = 0;
  auto size = utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t*>(text.data() + at),
                               static_cast<utf8proc_ssize_t>(text.size() - at), &value);
  if (size <= 0) return {0xFFFD, 1};
  return {static_cast<char32_t>(value), static_cast<std::size_t>(size)};
}

bool is_alphanumeric(char32_t c) {
  switch (utf8proc_category(static_cast<utf8proc_int32_t>(c))) {
    case UTF8PROC_CATEGORY_LU:
    case UTF8PROC_CATEGORY_LL:
    case UTF8PROC_CATEGORY_LT:
    case UTF8PROC_CATEGORY_LM:
    case UTF8PROC_CATEGORY_LO:
    case UTF8PROC_CATEGORY_ND:
    case UTF8PROC_CATEGORY_NL:
    case UTF8PROC_CATEGORY_NO:
      return true;
    default:
      return false;
  }
}

std::string_view leading_alphanumerics(std::string_view text) {
  std::size_t at = 0;
  while (at < text.size()) {
    CodePoint c = next_code_point(text, at);
    if (c.value == 0xFFFD || !is_alphanumeric(c.value)) break;
    at += c.size;
  }
  return text.substr(0, at);
}

std::string_view without_trailing_non_alphanumerics(std::string_view word) {
  std::size_t keep = 0;
  for (std::size_t at = 0; at < word.size();) {
    CodePoint c = next_code_point(word, at);
    at += c.size;
    if (c.value != 0xFFFD && is_alphanumeric(c.value)) keep = at;
  }
  return word.substr(0, keep);
}

std::vector<std::string_view> words_of(std::string_view text) {
  std::vector<std::string_view> words;
  std::size_t at = 0, start = 0;
  bool in_word = false;
  while (at < text.size()) {
    CodePoint c = next_code_point(text, at);
    bool blank = is_white_space(c.value) && c.value != 0xFFFD;
    if (blank && in_word) words.push_back(text.substr(start, at - start));
    if (!blank && !in_word) start = at;
    in_word = !blank;
    at += c.size;
  }
  if (in_word) words.push_back(text.substr(start));
  return words;
}

std::string word_case(std::string_view word) {
  std::string_view core = without_trailing_non_alphanumerics(word);
  std::string upper_core = to_upper(core);
  for (std::string_view capital : kCapitalWords) {
    if (upper_core == capital) return upper_core + std::string(word.substr(core.size()));
  }
  std::size_t first = next_code_point(word, 0).size;
  return to_upper(word.substr(0, first)) + to_lower(word.substr(first));
}

void cut_first(std::string& text, const Regex& pattern) {
  if (auto found = pattern.find(text)) text.erase(found->position(), found->str().size());
}

// As cut_first, for a pattern whose group 1 opens the match and is all that goes.
void cut_first_group(std::string& text, const Regex& pattern) {
  if (auto found = pattern.find(text)) text.erase(found->position(), found->str(1).size());
}

// The name begins after the first printing of the code that a dash follows
// ("B205RG-", "X1 -"); a printing past a line break inside the text does not count.
void cut_through_scheme_code(std::string& name, std::string_view code) {
  const std::string_view text(name);
  const std::size_t line_end = text.find('\n');
  for (std::size_t at = text.find(code); at < line_end; at = text.find(code, at + 1)) {
    const std::string_view after = trim_start(text.substr(at + code.size()));
    if (after.starts_with('-')) {
      name.erase(0, text.size() - after.size() + 1);
      return;
    }
  }
}

std::optional<std::string> find_isin(const SchemeHeaderPatterns& patterns, std::string_view heading,
                                     const std::vector<std::string>& lines) {
  if (auto whole = patterns.isin_whole.find(heading)) return std::string(whole->str(1));
  const Regex& part = patterns.isin_part;
  auto found = part.find(heading);
  if (!found) return std::nullopt;
  std::string_view fragment = found->str(1);
  if (fragment.size() >= kIsinLength) return std::nullopt;

  // The rest of a wrapped ISIN starts the next heading line.
  std::string_view rest;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (!part.is_match(lines[i])) continue;
    if (i + 1 < lines.size()) rest = leading_alphanumerics(trim(lines[i + 1]));
    break;
  }
  if (rest.empty()) {
    std::string_view after = heading.substr(found->position() + found->str().size());
    std::vector<std::string_view> words = words_of(after);
    if (!words.empty()) rest = leading_alphanumerics(words.front());
  }
  std::string isin = std::string(fragment) + std::string(rest);
  if (isin.size() != kIsinLength) return std::nullopt;
  return isin;
}

}  // namespace

SchemeHeaderPatterns::SchemeHeaderPatterns()
    : isin_whole(kIsinWholePattern),
      isin_part(kIsinPartPattern),
      nominee(kNomineePattern),
      nominee_field(kNomineeFieldPattern),
      advisor(kAdvisorPattern),
      registrar_field(kRegistrarFieldPattern),
      scheme_code(kSchemeCodePattern),
      former_name(kFormerNamePattern),
      holding_mode(kHoldingModePattern),
      blanks(R"(\s+)"),
      trailing_punctuation(kTrailingPunctuationPattern) {}

const SchemeHeaderPatterns& scheme_header_patterns() {
  static const SchemeHeaderPatterns patterns;
  return patterns;
}

MutualFundHolding parse_scheme_header(std::string_view folio, std::string_view amc,
                                      const std::vector<std::string>& heading_lines) {
  const SchemeHeaderPatterns& patterns = scheme_header_patterns();
  MutualFundHolding holding;
  if (!amc.empty()) holding.amc = std::string(amc);
  holding.folioNo = std::string(folio);
  MutualFundHoldingExtension& extension = holding.venra.emplace();

  std::string heading;
  for (std::size_t i = 0; i < heading_lines.size(); ++i) {
    if (i > 0) heading += ' ';
    heading += heading_lines[i];
  }
  std::string working = heading;

  holding.isin = find_isin(patterns, heading, heading_lines);

  if (auto nominee = patterns.nominee.find(working)) {
    extension.nominees = std::vector<std::string>{std::string(trim(nominee->str(1)))};
  }
  for (std::size_t field = 0; field < kNomineeFields; ++field) cut_first_group(working, patterns.nominee_field);

  if (auto advisor = patterns.advisor.find(working)) {
    const std::string_view name = trim(advisor->str(1));
    extension.advisor = std::string(name);
    // The field runs on past the name over blanks and a closing bracket.
    const std::size_t name_end = static_cast<std::size_t>(name.data() - working.data()) + name.size();
    const std::string_view after = trim_start(std::string_view(working).substr(name_end));
    const std::size_t field_end = working.size() - after.size() + (after.starts_with(')') ? 1 : 0);
    working.erase(advisor->position(), field_end - advisor->position());
  }

  std::string upper = to_upper(working);
  for (std::string_view registrar : kRegistrars) {
    if (upper.find(registrar) != std::string::npos) {
      holding.registrar = std::string(registrar);
      break;
    }
  }
  cut_first(working, patterns.registrar_field);
  cut_first(working, patterns.isin_part);

  const Regex& code_pattern = patterns.scheme_code;
  for (const std::string& line : heading_lines) {
    auto found = code_pattern.find(line);
    if (!found) continue;
    std::string_view code = found->str(1);
    if (std::none_of(code.begin(), code.end(), [](char c) { return (c | 0x20) >= 'a' && (c | 0x20) <= 'z'; })) {
      continue;
    }
    holding.schemeCode = std::string(code);
    break;
  }
  std::string name = working;
  if (holding.schemeCode) cut_through_scheme_code(name, *holding.schemeCode);

  name = patterns.former_name.replace_all(name, "");
  name = patterns.holding_mode.replace_all(name, "");
  name = patterns.blanks.replace_all(name, " ");
  name = patterns.trailing_punctuation.replace_all(name, "");

  std::string scheme_name;
  for (std::string_view word : words_of(name)) {
    if (!scheme_name.empty()) scheme_name += ' ';
    scheme_name += word_case(word);
  }
  extension.schemeName = std::move(scheme_name);
  return holding;
}

}  // namespace venra
