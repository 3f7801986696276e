#include <cstdint>

#include "base/text.hpp"
#include "detect/detection.hpp"

namespace venra {
namespace {

// Length of the valid UTF-8 prefix of `bytes`, or none when an invalid
// sequence stands inside it. A sequence cut short by the end is not invalid:
// the prefix simply stops before it.
std::optional<std::size_t> valid_utf8_prefix(std::string_view bytes) {
  std::size_t i = 0;
  const std::size_t n = bytes.size();
  while (i < n) {
    const auto b = static_cast<std::uint8_t>(bytes[i]);
    std::size_t len = 0;
    std::uint32_t lo = 0x80, hi = 0xBF;  // range of the second byte
    if (b < 0x80) {
      ++i;
      continue;
    } else if (b >= 0xC2 && b <= 0xDF) {
      len = 2;
    } else if (b >= 0xE0 && b <= 0xEF) {
      len = 3;
      if (b == 0xE0) lo = 0xA0;
      if (b == 0xED) hi = 0x9F;
    } else if (b >= 0xF0 && b <= 0xF4) {
      len = 4;
      if (b == 0xF0) lo = 0x90;
      if (b == 0xF4) hi = 0x8F;
    } else {
      return std::nullopt;
    }
    for (std::size_t k = 1; k < len; ++k) {
      if (i + k >= n) return i;  // incomplete at the end
      const auto c = static_cast<std::uint8_t>(bytes[i + k]);
      const std::uint32_t min = k == 1 ? lo : 0x80, max = k == 1 ? hi : 0xBF;
      if (c < min || c > max) return std::nullopt;
    }
    i += len;
  }
  return i;
}

// Only the first bytes of a text are looked at.
constexpr std::size_t kSample = 8192;

// Bytes below 20 other than tab, line feed and carriage return: no text
// holds them.
bool has_control_bytes(std::string_view sample) {
  for (char ch : sample) {
    const auto b = static_cast<std::uint8_t>(ch);
    if (b < 0x20 && b != 0x09 && b != 0x0A && b != 0x0D) return true;
  }
  return false;
}

}  // namespace

Container sniff_container(std::string_view bytes) {
  if (bytes.starts_with(std::string_view("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8))) return Container::ole2;
  if (bytes.starts_with(std::string_view("PK\x03\x04", 4))) return Container::zip;
  if (bytes.starts_with("%PDF")) return Container::pdf;
  // Viewers find the header anywhere in the first kilobyte, so files that
  // carry a line end or a mail gateway's bytes before it open for users.
  constexpr std::size_t kPdfHeaderReach = 1024;
  if (bytes.substr(0, kPdfHeaderReach).find("%PDF-") != std::string_view::npos) return Container::pdf;
  if (bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);
  if (bytes.empty()) return Container::unknown;
  std::string_view sample = bytes.substr(0, kSample);
  auto valid = valid_utf8_prefix(sample);
  if (!valid) return Container::unknown;
  sample = sample.substr(0, *valid);
  return has_control_bytes(sample) ? Container::unknown : Container::text;
}

std::optional<std::string> text_not_utf8(std::string_view bytes) {
  if (sniff_container(bytes) != Container::unknown) return std::nullopt;
  std::string_view text = bytes;
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  const std::string_view sample = text.substr(0, kSample);
  if (sample.empty()) return std::nullopt;
  if (valid_utf8_prefix(sample) || has_control_bytes(sample)) return std::nullopt;
  return utf8_error_with_line(bytes);
}

}  // namespace venra
