// The module's face to Python, on the stable ABI: reads the arguments, calls
// the core, converts its value tree, raises. No parsing and no policy here.
#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include <cstdint>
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
  // A new reference, or null with the Python error set.
  PyObject* get(std::string_view text) {
    auto found = texts_.find(text);
    if (found != texts_.end()) {
      Py_INCREF(found->second);
      return found->second;
    }
    PyObject* made = text_to_python(text);
    if (made == nullptr || texts_.size() >= kMostTexts) return made;
    PyUnicode_InternInPlace(&made);
    texts_.emplace(std::string(text), made);
    Py_INCREF(made);  // the table's own reference, held for the process
    return made;
  }

 private:
  static constexpr std::size_t kMostTexts = 4096;
  struct Hash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>()(text); }
  };
  std::unordered_map<std::string, PyObject*, Hash, std::equal_to<>> texts_;
};

FixedTexts g_fixed_texts;

// Builds Python objects straight from the written document. An object's
// members are gathered and put into its dict in byte-wise key order (each
// dict lists its keys sorted, whatever the writing order); the gathering
// space of each depth is kept and reused, so a long statement allocates
// nothing here per record. After a Python failure (memory) every further
// call is ignored and take() gives null with the error set.
class PythonObjects final : public ValueSink {
 public:
  PythonObjects() = default;
  PythonObjects(const PythonObjects&) = delete;
  PythonObjects& operator=(const PythonObjects&) = delete;
  ~PythonObjects() override {
    for (Level& level : levels_) level.clear();
    Py_XDECREF(root_);
  }

  void null() override {
    Py_INCREF(Py_None);
    add(Py_None);
  }
  void boolean(bool value) override { add(PyBool_FromLong(value ? 1 : 0)); }
  void integer(std::int64_t value) override { add(PyLong_FromLongLong(value)); }
  void unsigned_integer(std::uint64_t value) override { add(PyLong_FromUnsignedLongLong(value)); }
  void number(double value) override { add(PyFloat_FromDouble(value)); }
  void text(std::string_view value) override { add(text_to_python(value)); }
  void name(std::string_view value) override { add(g_fixed_texts.get(value)); }

  void begin_array() override { open(false); }
  void begin_object() override { open(true); }

  void key(std::string_view key, bool fixed) override {
    if (failed_) return;
    Level& level = levels_[depth_ - 1];
    PyObject* made = fixed ? g_fixed_texts.get(key) : text_to_python(key);
    if (made == nullptr) {
      failed_ = true;
      return;
    }
    level.key_bytes = key;
    Py_XDECREF(level.key);
    level.key = made;
  }

  void end_array() override {
    if (failed_) return;
    Level& level = levels_[--depth_];
    PyObject* list = PyList_New(static_cast<Py_ssize_t>(level.items.size()));
    if (list != nullptr) {
      for (std::size_t i = 0; i < level.items.size(); ++i) {
        PyList_SetItem(list, static_cast<Py_ssize_t>(i), level.items[i]);  // steals the reference
      }
      level.items.clear();
    }
    add(list);
  }

  void end_object() override {
    if (failed_) return;
    Level& level = levels_[--depth_];
    auto& members = level.members;
    // Insertion sort: stable, so that of two members with one key the later
    // is put last and stays; in place, so nothing is allocated; and quick on
    // the few members of a record and the already ordered keys of a map.
    for (std::size_t i = 1; i < members.size(); ++i) {
      const Member moving = members[i];
      std::size_t j = i;
      for (; j > 0 && moving.key_bytes < members[j - 1].key_bytes; --j) members[j] = members[j - 1];
      members[j] = moving;
    }
    PyObject* dict = PyDict_New();
    for (const Member& member : members) {
      if (dict != nullptr && PyDict_SetItem(dict, member.key, member.value) < 0) Py_CLEAR(dict);
    }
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
  struct Member {
    std::string_view key_bytes;  // the written key; it outlives the object
    PyObject* key;
    PyObject* value;
  };
  struct Level {
    bool object = false;
    std::vector<PyObject*> items;
    std::vector<Member> members;
    std::string_view key_bytes;
    PyObject* key = nullptr;  // of the member whose value comes next

    void clear() {
      for (PyObject* item : items) Py_DECREF(item);
      items.clear();
      for (const Member& member : members) {
        Py_DECREF(member.key);
        Py_DECREF(member.value);
      }
      members.clear();
      Py_CLEAR(key);
    }
  };

  void open(bool object) {
    if (failed_) return;
    if (depth_ == levels_.size()) levels_.emplace_back();
    levels_[depth_++].object = object;
  }

  // Takes over the new reference `value`; null marks a Python failure.
  void add(PyObject* value) {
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
    if (!level.object) {
      level.items.push_back(value);
      return;
    }
    level.members.push_back(Member{level.key_bytes, level.key, value});
    level.key = nullptr;
  }

  std::vector<Level> levels_;
  std::size_t depth_ = 0;
  PyObject* root_ = nullptr;
  bool failed_ = false;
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
