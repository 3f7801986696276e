#include "harness.hpp"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include "base/json.hpp"
#include "models/serializer.hpp"
#include "pipeline/pipeline.hpp"
#include "registry/registry.hpp"

namespace venra::fuzzing {
namespace {

[[noreturn]] void leaked(const char* what) {
  std::fprintf(stderr, "an exception left the core: %s\n", what);
  std::abort();
}

}  // namespace

void run_input(const std::uint8_t* data, std::size_t size, std::span<const Call> calls) {
  if (calls.empty()) return;
  const std::size_t pick = size == 0 ? 0 : data[size - 1];
  const Call& call = calls[pick % calls.size()];
  const bool rebit = (pick / calls.size()) % 2 == 1;
  ParseInput input;
  input.bytes = std::string_view(reinterpret_cast<const char*>(data), size);
  input.password = call.password;
  input.filename = call.filename;
  if (call.stated_format) input.stated_format = format_from_id(*call.stated_format);
  try {
    // The binding writes into Python objects; the tree sink takes the same
    // stream of calls.
    auto outcome = run_pipeline(input);
    if (outcome.ok()) {
      JsonTreeSink document;
      (void)build_output_document(outcome.value(), rebit, document);
    }
    input.stated_format.reset();
    auto detected = run_detection(input);
    if (detected.ok()) {
      JsonTreeSink detection;
      serialize_detection(detected.value(), detection);
    }
  } catch (const std::exception& error) {
    leaked(error.what());
  } catch (...) {
    leaked("not a std::exception");
  }
}

}  // namespace venra::fuzzing
