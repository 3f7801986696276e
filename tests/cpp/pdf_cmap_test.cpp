/*
 * Checks CMap parsing on small inline CMap programs: code-to-text mapping through unicode, code
 * splitting and CID lookup through code_length and cid, and the writing mode and identity-base
 * flags read from header entries.
 */
#include <gtest/gtest.h>

#include "decode/pdf/fonts.hpp"

namespace venra {
namespace {

TEST(PdfCMap, MapsCodesToTextThroughCharsRangesAndArrays) {
  // Codespace ranges of one byte (00 to 7F) and two bytes (8000 to FFFF). A bfrange with a single
  // target counts up from it, so 61, one past 60, maps one code point past 00E0. An array target
  // gives one entry per code, in order.
  const CMap map = parse_cmap(
      "/CIDInit /ProcSet findresource begin 12 dict begin begincmap\n"
      "2 begincodespacerange <00> <7F> <8000> <FFFF> endcodespacerange\n"
      "3 beginbfchar <41> <0042> <8001> <D83DDE00> <8002> /Euro endbfchar\n"
      "2 beginbfrange <60> <62> <00E0> <9000> <9002> [<0066 0069> <0041> <>] endbfrange\n"
      "1 beginbfrange <70> <7F> <00FE> endbfrange\n"
      "endcmap end end");
  struct Case {
    std::uint32_t code;
    std::optional<std::string> text;
    const char* why;
  };
  const Case cases[] = {
      {0x41, "B", "bfchar"},
      {0x8001, "\xF0\x9F\x98\x80", "bfchar with a surrogate pair"},
      {0x8002, "\xE2\x82\xAC", "bfchar with a glyph name"},
      {0x61, "\xC3\xA1", "bfrange offset from its start"},
      {0x9000, "fi", "bfrange array: a ligature"},
      {0x9001, "A", "bfrange array: second entry"},
      {0x9002, "", "bfrange array: an empty target"},
      {0x71, "\xC3\xBF", "bfrange offset reaching U+00FF"},
      {0x63, std::nullopt, "just past a range"},
  };
  for (const Case& c : cases) EXPECT_EQ(map.unicode(c.code), c.text) << c.why;
}

TEST(PdfCMap, SplitsCodesByCodespaceLength) {
  const CMap map = parse_cmap(
      "begincodespacerange <00> <80> <8100> <FEFF> <FF000000> <FFFFFFFF> endcodespacerange\n"
      "begincidrange <8140> <817E> 633 endcidrange begincidchar <41> 34 endcidchar");
  EXPECT_EQ(map.code_length("\x41\x42", 2), 1u);
  EXPECT_EQ(map.code_length("\x81\x40", 2), 2u);
  // An explicit length, because the zero bytes would end the text if it were read as a C string;
  // FF000000 to FFFFFFFF is the four-byte range.
  EXPECT_EQ(map.code_length(std::string_view("\xFF\x00\x00\x01", 4), 2), 4u);
  EXPECT_EQ(map.code_length("\x80", 2), 1u);
  // The cidrange gives 8140 the CID 633, so 8141 is 634; 42 lies in no cid range or char.
  EXPECT_EQ(map.cid(0x8141), 634u);
  EXPECT_EQ(map.cid(0x41), 34u);
  EXPECT_EQ(map.cid(0x42), std::nullopt);
}

TEST(PdfCMap, ReadsWritingModeAndIdentityBase) {
  const CMap vertical = parse_cmap("/WMode 1 def /Identity-V usecmap");
  EXPECT_EQ(vertical.wmode, 1);
  EXPECT_TRUE(vertical.identity_base);
  const CMap plain = parse_cmap("/WMode 0 def begincodespacerange <0000> <FFFF> endcodespacerange");
  EXPECT_EQ(plain.wmode, 0);
  EXPECT_FALSE(plain.identity_base);
}

}  // namespace
}  // namespace venra
