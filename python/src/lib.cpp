// The module's face to Python, on the stable ABI: reads the arguments, calls
// the core, converts its value tree, raises. No parsing and no policy here.
#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include <algorithm>
#include <bit>
#include <cassert>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/json.hpp"
#include "detect/detection.hpp"
#include "error/error.hpp"
#include "models/serializer.hpp"
#include "models/writing.hpp"
#include "pipeline/pipeline.hpp"
#include "registry/registry.hpp"

namespace {

using namespace venra;

constexpr const char* kVersion = "0.8.1";

PyObject* g_parse_error_type = nullptr;
PyObject* g_internal_error_type = nullptr;
bool g_module_created = false;

// A new reference that is released when it goes out of scope.
class Ref {
 public:
  Ref() = default;
  explicit Ref(PyObject* object) : object_(object) {}
  ~Ref() { Py_XDECREF(object_); }
  Ref(const Ref&) = delete;
  Ref& operator=(const Ref&) = delete;
  Ref& operator=(Ref&& other) noexcept {
    if (this != &other) {
      Py_XDECREF(object_);
      object_ = other.release();
    }
    return *this;
  }
  PyObject* get() const { return object_; }
  PyObject* release() {
    PyObject* o = object_;
    object_ = nullptr;
    return o;
  }
  explicit operator bool() const { return object_ != nullptr; }

 private:
  PyObject* object_ = nullptr;
};

PyObject* parse_error_type() {
  if (g_parse_error_type == nullptr) {
    PyObject* type = PyErr_NewExceptionWithDoc("venra.VenraParseError",
                                               "Raised when a statement cannot be read or identified.",
                                               PyExc_Exception, nullptr);
    if (type == nullptr) return nullptr;
    if (g_parse_error_type == nullptr) {
      g_parse_error_type = type;
    } else {
      Py_DECREF(type);
    }
  }
  return g_parse_error_type;
}

// Broken invariants only; derived from BaseException so that no ordinary
// `except Exception` mistakes it for a file's fault.
PyObject* internal_error_type() {
  if (g_internal_error_type == nullptr) {
    g_internal_error_type = PyErr_NewException("venra.InternalError", PyExc_BaseException, nullptr);
  }
  return g_internal_error_type;
}

// Every C++ string becomes Python text this way, values and messages alike:
// with its length, so a U+0000 inside does not end it, and with invalid UTF-8
// mended to U+FFFD, so that a byte a decoder let through cannot turn a
// finished record into a UnicodeDecodeError.
PyObject* text_to_python(std::string_view text) {
  return PyUnicode_DecodeUTF8(text.data(), static_cast<Py_ssize_t>(text.size()), "replace");
}

void raise_internal(std::string_view text) {
  PyObject* type = internal_error_type();
  if (type == nullptr) return;  // the interpreter's own error stands
  Ref message(text_to_python(text));
  if (message) PyErr_SetObject(type, message.get());
}

PyObject* raise_parse_error(const ParseError& error, std::optional<std::string_view> filename) {
  PyObject* type = parse_error_type();
  if (type == nullptr) {
    raise_internal("Failed to initialize new exception type.");
    return nullptr;
  }
  const std::string message = error_message(error);
  Ref text(text_to_python(message));
  if (!text) return nullptr;
  Ref instance(PyObject_CallFunctionObjArgs(type, text.get(), nullptr));
  if (!instance) return nullptr;
  const std::string_view kind = kind_name(error.kind);
  Ref kind_text(text_to_python(kind));
  if (!kind_text || PyObject_SetAttrString(instance.get(), "kind", kind_text.get()) < 0) PyErr_Clear();
  const auto hint = filename_hint(filename);
  Ref format;
  if (hint) {
    const std::string_view id = format_id_text(*hint);
    format = Ref(text_to_python(id));
  } else {
    Py_INCREF(Py_None);
    format = Ref(Py_None);
  }
  if (!format || PyObject_SetAttrString(instance.get(), "format", format.get()) < 0) PyErr_Clear();
  PyErr_SetObject(type, instance.get());
  return nullptr;
}

// The texts this program spells itself (field names, enumeration names),
// each made once per process and shared by every dict that uses it. The set
// is small and fixed; the bound only guards against a caller that breaks the
// promise, and texts past it are made afresh.
class FixedTexts {
 public:
  // A new reference, or null with the Python error set. `text` is a string
  // literal, so the address and length of its bytes find it again without
  // hashing them.
  PyObject* get(std::string_view text) {
    Recent& recent = recent_[recent_slot(text.data())];
    if (recent.data == text.data() && recent.size == text.size()) {
      assert(recent.known != nullptr && *recent.known == text);
      Py_INCREF(recent.made);
      return recent.made;
    }
    auto found = texts_.find(text);
    if (found == texts_.end()) {
      PyObject* made = text_to_python(text);
      if (made == nullptr || texts_.size() >= kMostTexts) return made;
      PyUnicode_InternInPlace(&made);
      found = texts_.emplace(std::string(text), made).first;  // the table keeps this reference for the process
    }
    // Nodes of the table never move, so the slot may point at its key.
    recent = Recent{text.data(), text.size(), &found->first, found->second};
    Py_INCREF(found->second);
    return found->second;
  }

