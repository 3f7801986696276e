#include "base/text.hpp"

#include <utf8proc.h>

#include <algorithm>
#include <array>
#include <iterator>

namespace venra {
namespace {

enum class Utf8Status : std::uint8_t { valid, invalid, incomplete };

// One step of UTF-8 decoding at `i`. An invalid sequence spans its longest
// prefix that could still have begun a valid character (at least one byte),
// which is what one replacement character stands for; `incomplete` means the
// text ends inside a sequence that was valid so far.
struct Decoded {
  char32_t code_point;
  std::size_t length;
  Utf8Status status;
  bool valid() const { return status == Utf8Status::valid; }
};

Decoded decode_at(std::string_view text, std::size_t i) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[i + k]); };
  const unsigned char lead = byte(0);
  if (lead < 0x80) return {lead, 1, Utf8Status::valid};
  std::size_t length = 0;
  unsigned char second_low = 0x80;
  unsigned char second_high = 0xBF;
  char32_t cp = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    cp = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    cp = lead & 0x0F;
    if (lead == 0xE0) second_low = 0xA0;   // overlong
    if (lead == 0xED) second_high = 0x9F;  // surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    cp = lead & 0x07;
    if (lead == 0xF0) second_low = 0x90;   // overlong
    if (lead == 0xF4) second_high = 0x8F;  // beyond U+10FFFF
  } else {
    return {0xFFFD, 1, Utf8Status::invalid};
  }
  for (std::size_t k = 1; k < length; ++k) {
    if (i + k >= text.size()) return {0xFFFD, k, Utf8Status::incomplete};
    const unsigned char low = k == 1 ? second_low : 0x80;
    const unsigned char high = k == 1 ? second_high : 0xBF;
    if (byte(k) < low || byte(k) > high) return {0xFFFD, k, Utf8Status::invalid};
    cp = (cp << 6) | (byte(k) & 0x3F);
  }
  return {cp, length, Utf8Status::valid};
}

struct UpperCaseExpansion {
  char32_t code_point;
  const char32_t* upper;
};

// Sorted by code point.
constexpr UpperCaseExpansion kUpperCaseExpansions[] = {
#include "base/upper_case_expansions.inc"
};

const char32_t* upper_case_expansion(char32_t c) {
  const auto* end = std::end(kUpperCaseExpansions);
  const auto* it = std::lower_bound(std::begin(kUpperCaseExpansions), end, c,
                                    [](const UpperCaseExpansion& e, char32_t v) { return e.code_point < v; });
  return it != end && it->code_point == c ? it->upper : nullptr;
}

bool is_cased(char32_t c) {
  const auto category = utf8proc_category(static_cast<utf8proc_int32_t>(c));
  return category == UTF8PROC_CATEGORY_LU || category == UTF8PROC_CATEGORY_LL || category == UTF8PROC_CATEGORY_LT;
}

bool is_case_ignorable(char32_t c) {
  switch (c) {
    case 0x0027: case 0x002E: case 0x003A: case 0x00B7: case 0x2018: case 0x2019: case 0x2024: case 0x2027:
      return true;
    default: break;
  }
  const auto category = utf8proc_category(static_cast<utf8proc_int32_t>(c));
  return category == UTF8PROC_CATEGORY_MN || category == UTF8PROC_CATEGORY_ME || category == UTF8PROC_CATEGORY_CF ||
         category == UTF8PROC_CATEGORY_LM || category == UTF8PROC_CATEGORY_SK;
}

// The case classes of the ASCII characters, worked out once from the rules
// above, so that lower-casing ASCII text needs no table lookups.
struct AsciiCase {
  bool ignorable = false;
  bool cased = false;
};

const std::array<AsciiCase, 128>& ascii_cases() {
  static const std::array<AsciiCase, 128> cases = [] {
    std::array<AsciiCase, 128> table{};
    for (char32_t c = 0; c < table.size(); ++c) table[c] = {is_case_ignorable(c), is_cased(c)};
    return table;
  }();
  return cases;
}

// Capital sigma lower-cases to the final form at the end of a word: after a
// cased letter (the caller knows) and with no cased letter following it,
// looking past case-ignorable characters.
bool nothing_cased_follows(std::string_view text, std::size_t end) {
  for (std::size_t i = end; i < text.size();) {
    const Decoded d = decode_at(text, i);
    if (d.valid() && is_case_ignorable(d.code_point)) {
      i += d.length;
      continue;
    }
    return !(d.valid() && is_cased(d.code_point));
  }
  return true;
}

}  // namespace

bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

// An ASCII byte is a whole character; only the rest needs decoding. Every
// cell of every row is trimmed, and nearly all of them are ASCII at both ends.
namespace {
bool is_ascii_blank(unsigned char c) { return c == 0x20 || (c >= 0x09 && c <= 0x0D); }
char ascii_upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
}  // namespace

