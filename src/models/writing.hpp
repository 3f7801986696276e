// How record fields become output values; shared by the record writers.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "base/dates.hpp"
#include "base/decimal.hpp"
#include "base/json.hpp"

namespace venra {

// A decimal as the nearest double by the output's rule; a value with no
// finite double becomes null.
JsonValue decimal_value(const Decimal& value);
// A double as a number; null when it is not finite.
JsonValue number_value(double value);
// "%Y-%m-%d".
JsonValue date_value(const Date& value);
// RFC 3339 in UTC with "Z"; null for an instant outside the calendar, which
// the writers below leave out instead.
JsonValue datetime_value(const UtcDateTime& value);

// One object under construction. `put` writes a key always; `put_if` leaves
// the key out when the value is absent, so the record writers read like the
// field tables they follow.
class ObjectWriter {
 public:
  ObjectWriter() : object_(JsonValue::object()) {}

  ObjectWriter& put(std::string_view key, JsonValue value) {
    object_.set(key, std::move(value));
    return *this;
  }
  ObjectWriter& put(std::string_view key, const Decimal& value) { return put(key, decimal_value(value)); }
  ObjectWriter& put(std::string_view key, const Date& value) { return put(key, date_value(value)); }
  ObjectWriter& put(std::string_view key, const std::string& value) { return put(key, JsonValue(value)); }
  ObjectWriter& put(std::string_view key, const std::vector<std::string>& values) {
    JsonValue array = JsonValue::array();
    for (const auto& v : values) array.push_back(v);
    return put(key, std::move(array));
  }

  // Enumerations and nested records, through their to_json overload.
  template <class T>
    requires requires(const T& v) { JsonValue(to_json(v)); }
  ObjectWriter& put(std::string_view key, const T& value) {
    return put(key, JsonValue(to_json(value)));
  }
  template <class T>
    requires requires(const T& v) { JsonValue(to_json(v)); }
  ObjectWriter& put(std::string_view key, const std::vector<T>& values) {
    JsonValue array = JsonValue::array();
    for (const T& v : values) array.push_back(to_json(v));
    return put(key, std::move(array));
  }

  template <class T>
  ObjectWriter& put_if(std::string_view key, const std::optional<T>& value) {
    if (value) put(key, *value);
    return *this;
  }
  // An instant the calendar cannot write is left out rather than made up.
  ObjectWriter& put_if(std::string_view key, const std::optional<UtcDateTime>& value) {
    if (!value) return *this;
    JsonValue text = datetime_value(*value);
    if (!text.is_null()) put(key, std::move(text));
    return *this;
  }

  JsonValue take() { return std::move(object_); }

 private:
  JsonValue object_;
};

// The envelope every account record shares: its type, masked number and
// version, the linked reference (the mutual-fund record always writes its
// own; the others leave it out when absent), then the profile, summary,
// transactions and extension, each left out when absent.
template <class Account>
JsonValue account_to_json(const Account& account, JsonValue type) {
  ObjectWriter writer;
  writer.put("type", std::move(type))
      .put("maskedAccNumber", account.maskedAccNumber)
      .put("version", JsonValue(account.version));
  if constexpr (std::is_same_v<std::remove_cvref_t<decltype(account.linkedAccRef)>, std::string>) {
    writer.put("linkedAccRef", account.linkedAccRef);
  } else {
    writer.put_if("linkedAccRef", account.linkedAccRef);
  }
  return writer.put_if("profile", account.profile)
      .put_if("summary", account.summary)
      .put_if("transactions", account.transactions)
      .put_if("venra", account.venra)
      .take();
}

}  // namespace venra
