/*
 * Tests the UTF-8 text helpers: trimming and collapsing by the Unicode White_Space property, full
 * case mapping with expansions and final sigma, and upper_contains. It also covers comma and NUL
 * stripping, and UTF-8 validation, lossy repair and length. Across the helpers, bytes that are not
 * valid UTF-8 are expected to pass through unchanged rather than be read as single-byte characters
 * or dropped.
 */
#include "base/text.hpp"

#include <gtest/gtest.h>

namespace venra {
namespace {

// trim removes white-space code points from both ends, U+00A0, U+3000, U+2009, U+2028 and U+0085
// among them, but never U+200B.
TEST(Text, TrimUsesUnicodeWhiteSpace) {
  EXPECT_EQ(trim("\u00a0\t Opening Balance \u3000\u2009\r\n"), "Opening Balance");
  EXPECT_EQ(trim_start("\u2028x "), "x ");
  EXPECT_EQ(trim_end(" x\u0085"), " x");
  EXPECT_EQ(trim("\u200bx\u200b"), "\u200bx\u200b");  // zero width space is not white space
  EXPECT_EQ(trim(" \u00a0 "), "");
  // 0xA0 without its 0xC2 lead byte does not decode to U+00A0, so it stays; a lone 0xC2 on the
  // next line stays likewise.
  EXPECT_EQ(trim("x \xa0"), "x \xa0");  // a stray continuation byte is not a no-break space
  EXPECT_EQ(trim("\xc2"), "\xc2");
  // ASCII and other blanks in one run, from either end.
  EXPECT_EQ(trim_end("x\u00a0 \t\u2003 "), "x");
  EXPECT_EQ(trim_start(" \u3000\t\u00a0x"), "x");
  // é is not white space, so nothing is removed even though its bytes are above 0x7F.
  EXPECT_EQ(trim("\u00e9 x \u00e9"), "\u00e9 x \u00e9");
  // One clean end is not enough to leave the other alone.
  EXPECT_EQ(trim("x\u00a0"), "x");
  EXPECT_EQ(trim("\u3000x"), "x");
  EXPECT_EQ(trim("\tx"), "x");
  EXPECT_EQ(trim("x\r"), "x");
  EXPECT_EQ(trim("x"), "x");
}

TEST(Text, UpperContainsAsTheUpperCasedCopyWould) {
  struct Case {
    const char* text;
    const char* needle;
    bool expected;
  };
  for (const Case& c : {Case{"upi/4091/shop", "UPI", true}, Case{"Neft-SBIN", "NEFT", true}, Case{"CASH", "IMPS", false},
                        Case{"xx imp", "IMPS", false}, Case{"ends in imps", "IMPS", true}, Case{"", "UPI", false},
                        Case{"any", "", true}, Case{"\u0131mps", "IMPS", true},  // dotless i upper-cases to I
                        Case{"stra\u00dfe upi", "UPI", true}, Case{"\u00e9neft", "NEFT", true},
                        Case{"\u00e9nef", "NEFT", false}}) {
    EXPECT_EQ(upper_contains(c.text, c.needle), c.expected) << c.text;
    EXPECT_EQ(upper_contains(c.text, c.needle), to_upper(c.text).find(c.needle) != std::string::npos) << c.text;
  }
}

// The true list covers tab, CR, NEL, no-break and ideographic spaces and the line and paragraph
// separators. The false list holds neighbouring controls U+0008, U+000E and U+001F and the format
// characters U+200B, U+FEFF and U+2060.
TEST(Text, IsWhiteSpaceMatchesTheProperty) {
  for (char32_t c : {0x09, 0x0D, 0x20, 0x85, 0xA0, 0x1680, 0x2000, 0x200A, 0x2028, 0x2029, 0x202F, 0x205F, 0x3000}) {
    EXPECT_TRUE(is_white_space(c)) << std::hex << static_cast<unsigned>(c);
  }
  for (char32_t c : {0x08, 0x0E, 0x1F, 0x200B, 0x180E, 0xFEFF, 0x2060}) {
    EXPECT_FALSE(is_white_space(c)) << std::hex << static_cast<unsigned>(c);
  }
}

// Full mappings can change length: ß and the fi/ff ligatures expand in upper case, İ lower-cases
// to i plus U+0307, and U+1FB3 and U+0149 each upper-case to two code points. Σ lower-cases to
// final ς only where it ends a word after a cased letter. Invalid bytes are kept as they are.
TEST(Text, CaseMappingsAreFull) {
  struct Case {
    const char* text;
    const char* upper;
    const char* lower;
  };
  for (const auto& c : {
           Case{"az AZ 09 `{~@[\x7f", "AZ AZ 09 `{~@[\x7f", "az az 09 `{~@[\x7f"},  // ASCII edges
           Case{"Stra\u00dfe", "STRASSE", "stra\u00dfe"},
           Case{"\ufb01nal \ufb00", "FINAL FF", "\ufb01nal \ufb00"},
           Case{"\u0130stanbul", "\u0130STANBUL", "i\u0307stanbul"},
           Case{"\u1fb3", "\u0391\u0399", "\u1fb3"},  // alpha with ypogegrammeni
           Case{"\u0149", "\u02bcN", "\u0149"},
           Case{"\u00e9t\u00e9 \u0928", "\u00c9T\u00c9 \u0928", "\u00e9t\u00e9 \u0928"},
           Case{"\u039f\u0394\u039f\u03a3 \u03a3", "\u039f\u0394\u039f\u03a3 \u03a3", "\u03bf\u03b4\u03bf\u03c2 \u03c3"},
           Case{"\u03a3\u0391\u03a3'.", "\u03a3\u0391\u03a3'.", "\u03c3\u03b1\u03c2'."},
           // ASCII before a sigma: a letter is cased, an apostrophe is passed over, a digit is neither.
           Case{"A\u03a3 '\u03a3 1\u03a3", "A\u03a3 '\u03a3 1\u03a3", "a\u03c2 '\u03c3 1\u03c3"},
           Case{"Z':\u03a3", "Z':\u03a3", "z':\u03c2"},
           Case{"a\xff" "b\xe2\x82", "A\xff" "B\xe2\x82", "a\xff" "b\xe2\x82"},
       }) {
    EXPECT_EQ(to_upper(c.text), c.upper) << c.text;
    EXPECT_EQ(to_lower(c.text), c.lower) << c.text;
  }
}

// Each run of any mix of ASCII and Unicode white space becomes one ASCII space, and both ends are
// trimmed, so all-white input gives "". U+200B and invalid bytes count as ordinary characters.
TEST(Text, CollapseWhitespace) {
  EXPECT_EQ(collapse_whitespace("  NEFT\tCR\n\u00a0 HDFC0001 \u2003 "), "NEFT CR HDFC0001");
  EXPECT_EQ(collapse_whitespace(" \t\u3000 "), "");
  EXPECT_EQ(collapse_whitespace(""), "");
  EXPECT_EQ(collapse_whitespace("a\u200bb"), "a\u200bb");
  EXPECT_EQ(collapse_whitespace("a \xff b"), "a \xff b");
}

// Only ASCII ',' is removed, wherever it sits. The NUL case builds a length-4 string because a
// plain literal would end at its first NUL.
TEST(Text, StripCommasAndNul) {
  EXPECT_EQ(strip_commas(",,1,,2,,"), "12");
  EXPECT_EQ(strip_commas("1 234.50"), "1 234.50");
  EXPECT_EQ(strip_commas("\uff0c"), "\uff0c");  // only U+002C
  EXPECT_EQ(remove_nul_chars(std::string("a\0b\0", 4)), "ab");
}

// utf8_error gives nullopt for valid text, a BOM included, and otherwise describes only the first
// fault. "\xe2\x82x" reports 2 bytes, the prefix accepted before 'x'. Overlong, surrogate and
// above-U+10FFFF forms fail at their first byte. A sequence cut by the end of the text is
// "incomplete", but in "\xe2\x82x\xc3" the earlier invalid sequence is reported first.
TEST(Text, Utf8ErrorDescribesFirstFault) {
  struct Case {
    std::string_view bytes;
    const char* expected;  // nullptr: valid
  };
  for (const auto& c : {
           Case{"plain \u20b9 \U0001F600", nullptr},
           Case{"\xEF\xBB\xBF" "bom", nullptr},
           Case{"abc\xff", "invalid utf-8 sequence of 1 bytes from index 3"},
           Case{"a\x80", "invalid utf-8 sequence of 1 bytes from index 1"},
           Case{"ab\xe2\x82x", "invalid utf-8 sequence of 2 bytes from index 2"},
           Case{"\xf0\x9f\x98x\xff", "invalid utf-8 sequence of 3 bytes from index 0"},
           Case{"\xc0\xaf", "invalid utf-8 sequence of 1 bytes from index 0"},      // overlong
           Case{"\xe0\x80\xaf", "invalid utf-8 sequence of 1 bytes from index 0"},  // overlong
           Case{"\xed\xa0\x80", "invalid utf-8 sequence of 1 bytes from index 0"},  // surrogate
           Case{"\xf4\x90\x80\x80", "invalid utf-8 sequence of 1 bytes from index 0"},  // above U+10FFFF
           Case{"abcdefg\xe2\x82", "incomplete utf-8 byte sequence from index 7"},
           Case{"\xc3", "incomplete utf-8 byte sequence from index 0"},
           Case{"\xe2\x82x\xc3", "invalid utf-8 sequence of 2 bytes from index 0"},
       }) {
    const auto error = utf8_error(c.bytes);
    if (c.expected == nullptr) {
      // gtest builds the streamed message only when the expectation fails, so *error is
      // dereferenced only when error holds a value.
      EXPECT_FALSE(error) << *error;
    } else {
      // ASSERT ends the test before the next line could dereference an empty optional.
      ASSERT_TRUE(error) << c.expected;
      EXPECT_EQ(*error, c.expected);
    }
  }
}

// One U+FFFD replaces each maximal bad sequence. "\xe2\x82" and a cut four-byte sequence each give
// one, but 0xFF and 0xFE each give their own. ED A0 80 gives three, because A0 cannot follow ED.
// utf8_length counts code points: 1+2+3+4 bytes make 4.
TEST(Text, Utf8LossyReplacesEachBadSequenceOnce) {
  EXPECT_EQ(utf8_lossy(std::string_view("ok \u00e9")), "ok \u00e9");
  EXPECT_EQ(utf8_lossy(std::string_view("a\xe2\x82" "b")), "a\ufffd" "b");
  EXPECT_EQ(utf8_lossy(std::string_view("end\xf0\x9f\x98")), "end\ufffd");  // cut at a limit
  EXPECT_EQ(utf8_lossy(std::string_view("\xff\xfe")), "\ufffd\ufffd");
  EXPECT_EQ(utf8_lossy(std::string_view("\xed\xa0\x80")), "\ufffd\ufffd\ufffd");
  const std::uint8_t bytes[] = {'x', 0xC3};
  EXPECT_EQ(utf8_lossy(std::span<const std::uint8_t>(bytes)), "x\ufffd");
  EXPECT_EQ(utf8_length("a\u00e9\u20b9\U0001F600"), 4U);
}

}  // namespace
}  // namespace venra
