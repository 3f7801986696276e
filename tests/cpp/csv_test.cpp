/*
 * Checks CsvReader: how it splits text into records, how it counts lines, and where it stops on
 * faults. A fault stops the reader after it has handed out every record before the faulty one.
 * Case names come from their descriptions through NamedBy.
 */
#include "base/csv.hpp"
#include "case_names.hpp"

#include <gtest/gtest.h>

namespace venra {
namespace {

using Records = std::vector<CsvRecord>;

// Every record the reader hands out, then the text of its error ("" at a
// clean end).
std::pair<Records, std::string> read_all(std::string_view text) {
  // The loop ends at the first error or at the end of the text, and it keeps the records read
  // before either.
  CsvReader reader(text, "test CSV");
  Records records;
  for (;;) {
    auto next = reader.next();
    if (!next.ok()) return {records, error_message(next.error())};
    // An ok result holding no record marks the clean end.
    if (!*next) return {records, ""};
    records.push_back(**next);
  }
}

struct CsvCase {
  const char* why;
  std::string_view text;
  Records expected;
};

// A failing case prints as its description, not as bytes.
std::ostream& operator<<(std::ostream& os, const CsvCase& c) { return os << c.why; }

class ReadCsv : public ::testing::TestWithParam<CsvCase> {};

TEST_P(ReadCsv, Records) {
  const auto [records, error] = read_all(GetParam().text);
  EXPECT_EQ(error, "");
  EXPECT_EQ(records, GetParam().expected) << GetParam().why;
}

// The NUL case passes an explicit length of 5, so the byte after "a" stays in the field instead of
// ending the text.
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
        CsvCase{"a comma at the very end opens an empty field", "a,", {{"a", ""}}},
        CsvCase{"empty line is a record without fields", "a\n\nb\n", {{"a"}, {}, {"b"}}},
        CsvCase{"quoted comma, doubled quote", R"("1,234.50","say ""hi""")", {{"1,234.50", "say \"hi\""}}},
        CsvCase{"line breaks inside quotes", "\"Flat 4,\r\nMG Road\nPune\",x\n", {{"Flat 4,\r\nMG Road\nPune", "x"}}},
        CsvCase{"empty quoted field", "\"\",\"\"\n", {{"", ""}}},
        CsvCase{"quote inside an unquoted field is literal", "5\" disk,a\"b\n", {{"5\" disk", "a\"b"}}},
        CsvCase{"text after a closing quote is kept", "\"ab\"cd,e\n", {{"abcd", "e"}}},
        CsvCase{"byte-order mark skipped", "\xEF\xBB\xBF\"Accountno:\",1\n", {{"Accountno:", "1"}}},
        CsvCase{"byte-order mark only at the start", "a\n\xEF\xBB\xBF" "b\n", {{"a"}, {"\xEF\xBB\xBF" "b"}}},
        // A record is never dropped for its bytes: a row that vanished would
        // leave the statement "passed" without it.
        CsvCase{"invalid UTF-8 reads as U+FFFD, the record kept", "a\n\xFF,b\nc\xE2\x82\n",
                {{"a"}, {"\xEF\xBF\xBD", "b"}, {"c\xEF\xBF\xBD"}}},
        CsvCase{"UTF-8 kept", "\xE2\x82\xB9 500,\xC3\xA9\n", {{"\xE2\x82\xB9 500", "\xC3\xA9"}}},
        CsvCase{"empty text", "", {}},
        CsvCase{"NUL bytes are data", std::string_view("a\0b,c", 5), {{std::string("a\0b", 3), "c"}}}),
    NamedBy<&CsvCase::why>{});

struct FaultCase {
  const char* why;
  std::string text;
  // Records handed out before the fault, which the fault must not take back.
  Records before;  // what the reader handed out before the fault
  std::string message;
};

std::ostream& operator<<(std::ostream& os, const FaultCase& c) { return os << c.why; }

class CsvFaults : public ::testing::TestWithParam<FaultCase> {};

TEST_P(CsvFaults, RecordsBeforeThenTheNamedLine) {
  const auto [records, error] = read_all(GetParam().text);
  EXPECT_EQ(records, GetParam().before);
  EXPECT_EQ(error, GetParam().message);
}

// One byte past kMaxCsvFieldBytes, the 65536 that the messages below name.
const std::string kLongField(kMaxCsvFieldBytes + 1, 'x');
std::string repeated(std::string_view record, std::size_t times) {
  std::string text;
  for (std::size_t i = 0; i < times; ++i) text += record;
  return text;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CsvFaults,
    ::testing::Values(
        FaultCase{"an open quote swallows no later record", "a\nb,\"open\nc\nd\n", {{"a"}},
                  "Parse Error: test CSV line 2: a quoted field opened on this line never closes"},
        FaultCase{"lines counted over CRLF, lone CR and breaks inside quotes", "a\r\nb\rc\n\"x\r\ny\"\n\"open",
                  {{"a"}, {"b"}, {"c"}, {"x\r\ny"}},
                  "Parse Error: test CSV line 6: a quoted field opened on this line never closes"},
        FaultCase{"a closing quote doubled at the end is still open", "\"ab\"\"", {},
                  "Parse Error: test CSV line 1: a quoted field opened on this line never closes"},
        FaultCase{"an unquoted field past the bound", "a\n" + kLongField + "\n", {{"a"}},
                  "Parse Error: test CSV line 2: a field longer than 65536 bytes"},
        FaultCase{"a quoted field past the bound, named by its first line", "\"\n" + kLongField + "\"", {},
                  "Parse Error: test CSV line 1: a field longer than 65536 bytes"},
        FaultCase{"one record past what any text may hold", repeated("1\n", 75'000) + "2\n",
                  Records(75'000, CsvRecord{"1"}),
                  "Parse Error: test CSV line 75001: more than 75000 records, more than a statement of its size holds"},
        // 1.6 MB hold 100,000 records at 16 bytes each, and no more of 8.
        FaultCase{"records past one per 16 bytes of a longer text", repeated("1234567\n", 200'000),
                  Records(100'000, CsvRecord{"1234567"}),
                  "Parse Error: test CSV line 100001: more than 100000 records, more than a statement of its size "
                  "holds"}),
    NamedBy<&FaultCase::why>{});

TEST(CsvReader, LineOfEachRecordCountsBreaksInsideQuotes) {
  CsvReader reader("a\r\n\"b\nc\r\nd\rx\",e\rf\n\ng", "test CSV");
  std::vector<std::size_t> lines;
  for (auto next = reader.next(); next.ok() && *next; next = reader.next()) lines.push_back(reader.line());
  EXPECT_EQ(lines, (std::vector<std::size_t>{1, 2, 6, 7, 8}));
}

// Room made from the count must cover every record still to come, counting
// breaks as the lines are counted, and never pass the records bound.
TEST(CsvReader, MostRecordsLeftCoversWhatFollows) {
  CsvReader reader("a\r\n\"b\nc\r\nd\rx\",e\rf\n\ng", "test CSV");
  EXPECT_EQ(reader.most_records_left(), 8u);  // 7 breaks; the quoted ones cannot be told apart unread
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(reader.next().ok());
  EXPECT_EQ(reader.most_records_left(), 2u);  // "\ng" after "f": an empty record and "g"
  // Empty text still allows for one record.
  EXPECT_EQ(CsvReader("", "test CSV").most_records_left(), 1u);
  // 200,000 breaks would mean 200,001 records, which the 75,000 bound caps.
  EXPECT_EQ(CsvReader(std::string(200'000, '\n'), "test CSV").most_records_left(), 75'000u);
}

// A field of exactly kMaxCsvFieldBytes is read, whether it is quoted or bare.
TEST(CsvReader, FieldAtTheBoundIsRead) {
  const std::string field(kMaxCsvFieldBytes, 'x');
  EXPECT_EQ(read_all("\"" + field + "\"," + field), std::make_pair(Records{{field, field}}, std::string()));
}

}  // namespace
}  // namespace venra
