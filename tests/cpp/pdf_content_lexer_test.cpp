/*
 * Checks that ContentLexer splits PDF content-stream bytes into typed tokens and decodes literal
 * strings. The cases cover escapes, nesting, line ends and text cut off at the end of the data,
 * both as lone strings and between operators, numbers and array brackets.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "decode/pdf/content_lexer.hpp"

namespace venra {
namespace {

// Every token of `content` as kind and text, the texts copied as they come:
// a string's text need only hold until the next string is read.
std::vector<std::pair<ContentToken::Kind, std::string>> tokens_of(std::string_view content) {
  std::vector<std::pair<ContentToken::Kind, std::string>> tokens;
  ContentLexer lexer(content);
  // Reads until the end token, which is itself not recorded.
  for (ContentToken token = lexer.next(); token.kind != ContentToken::Kind::end; token = lexer.next()) {
    tokens.emplace_back(token.kind, std::string(token.text));
  }
  return tokens;
}

TEST(PdfContentLexer, LiteralStringsDecodeTheirEscapesAndLineEnds) {
  using Kind = ContentToken::Kind;
  struct Case {
    std::string_view content;
    std::string text;
    const char* why;
  };
  // Octal escapes take at most three digits: 101 is 65, the letter A; 60 is 48, the digit 0; and
  // \0053 stops after 005, leaving the 3 as a plain byte. Unterminated strings still yield one
  // string token holding what was read.
  const Case cases[] = {
      {"(A1 A1 A)", "A1 A1 A", "plain bytes stand for themselves"},
      {"()", "", "empty"},
      {"(a(b)c)", "a(b)c", "balanced parentheses nest"},
      {"(a\\)b\\(c\\\\)", "a)b(c\\", "escaped parentheses and backslash"},
      {"(\\n\\r\\t\\b\\f)", "\n\r\t\b\f", "named escapes"},
      {"(\\101\\60x\\0053)", std::string("A0x\x05" "3"), "octal escapes of one to three digits"},
      {"(\\q)", "q", "an unknown escape is its character"},
      {"(a\\\nb\\\r\nc\\\rd)", "abcd", "a backslash before a line end continues the line"},
      {"(a\r\nb\rc\nd)", "a\nb\nc\nd", "a line end reads as one line feed"},
      {"(plain then (nested))", "plain then (nested)", "a plain run before a nested string"},
      {"(cut short", "cut short", "unterminated at the end of the content"},
      {"(a(b", "a(b", "unterminated inside a nested string"},
      {"(ends in \\", "ends in \\", "a lone backslash at the end"},
  };
  for (const Case& c : cases) {
    const auto tokens = tokens_of(c.content);
    // Exactly one token per case: a string cut short must not split into a second token.
    ASSERT_EQ(tokens.size(), 1u) << c.why;
    EXPECT_EQ(tokens[0].first, Kind::string) << c.why;
    EXPECT_EQ(tokens[0].second, c.text) << c.why;
  }
}

TEST(PdfContentLexer, StringsBetweenOperatorsKeepTheirOwnText) {
  using Kind = ContentToken::Kind;
  const std::vector<std::pair<Kind, std::string>> expected = {
      {Kind::string, "one"},    {Kind::keyword, "Tj"}, {Kind::string, "t(w)o"}, {Kind::keyword, "Tj"},
      {Kind::array_open, ""},   {Kind::string, "3"},   {Kind::number, "-250"},  {Kind::string, "\n"},
      {Kind::array_close, ""},  {Kind::keyword, "TJ"},
  };
  // No blank separates ) from Tj or a number from the next (, and the brackets yield tokens whose
  // text is empty.
  EXPECT_EQ(tokens_of("(one) Tj (t\\(w\\)o)Tj [(3)-250(\\n)] TJ"), expected);
}

}  // namespace
}  // namespace venra
