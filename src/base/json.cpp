/*
 * Builds a JsonValue tree from the stream of ValueSink calls, keeping a stack of open arrays and
 * objects. Each value, scalar or finished container, is placed in the innermost open one, or
 * becomes the root when none is open.
 */
#include "base/json.hpp"

namespace venra {

JsonTreeSink::JsonTreeSink() = default;
JsonTreeSink::~JsonTreeSink() = default;

void JsonTreeSink::add(JsonValue value) {
  if (open_.empty()) {
    root_ = std::move(value);
    return;
  }
  // In an object the value is stored under the key last given to key(); set replaces a repeated
  // key.
  Open& parent = open_.back();
  if (parent.value.is_array()) parent.value.push_back(std::move(value));
  else parent.value.set(parent.key, std::move(value));
}

void JsonTreeSink::null() { add(JsonValue()); }
void JsonTreeSink::boolean(bool value) { add(JsonValue(value)); }
void JsonTreeSink::integer(std::int64_t value) { add(JsonValue(value)); }
void JsonTreeSink::unsigned_integer(std::uint64_t value) { add(JsonValue(value)); }
void JsonTreeSink::number(double value) { add(JsonValue(value)); }
void JsonTreeSink::text(std::string_view value) { add(JsonValue(value)); }
void JsonTreeSink::name(std::string_view value) { add(JsonValue(value)); }
void JsonTreeSink::begin_array() { open_.push_back(Open{JsonValue::array(), {}}); }
void JsonTreeSink::begin_object() { open_.push_back(Open{JsonValue::object(), {}}); }
void JsonTreeSink::key(std::string_view key, bool) { open_.back().key.assign(key); }

// Popping before add makes the finished container go into its parent rather than into itself.
void JsonTreeSink::close() {
  JsonValue done = std::move(open_.back().value);
  open_.pop_back();
  add(std::move(done));
}
void JsonTreeSink::end_array() { close(); }
void JsonTreeSink::end_object() { close(); }

// Moves the root out, so a second call returns a moved-from value.
JsonValue JsonTreeSink::take() { return std::move(root_); }

}  // namespace venra
