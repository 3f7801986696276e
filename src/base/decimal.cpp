#include "base/decimal.hpp"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <string_view>
#include <system_error>

namespace venra {
namespace {

using u128 = Decimal::Mantissa;

constexpr u128 kMantissaLimit = u128{1} << 96;

constexpr std::array<u128, 39> make_powers_of_ten() {
  std::array<u128, 39> powers{};
  powers[0] = 1;
  for (std::size_t i = 1; i < powers.size(); ++i) powers[i] = powers[i - 1] * 10;
  return powers;
}
constexpr std::array<u128, 39> kPow10 = make_powers_of_ten();

// An unsigned integer wide enough for every intermediate the arithmetic makes:
// a 96-bit mantissa times 10^57 (the dividend of a division) stays below 2^286.
class Wide {
 public:
  static constexpr std::size_t kLimbs = 10;

  Wide() = default;
  explicit Wide(u128 value) {
    for (std::size_t i = 0; i < 4; ++i) limb_[i] = static_cast<std::uint32_t>(value >> (32 * i));
  }

  bool fits_mantissa() const {
    for (std::size_t i = 3; i < kLimbs; ++i) {
      if (limb_[i] != 0) return false;
    }
    return true;
  }
  // Only meaningful when fits_mantissa().
  u128 low() const {
    return u128{limb_[0]} | (u128{limb_[1]} << 32) | (u128{limb_[2]} << 64) | (u128{limb_[3]} << 96);
  }
  bool is_zero() const {
    for (auto l : limb_) {
      if (l != 0) return false;
    }
    return true;
  }
  bool is_odd() const { return (limb_[0] & 1U) != 0; }

  void multiply_small(std::uint32_t factor) {
    std::uint64_t carry = 0;
    for (auto& l : limb_) {
      const std::uint64_t product = std::uint64_t{l} * factor + carry;
      l = static_cast<std::uint32_t>(product);
      carry = product >> 32;
    }
    if (carry != 0) throw InternalError("decimal intermediate exceeded its width");
  }
  void multiply_pow10(int exponent) {
    while (exponent >= 9) {
      multiply_small(1000000000U);
      exponent -= 9;
    }
    if (exponent > 0) multiply_small(static_cast<std::uint32_t>(kPow10[static_cast<std::size_t>(exponent)]));
  }

  // Divides in place by a divisor below 2^96 and returns the remainder. The
  // running remainder stays below the divisor, so shifting in one 32-bit limb
  // still fits 128 bits.
  u128 divide(u128 divisor) {
    u128 remainder = 0;
    for (std::size_t i = kLimbs; i-- > 0;) {
      const u128 current = (remainder << 32) | limb_[i];
      limb_[i] = static_cast<std::uint32_t>(current / divisor);
      remainder = current % divisor;
    }
    return remainder;
  }

  void add(const Wide& other) {
    std::uint64_t carry = 0;
    for (std::size_t i = 0; i < kLimbs; ++i) {
      const std::uint64_t sum = std::uint64_t{limb_[i]} + other.limb_[i] + carry;
      limb_[i] = static_cast<std::uint32_t>(sum);
      carry = sum >> 32;
    }
    if (carry != 0) throw InternalError("decimal intermediate exceeded its width");
  }
  // Requires *this >= other.
  void subtract(const Wide& other) {
    std::int64_t borrow = 0;
    for (std::size_t i = 0; i < kLimbs; ++i) {
      std::int64_t diff = std::int64_t{limb_[i]} - other.limb_[i] - borrow;
      borrow = diff < 0 ? 1 : 0;
      if (diff < 0) diff += std::int64_t{1} << 32;
      limb_[i] = static_cast<std::uint32_t>(diff);
    }
  }
  void add_one() { add(Wide(1)); }

  static Wide product(u128 a, u128 b) {
    const Wide wa(a);
    const Wide wb(b);
    Wide result;
    for (std::size_t i = 0; i < 4; ++i) {
      std::uint64_t carry = 0;
      for (std::size_t j = 0; j < 4; ++j) {
        const std::uint64_t cell = std::uint64_t{wa.limb_[i]} * wb.limb_[j] + result.limb_[i + j] + carry;
        result.limb_[i + j] = static_cast<std::uint32_t>(cell);
        carry = cell >> 32;
      }
      result.limb_[i + 4] = static_cast<std::uint32_t>(carry);
    }
    return result;
  }

