#include "reference_rates/sbi_forex_card/per_hundred.hpp"

#include "base/regex.hpp"

namespace venra {

namespace {
// White space runs take a line feed too: the phrase may wrap.
constexpr std::string_view kUnitsPhrase = R"(QUOTED\s+IN\s+TERMS\s+OF\s+(\d+)\s+FC\s+UNITS)";
constexpr std::string_view kCodeInParentheses = R"(\(([A-Z]{3})\))";
constexpr std::string_view kHundred = "100";
}  // namespace

Result<std::set<std::string>> per_hundred_currencies(const PageWords& words) {
  return per_hundred_currencies(std::vector<const PageWords*>{&words});
}

Result<std::set<std::string>> per_hundred_currencies(const std::vector<const PageWords*>& pages) {
  static const Regex units_phrase(kUnitsPhrase);
  static const Regex code_in_parentheses(kCodeInParentheses);
  std::string text;
  std::optional<RegexMatch> phrase;
  for (const PageWords* page : pages) {
    text = page_text(*page);
    phrase = units_phrase.find(text);
    if (phrase) break;
  }
  if (!phrase) {
    return ParseError::parse_error(
        "SBI forex card rate sheet does not say which currencies are quoted per hundred units");
  }
  if (phrase->str(1) != kHundred) {
    return ParseError::parse_error("SBI forex card rate sheet quotes some currencies per " +
                                   std::string(phrase->str(1)) + " units, which is not a size this reads");
  }
  std::string_view sentence = std::string_view(text).substr(0, phrase->position());
  if (auto stop = sentence.rfind('.'); stop != std::string_view::npos) sentence.remove_prefix(stop + 1);
  std::set<std::string> codes;
  for (const RegexMatch& code : code_in_parentheses.find_all(sentence)) codes.emplace(code.str(1));
  return codes;
}

}  // namespace venra
