/*
 * Table-driven tests for telling what a file is. sniff_container names the container from raw
 * bytes, and describe_file refines that into the shape used when a file is refused. filename_hint
 * maps a file name to a likely format, and rank_candidates orders the formats that claim a file.
 * Each suite is a gtest parameter table whose why text names the cases through NamedBy and is
 * printed on failure. The shape tests pass sniff_container's result into describe_file, so they
 * rest on sniffing too.
 */
#include <gtest/gtest.h>

#include <string>

#include "detect/detection.hpp"
#include "case_names.hpp"

namespace venra {
namespace {

// One sniffing row: the input bytes, the container expected from them, and the reason that names
// the case.
struct SniffCase {
  std::string bytes;
  Container expected;
  const char* why;
};

class Sniff : public testing::TestWithParam<SniffCase> {};

// The bytes are a std::string built with an explicit length where needed, so embedded NUL bytes
// reach sniff_container.
TEST_P(Sniff, Container) { EXPECT_EQ(sniff_container(GetParam().bytes), GetParam().expected) << GetParam().why; }

// The compound-file magic needs all eight bytes. A PDF header after leading bytes is found when it
// starts at offset 1019 but not at 1020; at the very start the bare magic suffices, while later in
// a text the magic without its dash is not a header. Text must be valid UTF-8 with no NUL and no
// control bytes but tab, CR and LF in the first 8192 bytes; DEL is allowed. A character cut by the
// end of input or of that sample still counts as text.
INSTANTIATE_TEST_SUITE_P(
    Cases, Sniff,
    testing::Values(
        SniffCase{std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8), Container::ole2, "compound-file magic"},
        SniffCase{std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A", 7), Container::unknown, "seven magic bytes are not enough"},
        SniffCase{"%PDF", Container::pdf, "the PDF magic alone"},
        SniffCase{"\r\n%PDF-1.4\n", Container::pdf, "a line end before the header, as viewers accept"},
        SniffCase{std::string(1019, '\0') + "%PDF-1.4", Container::pdf, "a header that starts within 1,024 bytes"},
        SniffCase{std::string(1020, '\0') + "%PDF-1.4", Container::unknown, "one that starts past them"},
        SniffCase{"date,text\n01/04,%PDF\n", Container::text, "the magic inside a text without its dash"},
        SniffCase{std::string("PK\x03\x04", 4), Container::zip, "zip magic whatever follows"},
        SniffCase{"", Container::unknown, "empty input"},
        SniffCase{"\xEF\xBB\xBF", Container::unknown, "only a byte-order mark"},
        SniffCase{"\xEF\xBB\xBF" "ab,\n", Container::text, "mark, two letters, comma, line feed"},
        SniffCase{std::string("a\0b", 3), Container::unknown, "NUL in the sample"},
        SniffCase{std::string(8192, 'a') + std::string(1, '\0'), Container::text, "NUL after the sample"},
        SniffCase{"\xC3", Container::text, "a lead byte cut by the end"},
        SniffCase{std::string(8191, 'a') + "\xC3\xA9", Container::text, "a character cut by the sample limit"},
        SniffCase{"ab\xFF", Container::unknown, "FF is never UTF-8"},
        SniffCase{"a\tb\r\nc\x7F", Container::text, "tab, CR, LF and DEL are allowed"},
        SniffCase{"a\x1B", Container::unknown, "escape is a control character"},
        SniffCase{"\xED\xA0\x80", Container::unknown, "an encoded surrogate is invalid"}),
    NamedBy<&SniffCase::why>{});

// What a file is told from its first bytes, where a refusal owes the user
// more than the container's name.
struct ShapeCase {
  std::string bytes;
  FileShape expected;
  const char* why;
};

class Shape : public testing::TestWithParam<ShapeCase> {};

TEST_P(Shape, FromFirstBytes) {
  const std::string& bytes = GetParam().bytes;
  // describe_file gets std::nullopt as its third argument, so the shape is judged from the bytes
  // and the sniffed container alone.
  EXPECT_EQ(describe_file(bytes, sniff_container(bytes), std::nullopt).shape, GetParam().expected) << GetParam().why;
}

// An HTML doctype after blank lines and in capitals, or a bare table after a meta tag, is a web
// page. Table elements under other XML namespaces are not. An XML declaration is a spreadsheet
// only with the spreadsheet namespace on its root and otherwise plain text. A byte-order mark in
// either byte order gives UTF-16. Semicolon text needs semicolons acting as separators; a
// semicolon inside a quoted CSV field, or semicolons ending lines of source code, leave plain
// text.
INSTANTIATE_TEST_SUITE_P(
    Cases, Shape,
    testing::Values(
        ShapeCase{"\n  <!DOCTYPE HTML><html><table>", FileShape::web_page, "a page after blank lines, in capitals"},
        ShapeCase{"<meta charset=utf-8><table><tr><td>1</td></tr></table>", FileShape::web_page,
                  "a bare table, as portals write it"},
        ShapeCase{"<?xml version=\"1.0\"?><Workbook xmlns=\"urn:schemas-microsoft-com:office:spreadsheet\">",
                  FileShape::spreadsheet_xml, "the 2003 XML spreadsheet"},
        ShapeCase{"<?xml version=\"1.0\"?><note/>", FileShape::text, "other XML is only text"},
        ShapeCase{"<?xml version=\"1.0\"?><office:document><table:table table:name=\"S\">", FileShape::text,
                  "a flat OpenDocument spreadsheet's tables are no web page"},
        ShapeCase{std::string("\xFF\xFE" "D\0a\0\t\0", 8), FileShape::utf16_text, "UTF-16 little-endian"},
        ShapeCase{std::string("\xFE\xFF\0D\0a", 6), FileShape::utf16_text, "UTF-16 big-endian"},
        ShapeCase{"Date;Details;Amount\n01/04/2024;RENT;5,00\n02/04/2024;FUEL;7,50\n", FileShape::semicolon_text,
                  "decimal commas beside the separators"},
        ShapeCase{"Date,Details,Amount\n01/04/2024,\"RENT; APRIL\",500\n02/04/2024,FUEL,20\n", FileShape::text,
                  "a CSV whose narration holds a semicolon"},
        ShapeCase{"import java.io.File;\nclass A {\n  int a = 1;\n  int b = 2;\n}\n", FileShape::text,
                  "source code ends its lines in ';'"},
        ShapeCase{"%PDF-1.4\n", FileShape::pdf, "a PDF"},
        ShapeCase{std::string("\0\1\2", 3), FileShape::other, "bytes nothing names"}),
    NamedBy<&ShapeCase::why>{});

// One file-name row: the name, the format it should suggest or none, and the reason.
struct HintCase {
  const char* filename;
  std::optional<FormatId> expected;
  const char* why;
};

class Hint : public testing::TestWithParam<HintCase> {};

TEST_P(Hint, FromFileName) { EXPECT_EQ(filename_hint(GetParam().filename), GetParam().expected) << GetParam().why; }

// Matching ignores case. A name made of an account code and two eight-digit dates joined by
// underscores names one format, even under a directory or with the extension doubled. It names
// nothing when a piece is short, missing or extra. Other needles are searched through the whole
// path. The longest matching needle wins, and of two with equal length the later table row wins.
INSTANTIATE_TEST_SUITE_P(
    Cases, Hint,
    testing::Values(
        HintCase{"U1234567_20240101_20241231.csv", FormatId::is_ibkr, "broker name"},
        HintCase{"U1234567_20240101_20241231.CSV", FormatId::is_ibkr, "capitals"},
        HintCase{"downloads/U1234567_20240101_20241231.csv", FormatId::is_ibkr, "under a directory"},
        HintCase{"U1234567_20240101_20241231.csv.csv", FormatId::is_ibkr, ".csv twice"},
        HintCase{"U_20240101_20241231.csv", std::nullopt, "no digits after u"},
        HintCase{"U1234567_2024010_20241231.csv", std::nullopt, "seven-digit date"},
        HintCase{"U1234567_20240101_20241231_x.csv", std::nullopt, "a fourth piece"},
        HintCase{"Acct_Statement_2024.xls", FormatId::ba_hdfc, "first needle"},
        HintCase{"OpTransactionHistoryUX3.xls", FormatId::ba_bob, "the longer of two needles"},
        HintCase{"OpTransactionHistory.xls", FormatId::ba_icici, "the shorter needle alone"},
        HintCase{"accountstatement_billedstatements.xls", FormatId::cc_hdfc, "equal length: the later row"},
        HintCase{"CAS_01.pdf", FormatId::mf_cams, "cas_"},
        HintCase{"C:\\cams\\x.xls", FormatId::mf_cams, "needles are searched in the whole name"},
        HintCase{"2024_cc_statement.xlsx", FormatId::cc_axis, "card statement"},
        HintCase{"Axis Bank Statement.xls", FormatId::ba_axis, "a needle with a blank"},
        HintCase{"forex_card_rates.pdf", FormatId::rt_sbi_forex_card, "rate sheet"},
        HintCase{"", std::nullopt, "empty name"},
        HintCase{"statement.pdf", std::nullopt, "no needle"}),
    NamedBy<&HintCase::why>{});

// filename_hint accepts an absent name and gives no hint for it.
TEST(Hint, AbsentName) { EXPECT_EQ(filename_hint(std::nullopt), std::nullopt); }

// One ranking row: the candidates in incoming order, an optional hinted format, and the order
// expected after ranking.
struct RankCase {
  std::vector<DetectionCandidate> candidates;
  std::optional<FormatId> hint;
  std::vector<FormatId> expected;
  const char* why;
};

class Rank : public testing::TestWithParam<RankCase> {};

TEST_P(Rank, Order) {
  auto candidates = GetParam().candidates;
  // rank_candidates sorts the vector in place, so the order is read back from it.
  rank_candidates(candidates, GetParam().hint);
  std::vector<FormatId> order;
  for (const auto& c : candidates) order.push_back(c.format);
  EXPECT_EQ(order, GetParam().expected) << GetParam().why;
}

// Strength decides first: a strong candidate beats a weak one even when the weak one is hinted.
// Among equal strengths the hinted format goes first. Without a hint, the third row fixes the
// order that priority gives. A hint naming no candidate leaves the incoming order.
INSTANTIATE_TEST_SUITE_P(
    Cases, Rank,
    testing::Values(
        RankCase{{{FormatId::ba_hdfc, Strength::weak, "a"}, {FormatId::cc_hdfc, Strength::strong, "b"}},
                 std::nullopt,
                 {FormatId::cc_hdfc, FormatId::ba_hdfc},
                 "strong beats weak"},
        RankCase{{{FormatId::ba_hdfc, Strength::strong, "a"}, {FormatId::cc_hdfc, Strength::strong, "b"}},
                 FormatId::cc_hdfc,
                 {FormatId::cc_hdfc, FormatId::ba_hdfc},
                 "the hint breaks a tie"},
        RankCase{{{FormatId::ba_hdfc, Strength::strong, "a"}, {FormatId::cc_hdfc, Strength::strong, "b"}},
                 std::nullopt,
                 {FormatId::ba_hdfc, FormatId::cc_hdfc},
                 "priority without a hint"},
        RankCase{{{FormatId::cc_hdfc, Strength::weak, "a"}, {FormatId::ba_hdfc, Strength::strong, "b"}},
                 FormatId::cc_hdfc,
                 {FormatId::ba_hdfc, FormatId::cc_hdfc},
                 "a hinted weak candidate still loses"},
        RankCase{{{FormatId::cc_icici, Strength::weak, "a"}, {FormatId::is_ibkr, Strength::weak, "b"}},
                 FormatId::mf_cams,
                 {FormatId::cc_icici, FormatId::is_ibkr},
                 "a hint for no candidate changes nothing"}),
    NamedBy<&RankCase::why>{});

}  // namespace
}  // namespace venra
