#include "base/csv.hpp"

#include <gtest/gtest.h>

namespace venra {
namespace {

using Records = std::vector<CsvRecord>;

struct CsvCase {
  const char* why;
  std::string_view text;
  Records expected;
};

std::ostream& operator<<(std::ostream& os, const CsvCase& c) { return os << c.why; }

class ReadCsv : public ::testing::TestWithParam<CsvCase> {};

TEST_P(ReadCsv, Records) { EXPECT_EQ(read_csv(GetParam().text), GetParam().expected) << GetParam().why; }

INSTANTIATE_TEST_SUITE_P(
    Cases, ReadCsv,
    ::testing::Values(
        CsvCase{"plain fields, no header handling", "Date,Amount\n01/02/2024,100\n",
                {{"Date", "Amount"}, {"01/02/2024", "100"}}},
        CsvCase{"records of any length", "a\nb,c,d\n", {{"a"}, {"b", "c", "d"}}},
        CsvCase{"CRLF and a last line without break", "a,b\r\nc,d", {{"a", "b"}, {"c", "d"}}},
        CsvCase{"lone CR ends a record", "a\rb", {{"a"}, {"b"}}},
        CsvCase{"fields are not trimmed", " a , b ", {{" a ", " b "}}},
        CsvCase{"empty fields, also a last one", ",a,,\n", {{"", "a", "", ""}}},
        CsvCase{"empty line is a record without fields", "a\n\nb\n", {{"a"}, {}, {"b"}}},
        CsvCase{"quoted comma, doubled quote", R"("1,234.50","say ""hi""")", {{"1,234.50", "say \"hi\""}}},
        CsvCase{"line breaks inside quotes", "\"Flat 4,\r\nMG Road\nPune\",x\n", {{"Flat 4,\r\nMG Road\nPune", "x"}}},
        CsvCase{"empty quoted field", "\"\",\"\"\n", {{"", ""}}},
        CsvCase{"quote inside an unquoted field is literal", "5\" disk,a\"b\n", {{"5\" disk", "a\"b"}}},
        CsvCase{"text after a closing quote is kept", "\"ab\"cd,e\n", {{"abcd", "e"}}},
        CsvCase{"unterminated quote runs to the end", "a,\"open\nstill", {{"a", "open\nstill"}}},
        CsvCase{"byte-order mark skipped", "\xEF\xBB\xBF\"Accountno:\",1\n", {{"Accountno:", "1"}}},
        CsvCase{"byte-order mark only at the start", "a\n\xEF\xBB\xBF" "b\n", {{"a"}, {"\xEF\xBB\xBF" "b"}}},
        CsvCase{"unreadable record left out, the next read", "a\n\xFF,b\nc\n", {{"a"}, {"c"}}},
        CsvCase{"UTF-8 kept", "\xE2\x82\xB9 500,\xC3\xA9\n", {{"\xE2\x82\xB9 500", "\xC3\xA9"}}},
        CsvCase{"empty text", "", {}},
        CsvCase{"NUL bytes are data", std::string_view("a\0b,c", 5), {{std::string("a\0b", 3), "c"}}}));

}  // namespace
}  // namespace venra