 private:
  static constexpr std::size_t kMostTexts = 4096;
  static constexpr std::size_t kRecentSlots = 1024;
  struct Hash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>()(text); }
  };
  struct Recent {
    const char* data = nullptr;
    std::size_t size = 0;
    const std::string* known = nullptr;
    PyObject* made = nullptr;
  };
  static std::size_t recent_slot(const char* data) {
    const auto address = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(data));
    return static_cast<std::size_t>((address * 0x9E3779B97F4A7C15ull) >> 54) % kRecentSlots;
  }

  std::unordered_map<std::string, PyObject*, Hash, std::equal_to<>> texts_;
  Recent recent_[kRecentSlots];
};

FixedTexts g_fixed_texts;

// An empty dict with `keys` put in in byte-wise order of their written bytes
// (stable, so repeats keep their written order), each with None; null with
// the Python error set. `order` is scratch space the caller keeps.
PyObject* dict_of_sorted_keys(const std::vector<PyObject*>& keys, const std::vector<std::string_view>& key_bytes,
                              std::vector<std::size_t>& order) {
  order.resize(keys.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return key_bytes[a] < key_bytes[b]; });
  Ref dict(PyDict_New());
  if (!dict) return nullptr;
  for (std::size_t i : order) {
    if (PyDict_SetItem(dict.get(), keys[i], Py_None) < 0) return nullptr;
  }
  return dict.release();
}

// The kinds of object this program writes, each known by the fixed keys
// written so far in their written order, and reached from the kind before it
// by the address of the next key's literal: every record of one kind is
// written with the same keys in the same order, so the kind of an object is
// followed member by member with one compare each, and no key is looked up
// by its text or hashed. The first object of a kind that ends makes its
// pattern, an empty dict with the keys in byte-wise order; every later one is
// a copy of it, or of the last object of its kind, with the values put in:
// copying takes the key table whole, where building it key by key would
// probe, insert and grow it for every record. Kinds, their keys and their
// patterns live for the process; their number is bounded like the texts, and
// an object past the bound is built by sorting its members instead.
class Shapes {
 public:
  struct Shape {
    // The keys (held for the process) and their written bytes, in written order.
    std::vector<PyObject*> keys;
    std::vector<std::string_view> key_bytes;
    PyObject* pattern = nullptr;
    // A key comes twice: the dict keeps the later value, so the earlier one
    // cannot be told from the dict's values.
    bool repeats_key = false;
    // The kind's place among all kinds, for what a document keeps per kind.
    std::size_t number = 0;
    struct Step {
      const char* data;
      std::size_t size;
      Shape* next;
    };
    std::vector<Step> steps;
  };

  Shape* root() { return &root_; }

  // The kind after `from` with the fixed key `key` added; null when there is
  // no room for another kind, or with the Python error set.
  Shape* step(Shape* from, std::string_view key) {
    for (const Shape::Step& step : from->steps) {
      if (step.data == key.data() && step.size == key.size()) {
        assert(step.next->key_bytes.back() == key);
        return step.next;
      }
    }
    return add_step(from, key);
  }

