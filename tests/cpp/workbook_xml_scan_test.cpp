#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "decode/workbook/xml_scan.hpp"
#include "case_names.hpp"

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
                      EntityCase{"R\xFFS &amp; \xE2\x82", "R\ufffdS & \ufffd", "bytes that are no UTF-8"}),
    NamedBy<&EntityCase::why>{});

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

// Every token as one line, with everything a reader may ask of it.
std::vector<std::string> tokens_of(XmlScanner& scanner) {
  std::vector<std::string> out;
  for (auto token = scanner.next(); token != XmlScanner::Token::eof; token = scanner.next()) {
    std::string line = std::to_string(static_cast<int>(token)) + " ";
    if (token == XmlScanner::Token::text) {
      line += (scanner.cdata() ? "cdata " : "text ") + std::string(scanner.text());
    } else {
      line += std::string(scanner.qualified_name()) + (scanner.self_closing() ? "/" : "");
      scanner.each_attribute([&](std::string_view key, std::string_view value) {
        line += " " + std::string(key) + "=" + std::string(value);
      });
    }
    out.push_back(std::move(line));
  }
  return out;
}

// A source handing out `doc` in pieces: the first of `first` bytes, then
// pieces of `piece`, never more than the scanner asks for.
XmlScanner::Source pieces(const std::string& doc, std::size_t first, std::size_t piece) {
  return [&doc, first, piece, at = std::size_t{0}](char* out, std::size_t room) mutable {
    const std::size_t n = std::min({room, doc.size() - at, at == 0 ? first : piece});
    std::memcpy(out, doc.data() + at, n);
    at += n;
    return n;
  };
}

// A document scanned through a window sees the tokens of the same document
// held whole, wherever the pieces end: inside a name, a quoted '>', a
// comment's or CDATA's closing, an entity reference, a UTF-8 sequence, or a
// text run longer than the window, and at the end of an unfinished document.
TEST(XmlScanner, AWindowSeesTheTokensOfTheWholeDocument) {
  const std::string long_run(300, 'n');
  const std::vector<std::string> documents = {
      "<?xml version=\"1.0\"?>\n<!-- a <c> -- > comment --><x:row r='2' note=\"a>b\" q='\">'>"
      "<x:c r=\"A2\" t=\"s\"/><t><![CDATA[<raw> ]] &amp;]]></t><v>caf\xC3\xA9 &amp; &#x20B9;</v>"
      "<!DOCTYPE x><is>" + long_run + "</is></x:row>tail",
      "<a b=\"never closed>", "<a><!-- open comment", "<a><![CDATA[ open", "<a><b", "<a>text only",
  };
  for (const std::string& doc : documents) {
    XmlScanner whole(doc);
    const auto expected = tokens_of(whole);
    for (std::size_t chunk : {std::size_t{1}, std::size_t{7}, std::size_t{64}}) {
      for (std::size_t first = 1; first <= doc.size(); ++first) {
        XmlScanner windowed(pieces(doc, first, chunk), chunk);
        ASSERT_EQ(tokens_of(windowed), expected) << "chunk " << chunk << ", first piece " << first << ": " << doc;
      }
    }
  }
}

// Markup damaged anywhere, by the characters that open, close or quote a
// token, still scans to the same tokens through a window as whole: where a
// token is cut short, both see the same end.
TEST(XmlScanner, AWindowSeesTheTokensOfADamagedDocument) {
  const std::string original =
      "<?xml version=\"1.0\"?><!-- c --><row r='2' note=\"a>b\"><c r=\"A2\" t=\"s\"><v>12</v></c>"
      "<t><![CDATA[<raw>]]></t><is><t>a &amp; b</t></is></row>";
  constexpr char kMarks[] = {'<', '>', '"', '\'', ']', '-', '!', '?', '/', '&'};
  std::uint32_t seed = 2024;
  auto next = [&seed] { return seed = seed * 1103515245u + 12345u; };
  for (int trial = 0; trial < 300; ++trial) {
    std::string doc = original;
    if (trial % 4 == 0) doc.resize(next() % doc.size());
    for (int k = 0; k < 1 + trial % 4 && !doc.empty(); ++k) doc[next() % doc.size()] = kMarks[next() % sizeof kMarks];
    if (doc.empty()) continue;
    XmlScanner whole(doc);
    const auto expected = tokens_of(whole);
    for (std::size_t chunk : {std::size_t{1}, std::size_t{5}}) {
      const std::size_t first = 1 + next() % doc.size();
      XmlScanner windowed(pieces(doc, first, chunk), chunk);
      ASSERT_EQ(tokens_of(windowed), expected) << "chunk " << chunk << ", first piece " << first << ": " << doc;
    }
  }
}

}  // namespace
}  // namespace venra
