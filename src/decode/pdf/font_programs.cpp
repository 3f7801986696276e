/*
 * Reads the encodings and glyph names that embedded font programs carry, from Type 1 clear text,
 * TrueType data and bare CFF data. Binary data goes through Bytes, whose failed reads yield zero
 * and set a sticky flag. The parsers therefore read freely, check ok() at a few points, and give
 * nullopt if any read strayed past the data. read_truetype_names gathers the cmap subtables and
 * post names that both truetype_program_encoding and truetype_glyph_texts build on. CFF reading
 * walks the header and the Name, Top DICT and String INDEXes in order, then the charset and
 * encoding, to name each code by string id.
 */
#include "decode/pdf/font_programs.hpp"

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "decode/pdf/content_lexer.hpp"
#include "decode/pdf/font_tables.hpp"

namespace venra {
namespace {

// Big-endian reads that never leave the buffer; a read past the end yields
// zero and marks the reader as failed.
class Bytes {
 public:
  explicit Bytes(std::string_view data) : data_(data) {}
  // Out-of-range reads go through fail(), so a value read past the end is 0 and ok() stays false
  // from then on.
  std::uint32_t u8(std::size_t at) { return at < data_.size() ? static_cast<unsigned char>(data_[at]) : fail(); }
  // Each byte is fetched separately: bytes 0x12 0x34 give 0x1234.
  std::uint32_t u16(std::size_t at) { return (u8(at) << 8) | u8(at + 1); }
  std::uint32_t u32(std::size_t at) { return (u16(at) << 16) | u16(at + 2); }
  // Reads size bytes big-endian, the variable-width offsets of CFF INDEXes. Every caller passes a
  // size of 1 to 4, so the value fits.
  std::uint32_t offset(std::size_t at, std::size_t size) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < size; ++i) value = (value << 8) | u8(at + i);
    return value;
  }
  std::string_view slice(std::size_t at, std::size_t size) {
    // Written so that at + size is never computed: at is checked first, then size against what is
    // left. An empty slice at the very end is allowed.
    if (at > data_.size() || size > data_.size() - at) {
      fail();
      return {};
    }
    return data_.substr(at, size);
  }
  std::size_t size() const { return data_.size(); }
  bool ok() const { return ok_; }

 private:
  std::uint32_t fail() {
    ok_ = false;
    return 0;
  }
  std::string_view data_;
  bool ok_ = true;
};

// Formats the low 16 bits as four upper-case digits, so 0xE9 gives "uni00E9", the form
// glyph_name_to_text reads back. Codes from a format 4 map stay below 0xFFFF, so they fit.
std::string uni_name(std::uint32_t cp) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string name = "uni";
  for (int shift = 12; shift >= 0; shift -= 4) name.push_back(kHex[(cp >> shift) & 0xF]);
  return name;
}

// ------------------------------------------------------------ TrueType

struct CharMap {
  std::size_t at = 0;  // the subtable's offset in the font
  // Stays false until a matching encoding record is found; at means nothing while it is false.
  bool present = false;
};