  friend std::strong_ordering operator<=>(const Wide& a, const Wide& b) {
    for (std::size_t i = kLimbs; i-- > 0;) {
      if (a.limb_[i] != b.limb_[i]) return a.limb_[i] <=> b.limb_[i];
    }
    return std::strong_ordering::equal;
  }

 private:
  std::array<std::uint32_t, kLimbs> limb_{};
};

struct Fitted {
  u128 mantissa;
  int scale;
};

// Brings an exact magnitude at `scale` (with `inexact` telling whether
// nonzero digits were already lost below it) into the representable range:
// scale at most 28 and a mantissa below 2^96, dropping as few digits as that
// needs and rounding half to even. None when even scale 0 cannot hold it.
std::optional<Fitted> fit(Wide value, int scale, bool inexact) {
  int last_dropped = 0;
  bool dropped_any = false;
  for (;;) {
    while (scale > Decimal::kMaxScale || !value.fits_mantissa()) {
      if (scale == 0) return std::nullopt;
      inexact = inexact || last_dropped != 0;
      last_dropped = static_cast<int>(value.divide(10));
      dropped_any = true;
      --scale;
    }
    if (!dropped_any) return Fitted{value.low(), scale};
    const bool round_up = last_dropped > 5 || (last_dropped == 5 && (inexact || value.is_odd()));
    if (!round_up) return Fitted{value.low(), scale};
    value.add_one();
    if (value.fits_mantissa()) return Fitted{value.low(), scale};
    // Rounding carried to exactly 2^96, whose last digit is 6: one more
    // digit goes, and it rounds up without any tie.
    inexact = false;
    last_dropped = 0;
  }
}

Decimal make(u128 mantissa, int scale, bool negative) {
  auto d = Decimal::from_parts(mantissa, scale, negative);
  if (!d) throw InternalError("decimal arithmetic built an unrepresentable value");
  return *d;
}

// Magnitudes brought to the larger of the two scales.
std::pair<Wide, Wide> aligned(const Decimal& a, const Decimal& b) {
  Wide wa(a.mantissa());
  Wide wb(b.mantissa());
  if (a.scale() < b.scale()) wa.multiply_pow10(b.scale() - a.scale());
  if (b.scale() < a.scale()) wb.multiply_pow10(a.scale() - b.scale());
  return {wa, wb};
}

ParseError out_of_range(const Decimal& a, std::string_view op, const Decimal& b) {
  return ParseError::parse_error("amount out of range: " + a.to_string() + " " + std::string(op) + " " +
                                 b.to_string());
}

Decimal round_to(const Decimal& d, int places, bool half_even) {
  if (places < 0) places = 0;
  if (d.scale() <= places) return d;
  const u128 divisor = kPow10[static_cast<std::size_t>(d.scale() - places)];
  u128 quotient = d.mantissa() / divisor;
  const u128 remainder = d.mantissa() % divisor;
  const u128 twice = remainder * 2;  // remainder < 10^28, so no overflow
  const bool round_up = twice > divisor || (twice == divisor && (!half_even || (quotient & 1) != 0));
  if (round_up) ++quotient;  // quotient <= (2^96 - 1) / 10, so it still fits
  return make(quotient, places, d.is_negative());
}

}  // namespace

std::optional<Decimal> Decimal::from_parts(Mantissa mantissa, int scale, bool negative) {
  if (mantissa >= kMantissaLimit || scale < 0 || scale > kMaxScale) return std::nullopt;
  Decimal d;
  d.mantissa_ = mantissa;
  d.scale_ = static_cast<std::uint8_t>(scale);
  d.negative_ = negative && mantissa != 0;
  return d;
}

Decimal Decimal::from_int(std::int64_t value) {
  const bool negative = value < 0;
  // Negating through unsigned keeps INT64_MIN well defined.
  const std::uint64_t magnitude = negative ? ~static_cast<std::uint64_t>(value) + 1 : static_cast<std::uint64_t>(value);
  return make(magnitude, 0, negative);
}

std::optional<Decimal> Decimal::from_double(double value) {
  if (!std::isfinite(value) || std::fabs(value) >= 0x1p96) return std::nullopt;
  // Shortest round-trip digits in scientific form: "d.ddde-07".
  char buffer[64];
  const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
  if (ec != std::errc()) return std::nullopt;
  const std::string_view text(buffer, static_cast<std::size_t>(end - buffer));
  const std::size_t e = text.find('e');
  if (e == std::string_view::npos) return std::nullopt;

  u128 digits = 0;
  int digit_count = 0;
  bool negative = false;
  for (char c : text.substr(0, e)) {
    if (c == '-') negative = true;
    if (c >= '0' && c <= '9') {
      digits = digits * 10 + static_cast<unsigned>(c - '0');
      ++digit_count;
    }
  }
  int exponent = 0;
  const std::string_view exp_text = text.substr(e + 1);
  std::from_chars(exp_text.data() + (exp_text.front() == '+' ? 1 : 0), exp_text.data() + exp_text.size(), exponent);

  const int shift = exponent - (digit_count - 1);
  if (shift >= 0) {
    if (shift > 38) return std::nullopt;
    const Wide magnitude = [&] {
      Wide w(digits);
      w.multiply_pow10(shift);
      return w;
    }();
    if (!magnitude.fits_mantissa()) return std::nullopt;
    return from_parts(magnitude.low(), 0, negative);
  }
  int scale = -shift;
  if (scale > kMaxScale) {
    // The text has more places than a decimal holds; keep 28, as parsing the
    // text would, rounding half away from zero.
    const int drop = scale - kMaxScale;
    if (drop > 38) {
      digits = 0;
    } else {
      const u128 divisor = kPow10[static_cast<std::size_t>(drop)];
      const u128 remainder = digits % divisor;
      digits /= divisor;
      if (remainder * 2 >= divisor) ++digits;
    }
    scale = kMaxScale;
  }
  return from_parts(digits, scale, negative);
}

Result<Decimal> Decimal::add(const Decimal& other) const {
  if (scale_ == other.scale_) {
    // Running balances add amounts of one scale: two 96-bit magnitudes fit
    // 128 bits, so the wide path is needed only when the sum overflows.
    u128 magnitude;
    bool negative = negative_;
    if (negative_ == other.negative_) {
      magnitude = mantissa_ + other.mantissa_;
    } else if (mantissa_ >= other.mantissa_) {
      magnitude = mantissa_ - other.mantissa_;
    } else {
      magnitude = other.mantissa_ - mantissa_;
      negative = other.negative_;
    }
    if (magnitude < kMantissaLimit) return make(magnitude, scale_, negative);
  }
  auto [a, b] = aligned(*this, other);
  const int scale = std::max(scale_, other.scale_);
  bool negative = negative_;
  if (negative_ == other.negative_) {
    a.add(b);
  } else if (a >= b) {
    a.subtract(b);
  } else {
    b.subtract(a);
    a = b;
    negative = other.negative_;
  }
  const auto fitted = fit(a, scale, false);
  if (!fitted) return out_of_range(*this, "+", other);
  return make(fitted->mantissa, fitted->scale, negative);
}

Result<Decimal> Decimal::sub(const Decimal& other) const {
  auto result = add(other.negated());
  if (!result.ok()) return out_of_range(*this, "-", other);
  return result;
}

Result<Decimal> Decimal::mul(const Decimal& other) const {
  constexpr u128 k64 = u128{1} << 64;
  if (mantissa_ < k64 && other.mantissa_ < k64 && scale_ + other.scale_ <= kMaxScale) {
    const u128 product = mantissa_ * other.mantissa_;
    if (product < kMantissaLimit) return make(product, scale_ + other.scale_, negative_ != other.negative_);
  }
  const auto fitted = fit(Wide::product(mantissa_, other.mantissa_), scale_ + other.scale_, false);
  if (!fitted) return out_of_range(*this, "*", other);
  return make(fitted->mantissa, fitted->scale, negative_ != other.negative_);
}

Result<Decimal> Decimal::div(const Decimal& other) const {
  if (other.is_zero()) {
    return ParseError::parse_error("amount out of range: division by zero in " + to_string() + " / " +
                                   other.to_string());
  }
  // The quotient at one place beyond the finest scale, so that rounding at
  // 28 places sees its next digit; the remainder tells whether more follow.
  constexpr int kWorkingScale = kMaxScale + 1;
  Wide quotient(mantissa_);
  quotient.multiply_pow10(kWorkingScale - scale_ + other.scale_);
  const bool inexact = quotient.divide(other.mantissa_) != 0;
  int scale = kWorkingScale;
  if (!inexact) {
    while (scale > 0) {
      Wide shorter = quotient;
      if (shorter.divide(10) != 0) break;
      quotient = shorter;
      --scale;
    }
  }
  const auto fitted = fit(quotient, scale, inexact);
  if (!fitted) return out_of_range(*this, "/", other);
  return make(fitted->mantissa, fitted->scale, negative_ != other.negative_);
}

Decimal Decimal::negated() const { return make(mantissa_, scale_, !negative_); }

Decimal Decimal::abs() const { return make(mantissa_, scale_, false); }

Decimal Decimal::round_half_away(int places) const { return round_to(*this, places, false); }

Decimal Decimal::round_half_even(int places) const { return round_to(*this, places, true); }

Decimal Decimal::normalized() const {
  u128 mantissa = mantissa_;
  int scale = scale_;
  while (scale > 0 && mantissa % 10 == 0) {
    mantissa /= 10;
    --scale;
  }
  return make(mantissa, scale, negative_);
}

std::string Decimal::to_string() const {
  std::string digits;
  u128 rest = mantissa_;
  do {
    digits.push_back(static_cast<char>('0' + static_cast<int>(rest % 10)));
    rest /= 10;
  } while (rest != 0);
  while (digits.size() < static_cast<std::size_t>(scale_) + 1) digits.push_back('0');
  std::string out;
  out.reserve(digits.size() + 2);
  if (negative_) out.push_back('-');
  for (std::size_t i = digits.size(); i-- > 0;) {
    out.push_back(digits[i]);
    if (i == scale_ && i != 0) out.push_back('.');
  }
  return out;
}

namespace {

// The amount mantissa / unit as a double, in whichever width holds both.
template <class Unsigned>
double scaled_magnitude(Unsigned mantissa, Unsigned unit) {
  const Unsigned fraction = mantissa % unit;
  const double unit_as_double = static_cast<double>(unit);
  double magnitude = static_cast<double>(mantissa / unit) + static_cast<double>(fraction) / unit_as_double;
  // Adding the parts can leave the sum a hair off the amount; rounding back
  // to the amount's own places lands on the double nearest to it.
  if (fraction != 0) magnitude = std::round(magnitude * unit_as_double) / unit_as_double;
  return magnitude;
}

}  // namespace

double Decimal::to_double() const {
  double magnitude;
  if (scale_ == 0) {
    magnitude = static_cast<double>(mantissa_);
  } else if (mantissa_ <= UINT64_MAX && scale_ <= 19) {
    // Every amount a statement prints fits in 64 bits, where the division is
    // many times quicker than in 128; the values, and so the double, are the
    // same.
    magnitude = scaled_magnitude(static_cast<std::uint64_t>(mantissa_), static_cast<std::uint64_t>(kPow10[scale_]));
  } else {
    magnitude = scaled_magnitude(mantissa_, kPow10[scale_]);
  }
  return negative_ ? -magnitude : magnitude;
}

std::strong_ordering operator<=>(const Decimal& a, const Decimal& b) {
  if (a.negative_ != b.negative_) return a.negative_ ? std::strong_ordering::less : std::strong_ordering::greater;
  std::strong_ordering magnitude = a.mantissa_ <=> b.mantissa_;
  if (a.scale_ != b.scale_) {
    // Amounts (and the zero readers compare them with) are far below 2^64 and
    // a few places apart: below 2^64 and within 19 places, either magnitude
    // brought to the other's scale stays below 2^128, with no wide number.
    constexpr u128 kNarrow = u128{1} << 64;
    const int places = a.scale_ > b.scale_ ? a.scale_ - b.scale_ : b.scale_ - a.scale_;
    if (a.mantissa_ < kNarrow && b.mantissa_ < kNarrow && places <= 19) {
      const u128 wa = a.scale_ < b.scale_ ? a.mantissa_ * kPow10[static_cast<std::size_t>(places)] : a.mantissa_;
      const u128 wb = b.scale_ < a.scale_ ? b.mantissa_ * kPow10[static_cast<std::size_t>(places)] : b.mantissa_;
      magnitude = wa <=> wb;
    } else {
      const auto [wa, wb] = aligned(a, b);
      magnitude = wa <=> wb;
    }
  }
  if (a.negative_) return 0 <=> magnitude;
  return magnitude;
}

std::size_t Decimal::hash() const {
  const Decimal n = normalized();
  const auto low = static_cast<std::uint64_t>(n.mantissa_);
  const auto high = static_cast<std::uint64_t>(n.mantissa_ >> 64);
  std::size_t h = std::hash<std::uint64_t>{}(low);
  h ^= std::hash<std::uint64_t>{}(high) + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
  h ^= std::hash<std::uint64_t>{}((std::uint64_t{n.scale_} << 1) | (n.negative_ ? 1U : 0U)) + 0x9e3779b97f4a7c15ULL +
       (h << 6) + (h >> 2);
  return h;
}

}  // namespace venra
