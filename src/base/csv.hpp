// A CSV reader: comma separated, fields optionally enclosed in double quotes,
// a doubled quote inside quotes standing for one. Records end at "\n",
// "\r\n" or a lone "\r"; a line break inside quotes belongs to the field.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "base/size_bound.hpp"
#include "error/error.hpp"

namespace venra {

using CsvRecord = std::vector<std::string>;

// Bounds against hostile exports. A record takes a line, and no statement's
// row is shorter than 16 bytes: records follow the text at one per 16 bytes,
// so a corporate card's or an active trader's year of hundreds of thousands
// of rows reads whole, while a text of tiny records (each costs a reader
// about what a real row does) makes no more of them than a statement of its
// size would. Any text may hold 75,000, which whatever they are, even a
// record per instrument, is read in about a second and under half a gigabyte.
inline constexpr SizeBound kCsvRecords{75'000, (std::size_t{1} << 20) / 16, 64'000'000};
inline constexpr std::size_t kMaxCsvFieldBytes = 64 * 1024;

// Hands out the records of a text one at a time, so that a reader can stop
// where its table ends and never holds more than one record.
//
// Records may have different numbers of fields; fields are not trimmed and no
// record is treated as a header. An empty line is a record without fields. A
// UTF-8 byte-order mark at the start is skipped. A quote opens quoting only at
// the start of a field; after the closing quote, text up to the next comma is
// kept as written. Fields are UTF-8 text: an invalid sequence reads as U+FFFD,
// so the record is still there for the caller's own rules to judge.
class CsvReader {
 public:
  // `what` names the file in error messages ("ICICI card CSV"). The text must
  // outlive the reader.
  CsvReader(std::string_view text, std::string_view what);

  // The next record, valid until the next call; null at the end of the text.
  // A "parse_error" naming the line, counted from 1 over every line break of
  // the text, for a quoted field still open at the end of the text (the line
  // where it opened), a field longer than kMaxCsvFieldBytes, or a record past
  // what kCsvRecords allows the text. After an error the reader has nothing
  // more to give.
  Result<const CsvRecord*> next();

  // The line on which the record last handed out began, counted as above, so
  // that a reader can name the line of a row it refuses.
  std::size_t line() const { return record_line_; }

  // Whether the record last handed out ran to the end of the text without a
  // line break after it: the last record of an export that was cut short
  // does, and so does a whole one whose writer left off the final break.
  bool ran_to_end() const { return ran_to_end_; }

  // The most records the rest of the text can give: one a line, within the
  // bound above. A reader keeping one row per record reserves this once, so
  // that a long export's rows are not moved into fresh pages at each doubling.
  std::size_t most_records_left() const;

 private:
  ParseError fault(std::size_t line, std::string_view problem);
  Status read_field(std::string& field);
  void count_line_breaks(std::string_view span);

  std::string_view text_;
  std::string_view what_;
  std::size_t pos_ = 0;
  std::size_t line_ = 1;
  std::size_t record_line_ = 0;
  bool ran_to_end_ = false;
  std::size_t records_ = 0;
  std::size_t max_records_;
  CsvRecord record_;
};

}  // namespace venra
