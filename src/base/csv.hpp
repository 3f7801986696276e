// A CSV reader: comma separated, fields optionally enclosed in double quotes,
// a doubled quote inside quotes standing for one. Records end at "\n" or
// "\r\n"; a line break inside quotes belongs to the field.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace venra {

using CsvRecord = std::vector<std::string>;

// Every record of the text. Records may have different numbers of fields.
// An unterminated quote runs to the end of the text.
std::vector<CsvRecord> read_csv(std::string_view text);

}  // namespace venra
