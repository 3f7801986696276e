// Strict number parsing for printed amounts. Readers do their own cleaning
// (brackets, "CR"/"DR", currency words) first; these accept no blanks and no
// commas unless they remove them themselves.
#pragma once

#include <charconv>
#include <cstdint>
#include <optional>
#include <string_view>
#include <type_traits>

#include "base/decimal.hpp"

namespace venra {

// The plain form ("-1234.50", ".5", "7.", "1_000"), and when that fails and
// the text holds "e" or "E", the exponent form ("1.5E+3"). The scale the text
// shows is kept. An integral part of 2^96 or more fails; fraction digits
// beyond 28 places or 96 bits are not kept: the first of them rounds the
// value half away from zero and whatever follows it is not examined.
// None on failure.
std::optional<Decimal> parse_decimal_text(std::string_view text);

// Every "," removed, then parse_decimal_text.
std::optional<Decimal> parse_decimal_without_commas(std::string_view text);

// The whole text as ASCII decimal digits, within `Unsigned`; none for an empty
// text, any other character or an overflow. A pattern's \d also matches other
// scripts' digits, which no statement prints its counts or dates in, so a
// reader takes what \d captured through this.
template <class Unsigned>
std::optional<Unsigned> parse_ascii_digits(std::string_view text) {
  static_assert(std::is_unsigned_v<Unsigned>, "a sign is no digit");
  Unsigned value{};
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// Commas removed, then an optional sign and ASCII digits within signed 32 bits.
std::optional<std::int32_t> parse_int_without_commas(std::string_view text);

}  // namespace venra
