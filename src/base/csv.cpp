#include "base/csv.hpp"

#include "base/text.hpp"

namespace venra {

std::vector<CsvRecord> read_csv(std::string_view text) {
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);

  enum class State { field_start, unquoted, quoted, after_quote };
  State state = State::field_start;
  std::vector<CsvRecord> records;
  CsvRecord record;
  std::string field;
  bool line_has_content = false;

  const auto end_field = [&] {
    record.push_back(std::move(field));
    field.clear();
    state = State::field_start;
  };
  const auto end_record = [&] {
    if (line_has_content) end_field();
    bool readable = true;
    for (const auto& f : record) readable = readable && !utf8_error(f);
    if (readable) records.push_back(std::move(record));
    record.clear();
    line_has_content = false;
    state = State::field_start;
  };

  const std::size_t n = text.size();
  for (std::size_t i = 0; i < n; ++i) {
    const char c = text[i];
    if (state == State::quoted) {
      if (c != '"') {
        field.push_back(c);
      } else if (i + 1 < n && text[i + 1] == '"') {
        field.push_back('"');
        ++i;
      } else {
        state = State::after_quote;
      }
      continue;
    }
    if (c == '\n' || c == '\r') {
      end_record();
      if (c == '\r' && i + 1 < n && text[i + 1] == '\n') ++i;
      continue;
    }
    line_has_content = true;
    if (c == ',') {
      end_field();
    } else if (c == '"' && state == State::field_start) {
      state = State::quoted;
    } else {
      // A quote inside an unquoted field, or text after a closing quote, is
      // kept as written: exports do contain such fields.
      field.push_back(c);
      state = State::unquoted;
    }
  }
  if (line_has_content) end_record();
  return records;
}

}  // namespace venra
