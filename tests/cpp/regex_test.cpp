/*
 * Tests a Unicode-aware Regex wrapper. The class escapes \d, \s and \w and their negations must
 * follow Unicode properties both alone and inside bracket classes, and case-insensitive matching
 * must fold non-ASCII letters. find, find_all and replace_all must report byte positions, groups
 * and $-references. A parameterised suite runs full_match over table rows, and NamedBy names each
 * generated test after the row's why text. Further tests check that one static compiled pattern
 * gives the same answers under concurrent const calls, that malformed patterns throw
 * InternalError, and that invalid UTF-8 in the text is stepped over rather than rejected.
 */
#include "base/regex.hpp"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "error/error.hpp"
#include "case_names.hpp"

namespace venra {
namespace {

// One table row: the pattern, the text, whether full_match must succeed, and a reason that both
// names the generated test and explains a failure.
struct ClassCase {
  const char* pattern;
  const char* text;
  bool full_match;
  const char* why;
};

// Lets gtest print a failing parameter as "pattern on text" instead of a raw byte dump of the
// struct.
std::ostream& operator<<(std::ostream& os, const ClassCase& c) { return os << c.pattern << " on " << c.text; }

class UnicodeClasses : public ::testing::TestWithParam<ClassCase> {};

TEST_P(UnicodeClasses, FullMatch) {
  const auto& c = GetParam();
  // full_match needs the whole text to match, so "\d+" on three digits passes only if every one of
  // the three code points counts as a digit.
  EXPECT_EQ(Regex(c.pattern).full_match(c.text), c.full_match) << c.why;
}

// Several rows test a class and its negation on the same code point (U+200B fails \s and passes
// \S), so both directions of each class are pinned.
INSTANTIATE_TEST_SUITE_P(
    Cases, UnicodeClasses,
    ::testing::Values(
        ClassCase{R"(\d+)", "\u0661\u0662\u0969", true, "Arabic-Indic and Devanagari digits"},
        ClassCase{R"(\d)", "\u00b2", false, "superscript two is not a decimal digit"},
        ClassCase{R"(\D)", "\u0966", false, "Devanagari zero is a digit"},
        ClassCase{R"(\s+)", "\u00a0\u2009\u3000\t\u0085", true, "no-break, thin, ideographic space, NEL"},
        ClassCase{R"(\s)", "\u200b", false, "zero width space is not white space"},
        ClassCase{R"(\S)", "\u00a0", false, "no-break space is white space"},
        ClassCase{R"(\S)", "\u200b", true, "zero width space is not white space"},
        ClassCase{R"(\w+)", "Caf\u00e9_\u0928\u092e\u0938\u094d\u0924\u0947", true, "letters, marks, connector"},
        ClassCase{R"(\w)", "-", false, "hyphen is not a word character"},
        ClassCase{R"(\W)", "\u00e9", false, "accented letter is a word character"},
        ClassCase{R"([\d,.]+)", "\u0967,\u0968.5", true, "\\d inside a class"},
        ClassCase{R"([-\s]+)", "-\u00a0-", true, "\\s inside a class"},
        ClassCase{R"([^\s]+)", "ab\u00e9", true, "\\s inside a negated class"},
        ClassCase{R"([^\s])", "\u3000", false, "negated class refuses ideographic space"},
        ClassCase{R"([\S]+)", "x\u00e9\U0001F600", true, "\\S inside a class"},
        ClassCase{R"([\S])", "\u2028", false, "line separator is white space"},
        ClassCase{R"([\w]+)", "\u00e9t\u00e9", true, "\\w inside a class"},
        ClassCase{R"([\W]+)", "- /", true, "\\W alone inside a class"},
        ClassCase{R"([\W]+)", "a", false, "\\W alone refuses a letter"},
        ClassCase{R"([a\W]+)", "a- a", true, "\\W with other items"},
        ClassCase{R"([a\W]+)", "b", false, "\\W with other items refuses another letter"},
        ClassCase{R"([^\D]+)", "12\u0661", true, "\\D inside a negated class"},
        ClassCase{R"([]a]+)", "]a", true, "a leading ] is literal"},
        ClassCase{R"([[:alpha:]\d]+)", "ab12", true, "named ASCII class beside \\d"},
        ClassCase{R"(\\d)", "\\d", true, "an escaped backslash is not a class escape"},
        ClassCase{R"(\Q\d\E)", "\\d", true, "quoted text is left alone"},
        ClassCase{R"(\.\d)", ".5", true, "other escapes pass through"}),
    NamedBy<&ClassCase::why>{});

// The second constructor argument turns on case-insensitive matching, and the same pair fails
// without it. An inline (?i) works too, and is_match accepts a match anywhere, here "STP" inside
// "Sys STP out".
TEST(Regex, CaseInsensitiveIncludingNonAscii) {
  EXPECT_TRUE(Regex("opening balance", true).full_match("OPENING Balance"));
  EXPECT_TRUE(Regex("\u00e9t\u00e9", true).full_match("\u00c9T\u00c9"));
  EXPECT_FALSE(Regex("opening balance").full_match("OPENING Balance"));
  EXPECT_TRUE(Regex(R"((?i)\bs\s*t\s*p\b|systematic\s+transfer)").is_match("Sys STP out"));
}

// group_count counts only capturing groups, so the (?:...) wrapper adds none and the total is
// four. position is a byte offset: "Date: " is six bytes. The optional AM/PM group and the
// nonexistent group 9 both give an empty optional, and str gives "" for them.
TEST(Regex, FindGivesGroupsAndPosition) {
  const Regex re(R"((\d{2})/(\d{2})/(\d{4})(?: (AM|PM))?)");
  EXPECT_EQ(re.group_count(), 4U);
  const auto m = re.find("Date: 05/04/2024 rest");
  ASSERT_TRUE(m);
  EXPECT_EQ(m->position(), 6U);
  EXPECT_EQ(m->str(), "05/04/2024");
  EXPECT_EQ(m->str(3), "2024");
  EXPECT_FALSE(m->group(4));  // unmatched optional group
  EXPECT_EQ(m->str(4), "");
  EXPECT_FALSE(m->group(9));
  EXPECT_FALSE(re.find("no date"));
}

// Matches do not overlap, and \d+ takes the Arabic-Indic digits U+0663 U+0664 as one run.
TEST(Regex, FindAllIsNonOverlappingAndStepsPastEmptyMatches) {
  std::vector<std::string> found;
  for (const auto& m : Regex(R"(\d+)").find_all("a1 22 \u0663\u0664x")) found.emplace_back(m.str());
  EXPECT_EQ(found, (std::vector<std::string>{"1", "22", "\u0663\u0664"}));

  // An empty match must not cut the two-byte character in two.
  std::vector<std::size_t> positions;
  // "é" is two bytes. The empty match at 0 must advance to byte 2, not 1. There "x" matches and
  // ends at 3, and an empty match at the end of the text follows, giving 0, 2, 3.
  for (const auto& m : Regex("x*").find_all("\u00e9x")) positions.push_back(m.position());
  EXPECT_EQ(positions, (std::vector<std::size_t>{0, 2, 3}));
  // An empty match before and after "é" each receives the replacement, giving "-é-".
  EXPECT_EQ(Regex("x*").replace_all("\u00e9", "-"), "-\u00e9-");
}

TEST(Regex, AnchorsSeeTheWholeText) {
  // Later searches start mid-text; "^" must still mean the start of it.
  EXPECT_EQ(Regex("^a").find_all("aaa").size(), 1U);
}

// Replacement rules: $n and ${n} insert group n, $0 inserts the whole match, and $$ inserts a
// literal dollar. Non-numeric or unclosed references stay literal. A group that did not match, or
// does not exist, inserts nothing.
TEST(Regex, ReplaceAllReferences) {
  struct Case {
    const char* pattern;
    const char* text;
    const char* replacement;
    const char* expected;
  };
  // "${1}1" shows that braces separate a group number from a digit that follows it.
  for (const auto& c : {
           Case{"([a-z])([A-Z])", "PurchaseSIP", "$1 $2", "Purchase SIP"},
           Case{R"(([a-zA-Z])(\())", "Redemption(Online)", "$1 $2", "Redemption (Online)"},
           Case{"([a-z])([0-9])", "Instalment1 and x2", "$1 $2", "Instalment 1 and x 2"},
           Case{"(a)(b)?", "ac", "[$2]", "[]c"},
           Case{"(a)", "a", "${1}1", "a1"},
           Case{"(a)", "a", "$$1 costs $", "$1 costs $"},
           Case{"(a)", "a", "$x ${y} ${1", "$x ${y} ${1"},
           Case{"(a)", "a", "$7", ""},
           Case{"(a)", "bab", "<$0>", "b<a>b"},
       }) {
    // The streamed pattern and replacement identify which loop row failed.
    EXPECT_EQ(Regex(c.pattern).replace_all(c.text, c.replacement), c.expected) << c.pattern << " / " << c.replacement;
  }
}

// Readers keep one compiled copy of each pattern for the whole process, so
// every const call must give each thread its own answer.
TEST(Regex, OneCompiledPatternServesManyThreadsAtOnce) {
  // static const gives one compiled instance that all eight threads share.
  static const Regex figure(R"((\d+)\.(\d{2}))");
  const std::vector<std::string> texts = {"Rs 12.50 and 7.25", "nothing here", "1.00 2.00 3.00 4.00", "\u0967\u0968.50"};
  std::vector<std::string> expected;
  // The reference answers are computed on one thread before any concurrent use starts.
  for (const std::string& text : texts) expected.push_back(figure.replace_all(text, "<$1,$2>"));

  // Each thread counts mismatches in its own slot, so no two threads write the same int.
  std::vector<int> wrong(8, 0);
  std::vector<std::thread> threads;
  for (std::size_t t = 0; t < wrong.size(); ++t) {
    threads.emplace_back([&, t] {
      for (int round = 0; round < 2000; ++round) {
        // Offsetting by t makes threads work on different texts in the same round.
        const std::size_t i = (t + static_cast<std::size_t>(round)) % texts.size();
        if (figure.replace_all(texts[i], "<$1,$2>") != expected[i]) ++wrong[t];
        auto found = figure.find(texts[i]);
        // find must succeed exactly where replace_all changed the text: "nothing here" comes back
        // unchanged, so it must have no match.
        if (found.has_value() != (expected[i] != texts[i])) ++wrong[t];
      }
    });
  }
  // All threads are joined before the counts are read.
  for (auto& thread : threads) thread.join();
  for (std::size_t t = 0; t < wrong.size(); ++t) EXPECT_EQ(wrong[t], 0) << "thread " << t;
}

// Lookbehind and a negated class holding only \W are refused, along with an unclosed group, an
// unclosed class and a trailing backslash.
TEST(Regex, BrokenPatternIsInternalError) {
  EXPECT_THROW(Regex("(unclosed"), InternalError);
  EXPECT_THROW(Regex("[abc"), InternalError);
  EXPECT_THROW(Regex("a\\"), InternalError);
  EXPECT_THROW(Regex("(?<=a)b"), InternalError);
  EXPECT_THROW(Regex(R"([^\W])"), InternalError);
}

// 0xFF, 0xFE and a lone trailing 0xC3 are not valid UTF-8. Matching still finds "12", and
// replace_all copies the bad bytes through unchanged.
TEST(Regex, InvalidUtf8TextIsSafe) {
  EXPECT_TRUE(Regex(R"(\d+)").is_match("\xff\xfe" "12\xc3"));
  EXPECT_EQ(Regex(R"(\d+)").replace_all("\xff" "1\xc3", "#"), "\xff#\xc3");
}

}  // namespace
}  // namespace venra
