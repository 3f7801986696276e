// What every fuzzing harness does with one input: the calls the Python
// binding makes for parse() and detect(), with a file name, password and
// stated format picked by the input's last byte, so that the fuzzer steers
// those too while every seed file still reaches the readers whole.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace venra::fuzzing {

// One way a caller hands a file over.
struct Call {
  std::string_view filename;
  std::optional<std::string_view> password;
  std::optional<std::string_view> stated_format;  // the binding's `as`
};

// Runs parse and detect on `data` the way the binding does, with the call
// (and the plain or the rebit schema) that the last byte picks from `calls`.
// Anything other than a record or a parse error is a finding: an exception
// that leaves the core is reported on stderr and the process aborts, so that
// libFuzzer keeps the input.
void run_input(const std::uint8_t* data, std::size_t size, std::span<const Call> calls);

}  // namespace venra::fuzzing

// libFuzzer's entry point, running every input through run_input with
// `calls`.
#define VENRA_FUZZ_ENTRY_POINT(calls)                                                \
  extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) { \
    venra::fuzzing::run_input(data, size, calls);                                    \
    return 0;                                                                        \
  }