std::string_view trim_start(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    if (const auto c = static_cast<unsigned char>(text[i]); c < 0x80) {
      if (!is_ascii_blank(c)) break;
      ++i;
      continue;
    }
    const Decoded d = decode_at(text, i);
    if (!d.valid() || !is_white_space(d.code_point)) break;
    i += d.length;
  }
  return text.substr(i);
}

std::string_view trim_end(std::string_view text) {
  std::size_t end = text.size();
  while (end > 0) {
    if (const auto c = static_cast<unsigned char>(text[end - 1]); c < 0x80) {
      if (!is_ascii_blank(c)) break;
      --end;
      continue;
    }
    std::size_t start = end - 1;
    while (start > 0 && end - start < 4 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
    const Decoded d = decode_at(text, start);
    if (!d.valid() || start + d.length != end || !is_white_space(d.code_point)) break;
    end = start;
  }
  return text.substr(0, end);
}

std::string_view trim(std::string_view text) {
  // Nearly every cell a statement holds starts and ends in a printable ASCII
  // character, which settles it without stepping through either end.
  const auto ends_clean = [](char c) { return static_cast<unsigned char>(c) < 0x80 && !is_ascii_blank(c); };
  if (!text.empty() && ends_clean(text.front()) && ends_clean(text.back())) return text;
  return trim_end(trim_start(text));
}

std::string to_upper(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    // Statements are mostly ASCII, whose upper case needs no table; the
    // fingerprints upper-case a whole page on every call, so a run of it is
    // taken at once.
    std::size_t ascii_end = i;
    while (ascii_end < text.size() && static_cast<unsigned char>(text[ascii_end]) < 0x80) ++ascii_end;
    if (ascii_end > i) {
      const std::size_t at = out.size();
      out.resize(at + (ascii_end - i));
      std::transform(text.begin() + i, text.begin() + ascii_end, out.begin() + at, ascii_upper);
      i = ascii_end;
      continue;
    }
    const Decoded d = decode_at(text, i);
    if (!d.valid()) {
      out.append(text.substr(i, d.length));  // bytes that are not text pass unchanged
      i += d.length;
      continue;
    }
    i += d.length;
    if (const char32_t* expansion = upper_case_expansion(d.code_point)) {
      for (; *expansion != 0; ++expansion) append_utf8(out, *expansion);
      continue;
    }
    append_utf8(out, static_cast<char32_t>(utf8proc_toupper(static_cast<utf8proc_int32_t>(d.code_point))));
  }
  return out;
}

bool upper_contains(std::string_view text, std::string_view upper_needle) {
  const bool ascii = std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  if (!ascii) return to_upper(text).find(upper_needle) != std::string::npos;
  const auto found = std::search(text.begin(), text.end(), upper_needle.begin(), upper_needle.end(),
                                 [](char a, char b) { return ascii_upper(a) == b; });
  return found != text.end() || upper_needle.empty();
}

std::string to_lower(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  bool after_cased = false;  // the last character that is not case-ignorable was cased
  const auto& ascii = ascii_cases();
  for (std::size_t i = 0; i < text.size();) {
    // As in to_upper, a run of ASCII is copied at once and lower-cased where
    // it lies: a character at a time costs a call each under some standard
    // libraries.
    std::size_t ascii_end = i;
    while (ascii_end < text.size() && static_cast<unsigned char>(text[ascii_end]) < 0x80) ++ascii_end;
    if (ascii_end > i) {
      const std::size_t at = out.size();
      out.append(text.substr(i, ascii_end - i));
      for (auto c = out.begin() + static_cast<std::ptrdiff_t>(at); c != out.end(); ++c) {
        const auto byte = static_cast<unsigned char>(*c);
        if (byte >= 'A' && byte <= 'Z') *c = static_cast<char>(byte - 'A' + 'a');
        if (!ascii[byte].ignorable) after_cased = ascii[byte].cased;
      }
      i = ascii_end;
      continue;
    }
    const Decoded d = decode_at(text, i);
    if (!d.valid()) {
      out.append(text.substr(i, d.length));
      i += d.length;
      after_cased = false;
      continue;
    }
    i += d.length;
    const char32_t c = d.code_point;
    if (c == 0x0130) {
      // The one unconditional lower-case mapping longer than a character.
      out += "i\u0307";
    } else if (c == 0x03A3 && after_cased && nothing_cased_follows(text, i)) {
      out += "\u03C2";
    } else {
      append_utf8(out, static_cast<char32_t>(utf8proc_tolower(static_cast<utf8proc_int32_t>(c))));
    }
    if (!is_case_ignorable(c)) after_cased = is_cased(c);
  }
  return out;
}

