// Writes the seed inputs of one harness: each file once for every call that
// opens it, so that the fuzzer starts from the readers' whole paths rather
// than from password and detection refusals.
//
//   venra_fuzz_seeds FAMILY SEED_DIR [-p PASSWORD]... [--detection-only] FILE...
//                                              FAMILY: workbook pdf csv
//
// A file is handed over with the first password that opens it (none for a
// file that is not locked), of the family's and those given with -p; a
// password the family does not list is written into the seed. It goes once to
// detection, under the name that hints at the format found, and once stated
// as that format in the rebit schema; a file that no format claims goes to
// detection only, and so does every file with --detection-only (a file made
// to reach a cap, whose second run would cost the fuzzer many seconds and
// stop where the first did).
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "detect/detection.hpp"
#include "harness.hpp"
#include "pipeline/pipeline.hpp"
#include "registry/registry.hpp"

namespace {

using venra::fuzzing::Family;
using venra::fuzzing::Trailer;

bool is_password_refusal(const venra::ParseError& error) {
  return error.kind == venra::ErrorKind::password_required || error.kind == venra::ErrorKind::incorrect_password;
}

// 1 + the index of `entry` in `list`; 0 when it is not there.
std::uint8_t trailer_index(std::span<const std::string_view> list, std::string_view entry) {
  const auto found = std::find(list.begin(), list.end(), entry);
  return found == list.end() ? 0 : static_cast<std::uint8_t>(found - list.begin() + 1);
}

// 1 + the index of the family's first file name that hints at `format`; 0
// when none does.
std::uint8_t hinting_name(const Family& family, venra::FormatId format) {
  for (std::size_t i = 0; i < family.filenames.size(); ++i) {
    if (venra::filename_hint(family.filenames[i]) == format) return static_cast<std::uint8_t>(i + 1);
  }
  return 0;
}

// A seed: the file, the call's own password if it has one, the four bytes.
struct Seed {
  Trailer trailer;
  std::optional<std::string_view> password;
  std::string_view inline_password;
};

// Writes the seed after reading it back as the harness will: a trailer that
// did not name the call it was written for would seed nothing but refusals.
bool write_seed(const std::string& path, const Family& family, std::string_view file, const Seed& seed) {
  std::string input(file);
  input += seed.inline_password;
  const auto bytes = seed.trailer.bytes();
  input.append(bytes.begin(), bytes.end());
  const auto [read_file, call] =
      venra::fuzzing::split_input({reinterpret_cast<const std::uint8_t*>(input.data()), input.size()}, family);
  if (read_file != file || call.password != seed.password) {
    std::fprintf(stderr, "the seed %s does not read back as written\n", path.c_str());
    return false;
  }
  std::ofstream out(path, std::ios::binary);
  out.write(input.data(), static_cast<std::streamsize>(input.size()));
  if (!out) std::fprintf(stderr, "cannot write %s\n", path.c_str());
  return static_cast<bool>(out);
}

// The seed's password for a file that `password` opens.
Seed opened_with(const Family& family, std::string_view password) {
  Seed seed;
  seed.password = password;
  seed.trailer.password = trailer_index(family.passwords, password);
  if (seed.trailer.password == 0) {
    seed.trailer.password = static_cast<std::uint8_t>(venra::fuzzing::kInlinePassword + password.size());
    seed.inline_password = password;
  }
  return seed;
}

bool write_seeds(const Family& family, std::span<const std::string_view> passwords, bool detection_only,
                 const std::string& seed_dir, const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  const std::string file{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (!in.good() && !in.eof()) {
    std::fprintf(stderr, "cannot read %s\n", path.c_str());
    return false;
  }
  venra::ParseInput input;
  input.bytes = file;
  Seed opened;
  auto detected = venra::run_detection(input);
  for (std::string_view password : passwords) {
    if (detected.ok() || !is_password_refusal(detected.error())) break;
    input.password = password;
    detected = venra::run_detection(input);
    opened = opened_with(family, password);
  }
  if (!detected.ok() && is_password_refusal(detected.error())) opened = {};

  // Fixtures of one name stand in several folders: a seed is named by the
  // fixture's path.
  std::string name = path;
  std::replace(name.begin(), name.end(), '/', '_');
  const std::string stem = seed_dir + "/" + name;

  Seed detection = opened;
  if (detected.ok()) detection.trailer.filename = hinting_name(family, detected.value().format);
  if (!write_seed(stem + ".detected", family, file, detection)) return false;
  if (!detected.ok() || detection_only) return true;
  const std::string_view format = venra::format_id_text(detected.value().format);
  Seed stated = opened;
  stated.trailer.format = trailer_index(family.formats, format);
  stated.trailer.rebit = 1;
  return stated.trailer.format == 0 || write_seed(stem + ".as-" + std::string(format), family, file, stated);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s FAMILY SEED_DIR [-p PASSWORD]... [--detection-only] FILE...\n", argv[0]);
    return 2;
  }
  const std::string_view family_name = argv[1];
  const Family* family = family_name == "workbook" ? &venra::fuzzing::kWorkbookFamily
                         : family_name == "pdf"    ? &venra::fuzzing::kPdfFamily
                         : family_name == "csv"    ? &venra::fuzzing::kCsvFamily
                                                   : nullptr;
  if (family == nullptr) {
    std::fprintf(stderr, "no harness for %s\n", argv[1]);
    return 2;
  }
  std::vector<std::string_view> passwords(family->passwords.begin(), family->passwords.end());
  int arg = 3;
  for (; arg + 1 < argc && std::string_view(argv[arg]) == "-p"; arg += 2) {
    // Beyond this length a password has no trailer; no fixture comes near it.
    if (std::string_view(argv[arg + 1]).size() < 256 - venra::fuzzing::kInlinePassword) {
      passwords.emplace_back(argv[arg + 1]);
    }
  }
  const bool detection_only = arg < argc && std::string_view(argv[arg]) == "--detection-only";
  if (detection_only) ++arg;
  bool written = true;
  for (; arg < argc; ++arg) written = write_seeds(*family, passwords, detection_only, argv[2], argv[arg]) && written;
  return written ? 0 : 1;
}
