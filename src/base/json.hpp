// The output value tree. Objects keep their keys in byte-wise ascending
// order at every depth, whatever the order of insertion, so the Python dicts
// built from it list their keys sorted.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace venra {

class JsonValue;
using JsonArray = std::vector<JsonValue>;
// std::string compares through char_traits<char>, which orders as unsigned
// bytes: exactly the byte-wise order the output needs.
using JsonObject = std::map<std::string, JsonValue, std::less<>>;

class JsonValue {
 public:
  using Storage = std::variant<std::nullptr_t, bool, std::uint64_t, std::int64_t, double, std::string,
                               JsonArray, JsonObject>;

  JsonValue() : v_(nullptr) {}
  JsonValue(std::nullptr_t) : v_(nullptr) {}                  // NOLINT
  JsonValue(bool b) : v_(b) {}                                // NOLINT
  JsonValue(double d) : v_(d) {}                              // NOLINT
  JsonValue(std::string s) : v_(std::move(s)) {}             // NOLINT
  JsonValue(std::string_view s) : v_(std::string(s)) {}      // NOLINT
  JsonValue(const char* s) : v_(std::string(s)) {}           // NOLINT
  JsonValue(JsonArray a) : v_(std::move(a)) {}                // NOLINT
  JsonValue(JsonObject o) : v_(std::move(o)) {}               // NOLINT
  // Integers are held unsigned unless negative.
  JsonValue(std::int64_t i) {                                 // NOLINT
    if (i < 0) v_ = i; else v_ = static_cast<std::uint64_t>(i);
  }
  JsonValue(int i) : JsonValue(static_cast<std::int64_t>(i)) {}                  // NOLINT
  JsonValue(std::uint64_t u) : v_(u) {}                                          // NOLINT
  JsonValue(unsigned u) : v_(static_cast<std::uint64_t>(u)) {}                   // NOLINT

  static JsonValue object() { return JsonValue(JsonObject{}); }
  static JsonValue array() { return JsonValue(JsonArray{}); }

  bool is_null() const { return std::holds_alternative<std::nullptr_t>(v_); }
  bool is_bool() const { return std::holds_alternative<bool>(v_); }
  bool is_string() const { return std::holds_alternative<std::string>(v_); }
  bool is_array() const { return std::holds_alternative<JsonArray>(v_); }
  bool is_object() const { return std::holds_alternative<JsonObject>(v_); }
  bool is_number() const {
    return std::holds_alternative<std::uint64_t>(v_) || std::holds_alternative<std::int64_t>(v_) ||
           std::holds_alternative<double>(v_);
  }

  const std::string& as_string() const { return std::get<std::string>(v_); }
  std::string& as_string() { return std::get<std::string>(v_); }
  const JsonArray& as_array() const { return std::get<JsonArray>(v_); }
  JsonArray& as_array() { return std::get<JsonArray>(v_); }
  const JsonObject& as_object() const { return std::get<JsonObject>(v_); }
  JsonObject& as_object() { return std::get<JsonObject>(v_); }

  // Object member access; inserting a key that is present replaces its value.
  JsonValue& set(std::string_view key, JsonValue value) {
    auto& obj = as_object();
    auto it = obj.find(key);
    if (it == obj.end()) return obj.emplace(std::string(key), std::move(value)).first->second;
    it->second = std::move(value);
    return it->second;
  }
  const JsonValue* find(std::string_view key) const {
    const auto& obj = as_object();
    auto it = obj.find(key);
    return it == obj.end() ? nullptr : &it->second;
  }
  JsonValue* find(std::string_view key) {
    auto& obj = as_object();
    auto it = obj.find(key);
    return it == obj.end() ? nullptr : &it->second;
  }
  void push_back(JsonValue value) { as_array().push_back(std::move(value)); }

  const Storage& storage() const { return v_; }
  Storage& storage() { return v_; }

  friend bool operator==(const JsonValue& a, const JsonValue& b) { return a.v_ == b.v_; }

 private:
  Storage v_;
};

}  // namespace venra
