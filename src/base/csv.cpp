/*
 * Splits a CSV text into records one at a time, each call to next reusing a single record buffer
 * that stays valid only until the following call. The reader walks the text with a byte offset,
 * read_field consuming one field and next consuming the separators and line break around it. A
 * line counter advances on every break, including breaks inside quoted fields, so error messages
 * and line() report the line where a record or field began. Any fault moves the offset to the end,
 * so every later call returns null.
 */
#include "base/csv.hpp"

#include <algorithm>
#include <cstring>

#include "base/text.hpp"

namespace venra {

CsvReader::CsvReader(std::string_view text, std::string_view what)
    : text_(text), what_(what), max_records_(kCsvRecords.for_input(text.size())) {
  if (text_.starts_with("\xEF\xBB\xBF")) pos_ = 3;
}

std::size_t CsvReader::most_records_left() const {
  const char* at = text_.data() + std::min(pos_, text_.size());
  const char* const end = text_.data() + text_.size();
  const auto next = [end](const char* from, char wanted) {
    if (from == end) return static_cast<const char*>(nullptr);
    return static_cast<const char*>(std::memchr(from, wanted, static_cast<std::size_t>(end - from)));
  };
  // Line breaks as the lines are counted: LF, CRLF, and a CR alone.
  std::size_t breaks = 0;
  for (const char* lf = next(at, '\n'); lf != nullptr; lf = next(lf + 1, '\n')) ++breaks;
  // A CR counts only when no LF follows it, so CRLF is one break: "a\r\nb\rc" gives one LF and one
  // lone CR, two breaks, three lines.
  for (const char* cr = next(at, '\r'); cr != nullptr; cr = next(cr + 1, '\r')) breaks += cr + 1 == end || cr[1] != '\n';
  // The allowance left is max_records_ minus records already handed out, clamped at zero; a break
  // inside a quoted field is counted as a line, so this can be more than the records actually
  // left.
  return std::min(breaks + 1, max_records_ - std::min(records_, max_records_));
}

ParseError CsvReader::fault(std::size_t line, std::string_view problem) {
  // Nothing after a fault can be trusted to start where a record starts.
  pos_ = text_.size();
  return ParseError::parse_error(std::string(what_) + " line " + std::to_string(line) + ": " + std::string(problem));
}

void CsvReader::count_line_breaks(std::string_view span) {
  for (std::size_t i = 0; i < span.size(); ++i) {
    if (span[i] == '\n' || (span[i] == '\r' && (i + 1 == span.size() || span[i + 1] != '\n'))) ++line_;
  }
}

Status CsvReader::read_field(std::string& field) {
  // Taken before any quoted text is consumed, so a field spanning several lines is reported on the
  // line where it opened.
  const std::size_t opened_on = line_;
  const auto too_long = [&] {
    return fault(opened_on, "a field longer than " + std::to_string(kMaxCsvFieldBytes) + " bytes");
  };
  if (pos_ < text_.size() && text_[pos_] == '"') {
    ++pos_;
    for (;;) {
      const std::size_t quote = text_.find('"', pos_);
      if (quote == std::string_view::npos) return fault(opened_on, "a quoted field opened on this line never closes");
      const std::string_view span = text_.substr(pos_, quote - pos_);
      // Keeps line_ in step with breaks inside the quotes, so later records still report the right
      // line.
      count_line_breaks(span);
      // Checked before appending, so an oversized field never grows the buffer past the bound.
      if (field.size() + span.size() > kMaxCsvFieldBytes) return too_long();
      field += span;
      pos_ = quote + 1;
      // A doubled quote stands for one quote, and reading continues: "a""b" reads as a"b.
      if (pos_ < text_.size() && text_[pos_] == '"') {
        field.push_back('"');
        ++pos_;
        continue;
      }
      break;
    }
  }
  // Unquoted text, or text after a closing quote: kept as written, quotes
  // included, since exports do contain such fields.
  const std::size_t end = std::min(text_.find_first_of(",\r\n", pos_), text_.size());
  if (field.size() + (end - pos_) > kMaxCsvFieldBytes) return too_long();
  field += text_.substr(pos_, end - pos_);
  pos_ = end;
  // Invalid UTF-8 is replaced rather than refused, so the caller still receives the record.
  if (utf8_error(field)) field = utf8_lossy(field);
  return {};
}

Result<const CsvRecord*> CsvReader::next() {
  record_.clear();
  const std::size_t n = text_.size();
  if (pos_ >= n) return static_cast<const CsvRecord*>(nullptr);
  record_line_ = line_;
  // The count is raised before reading, so the record after the allowed maximum is the one that
  // fails.
  if (++records_ > max_records_) {
    return fault(line_, "more than " + std::to_string(max_records_) +
                            " records, more than a statement of its size holds");
  }
  // A record that starts on a break reads no fields, so an empty line yields an empty record.
  if (text_[pos_] != '\r' && text_[pos_] != '\n') {
    for (;;) {
      std::string field;
      VENRA_CHECK(read_field(field));
      record_.push_back(std::move(field));
      // A comma always leads to one more field, so a trailing comma as in "a," gives the fields
      // "a" and "".
      if (pos_ >= n || text_[pos_] != ',') break;
      ++pos_;
    }
  }
  ran_to_end_ = pos_ >= n;
  if (pos_ < n) {
    // CRLF is consumed as a single break, so the next record does not begin with an empty line.
    pos_ += text_[pos_] == '\r' && pos_ + 1 < n && text_[pos_ + 1] == '\n' ? 2 : 1;
    ++line_;
  }
  return static_cast<const CsvRecord*>(&record_);
}

}  // namespace venra
