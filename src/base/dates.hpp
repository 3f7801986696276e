// Calendar dates and UTC instants. Statement dates are local to India
// (+05:30); the helpers that convert between them live with the model.
#pragma once

#include <compare>
#include <cstdint>

namespace venra {

// A proleptic Gregorian calendar date.
struct Date {
  std::int32_t year = 1970;
  std::uint8_t month = 1;  // 1..12
  std::uint8_t day = 1;    // 1..31
  friend auto operator<=>(const Date&, const Date&) = default;
};

// An instant: seconds since 1970-01-01T00:00:00Z and a fraction of a second.
struct UtcDateTime {
  std::int64_t seconds = 0;
  std::uint32_t nanoseconds = 0;
  friend auto operator<=>(const UtcDateTime&, const UtcDateTime&) = default;
};

}  // namespace venra
