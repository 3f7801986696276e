// What every fuzzing harness does with one input: the calls the Python
// binding makes for parse() and detect().
//
// An input is a file followed by a call trailer that names the call it is
// handed over with: the stated format (the binding's `as`), the password, the
// file name and the schema. The harness strips the trailer, so a seed names
// the call that opens its file (a locked statement with its password, under
// its format) and keeps it while the fuzzer mutates the file, and mutations of
// the trailer still reach every call.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace venra::fuzzing {

// What a family's callers hand over besides the file: the trailer's bytes
// choose among these.
struct Family {
  std::span<const std::string_view> formats;  // format ids the caller may state
  std::span<const std::string_view> passwords;
  std::span<const std::string_view> filenames;
};

// One way a caller hands a file over.
struct Call {
  std::optional<std::string_view> stated_format;
  std::optional<std::string_view> password;
  std::optional<std::string_view> filename;
  bool rebit = false;
};

// The trailer ends an input with four bytes: the stated format, the
// password, the file name and the schema. Each of the format and name bytes
// is 0 for none (detection, no name) or 1 + an index into the family's list,
// taken modulo the list's length + 1 so that every byte value names a call.
// A password byte below kInlinePassword picks from the family's passwords the
// same way; from kInlinePassword up, the password is the (byte -
// kInlinePassword) bytes just before the four, for a file locked with a
// password of its own. The schema byte is odd for rebit.
inline constexpr std::size_t kTrailerSize = 4;
inline constexpr std::uint8_t kInlinePassword = 128;

struct Trailer {
  std::uint8_t format = 0;
  std::uint8_t password = 0;
  std::uint8_t filename = 0;
  std::uint8_t rebit = 0;

  std::array<std::uint8_t, kTrailerSize> bytes() const { return {format, password, filename, rebit}; }
};

struct SplitInput {
  std::string_view file;
  Call call;
};

// The file and the call of one input. An input shorter than the trailer is a
// file handed over with no stated format, password or name; an inline
// password longer than what precedes the four bytes takes all of it.
SplitInput split_input(std::span<const std::uint8_t> data, const Family& family);

// Runs parse and detect on the input's file the way the binding does, with
// the call its trailer names. Anything other than a record or a parse error
// is a finding: an exception that leaves the core is reported on stderr and
// the process aborts, so that libFuzzer keeps the input.
void run_input(std::span<const std::uint8_t> data, const Family& family);

// The families, one harness each.
extern const Family kWorkbookFamily;
extern const Family kPdfFamily;
extern const Family kCsvFamily;

}  // namespace venra::fuzzing

// libFuzzer's entry point, running every input through run_input for
// `family`.
#define VENRA_FUZZ_ENTRY_POINT(family)                                               \
  extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) { \
    venra::fuzzing::run_input({data, size}, family);                                  \
    return 0;                                                                         \
  }
