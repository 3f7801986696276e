#include "reference_rates/sbi_forex_card/per_hundred.hpp"

#include <algorithm>
#include <array>
#include <cctype>

#include "base/regex.hpp"
#include "base/text.hpp"

namespace venra {

namespace {
// White space runs take a line feed too: the phrase may wrap. Sheets word it
// "QUOTED IN TERMS OF 100 FC UNITS" or "QUOTED PER 100 UNITS".
constexpr std::string_view kUnitsPhrase =
    R"(QUOTED\s+(?:IN\s+TERMS\s+OF|PER|FOR)\s+(\d+)\s+(?:FC\s+|FOREIGN\s+CURRENCY\s+)?UNITS)";
constexpr std::string_view kHundred = "100";
// "USD AND OTHER RATES ARE PER UNIT, EXCEPT ...": the codes the sentence names
// before it are per unit.
constexpr std::string_view kPerUnit = R"(PER\s+UNIT\b)";
// A sheet that quotes nothing per hundred may say so alone: "ALL RATES ARE
// PER UNIT OF FOREIGN CURRENCY".
constexpr std::string_view kAllPerUnit =
    R"(\b(?:ALL|EVERY)\s+(?:THE\s+)?(?:RATES?|CURRENCIES|CURRENCY)\s+(?:ARE|IS)\s+(?:QUOTED\s+)?PER\s+UNIT\b)";
// What would make such a sentence say something else of some code.
constexpr std::string_view kExceptions = R"(\b(?:EXCEPT|BUT|SAVE|EXCLUDING|OTHER\s+THAN)\b|\b100\b|HUNDRED)";
constexpr std::size_t kCodeLength = 3;

// A full stop after these ends no sentence: "RATES FOR JPY, KRW ETC. ARE
// QUOTED ..." is one sentence.
constexpr std::array<std::string_view, 6> kAbbreviations = {"ETC", "RS", "VIZ", "NO", "E.G", "I.E"};
// Words that lead into the list of codes ("RATES FOR", "RATES OF", "SUCH AS",
// "PER UNIT, EXCEPT").
constexpr std::array<std::string_view, 5> kListOpeners = {"FOR", "OF", "AS", "LIKE", "EXCEPT"};
// Words that end it ("... AND IDR ARE QUOTED", "... KRW WHICH ARE").
constexpr std::array<std::string_view, 4> kListClosers = {"ARE", "IS", "WILL", "WHICH"};
// "NONE OF THE RATES": how far before "ARE" a sentence says none are quoted so.
constexpr std::size_t kSubjectWords = 4;
// Words a list of codes holds besides the codes.
constexpr std::array<std::string_view, 2> kListJoiners = {"AND", "ETC"};

bool is_letter(char c) { return c >= 'A' && c <= 'Z'; }

template <std::size_t N>
bool is_one_of(std::string_view word, const std::array<std::string_view, N>& words) {
  return std::find(words.begin(), words.end(), word) != words.end();
}

// Where the sentence before `end` begins: after the last full stop that is
// no abbreviation's, or at the last note marked with stars at a line's start
// ("* ... MARK UP" then "** RATES FOR ..."), a note ending without a full
// stop. A rate's decimal point counts, so that the table above the sentence
// is no part of it.
std::size_t sentence_start(std::string_view text, std::size_t end) {
  for (std::size_t at = end; at > 0; --at) {
    const std::size_t stop = at - 1;
    if (text[stop] == '*') {
      std::size_t line = stop;
      while (line > 0 && (text[line - 1] == '*' || text[line - 1] == ' ')) --line;
      if (line == 0 || text[line - 1] == '\n') return at;
      at = line + 1;  // past the whole run of stars at once, however long
      continue;
    }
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

// Whether the words say no currency is so quoted: "NONE ARE QUOTED", "NO
// CURRENCY IS QUOTED".
bool says_none(const std::vector<std::string_view>& words) {
  for (std::size_t i = 0; i < words.size(); ++i) {
    if (words[i] == "NONE" || (words[i] == "NO" && i + 1 < words.size())) return true;
  }
  return false;
}

// The codes of every bracket in `text` that holds a list of codes and nothing
// else; none when no bracket does.
std::optional<std::set<std::string>> bracketed_codes(std::string_view text) {
  std::set<std::string> codes;
  std::size_t close = 0;  // the first ")" at or after the last "(": found once for a run of "(" before it
  for (std::size_t open = text.find('('); open != std::string_view::npos; open = text.find('(', open + 1)) {
    if (close <= open) close = text.find(')', open);
    if (close == std::string_view::npos) break;
    if (auto in_brackets = list_codes(letter_words(text.substr(open + 1, close - open - 1)))) {
      codes.insert(in_brackets->begin(), in_brackets->end());
    }
  }
  if (codes.empty()) return std::nullopt;
  return codes;
}

// The codes the sentence names: the list after "FOR" (or from the sentence's
// start) up to "ARE", brackets or not; none at all when that list says none
// are; failing both, every bracket that holds a list of codes and nothing
// else. None when nothing names a code.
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
  // "NONE OF THE RATES ARE QUOTED": the word may stand before the list's
  // opener, but within the few words before "ARE", so that a "NO" further
  // back (a circular's number) says nothing of the rates.
  const std::size_t subject = last > kSubjectWords ? last - kSubjectWords : 0;
  if (says_none({words.begin() + static_cast<std::ptrdiff_t>(subject),
                 words.begin() + static_cast<std::ptrdiff_t>(last)})) {
    return std::set<std::string>{};
  }
  // "CARDS LOADED IN UNITED STATES DOLLAR (USD) ATTRACT A MARK UP RATES FOR
  // JAPANESE YEN (JPY) ...": a code bracketed before the words leading to
  // the list is named for another reason, unless no bracket follows them.
  if (first > 0) {
    const std::size_t list_start = static_cast<std::size_t>(words[first - 1].data() - sentence.data());
    if (auto codes = bracketed_codes(sentence.substr(list_start))) return codes;
  }
  return bracketed_codes(sentence);
}

// The sentence as printed, without the digits a rate's decimal point left
// before it, on one line: how an error quotes it.
std::string quoted(std::string_view sentence) {
  std::string printed(sentence.substr(std::min(sentence.find_first_not_of("0123456789, \n"), sentence.size())));
  for (char& c : printed) {
    if (c == '\n') c = ' ';
  }
  return std::string(trim(printed));
}

ParseError untold(std::string_view sentence) {
  return ParseError::parse_error(
      "SBI forex card rate sheet quotes some currencies per hundred units without codes that can be told: '" +
      quoted(sentence) + "'");
}

// Where the sentence from `from` ends: at its first full stop that is no
// abbreviation's and no decimal point, or at the end of the text.
std::size_t sentence_end(std::string_view text, std::size_t from) {
  for (std::size_t at = from; at < text.size(); ++at) {
    if (text[at] != '.') continue;
    const bool decimal = at > 0 && at + 1 < text.size() && std::isdigit(static_cast<unsigned char>(text[at - 1])) &&
                         std::isdigit(static_cast<unsigned char>(text[at + 1]));
    std::size_t word = at;
    while (word > 0 && (is_letter(text[word - 1]) || text[word - 1] == '.')) --word;
    if (!decimal && !is_one_of(text.substr(word, at - word), kAbbreviations)) return at + 1;
  }
  return text.size();
}

// A sheet with no per-hundred phrase may say that every rate is per unit.
// Such a sentence naming an exception cannot be told: it fails quoting it.
std::optional<Result<std::set<std::string>>> all_per_unit(const std::vector<const PageWords*>& pages) {
  static const Regex all_per_unit_phrase(kAllPerUnit);
  static const Regex exceptions(kExceptions);
  for (const PageWords* page : pages) {
    const std::string text = page_text(*page);
    auto phrase = all_per_unit_phrase.find(text);
    if (!phrase) continue;
    const std::string_view whole(text);
    const std::size_t start = sentence_start(whole, phrase->position());
    const std::size_t end = sentence_end(whole, phrase->position());
    if (exceptions.find(whole.substr(phrase->position(), end - phrase->position()))) {
      return Result<std::set<std::string>>(untold(whole.substr(start, end - start)));
    }
    return Result<std::set<std::string>>(std::set<std::string>{});
  }
  return std::nullopt;
}
}  // namespace

Result<std::set<std::string>> per_hundred_currencies(const std::vector<const PageWords*>& pages) {
  static const Regex units_phrase(kUnitsPhrase);
  static const Regex per_unit(kPerUnit);
  std::string text;
  std::optional<RegexMatch> phrase;
  for (const PageWords* page : pages) {
    text = page_text(*page);
    phrase = units_phrase.find(text);
    if (phrase) break;
  }
  if (!phrase) {
    if (auto every_rate_per_unit = all_per_unit(pages)) return std::move(*every_rate_per_unit);
    return ParseError::parse_error(
        "SBI forex card rate sheet does not say which currencies are quoted per hundred units");
  }
  if (phrase->str(1) != kHundred) {
    return ParseError::parse_error("SBI forex card rate sheet quotes some currencies per " +
                                   std::string(phrase->str(1)) + " units, which is not a size this reads");
  }
  const std::size_t start = sentence_start(text, phrase->position());
  const std::string_view sentence = std::string_view(text).substr(start, phrase->position() - start);
  const std::string whole = std::string(sentence) + std::string(phrase->str());
  // "USD AND OTHER RATES ARE PER UNIT, EXCEPT (JPY) AND (KRW) WHICH ARE
  // QUOTED ...": the codes quoted per hundred follow the last "PER UNIT".
  std::string_view per_unit_part, clause = sentence;
  for (auto at = per_unit.find(clause); at; at = per_unit.find(clause)) {
    const std::size_t end = at->position() + at->str().size();
    per_unit_part = sentence.substr(0, static_cast<std::size_t>(clause.data() - sentence.data()) + end);
    clause = clause.substr(end);
  }
  // Unit 1 for a currency the sheet quotes per hundred would make its rates a
  // hundred times too large.
  auto codes = named_codes(clause);
  if (!codes) return untold(whole);
  if (!per_unit_part.empty()) {
    if (auto per_unit_codes = named_codes(per_unit_part)) {
      for (const std::string& code : *per_unit_codes) {
        if (codes->contains(code)) return untold(whole);
      }
    }
  }
  return *codes;
}

Result<std::set<std::string>> per_hundred_currencies(const PageWords& words) {
  return per_hundred_currencies(std::vector<const PageWords*>{&words});
}

}  // namespace venra