// The glyph of `code` in the cmap subtable at `at` (formats 0, 4 and 6).
std::uint32_t cmap_glyph(Bytes& font, std::size_t at, std::uint32_t code) {
  const std::uint32_t format = font.u16(at);
  // Format 0 is a 256-byte glyph array at offset 6, so codes past 255 have no glyph.
  if (format == 0) return code < 256 ? font.u8(at + 6 + code) : 0;
  // Format 6 lists glyphs for one contiguous run of codes. With first 32 and count 3, code 33
  // reads the second entry at at + 12.
  if (format == 6) {
    const std::uint32_t first = font.u16(at + 6), count = font.u16(at + 8);
    return code >= first && code < first + count ? font.u16(at + 10 + 2 * (code - first)) : 0;
  }
  if (format != 4) return 0;
  // The header stores twice the segment count. Four parallel arrays follow: end codes at offset
  // 14, then, after a two-byte pad, the start codes, the deltas and the range offsets.
  const std::uint32_t segments = font.u16(at + 6) / 2;
  const std::size_t ends = at + 14, starts = ends + 2 * segments + 2, deltas = starts + 2 * segments,
                    range_offsets = deltas + 2 * segments;
  // End codes ascend: the first segment that ends at or after the code.
  std::uint32_t low = 0, high = segments;
  // The search stops early once a read fails, since failed reads return 0 and would steer it.
  while (low < high && font.ok()) {
    const std::uint32_t middle = low + (high - low) / 2;
    if (font.u16(ends + 2 * middle) < code) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  if (low >= segments || !font.ok()) return 0;
  const std::size_t s = low;
  const std::uint32_t start = font.u16(starts + 2 * s);
  // A code below its segment's start falls in a gap between segments and has no glyph.
  if (code < start) return 0;
  const std::uint32_t delta = font.u16(deltas + 2 * s), range = font.u16(range_offsets + 2 * s);
  // With no range offset, the glyph is the code plus the delta modulo 65536: code 0x41 with delta
  // 0xFFE3 gives 0x10024 & 0xFFFF = 0x24.
  if (range == 0) return (code + delta) & 0xFFFF;
  // A range offset counts in bytes from its own slot in the range offset array. The glyph id
  // therefore sits at that slot plus the offset plus two bytes per code past start. A zero there
  // means no glyph, and the delta is added only otherwise.
  const std::uint32_t glyph = font.u16(range_offsets + 2 * s + range + 2 * (code - start));
  return glyph == 0 ? 0 : (glyph + delta) & 0xFFFF;
}

// Every (code, glyph) pair of a format 4 subtable, for inverting a Unicode
// map. Bounded: a format 4 map covers at most the 65,536 BMP codes.
void cmap4_pairs(Bytes& font, std::size_t at, std::unordered_map<std::uint32_t, std::uint32_t>& glyph_to_code) {
  // Only format 4 subtables are inverted; other formats leave the map untouched.
  if (font.u16(at) != 4) return;
  const std::uint32_t segments = font.u16(at + 6) / 2;
  const std::size_t ends = at + 14, starts = ends + 2 * segments + 2;
  // Overlapping segments in a crafted map could repeat codes without end.
  std::size_t budget = 0x20000;
  for (std::uint32_t s = 0; s < segments && font.ok(); ++s) {
    const std::uint32_t start = font.u16(starts + 2 * s), end = font.u16(ends + 2 * s);
    // Each code is looked up again through cmap_glyph, and all segments share one budget of
    // 0x20000 lookups. Code 0xFFFF is skipped. emplace keeps the first code met for a glyph, so a
    // glyph reached by several codes keeps the lowest code of the earliest segment.
    for (std::uint32_t code = start; code <= end && code < 0xFFFF && budget > 0; ++code, --budget) {
      const std::uint32_t glyph = cmap_glyph(font, at, code);
      if (glyph != 0) glyph_to_code.emplace(glyph, code);
    }
  }
}

}  // namespace

std::optional<ProgramEncoding> type1_program_encoding(std::string_view program) {
  // Only the clear text before eexec is searched, and only the first /Encoding in it.
  const auto eexec = program.find("eexec");
  if (eexec != std::string_view::npos) program = program.substr(0, eexec);
  const auto at = program.find("/Encoding");
  if (at == std::string_view::npos) return std::nullopt;
  // Lexing starts just after the nine characters of "/Encoding". A missing /Encoding gives
  // nullopt, while one with no dup entries gives a result whose names are all empty.
  ContentLexer lexer(program.substr(at + 9));
  ProgramEncoding result;
  ContentToken window[4];
  // At most 20000 tokens are read; a def keyword or the end of the data usually ends the array
  // first.
  for (int steps = 0; steps < 20000; ++steps) {
    ContentToken token = lexer.next();
    if (token.kind == ContentToken::Kind::end) break;
    // StandardEncoding counts only as the first token, as in "/Encoding StandardEncoding def".
    if (token.kind == ContentToken::Kind::keyword && token.text == "StandardEncoding" && steps == 0) {
      result.standard = true;
      return result;
    }
    if (token.kind == ContentToken::Kind::keyword && token.text == "def") break;
    // The last four tokens slide through window, so a pattern is recognised when its put arrives.
    window[0] = window[1], window[1] = window[2], window[2] = window[3], window[3] = token;
    // "dup <code> /<name> put" assigns one code.
    if (window[0].kind == ContentToken::Kind::keyword && window[0].text == "dup" &&
        window[1].kind == ContentToken::Kind::number && window[2].kind == ContentToken::Kind::name &&
        window[3].kind == ContentToken::Kind::keyword && window[3].text == "put") {
      const double code = window[1].number;
      // Codes outside 0..255 are ignored and a fractional code is truncated. A later dup for the
      // same code overwrites an earlier one.
      if (code >= 0 && code < 256) result.names[static_cast<int>(code)] = decode_pdf_name(window[2].text);
    }
  }
  return result;
}

