// Unicode-aware text helpers. All texts are UTF-8.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace venra {

// The characters with the Unicode White_Space property: U+0009..U+000D,
// U+0020, U+0085, U+00A0, U+1680, U+2000..U+200A, U+2028, U+2029, U+202F,
// U+205F, U+3000.
bool is_white_space(char32_t c);

// Leading and trailing white space removed.
std::string_view trim(std::string_view text);
std::string_view trim_start(std::string_view text);
std::string_view trim_end(std::string_view text);

// Full Unicode case mappings (one character may become several).
std::string to_upper(std::string_view text);
std::string to_lower(std::string_view text);

// The non-empty white-space-separated pieces joined by one blank.
std::string collapse_whitespace(std::string_view text);

// A copy without any "," (U+002C).
std::string strip_commas(std::string_view text);

// A copy without any U+0000.
std::string remove_nul_chars(std::string_view text);

// Bytes decoded as UTF-8, each invalid sequence replaced by U+FFFD.
std::string utf8_lossy(std::span<const std::uint8_t> bytes);
std::string utf8_lossy(std::string_view bytes);

// None when the bytes are valid UTF-8; otherwise the decoder's description of
// the first invalid sequence ("invalid utf-8 sequence of 1 bytes from index 3").
std::optional<std::string> utf8_error(std::string_view bytes);

// Number of Unicode characters (code points) of valid UTF-8 text.
std::size_t utf8_length(std::string_view text);

}  // namespace venra
