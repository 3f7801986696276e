/*
 * Turns one fuzz input into a file and a call, then runs the parse and detect paths the binding
 * uses, and aborts if any exception escapes them. split_input reads the four-byte trailer against
 * a family's lists. run_input hands the result to run_pipeline, writes any record into a JSON
 * tree, then runs detection again without the stated format.
 */
#include "harness.hpp"

#include <algorithm>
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

// Aborting instead of returning makes libFuzzer keep the input as a crash.
[[noreturn]] void leaked(const char* what) {
  std::fprintf(stderr, "an exception left the core: %s\n", what);
  std::abort();
}

// None for 0, else the list's entry; every byte value picks one of the two.
std::optional<std::string_view> pick(std::span<const std::string_view> list, std::uint8_t byte) {
  // With three entries, byte 9 gives 9 % 4 = 1, so the first entry; byte 12 gives 0, so none.
  const std::size_t choice = byte % (list.size() + 1);
  if (choice == 0) return std::nullopt;
  return list[choice - 1];
}

}  // namespace

SplitInput split_input(std::span<const std::uint8_t> data, const Family& family) {
  std::string_view file(reinterpret_cast<const char*>(data.data()), data.size());
  if (data.size() < kTrailerSize) return {file, {}};
  const auto trailer = data.last<kTrailerSize>();
  file.remove_suffix(kTrailerSize);
  Call call{pick(family.formats, trailer[0]), {}, pick(family.filenames, trailer[2]), trailer[3] % 2 == 1};
  if (trailer[1] < kInlinePassword) {
    call.password = pick(family.passwords, trailer[1]);
  } else {
    // Byte 133 asks for 5 inline bytes; if only 3 precede the trailer, min keeps 3 and the file
    // becomes empty.
    const std::size_t length = std::min<std::size_t>(trailer[1] - kInlinePassword, file.size());
    call.password = file.substr(file.size() - length);
    file.remove_suffix(length);
  }
  return {file, call};
}

void run_input(std::span<const std::uint8_t> data, const Family& family) {
  const auto [file, call] = split_input(data, family);
  ParseInput input;
  input.bytes = file;
  input.password = call.password;
  input.filename = call.filename;
  if (call.stated_format) input.stated_format = format_from_id(*call.stated_format);
  try {
    // The binding writes into Python objects; the tree sink takes the same
    // stream of calls.
    auto outcome = run_pipeline(input);
    if (outcome.ok()) {
      JsonTreeSink document;
      (void)build_output_document(outcome.value(), call.rebit, document);
    }
    // detect() takes no stated format, so detection runs without it.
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