  // Kept out of line: the step taken for every member of every record stays
  // a few instructions, without the set-up this one needs.
  [[gnu::noinline]] Shape* add_step(Shape* from, std::string_view key) {
    if (shapes_.size() >= kMostShapes) return nullptr;
    PyObject* made = g_fixed_texts.get(key);
    if (made == nullptr) return nullptr;
    auto shape = std::make_unique<Shape>();
    shape->keys.reserve(from->keys.size() + 1);
    shape->keys = from->keys;
    shape->keys.push_back(made);  // the reference is the kind's for the process
    shape->key_bytes.reserve(from->key_bytes.size() + 1);
    shape->key_bytes = from->key_bytes;
    shape->key_bytes.push_back(key);
    shape->repeats_key =
        from->repeats_key || std::find(from->key_bytes.begin(), from->key_bytes.end(), key) != from->key_bytes.end();
    shape->number = shapes_.size() + 1;  // the root is 0
    from->steps.push_back(Shape::Step{key.data(), key.size(), shape.get()});
    shapes_.push_back(std::move(shape));
    return shapes_.back().get();
  }

  // A new dict holding the keys of `shape`, sorted, each with None; null with
  // the Python error set.
  PyObject* copy(Shape* shape) {
    if (shape->pattern == nullptr) {
      std::vector<std::size_t> order;  // a pattern is made once per kind of record
      shape->pattern = dict_of_sorted_keys(shape->keys, shape->key_bytes, order);
      if (shape->pattern == nullptr) return nullptr;
    }
    return PyDict_Copy(shape->pattern);
  }

 private:
  static constexpr std::size_t kMostShapes = 4096;
  Shape root_;
  std::vector<std::unique_ptr<Shape>> shapes_;
};

Shapes g_shapes;

// Builds Python objects straight from the written document. Each dict lists
// its keys in byte-wise order, whatever the writing order: an object of this
// program's own keys is a copy of its kind's pattern, any other has its
// members sorted before they go in. The gathering space of each depth is
// kept and reused, so a long statement allocates nothing here per record.
// After a Python failure (memory) every further call is ignored and take()
// gives null with the error set.
class PythonObjects final : public ValueSink {
 public:
  PythonObjects() = default;
  PythonObjects(const PythonObjects&) = delete;
  PythonObjects& operator=(const PythonObjects&) = delete;
  ~PythonObjects() override {
    for (Last& last : lasts_) Py_XDECREF(last.dict);
    for (Level& level : levels_) level.clear();
    Py_XDECREF(root_);
    for (auto& recent : integers_) Py_XDECREF(recent.made);
    for (auto& recent : numbers_) Py_XDECREF(recent.made);
    for (auto& recent : texts_) Py_XDECREF(recent.made);
  }

  void null() override {
    Py_INCREF(Py_None);
    add(Py_None);
  }
  void boolean(bool value) override { add(PyBool_FromLong(value ? 1 : 0)); }
  // A statement repeats many of its values row after row: the day of
  // transactions on one date, a card number or an owner on every row, a
  // round amount. Python's numbers and texts cannot change, so a value that
  // was just made is shared rather than made again; the dict holds the same
  // values, and fewer objects.
  void integer(std::int64_t value) override {
    Recent<std::int64_t>& recent = integers_[scalar_slot(static_cast<std::uint64_t>(value))];
    if (recent.made == nullptr || recent.value != value) {
      if (!recent.remember(value, PyLong_FromLongLong(value))) return add(nullptr);
    }
    Py_INCREF(recent.made);
    add(recent.made);
  }
  void unsigned_integer(std::uint64_t value) override { add(PyLong_FromUnsignedLongLong(value)); }
  void number(double value) override {
    const auto bits = std::bit_cast<std::uint64_t>(value);  // tells 0.0 from -0.0
    Recent<std::uint64_t>& recent = numbers_[scalar_slot(bits)];
    if (recent.made == nullptr || recent.value != bits) {
      if (!recent.remember(bits, PyFloat_FromDouble(value))) return add(nullptr);
    }
    Py_INCREF(recent.made);
    add(recent.made);
  }
  // Texts are remembered by the field they were written under, and only
  // short ones: the texts a statement repeats (a card number, an owner) are
  // short, and a long one is nearly always new.
  void text(std::string_view value) override {
    RecentText* recent = value.size() <= kRecentTextBytes ? recent_text() : nullptr;
    if (recent == nullptr) return add(text_to_python(value));
    PyObject* key = levels_[depth_ - 1].key;
    if (recent->made == nullptr || recent->key != key || recent->size != value.size() ||
        (!value.empty() && std::memcmp(recent->bytes, value.data(), value.size()) != 0)) {
      PyObject* made = text_to_python(value);
      if (made == nullptr) return add(nullptr);
      Py_XDECREF(recent->made);
      recent->made = made;
      recent->key = key;
      recent->size = value.size();
      if (!value.empty()) std::memcpy(recent->bytes, value.data(), value.size());
    }
    Py_INCREF(recent->made);
    add(recent->made);
  }
  void name(std::string_view value) override { add(g_fixed_texts.get(value)); }

