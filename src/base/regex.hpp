// Regular expressions on RE2. A reader's patterns are fixed texts, each
// compiled once per process as a function-local `static const` (its
// initialisation is thread-safe) and from then on only matched: compiling is
// most of the cost of a small statement, and the const calls below may run
// on one Regex from several threads at once. A built-in pattern that does not
// compile is an InternalError at its first use. No pattern is built from
// input text; a reader looking for a text it has read searches for it as
// plain text.
//
// \d, \s and \w carry their Unicode meaning (any decimal digit, any white
// space, any letter, mark, digit or connector), as the statement patterns
// expect; RE2's own are ASCII-only, so the wrapper rewrites them. \W inside
// a negated class has no such rewriting and is refused as an InternalError.
// \b stays RE2's ASCII word boundary.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace re2 {
class RE2;
}

namespace venra {

// One match: group 0 is the whole match; an unmatched group is none.
class RegexMatch {
 public:
  std::optional<std::string_view> group(std::size_t index) const;
  std::string_view str(std::size_t index = 0) const;  // empty for an unmatched group
  std::size_t size() const { return groups_.size(); }
  std::size_t position() const { return position_; }  // byte offset of group 0

 private:
  friend class Regex;
  std::vector<std::optional<std::string_view>> groups_;
  std::size_t position_ = 0;
};

class Regex {
 public:
  // Throws InternalError when the pattern does not compile.
  explicit Regex(std::string_view pattern, bool case_insensitive = false);
  ~Regex();
  Regex(Regex&&) noexcept;
  Regex& operator=(Regex&&) noexcept;

  // The pattern matches somewhere in the text.
  bool is_match(std::string_view text) const;
  // The pattern matches the whole text.
  bool full_match(std::string_view text) const;
  // The first match, leftmost.
  std::optional<RegexMatch> find(std::string_view text) const;
  // Every non-overlapping match, left to right. After an empty match the
  // search resumes one character further on.
  std::vector<RegexMatch> find_all(std::string_view text) const;
  // Every match replaced; "$1" (the digits that follow) and "${1}" name
  // groups, an unmatched or missing group gives nothing, "$$" is a dollar
  // sign and any other "$" stands for itself.
  std::string replace_all(std::string_view text, std::string_view replacement) const;
  std::size_t group_count() const;

 private:
  std::unique_ptr<re2::RE2> re_;
};

}  // namespace venra