std::string collapse_whitespace(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  bool pending_blank = false;
  for (std::size_t i = 0; i < text.size();) {
    // A run of ASCII that is not blank is copied at once: nearly every byte is
    // in one, and a byte at a time costs a call each under some standard
    // libraries.
    std::size_t run_end = i;
    while (run_end < text.size()) {
      const auto c = static_cast<unsigned char>(text[run_end]);
      if (c >= 0x80 || is_ascii_blank(c)) break;
      ++run_end;
    }
    if (run_end > i) {
      if (pending_blank) out.push_back(' ');
      pending_blank = false;
      out.append(text.substr(i, run_end - i));
      i = run_end;
      continue;
    }
    // An ASCII byte is a whole character.
    const auto byte = static_cast<unsigned char>(text[i]);
    const Decoded d = byte < 0x80 ? Decoded{byte, 1, Utf8Status::valid} : decode_at(text, i);
    const bool blank = byte < 0x80 ? is_ascii_blank(byte) : d.valid() && is_white_space(d.code_point);
    if (blank) {
      pending_blank = !out.empty();
      i += d.length;
      continue;
    }
    if (pending_blank) out.push_back(' ');
    pending_blank = false;
    if (d.length == 1) {
      out.push_back(text[i]);
    } else {
      out.append(text.substr(i, d.length));
    }
    i += d.length;
  }
  return out;
}

std::vector<std::string> white_space_pieces(std::string_view text) {
  std::vector<std::string> pieces;
  const std::string collapsed = collapse_whitespace(text);
  std::string_view rest = collapsed;
  while (!rest.empty()) {
    const std::size_t blank = rest.find(' ');
    pieces.emplace_back(rest.substr(0, blank));
    if (blank == std::string_view::npos) break;
    rest.remove_prefix(blank + 1);
  }
  return pieces;
}

std::string strip_commas(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (c != ',') out.push_back(c);
  }
  return out;
}

std::string remove_all(std::string_view text, std::string_view part) {
  if (part.empty()) return std::string(text);
  std::string out;
  out.reserve(text.size());
  std::size_t from = 0;
  for (std::size_t at = text.find(part); at != std::string_view::npos; at = text.find(part, from)) {
    out.append(text.substr(from, at - from));
    from = at + part.size();
  }
  out.append(text.substr(from));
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
    const Decoded d = decode_at(bytes, i);
    if (d.valid()) {
      out.append(bytes.substr(i, d.length));
    } else {
      out += "\xEF\xBF\xBD";
    }
    i += d.length;
  }
  return out;
}

std::string utf8_lossy(std::span<const std::uint8_t> bytes) {
  return utf8_lossy(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

namespace {

struct Utf8Fault {
  std::size_t index;
  std::string description;
};

std::optional<Utf8Fault> first_utf8_fault(std::string_view bytes) {
  for (std::size_t i = 0; i < bytes.size();) {
    if (static_cast<unsigned char>(bytes[i]) < 0x80) {
      ++i;
      continue;
    }
    const Decoded d = decode_at(bytes, i);
    if (d.status == Utf8Status::incomplete) {
      return Utf8Fault{i, "incomplete utf-8 byte sequence from index " + std::to_string(i)};
    }
    if (d.status == Utf8Status::invalid) {
      return Utf8Fault{i, "invalid utf-8 sequence of " + std::to_string(d.length) + " bytes from index " +
                              std::to_string(i)};
    }
    i += d.length;
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> utf8_error(std::string_view bytes) {
  auto fault = first_utf8_fault(bytes);
  if (!fault) return std::nullopt;
  return std::move(fault->description);
}

std::optional<std::string> utf8_error_with_line(std::string_view bytes) {
  auto fault = first_utf8_fault(bytes);
  if (!fault) return std::nullopt;
  std::size_t line = 1, line_start = 0;
  for (std::size_t i = 0; i < fault->index; ++i) {
    const bool lone_cr = bytes[i] == '\r' && (i + 1 >= bytes.size() || bytes[i + 1] != '\n');
    if (bytes[i] == '\n' || lone_cr) {
      ++line;
      line_start = i + 1;
    }
  }
  return fault->description + ", at line " + std::to_string(line) + " byte " +
         std::to_string(fault->index - line_start + 1);
}

std::size_t utf8_length(std::string_view text) {
  std::size_t count = 0;
  for (char c : text) {
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++count;
  }
  return count;
}

void append_utf8(std::string& out, char32_t cp) {
  if ((cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) cp = 0xFFFD;
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

std::string utf16_to_utf8(std::u16string_view units) {
  std::string out;
  out.reserve(units.size());
  for (std::size_t i = 0; i < units.size(); ++i) {
    const char32_t unit = units[i];
    if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 &&
        units[i + 1] <= 0xDFFF) {
      append_utf8(out, 0x10000 + ((unit - 0xD800) << 10) + (units[i + 1] - 0xDC00));
      ++i;
    } else {
      append_utf8(out, unit);  // a lone surrogate becomes U+FFFD there
    }
  }
  return out;
}

}  // namespace venra
