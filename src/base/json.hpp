// Output values: the stream of calls in which a document is written
// (ValueSink), and a tree (JsonValue) for code that wants to hold and look at
// a written document. Objects keep their keys in byte-wise ascending order at
// every depth, whatever the order of writing, so the Python dicts built from
// either list their keys sorted.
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

// Where a document goes as it is written, with no tree in between: the
// Python binding builds its objects straight from these calls. A value is one
// scalar call, or begin_array ... end_array around its elements, or
// begin_object ... end_object around key-value pairs (each `key` followed by
// one value). Whatever order the keys come in, the sink lists an object's
// keys in byte-wise ascending order; a key written twice keeps its last value.
class ValueSink {
 public:
  virtual ~ValueSink() = default;

  virtual void null() = 0;
  virtual void boolean(bool value) = 0;
  virtual void integer(std::int64_t value) = 0;
  virtual void unsigned_integer(std::uint64_t value) = 0;
  virtual void number(double value) = 0;
  // Text from a statement: any bytes, valid UTF-8 or not.
  virtual void text(std::string_view value) = 0;
  // Text this program spells itself (an enumeration's written form): one of
  // a small fixed set of string literals, so a sink may make each once and
  // reuse it, and know it again by the address of its bytes.
  virtual void name(std::string_view value) = 0;
  virtual void begin_array() = 0;
  virtual void end_array() = 0;
  virtual void begin_object() = 0;
  // `fixed` keys are this program's own field names, string literals like
  // the names above; other keys are printed on the statement (a card owner,
  // a rate column) and may be anything.
  virtual void key(std::string_view key, bool fixed) = 0;
  virtual void end_object() = 0;
};

// A sink that builds the JsonValue tree of what is written to it.
class JsonTreeSink final : public ValueSink {
 public:
  JsonTreeSink();
  ~JsonTreeSink() override;

  void null() override;
  void boolean(bool value) override;
  void integer(std::int64_t value) override;
  void unsigned_integer(std::uint64_t value) override;
  void number(double value) override;
  void text(std::string_view value) override;
  void name(std::string_view value) override;
  void begin_array() override;
  void end_array() override;
  void begin_object() override;
  void key(std::string_view key, bool fixed) override;
  void end_object() override;

  // The one complete value written; null when nothing was.
  JsonValue take();

 private:
  void add(JsonValue value);
  void close();

  struct Open {
    JsonValue value;
    std::string key;  // of the member being written, in an object
  };
  std::vector<Open> open_;
  JsonValue root_;
};

}  // namespace venra