namespace {

// The parts of a TrueType program that name its glyphs.
struct TrueTypeNames {
  // These hold the encoding records (3,0), (1,0) and (3,1) respectively; a later record with the
  // same pair replaces an earlier one.
  CharMap symbol, mac, unicode;
  std::vector<std::string> glyph_names;                        // post table, by glyph
  std::unordered_map<std::uint32_t, std::uint32_t> unicodes;   // glyph to code point
};

std::optional<TrueTypeNames> read_truetype_names(Bytes& font) {
  const std::uint32_t tables = font.u16(4);
  std::size_t cmap = 0, post = 0, post_length = 0;
  // The table directory starts at byte 12 with 16-byte records of tag, checksum, offset and
  // length. At most 64 records are read.
  for (std::uint32_t i = 0; i < tables && i < 64 && font.ok(); ++i) {
    const std::size_t record = 12 + 16 * i;
    const std::string_view tag = font.slice(record, 4);
    if (tag == "cmap") cmap = font.u32(record + 8);
    if (tag == "post") post = font.u32(record + 8), post_length = font.u32(record + 12);
  }
  // A font with neither table gives nullopt; either one alone is enough to continue.
  if (!font.ok() || (cmap == 0 && post == 0)) return std::nullopt;

  TrueTypeNames names;
  const std::uint32_t maps = cmap == 0 ? 0 : font.u16(cmap + 2);
  for (std::uint32_t i = 0; i < maps && i < 64 && font.ok(); ++i) {
    // Encoding records start 4 bytes into cmap and are 8 bytes each. Their subtable offsets are
    // relative to the cmap table.
    const std::size_t record = cmap + 4 + 8 * i;
    const std::uint32_t platform = font.u16(record), encoding = font.u16(record + 2);
    const CharMap map{cmap + font.u32(record + 4), true};
    if (platform == 3 && encoding == 0) names.symbol = map;
    if (platform == 1 && encoding == 0) names.mac = map;
    if (platform == 3 && encoding == 1) names.unicode = map;
  }
  if (!font.ok()) return std::nullopt;

  // Only version 2.0 post tables carry names; other versions leave glyph_names empty.
  if (post != 0 && font.u32(post) == 0x00020000) {
    // numGlyphs at offset 32 is followed by one name index per glyph. Pascal strings come next,
    // each a length byte and that many characters.
    const std::uint32_t glyphs = font.u16(post + 32);
    std::vector<std::uint32_t> indexes(glyphs);
    for (std::uint32_t g = 0; g < glyphs; ++g) indexes[g] = font.u16(post + 34 + 2 * g);
    std::vector<std::string_view> custom;
    std::size_t at = post + 34 + 2 * static_cast<std::size_t>(glyphs);
    const std::size_t end = post + post_length;
    // Strings are read until the table's length, the font's end or 65536 entries. A string cut off
    // by the font's end fails the reader, and so the whole read.
    while (at < end && at < font.size() && custom.size() < 65536) {
      const std::uint32_t length = font.u8(at);
      custom.push_back(font.slice(at + 1, length));
      at += 1 + length;
    }
    const auto standard = truetype_standard_names();
    names.glyph_names.resize(glyphs);
    for (std::uint32_t g = 0; g < glyphs; ++g) {
      // An index below the standard list's size names an entry of truetype_standard_names. Larger
      // ones index the custom strings from zero, and an index beyond both leaves the name empty.
      if (indexes[g] < standard.size()) {
        names.glyph_names[g] = std::string(standard[indexes[g]]);
      } else if (indexes[g] - standard.size() < custom.size()) {
        names.glyph_names[g] = std::string(custom[indexes[g] - standard.size()]);
      }
    }
  }
  // Only the (3,1) map is inverted. Any failed read here or earlier yields nullopt, discarding the
  // names already read.
  if (names.unicode.present) cmap4_pairs(font, names.unicode.at, names.unicodes);
  if (!font.ok()) return std::nullopt;
  return names;
}

}  // namespace

