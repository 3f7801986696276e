// Unicode-aware text helpers. All texts are UTF-8.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace venra {

// The characters with the Unicode White_Space property: U+0009..U+000D,
// U+0020, U+0085, U+00A0, U+1680, U+2000..U+200A, U+2028, U+2029, U+202F,
// U+205F, U+3000.
bool is_white_space(char32_t c);

// Leading and trailing white space removed.
std::string_view trim(std::string_view text);
std::string_view trim_start(std::string_view text);
std::string_view trim_end(std::string_view text);

// Full Unicode case mappings: one character may become several ("ß" upper-
// cases to "SS"), and a capital sigma ending a word lower-cases to the final
// form. Bytes that are not valid UTF-8 pass through unchanged.
std::string to_upper(std::string_view text);
std::string to_lower(std::string_view text);

// Whether to_upper(text) contains `upper_needle`, an ASCII text in capitals.
// An ASCII text is searched as it stands, without the upper-cased copy.
bool upper_contains(std::string_view text, std::string_view upper_needle);

// The non-empty white-space-separated pieces joined by one blank.
std::string collapse_whitespace(std::string_view text);

// The non-empty white-space-separated pieces in order: the words and figures
// of a printed line.
std::vector<std::string> white_space_pieces(std::string_view text);

// A copy without any "," (U+002C).
std::string strip_commas(std::string_view text);

// What `use` returns for the text without its commas; `use` must return a
// value, not a view of the text it is given. A text as short as a printed
// amount loses its commas in a buffer on the stack: readers take a figure or
// three from every row, and a string for each was a heap allocation each.
template <class Use>
auto with_commas_removed(std::string_view text, Use&& use) {
  if (text.find(',') == std::string_view::npos) return use(text);
  char digits[64];
  if (text.size() > sizeof digits) return use(std::string_view(strip_commas(text)));
  std::size_t size = 0;
  for (const char c : text) {
    if (c != ',') digits[size++] = c;
  }
  return use(std::string_view(digits, size));
}

// A copy with every occurrence of `part` taken out in one left-to-right pass:
// pieces that join up once an occurrence is gone ("DDr.r." less "Dr.") are
// not taken out again. An empty `part` takes nothing out.
std::string remove_all(std::string_view text, std::string_view part);

// A copy without any U+0000.
std::string remove_nul_chars(std::string_view text);

// Bytes decoded as UTF-8, each invalid sequence replaced by one U+FFFD. A
// sequence is as long as its longest prefix that could have begun a valid
// character, so a character cut short at the end gives a single U+FFFD.
std::string utf8_lossy(std::span<const std::uint8_t> bytes);
std::string utf8_lossy(std::string_view bytes);

// None when the bytes are valid UTF-8; otherwise the description of the first
// fault: "invalid utf-8 sequence of 1 bytes from index 3", or "incomplete
// utf-8 byte sequence from index 7" when the bytes end inside a character.
std::optional<std::string> utf8_error(std::string_view bytes);
// utf8_error's description followed by where the fault stands as a person
// finds it in an editor: ", at line 3 byte 17", both counted from 1, lines
// at each line feed, carriage return and line feed, or lone carriage return.
std::optional<std::string> utf8_error_with_line(std::string_view bytes);

// One code point as UTF-8; a surrogate or a value past U+10FFFF is written as
// U+FFFD, so the output is always valid UTF-8.
void append_utf8(std::string& out, char32_t code_point);

// UTF-16 code units as UTF-8, pairs joined and lone surrogates as U+FFFD.
std::string utf16_to_utf8(std::u16string_view units);

// Number of Unicode characters (code points) of valid UTF-8 text.
std::size_t utf8_length(std::string_view text);

}  // namespace venra
