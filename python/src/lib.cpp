// The module's face to Python, on the stable ABI: reads the arguments, calls
// the core, converts its value tree, raises. No parsing and no policy here.
#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include <cstdint>
#include <new>
#include <optional>
#include <string>
#include <string_view>

#include "base/json.hpp"
#include "detect/detection.hpp"
#include "error/error.hpp"
#include "models/serializer.hpp"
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

void raise_internal(const char* text) {
  PyObject* type = internal_error_type();
  if (type == nullptr) return;  // the interpreter's own error stands
  PyErr_SetString(type, text);
}

PyObject* raise_parse_error(const ParseError& error, std::optional<std::string_view> filename) {
  PyObject* type = parse_error_type();
  if (type == nullptr) {
    raise_internal("Failed to initialize new exception type.");
    return nullptr;
  }
  const std::string message = error_message(error);
  Ref text(PyUnicode_FromStringAndSize(message.data(), static_cast<Py_ssize_t>(message.size())));
  if (!text) return nullptr;
  Ref instance(PyObject_CallFunctionObjArgs(type, text.get(), nullptr));
  if (!instance) return nullptr;
  const std::string_view kind = kind_name(error.kind);
  Ref kind_text(PyUnicode_FromStringAndSize(kind.data(), static_cast<Py_ssize_t>(kind.size())));
  if (!kind_text || PyObject_SetAttrString(instance.get(), "kind", kind_text.get()) < 0) PyErr_Clear();
  const auto hint = filename_hint(filename);
  Ref format;
  if (hint) {
    const std::string_view id = format_id_text(*hint);
    format = Ref(PyUnicode_FromStringAndSize(id.data(), static_cast<Py_ssize_t>(id.size())));
  } else {
    Py_INCREF(Py_None);
    format = Ref(Py_None);
  }
  if (!format || PyObject_SetAttrString(instance.get(), "format", format.get()) < 0) PyErr_Clear();
  PyErr_SetObject(type, instance.get());
  return nullptr;
}

PyObject* text_to_python(std::string_view text) {
  return PyUnicode_FromStringAndSize(text.data(), static_cast<Py_ssize_t>(text.size()));
}

PyObject* value_to_python(const JsonValue& value) {
  const auto& storage = value.storage();
  if (std::holds_alternative<std::nullptr_t>(storage)) {
    Py_INCREF(Py_None);
    return Py_None;
  }
  if (const bool* b = std::get_if<bool>(&storage)) return PyBool_FromLong(*b ? 1 : 0);
  if (const auto* u = std::get_if<std::uint64_t>(&storage)) return PyLong_FromUnsignedLongLong(*u);
  if (const auto* i = std::get_if<std::int64_t>(&storage)) return PyLong_FromLongLong(*i);
  if (const auto* d = std::get_if<double>(&storage)) return PyFloat_FromDouble(*d);
  if (const auto* s = std::get_if<std::string>(&storage)) return text_to_python(*s);
  if (const auto* a = std::get_if<JsonArray>(&storage)) {
    Ref list(PyList_New(static_cast<Py_ssize_t>(a->size())));
    if (!list) return nullptr;
    Py_ssize_t index = 0;
    for (const JsonValue& element : *a) {
      PyObject* item = value_to_python(element);
      if (item == nullptr) return nullptr;
      PyList_SetItem(list.get(), index++, item);  // steals the reference
    }
    return list.release();
  }
  const auto& object = std::get<JsonObject>(storage);
  Ref dict(PyDict_New());
  if (!dict) return nullptr;
  for (const auto& [key, member] : object) {
    Ref py_key(text_to_python(key));
    if (!py_key) return nullptr;
    Ref py_value(value_to_python(member));
    if (!py_value) return nullptr;
    if (PyDict_SetItem(dict.get(), py_key.get(), py_value.get()) < 0) return nullptr;
  }
  return dict.release();
}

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
        const std::string message = "Unknown format '" + std::string(*call.as) + "'";
        PyErr_SetString(PyExc_ValueError, message.c_str());
        return nullptr;
      }
    }
    auto outcome = run_pipeline(call.input);
    if (!outcome.ok()) return raise_parse_error(outcome.error(), call.input.filename);
    auto document = build_output_document(std::move(outcome).value(), is_rebit_schema(call.schema));
    if (!document.ok()) return raise_parse_error(document.error(), call.input.filename);
    return value_to_python(document.value());
  });
}

PyObject* detect_entry(PyObject*, PyObject* args, PyObject* kwargs) {
  return guarded([&]() -> PyObject* {
    CallArguments call;
    if (!read_arguments(args, kwargs, false, call)) return nullptr;
    auto record = run_detection(call.input);
    if (!record.ok()) return raise_parse_error(record.error(), call.input.filename);
    return value_to_python(serialize_detection(record.value()));
  });
}

PyObject* formats_entry(PyObject*, PyObject*) {
  return guarded([&]() -> PyObject* {
    JsonValue list = JsonValue::array();
    for (const FormatDescriptor& d : format_descriptors()) {
      JsonValue entry = JsonValue::object();
      entry.set("id", format_id_text(d.id));
      entry.set("category", category_name(d.category));
      entry.set("institution", d.institution);
      entry.set("extension", d.extension);
      entry.set("password_protected", d.password_protected);
      entry.set("download_url", d.download_url);
      entry.set("download_path", d.download_path);
      JsonValue containers = JsonValue::array();
      for (Container c : d.containers) containers.push_back(container_name(c));
      entry.set("containers", std::move(containers));
      entry.set("enabled", d.enabled);
      list.push_back(std::move(entry));
    }
    return value_to_python(list);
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