  void begin_array() override { open(false); }
  void begin_object() override { open(true); }

  void key(std::string_view key, bool fixed) override {
    if (failed_) return;
    Level& level = levels_[depth_ - 1];
    level.next_fixed = fixed;
    if (level.shape != nullptr && fixed) {
      if (Shapes::Shape* next = g_shapes.step(level.shape, key)) {
        level.shape = next;
        level.key = next->keys.back();  // borrowed: the kind holds it
        return;
      }
    }
    key_past_kinds(level, key, fixed);
  }

  void end_array() override {
    if (failed_) return;
    Level& level = levels_[--depth_];
    PyObject* list = PyList_New(static_cast<Py_ssize_t>(level.values.size()));
    if (list != nullptr) {
      for (std::size_t i = 0; i < level.values.size(); ++i) {
        PyList_SetItem(list, static_cast<Py_ssize_t>(i), level.values[i]);  // steals the reference
      }
      level.values.clear();
    }
    level.clear();
    add(list);
  }

  void end_object() override {
    if (failed_) return;
    Level& level = levels_[--depth_];
    Shapes::Shape* shape = level.shape;
    const std::vector<PyObject*>& keys = shape != nullptr ? shape->keys : level.keys;
    // Of a kind with no key twice, the last object of it in this document.
    Last* last = shape != nullptr && !shape->repeats_key ? &last_of(*shape) : nullptr;
    PyObject* dict = nullptr;
    if (keys.size() != level.values.size()) {
      raise_internal("an object member was written without its key or its value");
    } else if (shape == nullptr) {
      dict = dict_of_sorted_keys(keys, level.key_bytes, order_);
    } else if (last != nullptr && last->dict != nullptr) {
      dict = PyDict_Copy(last->dict);
    } else {
      dict = g_shapes.copy(shape);
    }
    // Put in by key, in the written order, so that of two members with one
    // key the later stays. A dict copied from the last of its kind, or from
    // the pattern's Nones, already holds the very values that repeat (a type,
    // a mode, the day, a null), and putting them in again is the dearest
    // step of building a row: only the values that differ go in.
    const bool from_last = last != nullptr && last->dict != nullptr;
    for (std::size_t i = 0; dict != nullptr && i < level.values.size(); ++i) {
      PyObject* held = from_last ? last->values[i] : last != nullptr ? Py_None : nullptr;
      if (level.values[i] != held && PyDict_SetItem(dict, keys[i], level.values[i]) < 0) Py_CLEAR(dict);
    }
    if (dict != nullptr && last != nullptr) remember(*last, dict, level.values);
    level.clear();
    add(dict);
  }

  // The finished value (a new reference), or null with the Python error set.
  PyObject* take() {
    if (failed_ || root_ == nullptr) {
      if (!PyErr_Occurred()) raise_internal("the document was not written whole");
      return nullptr;
    }
    PyObject* root = root_;
    root_ = nullptr;
    return root;
  }

