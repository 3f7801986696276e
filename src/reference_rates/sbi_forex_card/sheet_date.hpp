// The DATE and TIME printed on page 1 of a forex card rate sheet. The sheet
// prints its date as numbers without saying which comes first, day or month,
// or with the month's name.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/dates.hpp"
#include "error/error.hpp"
#include "reference_rates/sbi_forex_card/words.hpp"

namespace venra {

// The text printed beside a label ("DATE", "TIME"): after the first word, in
// reading order, whose trimmed upper-cased text begins with the label, the
// rest of that word and the words that start right of it on its line of the
// page (page_lines), left to right, up to a word that begins with DATE or
// TIME, joined by one blank, with colons after the label removed and white
// space collapsed. The first label word that yields a text wins. When none
// does, the same after the label standing inside a word's text, after a
// blank and followed by a figure ("DATE : 15-04-2024 TIME : 16:30" drawn as
// one run). Within a run, the text ends where the other label so stands.
// None when no label yields a text.
std::optional<std::string> value_beside_label(const PageWords& words, std::string_view label);

struct SheetDate {
  Date date;
  std::optional<std::int32_t> time_of_day;  // seconds from midnight, to the second printed
};

// The sheet's date and its time of day when a readable one is printed: hours
// 0 to 23, or 1 to 12 before AM or PM, minutes and seconds (when printed)
// 0 to 59; any other time is no time. When
// both day-month orders give different real days, the PDF's creation date
// decides, then a "-" separator (day first); otherwise the read fails rather
// than guess. A date whose month is named ("15-APR-2024", "15 Apr 2024",
// "April 15, 2024") is read as printed. The date is read from the start of
// the text beside its label, blanks around its separators allowed; a label
// whose text is no date at all is passed over when a later one gives a date.
// Fails with parse_error; a date that does not read is named with the text
// read beside its first label.
Result<SheetDate> read_sheet_date(const PageWords& words, std::optional<Date> creation_date);

// The date text a later page prints beside its DATE label when it is not
// `date` whichever of its numbers is the day: that page is another day's
// sheet. None when the page's date is `date`, or the page prints none that
// reads.
std::optional<std::string> date_other_than(const PageWords& words, const Date& date);

}  // namespace venra