std::unordered_map<std::uint32_t, std::string> truetype_glyph_texts(std::string_view program) {
  Bytes font(program);
  std::unordered_map<std::uint32_t, std::string> texts;
  auto names = read_truetype_names(font);
  if (!names) return texts;
  // Unicode map entries come first, as uniXXXX names decoded back to text, so glyph 36 mapped from
  // U+0041 gets "A". Post names only fill glyphs the Unicode map left out.
  for (const auto& [glyph, cp] : names->unicodes) texts.emplace(glyph, glyph_name_to_text(uni_name(cp)));
  for (std::uint32_t g = 0; g < names->glyph_names.size(); ++g) {
    // .notdef and empty names are skipped, and names that read as no text add no entry.
    if (texts.count(g) || names->glyph_names[g].empty() || names->glyph_names[g] == ".notdef") continue;
    std::string text = glyph_name_to_text(names->glyph_names[g]);
    if (!text.empty()) texts.emplace(g, std::move(text));
  }
  return texts;
}

std::optional<ProgramEncoding> truetype_program_encoding(std::string_view program, bool symbolic) {
  Bytes font(program);
  auto read = read_truetype_names(font);
  if (!read) return std::nullopt;
  const CharMap symbol = read->symbol, mac = read->mac;
  std::vector<std::string>& glyph_names = read->glyph_names;
  std::unordered_map<std::uint32_t, std::uint32_t>& glyph_to_unicode = read->unicodes;
  // Codes reach glyphs only through the symbol or Macintosh map, so a font with just a Unicode map
  // gives nullopt.
  if (!symbol.present && !mac.present) return std::nullopt;

  ProgramEncoding result;
  for (std::uint32_t code = 0; code < 256; ++code) {
    std::uint32_t glyph = 0;
    // Symbol maps place single-byte codes at U+F000 (some at the codes
    // themselves); the Macintosh map takes the code as it is.
    if (symbolic && symbol.present) {
      // The four bases are tried in order: code 0x41 checks 0xF041, then 0x41, 0xF141 and 0xF241,
      // and the first glyph other than 0 wins.
      for (std::uint32_t base : {0xF000u, 0u, 0xF100u, 0xF200u}) {
        if ((glyph = cmap_glyph(font, symbol.at, base + code)) != 0) break;
      }
    }
    // The Macintosh map is used when symbolic is false, when there is no symbol map, or when the
    // symbol map has no glyph for the code.
    if (glyph == 0 && mac.present) glyph = cmap_glyph(font, mac.at, code);
    if (glyph == 0) continue;
    // Post names come first. A glyph without one takes a uniXXXX name from the inverted Unicode
    // map, and a glyph with neither leaves the code's name empty.
    std::string name = glyph < glyph_names.size() ? glyph_names[glyph] : std::string();
    if ((name.empty() || name == ".notdef") && glyph_to_unicode.count(glyph)) name = uni_name(glyph_to_unicode[glyph]);
    if (name != ".notdef") result.names[code] = std::move(name);
  }
  // Any failed read during the lookups discards the whole result.
  if (!font.ok()) return std::nullopt;
  return result;
}

