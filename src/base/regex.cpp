/*
 * Wraps RE2 so that pattern text is first rewritten, turning \d, \s, \w and their negations into
 * Unicode classes, then compiled for UTF-8 with logging off, and a failed compile throws
 * InternalError. Each search goes through match_from, which fills one reusable StringPiece vector
 * and turns it into optional string_views. find_all steps past empty matches by whole UTF-8
 * characters, and replace_all builds its output from find_all's matches. Every match holds views
 * into the caller's text, so that text must outlive the matches.
 */
#include "base/regex.hpp"

#include <re2/re2.h>

#include "error/error.hpp"

namespace venra {
namespace {

// The White_Space characters, and everything else, as class ranges.
constexpr std::string_view kWhiteSpaceRanges =
    R"(\x{9}-\x{D}\x{20}\x{85}\x{A0}\x{1680}\x{2000}-\x{200A}\x{2028}\x{2029}\x{202F}\x{205F}\x{3000})";
// The exact complement of kWhiteSpaceRanges over U+0000 to U+10FFFF, needed for \S inside a
// bracketed class, where a negated class cannot be nested.
constexpr std::string_view kNonWhiteSpaceRanges =
    R"(\x{0}-\x{8}\x{E}-\x{1F}\x{21}-\x{84}\x{86}-\x{9F}\x{A1}-\x{167F}\x{1681}-\x{1FFF}\x{200B}-\x{2027})"
    R"(\x{202A}-\x{202E}\x{2030}-\x{205E}\x{2060}-\x{2FFF}\x{3001}-\x{10FFFF})";
constexpr std::string_view kWordItems = R"(\p{L}\p{M}\p{Nd}\p{Pc})";

std::string bracketed(std::string_view items, bool negated) {
  return std::string(negated ? "[^" : "[") + std::string(items) + "]";
}

// RE2's \d, \s and \w are ASCII-only; the statement patterns mean the Unicode
// classes, so the pattern is rewritten before it is compiled. Inside a
// bracketed class the replacements are class items; \W there has no item
// form, so its class becomes an alternation with the complement.
std::string with_unicode_classes(std::string_view pattern) {
  std::string out;
  out.reserve(pattern.size() + 16);
  std::size_t i = 0;
  const auto n = pattern.size();
  while (i < n) {
    const char c = pattern[i];
    // A lone backslash at the very end is copied by the plain-character branch below, so RE2 sees
    // it and rejects it.
    if (c == '\\' && i + 1 < n) {
      const char e = pattern[i + 1];
      i += 2;
      switch (e) {
        case 'd': out += R"(\p{Nd})"; break;
        case 'D': out += R"(\P{Nd})"; break;
        case 's': out += bracketed(kWhiteSpaceRanges, false); break;
        case 'S': out += bracketed(kWhiteSpaceRanges, true); break;
        case 'w': out += bracketed(kWordItems, false); break;
        case 'W': out += bracketed(kWordItems, true); break;
        // Escapes between \Q and \E are left alone, so "\Q\d\E" stays the two literal characters.
        // Without an \E, the rest of the pattern is copied unchanged.
        case 'Q': {
          // Quoted literal text runs to \E untouched.
          const std::size_t end = pattern.find("\\E", i);
          const std::size_t stop = end == std::string_view::npos ? n : end + 2;
          out += "\\Q";
          out.append(pattern.substr(i, stop - i));
          i = stop;
          break;
        }
        default:
          out.push_back('\\');
          out.push_back(e);
      }
      continue;
    }
    if (c != '[') {
      out.push_back(c);
      ++i;
      continue;
    }

    // A bracketed class, up to its closing "]".
    std::string items;
    bool negated = false;
    bool has_non_word = false;
    ++i;
    if (i < n && pattern[i] == '^') {
      negated = true;
      ++i;
    }
    if (i < n && pattern[i] == ']') {  // a "]" first is a literal
      items.push_back(']');
      ++i;
    }
    bool closed = false;
    while (i < n) {
      const char k = pattern[i];
      if (k == ']') {
        closed = true;
        ++i;
        break;
      }
      // A POSIX class such as [:alpha:] is copied whole, because its own "]" would otherwise be
      // taken as the end of the outer class.
      if (k == '[' && i + 1 < n && pattern[i + 1] == ':') {
        const std::size_t end = pattern.find(":]", i + 2);
        const std::size_t stop = end == std::string_view::npos ? n : end + 2;
        items.append(pattern.substr(i, stop - i));
        i = stop;
        continue;
      }
      if (k == '\\' && i + 1 < n) {
        const char e = pattern[i + 1];
        i += 2;
        switch (e) {
          case 'd': items += R"(\p{Nd})"; break;
          case 'D': items += R"(\P{Nd})"; break;
          case 's': items += kWhiteSpaceRanges; break;
          case 'S': items += kNonWhiteSpaceRanges; break;
          case 'w': items += kWordItems; break;
          // \W adds no item here and is joined in as an alternative afterwards. In a negated class
          // that would need the intersection of two classes, which an alternation cannot express.
          case 'W':
            if (negated) throw InternalError("pattern has \\W inside a negated class: " + std::string(pattern));
            has_non_word = true;
            break;
          default:
            items.push_back('\\');
            items.push_back(e);
        }
        continue;
      }
      items.push_back(k);
      ++i;
    }
    if (!closed) {
      // Left for RE2 to reject.
      out += negated ? "[^" : "[";
      out += items;
      continue;
    }
    // With \W present, "[a\W]" becomes "(?:[a]|[^word items])". A class that held only "\W"
    // becomes the negated word class on its own.
    if (!has_non_word) {
      out += bracketed(items, negated);
    } else if (items.empty()) {
      out += bracketed(kWordItems, true);
    } else {
      out += "(?:" + bracketed(items, false) + "|" + bracketed(kWordItems, true) + ")";
    }
  }
  return out;
}

re2::StringPiece piece(std::string_view text) { return {text.data(), text.size()}; }

// Length of the UTF-8 character starting at `i` (1 for a stray byte), so that
// stepping past an empty match never splits a character.
std::size_t character_length(std::string_view text, std::size_t i) {
  const auto lead = static_cast<unsigned char>(text[i]);
  // A lead byte below 0xC0, which covers ASCII and any stray continuation byte, counts as one
  // byte. A missing continuation byte or the end of the text cuts the length short, so the result
  // never runs past the text.
  std::size_t length = lead < 0xC0 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
  for (std::size_t j = 1; j < length; ++j) {
    if (i + j >= text.size() || (static_cast<unsigned char>(text[i + j]) & 0xC0) != 0x80) return j;
  }
  return length;
}

}  // namespace

std::optional<std::string_view> RegexMatch::group(std::size_t index) const {
  if (index >= groups_.size()) return std::nullopt;
  return groups_[index];
}

std::string_view RegexMatch::str(std::size_t index) const { return group(index).value_or(std::string_view()); }

Regex::Regex(std::string_view pattern, bool case_insensitive) {
  RE2::Options options;
  options.set_encoding(RE2::Options::EncodingUTF8);
  options.set_case_sensitive(!case_insensitive);
  options.set_log_errors(false);
  const std::string rewritten = with_unicode_classes(pattern);
  // The rewritten pattern is the one compiled, but the error message quotes the pattern as the
  // caller wrote it.
  re_ = std::make_unique<re2::RE2>(rewritten, options);
  if (!re_->ok()) {
    throw InternalError("pattern does not compile: " + std::string(pattern) + ": " + re_->error());
  }
}

Regex::~Regex() = default;
Regex::Regex(Regex&&) noexcept = default;
Regex& Regex::operator=(Regex&&) noexcept = default;

std::size_t Regex::group_count() const { return static_cast<std::size_t>(re_->NumberOfCapturingGroups()); }

bool Regex::is_match(std::string_view text) const {
  return re_->Match(piece(text), 0, text.size(), RE2::UNANCHORED, nullptr, 0);
}

bool Regex::full_match(std::string_view text) const {
  return re_->Match(piece(text), 0, text.size(), RE2::ANCHOR_BOTH, nullptr, 0);
}

namespace {

// pieces must hold group_count() + 1 entries, with entry 0 for the whole match. RE2 leaves data()
// null for a group that did not take part in the match, which becomes none here.
bool match_from(const re2::RE2& re, std::string_view text, std::size_t start,
                                     std::vector<re2::StringPiece>& pieces,
                                     std::vector<std::optional<std::string_view>>& groups) {
  // The whole text goes to RE2 with a start offset rather than as a cut-off suffix, so anchors and
  // \b near the start position are judged against the full text.
  if (!re.Match(piece(text), start, text.size(), RE2::UNANCHORED, pieces.data(), static_cast<int>(pieces.size()))) {
    return false;
  }
  // groups is cleared because the caller may reuse its vector.
  groups.clear();
  for (const auto& p : pieces) {
    if (p.data() == nullptr) {
      groups.emplace_back(std::nullopt);
    } else {
      groups.emplace_back(std::string_view(p.data(), p.size()));
    }
  }
  return true;
}

}  // namespace

std::optional<RegexMatch> Regex::find(std::string_view text) const {
  std::vector<re2::StringPiece> pieces(group_count() + 1);
  RegexMatch m;
  if (!match_from(*re_, text, 0, pieces, m.groups_)) return std::nullopt;
  // Piece 0 points into text, so the pointer difference is the byte offset.
  m.position_ = static_cast<std::size_t>(m.groups_[0]->data() - text.data());
  return m;
}

std::vector<RegexMatch> Regex::find_all(std::string_view text) const {
  std::vector<RegexMatch> matches;
  std::vector<re2::StringPiece> pieces(group_count() + 1);
  std::size_t start = 0;
  // The test uses <= so that an empty match at the very end can still be found. For example, "x*"
  // on "ab" yields empty matches at 0, 1 and 2, and the loop stops after the one at 2.
  while (start <= text.size()) {
    RegexMatch m;
    if (!match_from(*re_, text, start, pieces, m.groups_)) break;
    const std::size_t begin = static_cast<std::size_t>(m.groups_[0]->data() - text.data());
    const std::size_t end = begin + m.groups_[0]->size();
    m.position_ = begin;
    matches.push_back(std::move(m));
    if (end > begin) {
      start = end;
    } else if (end < text.size()) {
      start = end + character_length(text, end);
    } else {
      break;
    }
  }
  return matches;
}

std::string Regex::replace_all(std::string_view text, std::string_view replacement) const {
  std::string out;
  out.reserve(text.size());
  std::size_t copied = 0;
  for (const RegexMatch& m : find_all(text)) {
    // Copies the text between the end of the previous match and the start of this one. The matches
    // never overlap, so copied only moves forward.
    out.append(text.substr(copied, m.position() - copied));
    for (std::size_t i = 0; i < replacement.size(); ++i) {
      const char c = replacement[i];
      // A "$" as the last character has nothing to name and is copied literally.
      if (c != '$' || i + 1 == replacement.size()) {
        out.push_back(c);
        continue;
      }
      if (replacement[i + 1] == '$') {
        out.push_back('$');
        ++i;
        continue;
      }
      std::size_t digits_begin = i + 1;
      std::size_t digits_end = digits_begin;
      const bool braced = replacement[digits_begin] == '{';
      if (braced) {
        ++digits_begin;
        ++digits_end;
      }
      // At most nine digits are read, so the index cannot overflow. In "$1234567890" group
      // 123456789 is used and the final "0" is copied as it stands.
      while (digits_end < replacement.size() && replacement[digits_end] >= '0' && replacement[digits_end] <= '9' &&
             digits_end - digits_begin < 9) {
        ++digits_end;
      }
      // "${1" or "${}" is not well formed. Only the "$" is emitted here, and i is not advanced, so
      // the characters after it are copied by the next steps.
      const bool well_formed = digits_end > digits_begin &&
                               (!braced || (digits_end < replacement.size() && replacement[digits_end] == '}'));
      if (!well_formed) {
        // Not a group reference: the dollar sign stands for itself.
        out.push_back('$');
        continue;
      }
      std::size_t index = 0;
      for (std::size_t j = digits_begin; j < digits_end; ++j) index = index * 10 + static_cast<std::size_t>(replacement[j] - '0');
      out.append(m.str(index));
      // i is set on the "}" or on the last digit, so the loop's ++i resumes right after the
      // reference.
      i = braced ? digits_end : digits_end - 1;
    }
    copied = m.position() + m.str().size();
  }
  out.append(text.substr(copied));
  return out;
}

}  // namespace venra
