#include "base/numbers.hpp"

#include <array>
#include <limits>

#include "base/text.hpp"

namespace venra {
namespace {

using u128 = Decimal::Mantissa;

constexpr u128 kMantissaLimit = u128{1} << 96;
constexpr std::array<u128, 29> kPow10 = [] {
  std::array<u128, 29> powers{};
  powers[0] = 1;
  for (std::size_t i = 1; i < powers.size(); ++i) powers[i] = powers[i - 1] * 10;
  return powers;
}();

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The plain form: optional sign, digits with at most one point, "_" as an
// ignored group separator once a digit or the point has been seen. Fraction
// digits beyond what 28 places or 96 bits hold are not kept: the first of
// them rounds the value half away from zero and the rest is not looked at.
std::optional<Decimal> parse_plain(std::string_view text) {
  if (text.empty()) return std::nullopt;
  std::size_t i = 0;
  bool negative = false;
  if (text[0] == '+' || text[0] == '-') {
    negative = text[0] == '-';
    ++i;
  }
  if (i == text.size()) return std::nullopt;
  if (text[i] == '.') {
    if (i + 1 == text.size() || !is_digit(text[i + 1])) return std::nullopt;
  } else if (!is_digit(text[i])) {
    return std::nullopt;
  }

  // Printed amounts are short: up to 19 digits fit 64 bits and reach neither
  // the 96-bit limit nor the rounding place, so the loop below, with its
  // 128-bit steps, is needed only for longer texts and separators.
  if (text.size() - i <= 19) {
    std::uint64_t digits = 0;
    int places = 0;
    bool point = false;
    std::size_t j = i;
    for (; j < text.size(); ++j) {
      const char c = text[j];
      if (is_digit(c)) {
        digits = digits * 10 + static_cast<unsigned>(c - '0');
        places += point ? 1 : 0;
      } else if (c == '.' && !point) {
        point = true;
      } else {
        break;
      }
    }
    if (j == text.size()) return Decimal::from_parts(digits, places, negative);
  }

  u128 mantissa = 0;
  int scale = 0;
  bool seen_point = false;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    // Past the point, a place that not even a 0 could fill is the rounding
    // place, whatever character stands there.
    const bool full = seen_point && (scale == Decimal::kMaxScale || mantissa * 10 >= kMantissaLimit);
    if (c == '_') {
      if (full) break;  // a separator in the rounding place counts as 0
      continue;
    }
    if (c == '.') {
      if (seen_point) return std::nullopt;
      seen_point = true;
      continue;
    }
    if (!is_digit(c)) return std::nullopt;
    const auto digit = static_cast<unsigned>(c - '0');
    const u128 widened = mantissa * 10 + digit;  // mantissa < 2^96: no overflow
    if (!seen_point) {
      if (widened >= kMantissaLimit) return std::nullopt;
      mantissa = widened;
      continue;
    }
    if (!full && widened < kMantissaLimit) {
      mantissa = widened;
      ++scale;
      continue;
    }
    if (digit >= 5) {
      ++mantissa;
      if (mantissa >= kMantissaLimit) {
        // Carried past 96 bits: give up one place. 2^96 ends in 6, so the
        // place given up rounds up.
        if (scale == 0) return std::nullopt;
        mantissa = mantissa / 10 + 1;
        --scale;
      }
    }
    break;
  }
  return Decimal::from_parts(mantissa, scale, negative);
}

// Unsigned 32-bit decimal digits, nothing else.
std::optional<std::uint32_t> parse_u32(std::string_view text) {
  if (text.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : text) {
    if (!is_digit(c)) return std::nullopt;
    value = value * 10 + static_cast<unsigned>(c - '0');
    if (value > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
  }
  return static_cast<std::uint32_t>(value);
}

std::optional<Decimal> parse_exponent_form(std::string_view text) {
  const std::size_t e = text.find_first_of("eE");
  const auto base = parse_plain(text.substr(0, e));
  if (!base) return std::nullopt;
  std::string_view exponent_text = text.substr(e + 1);
  bool negative_exponent = false;
  if (!exponent_text.empty() && exponent_text.front() == '-') {
    negative_exponent = true;
    exponent_text.remove_prefix(1);
  }
  if (!exponent_text.empty() && exponent_text.front() == '+') exponent_text.remove_prefix(1);
  const auto exponent = parse_u32(exponent_text);
  if (!exponent) return std::nullopt;

  const int scale = base->scale();
  if (negative_exponent) {
    if (*exponent > static_cast<std::uint32_t>(Decimal::kMaxScale)) return std::nullopt;
    const int k = static_cast<int>(*exponent);
    if (scale + k <= Decimal::kMaxScale) {
      return Decimal::from_parts(base->mantissa(), scale + k, base->is_negative());
    }
    const Decimal rounded = base->round_half_away(Decimal::kMaxScale - k);
    return Decimal::from_parts(rounded.mantissa(), Decimal::kMaxScale, rounded.is_negative());
  }
  if (*exponent <= static_cast<std::uint32_t>(scale)) {
    return Decimal::from_parts(base->mantissa(), scale - static_cast<int>(*exponent), base->is_negative());
  }
  if (*exponent > static_cast<std::uint32_t>(Decimal::kMaxScale)) return std::nullopt;
  // The product's dropped digits, if any, are the zeros the exponent added,
  // so it is exact or fails.
  const auto product = base->mul(Decimal::from_parts(kPow10[*exponent], 0, false).value());
  if (!product.ok()) return std::nullopt;
  return product->normalized();
}

}  // namespace

std::optional<Decimal> parse_decimal_text(std::string_view text) {
  if (auto plain = parse_plain(text)) return plain;
  if (text.find_first_of("eE") == std::string_view::npos) return std::nullopt;
  return parse_exponent_form(text);
}

std::optional<Decimal> parse_decimal_without_commas(std::string_view text) {
  return with_commas_removed(text, parse_decimal_text);
}

std::optional<std::int32_t> parse_int_without_commas(std::string_view text) {
  const std::string digits = strip_commas(text);
  std::string_view rest = digits;
  bool negative = false;
  if (!rest.empty() && (rest.front() == '+' || rest.front() == '-')) {
    negative = rest.front() == '-';
    rest.remove_prefix(1);
  }
  if (rest.empty()) return std::nullopt;
  std::int64_t magnitude = 0;
  for (char c : rest) {
    if (!is_digit(c)) return std::nullopt;
    magnitude = magnitude * 10 + (c - '0');
    if (magnitude > std::int64_t{1} << 31) return std::nullopt;
  }
  const std::int64_t value = negative ? -magnitude : magnitude;
  if (value > std::numeric_limits<std::int32_t>::max()) return std::nullopt;
  return static_cast<std::int32_t>(value);
}

}  // namespace venra
