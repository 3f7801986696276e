#include <gtest/gtest.h>

#include "decode/workbook/xml_scan.hpp"

namespace venra {
namespace {

struct EntityCase {
  const char* raw;
  const char* text;
  const char* why;
};

class XmlTextCase : public ::testing::TestWithParam<EntityCase> {};

TEST_P(XmlTextCase, ReferencesResolved) {
  std::string out;
  append_xml_text(out, GetParam().raw, false);
  EXPECT_EQ(out, GetParam().text) << GetParam().why;
}

INSTANTIATE_TEST_SUITE_P(
    Table, XmlTextCase,
    ::testing::Values(EntityCase{"A &amp; B &lt;&gt; &quot;&apos;", "A & B <> \"'", "the five named entities"},
                      EntityCase{"&#8377;&#x20B9;&#x1F600;", "\u20b9\u20b9\U0001F600", "decimal, hex, astral"},
                      EntityCase{"&#xD800;&#x110000;&#xZZ;", "\ufffd\ufffd\ufffd", "no such character"},
                      EntityCase{"&nbsp; & alone &unterminated", "&nbsp; & alone &unterminated", "kept as written"},
                      EntityCase{"R\xFFS &amp; \xE2\x82", "R\ufffdS & \ufffd", "bytes that are no UTF-8"}));

TEST(XmlScanner, WalksTagsTextAndAttributes) {
  XmlScanner scanner(
      "<?xml version=\"1.0\"?><!-- a > comment --><x:row r='2' note=\"a>b\"><x:c r=\"A2\"/>"
      "<t><![CDATA[<raw> &amp;]]></t></x:row>");
  using Token = XmlScanner::Token;
  ASSERT_EQ(scanner.next(), Token::start);
  EXPECT_EQ(scanner.name(), "row");
  EXPECT_EQ(scanner.qualified_name(), "x:row");
  EXPECT_EQ(scanner.attribute("r"), "2");
  EXPECT_EQ(scanner.attribute("note"), "a>b");  // a '>' inside quotes does not end the tag
  EXPECT_EQ(scanner.attribute("s"), std::nullopt);
  ASSERT_EQ(scanner.next(), Token::start);
  EXPECT_TRUE(scanner.self_closing());
  EXPECT_EQ(scanner.qualified_attribute("r"), "A2");
  ASSERT_EQ(scanner.next(), Token::start);
  ASSERT_EQ(scanner.next(), Token::text);
  EXPECT_TRUE(scanner.cdata());
  EXPECT_EQ(scanner.text(), "<raw> &amp;");
  ASSERT_EQ(scanner.next(), Token::end);
  ASSERT_EQ(scanner.next(), Token::end);
  EXPECT_EQ(scanner.name(), "row");
  EXPECT_EQ(scanner.next(), Token::eof);
}

TEST(XmlScanner, UnfinishedMarkupEndsTheWalk) {
  for (const char* xml : {"<a b=\"never closed>", "<!-- open comment", "<![CDATA[ open", "<a><b"}) {
    XmlScanner scanner(xml);
    int tokens = 0;
    while (scanner.next() != XmlScanner::Token::eof) ASSERT_LT(++tokens, 4) << xml;
  }
}

}  // namespace
}  // namespace venra