 private:
  // An open array or object. The values (new references) of either are kept
  // in written order. An object of fixed keys only follows its kind, which
  // holds its keys; any other keeps its keys (new references) beside the
  // values, with their written bytes (which outlive the object) to sort by.
  struct Level {
    bool object = false;
    Shapes::Shape* shape = nullptr;
    std::vector<PyObject*> values;
    std::vector<PyObject*> keys;
    std::vector<std::string_view> key_bytes;
    // The key of the member whose value comes next: borrowed while the object
    // follows its kind, a new reference otherwise.
    PyObject* key = nullptr;
    std::string_view next_key_bytes;
    bool next_fixed = true;

    void clear() {
      for (PyObject* value : values) Py_DECREF(value);
      values.clear();
      for (PyObject* k : keys) Py_DECREF(k);
      keys.clear();
      key_bytes.clear();
      if (shape == nullptr) Py_XDECREF(key);
      key = nullptr;
      shape = nullptr;
    }
  };

  static constexpr std::size_t kRecentScalars = 64;
  template <class Value>
  struct Recent {
    Value value{};
    PyObject* made = nullptr;

    // Takes over `made`; false when it is null.
    bool remember(Value new_value, PyObject* new_made) {
      if (new_made == nullptr) return false;
      Py_XDECREF(made);
      made = new_made;
      value = new_value;
      return true;
    }
  };
  static constexpr std::size_t kRecentTextBytes = 40;
  struct RecentText {
    PyObject* key = nullptr;
    PyObject* made = nullptr;
    std::size_t size = 0;
    char bytes[kRecentTextBytes];
  };

  static std::size_t scalar_slot(std::uint64_t value) {
    return static_cast<std::size_t>((value * 0x9E3779B97F4A7C15ull) >> 58) % kRecentScalars;
  }

  // The remembered text of the member whose value comes next; none outside
  // an object or under a printed key.
  RecentText* recent_text() {
    if (failed_ || depth_ == 0) return nullptr;
    const Level& level = levels_[depth_ - 1];
    if (!level.object || !level.next_fixed || level.key == nullptr) return nullptr;
    return &texts_[scalar_slot(static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(level.key)))];
  }

  // A printed key, a Python failure, or no room for another kind: the object
  // is built by sorting its members, which starts from the keys written so far.
  [[gnu::noinline]] void key_past_kinds(Level& level, std::string_view key, bool fixed) {
    if (PyErr_Occurred()) {
      failed_ = true;
      return;
    }
    if (level.shape != nullptr) {
      level.key = nullptr;
      for (PyObject* k : level.shape->keys) Py_INCREF(k);
      level.keys = level.shape->keys;
      level.key_bytes = level.shape->key_bytes;
      level.shape = nullptr;
    }
    PyObject* made = fixed ? g_fixed_texts.get(key) : text_to_python(key);
    if (made == nullptr) {
      failed_ = true;
      return;
    }
    Py_XDECREF(level.key);
    level.key = made;
    level.next_key_bytes = key;
  }

  // The last object of a kind in this document (a new reference) and its
  // values in written order, which it holds. Only this document copies its
  // own objects: a caller may change a returned dict, so they are let go
  // with the document.
  struct Last {
    PyObject* dict = nullptr;
    std::vector<PyObject*> values;
  };

  Last& last_of(const Shapes::Shape& shape) {
    if (shape.number >= lasts_.size()) lasts_.resize(shape.number + 1);
    return lasts_[shape.number];
  }

  static void remember(Last& last, PyObject* dict, const std::vector<PyObject*>& values) {
    Py_INCREF(dict);
    PyObject* before = last.dict;
    last.dict = dict;
    Py_XDECREF(before);
    last.values.assign(values.begin(), values.end());
  }

  void open(bool object) {
    if (failed_) return;
    if (depth_ == levels_.size()) levels_.emplace_back();
    Level& level = levels_[depth_++];
    level.object = object;
    level.shape = object ? g_shapes.root() : nullptr;
  }

  // Takes over the new reference `value`; null marks a Python failure.
  // Every value passes here, so it is kept inline in each of them.
  [[gnu::always_inline]] void add(PyObject* value) {
    if (value != nullptr && !failed_ && depth_ != 0) {
      Level& level = levels_[depth_ - 1];
      if (level.shape != nullptr || !level.object) {
        level.values.push_back(value);
        return;
      }
    }
    add_rarely(value);
  }

  // The root, a member of an object built by sorting, or a failure.
  [[gnu::noinline]] void add_rarely(PyObject* value) {
    if (value == nullptr) failed_ = true;
    if (failed_) {
      Py_XDECREF(value);
      return;
    }
    if (depth_ == 0) {
      Py_XDECREF(root_);
      root_ = value;
      return;
    }
    Level& level = levels_[depth_ - 1];
    level.values.push_back(value);
    level.keys.push_back(level.key);
    level.key = nullptr;
    level.key_bytes.push_back(level.next_key_bytes);
  }

  std::vector<Level> levels_;
  std::vector<Last> lasts_;
  std::vector<std::size_t> order_;
  std::size_t depth_ = 0;
  PyObject* root_ = nullptr;
  Recent<std::int64_t> integers_[kRecentScalars];
  Recent<std::uint64_t> numbers_[kRecentScalars];
  RecentText texts_[kRecentScalars];
  bool failed_ = false;
};

