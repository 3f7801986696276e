#include "reference_rates/sbi_forex_card/per_hundred.hpp"

#include <algorithm>
#include <array>

#include "base/regex.hpp"
#include "base/text.hpp"

namespace venra {

namespace {
// White space runs take a line feed too: the phrase may wrap. Sheets word it
// "QUOTED IN TERMS OF 100 FC UNITS" or "QUOTED PER 100 UNITS".
constexpr std::string_view kUnitsPhrase =
    R"(QUOTED\s+(?:IN\s+TERMS\s+OF|PER|FOR)\s+(\d+)\s+(?:FC\s+|FOREIGN\s+CURRENCY\s+)?UNITS)";
constexpr std::string_view kHundred = "100";
constexpr std::size_t kCodeLength = 3;

// A full stop after these ends no sentence: "RATES FOR JPY, KRW ETC. ARE
// QUOTED ..." is one sentence.
constexpr std::array<std::string_view, 6> kAbbreviations = {"ETC", "RS", "VIZ", "NO", "E.G", "I.E"};
// Words that lead into the list of codes ("RATES FOR", "RATES OF", "SUCH AS").
constexpr std::array<std::string_view, 4> kListOpeners = {"FOR", "OF", "AS", "LIKE"};
// Words that end it ("... AND IDR ARE QUOTED").
constexpr std::array<std::string_view, 3> kListClosers = {"ARE", "IS", "WILL"};
// Words a list of codes holds besides the codes.
constexpr std::array<std::string_view, 2> kListJoiners = {"AND", "ETC"};

bool is_letter(char c) { return c >= 'A' && c <= 'Z'; }

template <std::size_t N>
bool is_one_of(std::string_view word, const std::array<std::string_view, N>& words) {
  return std::find(words.begin(), words.end(), word) != words.end();
}

// Where the sentence before `end` begins: after the last full stop that is
// no abbreviation's. A rate's decimal point counts, so that the table above
// the sentence is no part of it.
std::size_t sentence_start(std::string_view text, std::size_t end) {
  for (std::size_t at = end; at > 0; --at) {
    const std::size_t stop = at - 1;
    if (text[stop] != '.') continue;
    std::size_t word = stop;
    while (word > 0 && (is_letter(text[word - 1]) || text[word - 1] == '.')) --word;
    if (is_one_of(text.substr(word, stop - word), kAbbreviations)) continue;
    return stop + 1;
  }
  return 0;
}

// The words of letters in `text`, in order; anything else separates them.
std::vector<std::string_view> letter_words(std::string_view text) {
  std::vector<std::string_view> words;
  for (std::size_t at = 0; at < text.size();) {
    if (!is_letter(text[at])) {
      ++at;
      continue;
    }
    std::size_t end = at;
    while (end < text.size() && is_letter(text[end])) ++end;
    words.push_back(text.substr(at, end - at));
    at = end;
  }
  return words;
}

// The codes of a list such as "JPY, KRW AND IDR" or "(JPY, KRW, IDR) ETC.":
// none when a word of it is no three-letter code.
std::optional<std::set<std::string>> list_codes(const std::vector<std::string_view>& words) {
  std::set<std::string> codes;
  for (std::string_view word : words) {
    if (is_one_of(word, kListJoiners)) continue;
    if (word.size() != kCodeLength) return std::nullopt;
    codes.emplace(word);
  }
  if (codes.empty()) return std::nullopt;
  return codes;
}

// The codes the sentence names: the list after "FOR" (or from the sentence's
// start) up to "ARE", brackets or not; failing that, every bracket that holds
// a list of codes and nothing else. None when neither names a code.
std::optional<std::set<std::string>> named_codes(std::string_view sentence) {
  std::vector<std::string_view> words = letter_words(sentence);
  std::size_t first = 0;
  for (std::size_t i = 0; i < words.size(); ++i) {
    if (is_one_of(words[i], kListOpeners)) first = i + 1;
  }
  std::size_t last = words.size();
  for (std::size_t i = first; i < words.size(); ++i) {
    if (is_one_of(words[i], kListClosers)) {
      last = i;
      break;
    }
  }
  if (auto codes = list_codes({words.begin() + static_cast<std::ptrdiff_t>(first),
                               words.begin() + static_cast<std::ptrdiff_t>(last)})) {
    return codes;
  }
  std::set<std::string> codes;
  std::size_t close = 0;  // the first ")" at or after the last "(": found once for a run of "(" before it
  for (std::size_t open = sentence.find('('); open != std::string_view::npos; open = sentence.find('(', open + 1)) {
    if (close <= open) close = sentence.find(')', open);
    if (close == std::string_view::npos) break;
    if (auto in_brackets = list_codes(letter_words(sentence.substr(open + 1, close - open - 1)))) {
      codes.insert(in_brackets->begin(), in_brackets->end());
    }
  }
  if (codes.empty()) return std::nullopt;
  return codes;
}
}  // namespace

Result<std::set<std::string>> per_hundred_currencies(const PageWords& words) {
  return per_hundred_currencies(std::vector<const PageWords*>{&words});
}

Result<std::set<std::string>> per_hundred_currencies(const std::vector<const PageWords*>& pages) {
  static const Regex units_phrase(kUnitsPhrase);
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
  const std::size_t start = sentence_start(text, phrase->position());
  const std::string_view sentence = std::string_view(text).substr(start, phrase->position() - start);
  auto codes = named_codes(sentence);
  if (!codes) {
    // Unit 1 for a currency the sheet quotes per hundred would make its rates a hundred times too large.
    // The sentence as printed, without the digits a rate's decimal point left before it.
    std::string printed(sentence.substr(std::min(sentence.find_first_not_of("0123456789, \n"), sentence.size())));
    printed += phrase->str();
    for (char& c : printed) {
      if (c == '\n') c = ' ';
    }
    return ParseError::parse_error(
        "SBI forex card rate sheet quotes some currencies per hundred units without codes that can be told: '" +
        std::string(trim(printed)) + "'");
  }
  return *codes;
}

}  // namespace venra
