#include "models/writing.hpp"

#include <cmath>

namespace venra {

JsonValue decimal_value(const Decimal& value) {
  return number_value(value.to_double());
}

JsonValue number_value(double value) { return std::isfinite(value) ? JsonValue(value) : JsonValue(); }

JsonValue date_value(const Date& value) { return JsonValue(format_date(value)); }

JsonValue datetime_value(const UtcDateTime& value) {
  auto text = format_rfc3339(value);
  if (!text) return JsonValue();
  return JsonValue(std::move(*text));
}

}  // namespace venra