// Keeps the cyclic collector from running while a document is built. Each
// new dict and list counts towards the collector's next run, and a long
// statement makes tens of thousands of them, so it would otherwise walk the
// growing, still unfinished document again and again: none of it can be
// garbage, and the walks make the cost per row climb with the length of the
// statement. Nothing else runs meanwhile (the interpreter lock is held and no
// Python code is called), so no other code sees the pause; the collector's
// own state is put back afterwards, and if the collector cannot be reached
// the document is simply built with it running.
class CollectorPause {
 public:
  CollectorPause() {
    if (!collector_ready()) return;
    Ref enabled(PyObject_CallObject(g_is_enabled, nullptr));
    if (enabled && PyObject_IsTrue(enabled.get()) == 1) {
      Ref done(PyObject_CallObject(g_disable, nullptr));
      paused_ = static_cast<bool>(done);
    }
    PyErr_Clear();
  }
  CollectorPause(const CollectorPause&) = delete;
  CollectorPause& operator=(const CollectorPause&) = delete;
  ~CollectorPause() {
    if (!paused_) return;
    // A failure raised while building must survive the call that resumes.
    PyObject* type = nullptr;
    PyObject* value = nullptr;
    PyObject* traceback = nullptr;
    PyErr_Fetch(&type, &value, &traceback);
    Ref done(PyObject_CallObject(g_enable, nullptr));
    if (!done) PyErr_Clear();
    PyErr_Restore(type, value, traceback);
  }

 private:
  static bool collector_ready() {
    if (g_enable != nullptr) return true;
    Ref module(PyImport_ImportModule("gc"));
    if (module) {
      Ref is_enabled(PyObject_GetAttrString(module.get(), "isenabled"));
      Ref disable(PyObject_GetAttrString(module.get(), "disable"));
      Ref enable(PyObject_GetAttrString(module.get(), "enable"));
      if (is_enabled && disable && enable) {
        g_is_enabled = is_enabled.release();
        g_disable = disable.release();
        g_enable = enable.release();
      }
    }
    PyErr_Clear();
    return g_enable != nullptr;
  }

  static inline PyObject* g_is_enabled = nullptr;
  static inline PyObject* g_disable = nullptr;
  static inline PyObject* g_enable = nullptr;
  bool paused_ = false;
};

// A str argument as UTF-8; `holder` keeps the encoded bytes alive for the call.
bool read_text(PyObject* object, const char* function, const char* name, Ref& holder,
               std::optional<std::string_view>& out) {
  if (object == nullptr || object == Py_None) return true;
  if (!PyUnicode_Check(object)) {
    Ref type_name(PyObject_GetAttrString(reinterpret_cast<PyObject*>(Py_TYPE(object)), "__name__"));
    PyErr_Format(PyExc_TypeError, "%s() argument '%s' must be str or None, not %S", function, name,
                 type_name ? type_name.get() : Py_None);
    return false;
  }
  holder = Ref(PyUnicode_AsUTF8String(object));
  if (!holder) return false;
  char* data = nullptr;
  Py_ssize_t size = 0;
  if (PyBytes_AsStringAndSize(holder.get(), &data, &size) < 0) return false;
  out = std::string_view(data, static_cast<std::size_t>(size));
  return true;
}