namespace {

// ------------------------------------------------------------ CFF

struct CffIndex {
  // These are views into the program's data, each item's span taken from consecutive offsets.
  std::vector<std::string_view> items;
  std::size_t end = 0;  // the offset just past the index
};

CffIndex read_index(Bytes& cff, std::size_t at) {
  CffIndex index;
  // An INDEX is a 16-bit count, an offset size byte, count + 1 offsets and then the data. An empty
  // INDEX is just the count.
  const std::uint32_t count = cff.u16(at);
  if (count == 0) {
    index.end = at + 2;
    return index;
  }
  const std::uint32_t offset_size = cff.u8(at + 2);
  // Offset sizes other than 1 to 4 fail the reader and leave items empty with end at 0.
  if (offset_size < 1 || offset_size > 4) {
    cff.slice(cff.size() + 1, 1);  // marks the reader failed
    return index;
  }
  const std::size_t offsets = at + 3;
  // Offsets count from 1, relative to the byte before the data. With at 4, count 2 and offset size
  // 1, the offsets occupy bytes 7 to 9, data is 9, and offset 1 points to byte 10.
  const std::size_t data = offsets + (static_cast<std::size_t>(count) + 1) * offset_size - 1;
  for (std::uint32_t i = 0; i < count && cff.ok() && i < 65536; ++i) {
    const std::uint32_t from = cff.offset(offsets + i * offset_size, offset_size);
    const std::uint32_t to = cff.offset(offsets + (i + 1) * offset_size, offset_size);
    // Offsets that run backwards give an empty item instead of a negative size.
    index.items.push_back(to >= from ? cff.slice(data + from, to - from) : std::string_view());
  }
  // The last offset marks the end of the data, where the next structure begins.
  index.end = data + cff.offset(offsets + count * offset_size, offset_size);
  return index;
}

// The operands of the Top DICT operators we need, by operator (escaped
// operators as 1200 + n).
std::unordered_map<int, std::vector<double>> read_dict(std::string_view dict) {
  std::unordered_map<int, std::vector<double>> entries;
  std::vector<double> operands;
  Bytes bytes(dict);
  std::size_t i = 0;
  // Operands gather until an operator byte and are then stored under it, a later occurrence
  // replacing an earlier one. The loop gives up once 64 operands pile up without an operator.
  while (i < dict.size() && operands.size() < 64) {
    const std::uint32_t b0 = bytes.u8(i);
    if (b0 <= 21) {
      int op = static_cast<int>(b0);
      ++i;
      // Operator 12 escapes a second byte, so 12 30 is stored as 1230.
      if (b0 == 12) op = 1200 + static_cast<int>(bytes.u8(i++));
      entries[op] = operands;
      operands.clear();
    } else if (b0 == 28) {
      // Byte 28 starts a 16-bit signed integer and byte 29 a 32-bit one, both taken from the
      // following bytes.
      operands.push_back(static_cast<std::int16_t>(bytes.u16(i + 1)));
      i += 3;
    } else if (b0 == 29) {
      operands.push_back(static_cast<std::int32_t>(bytes.u32(i + 1)));
      i += 5;
    } else if (b0 == 30) {
      // A real number; its value is never an offset we use.
      ++i;
      while (i < dict.size() && (bytes.u8(i) & 0x0F) != 0x0F && (bytes.u8(i) >> 4) != 0x0F) ++i;
      // The scan stopped at the byte holding a 0xF nibble, which ends the number; this steps past
      // it.
      ++i;
      operands.push_back(0);
    } else if (b0 >= 32 && b0 <= 246) {
      // Single bytes 32..246 hold -107..107, so byte 139 is 0.
      operands.push_back(static_cast<double>(b0) - 139);
      ++i;
    } else if (b0 >= 247 && b0 <= 250) {
      // Two bytes give 108..1131: 247 followed by 0 is 108, and 250 followed by 255 is 1131.
      operands.push_back((static_cast<double>(b0) - 247) * 256 + bytes.u8(i + 1) + 108);
      i += 2;
    } else if (b0 >= 251 && b0 <= 254) {
      // The mirror range gives -108..-1131.
      operands.push_back(-(static_cast<double>(b0) - 251) * 256 - bytes.u8(i + 1) - 108);
      i += 2;
    } else {
      // Other bytes are skipped.
      ++i;
    }
  }
  return entries;
}

}  // namespace

