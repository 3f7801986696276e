#include "base/text.hpp"

#include <utf8proc.h>

namespace venra {
namespace {

// Decodes one code point at `i`; an invalid or cut sequence gives none and
// the number of bytes it spans (at least 1).
struct Decoded {
  char32_t code_point;
  std::size_t length;
  bool valid;
};

Decoded decode_at(std::string_view text, std::size_t i) {
  const auto* p = reinterpret_cast<const utf8proc_uint8_t*>(text.data() + i);
  utf8proc_int32_t cp = 0;
  const auto n = utf8proc_iterate(p, static_cast<utf8proc_ssize_t>(text.size() - i), &cp);
  if (n <= 0) return {0xFFFD, 1, false};
  return {static_cast<char32_t>(cp), static_cast<std::size_t>(n), true};
}

void append_utf8(std::string& out, char32_t cp) {
  utf8proc_uint8_t buffer[4];
  const auto n = utf8proc_encode_char(static_cast<utf8proc_int32_t>(cp), buffer);
  out.append(reinterpret_cast<const char*>(buffer), static_cast<std::size_t>(n));
}

}  // namespace

bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

std::string_view trim_start(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    const Decoded d = decode_at(text, i);
    if (!d.valid || !is_white_space(d.code_point)) break;
    i += d.length;
  }
  return text.substr(i);
}

std::string_view trim_end(std::string_view text) {
  std::size_t end = text.size();
  while (end > 0) {
    std::size_t start = end - 1;
    while (start > 0 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80 && end - start < 4) --start;
    const Decoded d = decode_at(text, start);
    if (!d.valid || start + d.length != end || !is_white_space(d.code_point)) break;
    end = start;
  }
  return text.substr(0, end);
}

std::string_view trim(std::string_view text) { return trim_end(trim_start(text)); }

std::string to_upper(std::string_view text) {
  // utf8proc_toupper maps one code point to one; the few characters whose
  // full upper case is several (German sharp s, ligatures) are spelled out.
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const Decoded d = decode_at(text, i);
    if (!d.valid) {
      out.push_back(text[i]);
      ++i;
      continue;
    }
    i += d.length;
    const char32_t c = d.code_point;
    switch (c) {
      case 0x00DF: out += "SS"; continue;
      case 0xFB00: out += "FF"; continue;
      case 0xFB01: out += "FI"; continue;
      case 0xFB02: out += "FL"; continue;
      case 0xFB03: out += "FFI"; continue;
      case 0xFB04: out += "FFL"; continue;
      case 0xFB05:
      case 0xFB06: out += "ST"; continue;
      case 0x0149: out += "\u02BCN"; continue;
      default: break;
    }
    append_utf8(out, static_cast<char32_t>(utf8proc_toupper(static_cast<utf8proc_int32_t>(c))));
  }
  return out;
}

std::string to_lower(std::string_view text) {
  // The one full lower-case mapping that is longer than a code point:
  // capital I with dot above becomes "i" and a combining dot.
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const Decoded d = decode_at(text, i);
    if (!d.valid) {
      out.push_back(text[i]);
      ++i;
      continue;
    }
    i += d.length;
    if (d.code_point == 0x0130) {
      out += "i\u0307";
      continue;
    }
    append_utf8(out, static_cast<char32_t>(utf8proc_tolower(static_cast<utf8proc_int32_t>(d.code_point))));
  }
  return out;
}

std::string collapse_whitespace(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  bool pending_blank = false;
  for (std::size_t i = 0; i < text.size();) {
    const Decoded d = decode_at(text, i);
    if (d.valid && is_white_space(d.code_point)) {
      pending_blank = !out.empty();
      i += d.length;
      continue;
    }
    if (pending_blank) out.push_back(' ');
    pending_blank = false;
    out.append(text.substr(i, d.length));
    i += d.length;
  }
  return out;
}

std::string strip_commas(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (c != ',') out.push_back(c);
  }
  return out;
}

std::string remove_nul_chars(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (c != '\0') out.push_back(c);
  }
  return out;
}

std::string utf8_lossy(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (std::size_t i = 0; i < bytes.size();) {
    const auto c = static_cast<unsigned char>(bytes[i]);
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
      ++i;
      continue;
    }
    const Decoded d = decode_at(bytes, i);
    if (d.valid) {
      out.append(bytes.substr(i, d.length));
      i += d.length;
    } else {
      out += "\xEF\xBF\xBD";
      ++i;
    }
  }
  return out;
}

std::string utf8_lossy(std::span<const std::uint8_t> bytes) {
  return utf8_lossy(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

std::optional<std::string> utf8_error(std::string_view bytes) {
  for (std::size_t i = 0; i < bytes.size();) {
    if (static_cast<unsigned char>(bytes[i]) < 0x80) {
      ++i;
      continue;
    }
    const Decoded d = decode_at(bytes, i);
    if (!d.valid) return "invalid utf-8 sequence from index " + std::to_string(i);
    i += d.length;
  }
  return std::nullopt;
}

std::size_t utf8_length(std::string_view text) {
  std::size_t count = 0;
  for (char c : text) {
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++count;
  }
  return count;
}

}  // namespace venra