struct CallArguments {
  ParseInput input;
  std::optional<std::string_view> as;
  std::optional<std::string_view> schema;
  Ref holders[4];
};

// Reads the arguments strictly in order; the first that fails raises.
bool read_arguments(PyObject* args, PyObject* kwargs, bool with_format_and_schema, CallArguments& call) {
  static const char* parse_keywords[] = {"bytes", "password", "filename", "modified_timestamp", "as", "schema",
                                         nullptr};
  static const char* detect_keywords[] = {"bytes", "password", "filename", "modified_timestamp", nullptr};
  const char* function = with_format_and_schema ? "parse" : "detect";
  PyObject* bytes = nullptr;
  PyObject* password = nullptr;
  PyObject* filename = nullptr;
  PyObject* timestamp = nullptr;
  PyObject* as = nullptr;
  PyObject* schema = nullptr;
  if (with_format_and_schema) {
    if (!PyArg_ParseTupleAndKeywords(args, kwargs, "O|OOOOO:parse", const_cast<char**>(parse_keywords), &bytes,
                                     &password, &filename, &timestamp, &as, &schema)) {
      return false;
    }
  } else {
    if (!PyArg_ParseTupleAndKeywords(args, kwargs, "O|OOO:detect", const_cast<char**>(detect_keywords), &bytes,
                                     &password, &filename, &timestamp)) {
      return false;
    }
  }
  if (!PyBytes_Check(bytes)) {
    Ref type_name(PyObject_GetAttrString(reinterpret_cast<PyObject*>(Py_TYPE(bytes)), "__name__"));
    PyErr_Format(PyExc_TypeError, "%s() argument 'bytes' must be bytes, not %S", function,
                 type_name ? type_name.get() : Py_None);
    return false;
  }
  char* data = nullptr;
  Py_ssize_t size = 0;
  if (PyBytes_AsStringAndSize(bytes, &data, &size) < 0) return false;
  call.input.bytes = std::string_view(data, static_cast<std::size_t>(size));
  if (!read_text(password, function, "password", call.holders[0], call.input.password)) return false;
  if (!read_text(filename, function, "filename", call.holders[1], call.input.filename)) return false;
  if (timestamp != nullptr && timestamp != Py_None) {
    Ref index(PyNumber_Index(timestamp));
    if (!index) return false;
    const long long seconds = PyLong_AsLongLong(index.get());
    if (seconds == -1 && PyErr_Occurred()) return false;
    call.input.modified_timestamp = static_cast<std::int64_t>(seconds);
  }
  if (with_format_and_schema) {
    if (!read_text(as, function, "as", call.holders[2], call.as)) return false;
    if (!read_text(schema, function, "schema", call.holders[3], call.schema)) return false;
  }
  return true;
}

bool is_rebit_schema(std::optional<std::string_view> schema) {
  if (!schema || schema->size() != 5) return false;
  constexpr std::string_view kRebit = "rebit";
  for (std::size_t i = 0; i < 5; ++i) {
    char c = (*schema)[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != kRebit[i]) return false;
  }
  return true;
}

// Runs one entry point with every C++ exception stopped here: the host
// process must never die because of a file.
template <class Body>
PyObject* guarded(Body&& body) {
  try {
    return body();
  } catch (const std::bad_alloc&) {
    return PyErr_NoMemory();
  } catch (const std::exception& e) {
    raise_internal(e.what());
  } catch (...) {
    raise_internal("unknown internal failure");
  }
  return nullptr;
}