std::optional<ProgramEncoding> cff_program_encoding(std::string_view program) {
  Bytes cff(program);
  // The header's own size at byte 2 locates the Name INDEX. The Top DICT and String INDEXes then
  // follow in turn, each starting at the previous one's end.
  const std::size_t header_size = cff.u8(2);
  const CffIndex names = read_index(cff, header_size);
  const CffIndex top = read_index(cff, names.end);
  const CffIndex strings = read_index(cff, top.end);
  if (!cff.ok() || top.items.empty()) return std::nullopt;
  // Only the first font's Top DICT is used.
  auto dict = read_dict(top.items[0]);
  if (dict.count(1230)) return std::nullopt;  // CID-keyed: no encoding
  auto first_operand = [&](int op, double fallback) {
    auto it = dict.find(op);
    return it != dict.end() && !it->second.empty() ? it->second[0] : fallback;
  };
  // Operators 15, 16 and 17 give the charset, encoding and CharStrings offsets. A missing charset
  // or encoding counts as 0, and a missing CharStrings as -1, which ends the read.
  const double charset_at = first_operand(15, 0), encoding_at = first_operand(16, 0);
  const double charstrings_at = first_operand(17, -1);
  if (charstrings_at < 0 || charstrings_at >= static_cast<double>(cff.size())) return std::nullopt;
  // The number of glyphs is the number of CharStrings.
  const std::size_t glyphs = read_index(cff, static_cast<std::size_t>(charstrings_at)).items.size();

  ProgramEncoding result;
  // Encoding offset 0 is the predefined standard encoding. It is reported as such without reading
  // the charset.
  if (encoding_at == 0) {
    result.standard = true;
    return result;
  }
  const auto standard_strings = cff_standard_strings();
  // String ids below the standard string count name standard strings, later ones index the String
  // INDEX, and ids past both give an empty name.
  auto sid_name = [&](std::uint32_t sid) -> std::string {
    if (sid < standard_strings.size()) return std::string(standard_strings[sid]);
    const std::size_t own = sid - standard_strings.size();
    if (own < strings.items.size()) return std::string(strings.items[own]);
    return {};
  };
  // The charset names glyphs 1..n-1 by string id; 0 is the ISOAdobe order.
  std::vector<std::uint32_t> glyph_sids(glyphs, 0);
  // Offsets 0, 1 and 2 are predefined charsets, and offsets past the data are treated like them.
  // Only 0 is filled in, giving glyph g string id g; the others leave every id at 0.
  if (charset_at <= 2 || charset_at >= static_cast<double>(cff.size())) {
    for (std::size_t g = 0; g < glyphs && charset_at == 0; ++g) glyph_sids[g] = static_cast<std::uint32_t>(g);
  } else {
    std::size_t at = static_cast<std::size_t>(charset_at);
    const std::uint32_t format = cff.u8(at++);
    // Glyph 0 is never listed, so entries begin at glyph 1.
    std::size_t g = 1;
    while (g < glyphs && cff.ok()) {
      if (format == 0) {
        glyph_sids[g++] = cff.u16(at);
        at += 2;
      } else {
        const std::uint32_t first = cff.u16(at);
        const std::uint32_t left = format == 1 ? cff.u8(at + 2) : cff.u16(at + 2);
        at += format == 1 ? 3 : 4;
        // A range covers left + 1 glyphs: first 34 with left 2 gives three glyphs the ids 34, 35
        // and 36.
        for (std::uint32_t k = 0; k <= left && g < glyphs; ++k) glyph_sids[g++] = first + k;
      }
    }
  }
  // The expert encoding (1) sets no text that statements use.
  if (!(encoding_at >= 2 && encoding_at < static_cast<double>(cff.size()))) return std::nullopt;
  // The low seven bits of the format byte pick the layout, and the high bit adds supplements.
  std::size_t at = static_cast<std::size_t>(encoding_at);
  const std::uint32_t format = cff.u8(at++);
  std::size_t g = 1;
  if ((format & 0x7F) == 0) {
    const std::uint32_t codes = cff.u8(at++);
    // Format 0 lists one code per glyph from glyph 1, so codes 65 and 66 give glyph 1 code 65 and
    // glyph 2 code 66.
    for (std::uint32_t k = 0; k < codes && g < glyphs; ++k, ++g) result.names[cff.u8(at + k)] = sid_name(glyph_sids[g]);
    at += codes;
  } else if ((format & 0x7F) == 1) {
    const std::uint32_t ranges = cff.u8(at++);
    for (std::uint32_t r = 0; r < ranges; ++r, at += 2) {
      const std::uint32_t first = cff.u8(at), left = cff.u8(at + 1);
      // Format 1 assigns ranges of consecutive codes to consecutive glyphs; codes past 255 are
      // dropped.
      for (std::uint32_t k = 0; k <= left && first + k < 256 && g < glyphs; ++k, ++g) {
        result.names[first + k] = sid_name(glyph_sids[g]);
      }
    }
  }
  if (format & 0x80) {
    const std::uint32_t supplements = cff.u8(at++);
    // Each supplement is a code byte and a two-byte string id. It names the code directly,
    // overwriting any name the main table gave it.
    for (std::uint32_t k = 0; k < supplements; ++k, at += 3) result.names[cff.u8(at)] = sid_name(cff.u16(at + 1));
  }
  if (!cff.ok()) return std::nullopt;
  return result;
}

}  // namespace venra
