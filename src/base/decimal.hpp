// The exact decimal that carries every amount from parsing to output: a sign,
// a 96-bit unsigned mantissa and a scale (decimal places) from 0 to 28.
//
// Arithmetic is checked: anything a file can push out of range (two huge
// amounts added, a long running balance) comes back as a parse_error, so a
// reader cannot forget to handle it.
#pragma once

#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "error/error.hpp"

namespace venra {

class Decimal {
 public:
  static constexpr int kMaxScale = 28;
  using Mantissa = unsigned __int128;  // only the low 96 bits are ever used

  constexpr Decimal() = default;  // zero, scale 0

  // None when the mantissa needs more than 96 bits or the scale is outside 0..28.
  // A zero never carries a sign.
  static std::optional<Decimal> from_parts(Mantissa mantissa, int scale, bool negative);
  static Decimal from_int(std::int64_t value);
  // Through the shortest round-trip decimal text of the double (0.1 gives 0.1,
  // 1e-7 gives 0.0000001). NaN, infinities and magnitudes of 2^96 or more give
  // none; -0.0 gives an unsigned zero.
  static std::optional<Decimal> from_double(double value);

  Mantissa mantissa() const { return mantissa_; }
  int scale() const { return scale_; }
  bool is_negative() const { return negative_; }
  bool is_zero() const { return mantissa_ == 0; }
  // Above zero; cheaper than comparing with Decimal{}, which aligns scales.
  bool is_positive() const { return mantissa_ != 0 && !negative_; }

  // Sums, differences and products at the exact scale when it fits; past 96
  // bits at a scale above 0 the result drops digits, rounded half to even.
  // A result that cannot be held at all is a parse_error.
  Result<Decimal> add(const Decimal& other) const;
  Result<Decimal> sub(const Decimal& other) const;
  Result<Decimal> mul(const Decimal& other) const;
  // The exact quotient at the smallest scale that holds it when it terminates
  // within 28 places (10 / 4 = 2.5); otherwise the largest scale up to 28 that
  // fits, rounded half to even. Division by zero is a parse_error.
  Result<Decimal> div(const Decimal& other) const;

  Decimal negated() const;
  Decimal abs() const;
  // Rounded to at most `places` decimal places, half away from zero; a value
  // with fewer places is returned unchanged.
  Decimal round_half_away(int places) const;
  // Rounded to at most `places` decimal places, half to even.
  Decimal round_half_even(int places) const;
  // The same value at the smallest scale: trailing zeros of the fraction dropped.
  Decimal normalized() const;

  // Plain text that keeps the scale: "-10.00", "1500.50", "0.0025".
  std::string to_string() const;
  // The nearest double by the output's rule: integral and fractional parts
  // converted apart, added, and rounded back to `scale` places.
  double to_double() const;

  // Compare values, not representations: 1.5 == 1.50, and they hash alike.
  friend std::strong_ordering operator<=>(const Decimal& a, const Decimal& b);
  friend bool operator==(const Decimal& a, const Decimal& b) { return (a <=> b) == 0; }
  std::size_t hash() const;

 private:
  Mantissa mantissa_ = 0;
  std::uint8_t scale_ = 0;
  bool negative_ = false;
};

}  // namespace venra

template <>
struct std::hash<venra::Decimal> {
  std::size_t operator()(const venra::Decimal& d) const noexcept { return d.hash(); }
};