PyObject* parse_entry(PyObject*, PyObject* args, PyObject* kwargs) {
  return guarded([&]() -> PyObject* {
    CallArguments call;
    if (!read_arguments(args, kwargs, true, call)) return nullptr;
    if (call.as) {
      call.input.stated_format = format_from_id(*call.as);
      if (!call.input.stated_format) {
        Ref message(text_to_python("Unknown format '" + std::string(*call.as) + "'"));
        if (message) PyErr_SetObject(PyExc_ValueError, message.get());
        return nullptr;
      }
    }
    auto outcome = run_pipeline(call.input);
    if (!outcome.ok()) return raise_parse_error(outcome.error(), call.input.filename);
    CollectorPause pause;
    PythonObjects document;
    auto written = build_output_document(outcome.value(), is_rebit_schema(call.schema), document);
    if (!written.ok()) return raise_parse_error(written.error(), call.input.filename);
    return document.take();
  });
}

PyObject* detect_entry(PyObject*, PyObject* args, PyObject* kwargs) {
  return guarded([&]() -> PyObject* {
    CallArguments call;
    if (!read_arguments(args, kwargs, false, call)) return nullptr;
    auto record = run_detection(call.input);
    if (!record.ok()) return raise_parse_error(record.error(), call.input.filename);
    PythonObjects detection;
    serialize_detection(record.value(), detection);
    return detection.take();
  });
}

PyObject* formats_entry(PyObject*, PyObject*) {
  return guarded([&]() -> PyObject* {
    PythonObjects list;
    DocumentOutput out(list, Schema::none);
    list.begin_array();
    for (const FormatDescriptor& d : format_descriptors()) {
      std::vector<std::string_view> containers;
      for (Container c : d.containers) containers.push_back(container_name(c));
      list.begin_object();
      ObjectWriter(out)
          .put("id", format_id_text(d.id))
          .put("category", category_name(d.category))
          .put("institution", d.institution)
          .put("extension", d.extension)
          .put("password_protected", d.password_protected)
          .put("download_url", d.download_url)
          .put("download_path", d.download_path)
          .put("containers", containers)
          .put("enabled", d.enabled);
      list.end_object();
    }
    list.end_array();
    return list.take();
  });
}

PyObject* version_entry(PyObject*, PyObject*) { return PyUnicode_FromString(kVersion); }

PyMethodDef kMethods[] = {
    {"parse", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(parse_entry)), METH_VARARGS | METH_KEYWORDS,
     "parse(bytes, password=None, filename=None, modified_timestamp=None, as=..., schema=None)\n"
     "--\n"
     "\n"
     "Parses a statement, working out what it is.\n"
     "\n"
     "Returns a dict with `format`, `category`, `institution`, `detection`,\n"
     "`validation` and `data`. Raises `VenraParseError` if the file cannot be\n"
     "read or is not a statement we recognise."},
    {"detect", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(detect_entry)),
     METH_VARARGS | METH_KEYWORDS,
     "detect(bytes, password=None, filename=None, modified_timestamp=None)\n"
     "--\n"
     "\n"
     "Reports what a file is without parsing it."},
    {"formats", formats_entry, METH_NOARGS,
     "formats()\n"
     "--\n"
     "\n"
     "Every format this build knows, with whether it is compiled in."},
    {"version", version_entry, METH_NOARGS,
     "version()\n"
     "--\n"
     "\n"},
    {nullptr, nullptr, 0, nullptr},
};

PyModuleDef kModule = {
    PyModuleDef_HEAD_INIT, "venra", "", -1, kMethods, nullptr, nullptr, nullptr, nullptr,
};

int module_init(PyObject* module) {
  PyObject* type = parse_error_type();
  if (type == nullptr) return -1;
  Py_INCREF(type);
  if (PyModule_AddObject(module, "VenraParseError", type) < 0) {
    Py_DECREF(type);
    return -1;
  }
  return internal_error_type() == nullptr ? -1 : 0;
}

}  // namespace

PyMODINIT_FUNC PyInit_venra(void) {
  if (g_module_created) {
    PyErr_SetString(PyExc_ImportError, "venra cannot be initialised twice in one process");
    return nullptr;
  }
  PyObject* module = PyModule_Create(&kModule);
  if (module == nullptr) return nullptr;
  g_module_created = true;
  if (module_init(module) < 0) {
    Py_DECREF(module);
    return nullptr;
  }
  return module;
}
