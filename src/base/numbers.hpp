// Strict number parsing for printed amounts. Readers do their own cleaning
// (brackets, "CR"/"DR", currency words) first; these accept no blanks and no
// commas unless they remove them themselves.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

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

// Commas removed, then an optional sign and ASCII digits within signed 32 bits.
std::optional<std::int32_t> parse_int_without_commas(std::string_view text);

}  // namespace venra
