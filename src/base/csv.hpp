// A CSV reader: comma separated, fields optionally enclosed in double quotes,
// a doubled quote inside quotes standing for one. Records end at "\n",
// "\r\n" or a lone "\r"; a line break inside quotes belongs to the field.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace venra {

using CsvRecord = std::vector<std::string>;

// Every record of the text, in order. Records may have different numbers of
// fields; fields are not trimmed and no record is treated as a header. An
// empty line is a record without fields. A UTF-8 byte-order mark at the
// start is skipped. A quote opens quoting only at the start of a field;
// after the closing quote, text up to the next comma is kept as written. An
// unterminated quote runs to the end of the text. A record that is not valid
// UTF-8 cannot be read and is left out, so callers skip it.
std::vector<CsvRecord> read_csv(std::string_view text);

}  // namespace venra
