/*
 * Reads decoded stream data under byte budgets, parses CMaps, and turns PDF font dictionaries,
 * read through qpdf, into PdfFont objects that give text and widths for character codes. Every
 * stream read goes through read_stream, which charges the StreamBudget it is handed, so one budget
 * passed to each load limits a whole document. Simple fonts settle all 256 codes at load time,
 * joining the base encoding, the program's own encoding, Differences and ToUnicode into
 * simple_text_ and simple_width_. Composite fonts keep their encoding CMap, ToUnicode map,
 * TrueType glyph texts and width ranges. composite_entry resolves each code on first use from
 * these and caches the result.
 */
#include "base/text.hpp"
#include "decode/pdf/fonts.hpp"


#include <algorithm>
#include <bitset>
#include <exception>

#include "decode/pdf/content_lexer.hpp"
#include "decode/pdf/font_programs.hpp"
#include "decode/pdf/font_tables.hpp"

namespace venra {
namespace {

// CIDs and codes are read as doubles; anything past 32 bits is no CID, and
// casting it would be undefined.
constexpr double kMaxCid = 4294967295.0;

// Collects decoded stream bytes and stops the decoding once the allowance is
// spent. qpdf turns exceptions from a pipeline into a warning, so the verdict
// is kept here as well.
class CappedSink final : public Pipeline {
 public:
  CappedSink(std::string& out, std::size_t cap) : Pipeline("capped", nullptr), out_(out), cap_(cap) {}
  void write(unsigned char const* data, size_t len) override {
    // out_ only grows while the data fits, so out_.size() never exceeds cap_ and the subtraction
    // cannot wrap. A write that would cross the cap appends nothing.
    if (len > cap_ - out_.size()) {
      over_ = true;
      throw std::length_error("stream too large");
    }
    out_.append(reinterpret_cast<const char*>(data), len);
  }
  void finish() override {}
  bool over() const { return over_; }

 private:
  std::string& out_;
  std::size_t cap_;
  bool over_ = false;
};

std::u16string utf16_units(std::string_view bytes) {
  std::u16string units;
  // A single byte stands for itself; some producers write one-byte targets.
  if (bytes.size() == 1) {
    units.push_back(static_cast<unsigned char>(bytes[0]));
    return units;
  }
  // Bytes pair up big-endian; an odd trailing byte is dropped, so three bytes give one unit.
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
    units.push_back(static_cast<char16_t>((static_cast<unsigned char>(bytes[i]) << 8) |
                                          static_cast<unsigned char>(bytes[i + 1])));
  }
  return units;
}

std::uint32_t code_value(std::string_view bytes) {
  std::uint32_t value = 0;
  // Reads at most the first four bytes big-endian, so "\x01\x02" gives 0x0102.
  for (std::size_t i = 0; i < bytes.size() && i < 4; ++i) value = (value << 8) | static_cast<unsigned char>(bytes[i]);
  return value;
}

double number_or(QPDFObjectHandle object, double fallback) {
  double value;
  if (object.getValueAsNumber(value)) return value;
  return fallback;
}

// Only these four names are base encodings here. Any other name gives nullopt, leaving the choice
// to the caller's later rules.
std::optional<BaseEncoding> encoding_named(std::string_view name) {
  if (name == "/WinAnsiEncoding") return BaseEncoding::win_ansi;
  if (name == "/MacRomanEncoding") return BaseEncoding::mac_roman;
  if (name == "/MacExpertEncoding") return BaseEncoding::mac_expert;
  if (name == "/StandardEncoding") return BaseEncoding::standard;
  return std::nullopt;
}

}  // namespace

std::string utf16be_to_utf8(std::string_view bytes) { return utf16_to_utf8(utf16_units(bytes)); }

namespace {

ExtractionFailure over_document_budget() { return ExtractionFailure{"decoded stream data exceeds the document limit"}; }

}  // namespace

// Charges bytes without reading anything. What is left is computed so it cannot wrap even when
// used already exceeds max_total, and a charge that does not fit is refused with used unchanged.
Result<void, ExtractionFailure> StreamBudget::count_read_again(std::size_t bytes) {
  if (bytes > max_total - std::min(max_total, used)) return over_document_budget();
  used += bytes;
  return {};
}

Result<std::string, ExtractionFailure> read_stream(QPDFObjectHandle stream, StreamBudget& budget) {
  std::string out;
  if (!stream.isStream()) return out;
  // The cap is whichever is smaller: what the document has left or the per-stream limit.
  const std::size_t left = budget.max_total - std::min(budget.max_total, budget.used);
  CappedSink sink(out, std::min(left, budget.max_stream));
  try {
    // Decodes with qpdf's generalized filters, with warnings suppressed.
    stream.pipeStreamData(&sink, 0, qpdf_dl_generalized, true, false);
  } catch (const std::exception&) {
    // A damaged stream reads as what was decoded before the damage.
  }
  // The failure names the limit that bound. With 4 MB left and a 10 MB per-stream limit,
  // overflowing is a document failure.
  if (sink.over()) {
    if (left <= budget.max_stream) return over_document_budget();
    return ExtractionFailure{"a stream decodes to more than the per-stream limit"};
  }
  // Only bytes actually decoded are charged, including the partial output of a damaged stream; a
  // non-stream object charges nothing.
  budget.used += out.size();
  return out;
}

// ---------------------------------------------------------------- CMap

std::optional<std::string> CMap::unicode(std::uint32_t code) const {
  // Single-code entries are checked first, so they win over any range covering the same code.
  if (auto it = unicode_chars.find(code); it != unicode_chars.end()) return it->second;
  if (unicode_ranges.empty()) return std::nullopt;
  // upper_bound finds the first range starting above code, and the walk back then checks ranges by
  // decreasing low. Among ranges with the same low, the stable sort in parse_cmap puts the
  // later-listed one last, so the walk meets it first.
  auto it = std::upper_bound(unicode_ranges.begin(), unicode_ranges.end(), code,
                             [](std::uint32_t key, const UnicodeRange& range) { return key < range.low; });
  // Ranges may overlap in careless maps; look back a little, not forever.
  for (int steps = 0; it != unicode_ranges.begin() && steps < 64; ++steps) {
    --it;
    if (code >= it->low && code <= it->high) {
      std::u16string units = it->first;
      // An empty target is a found code with no text: the caller gets an empty string, not
      // nullopt.
      if (units.empty()) return std::string();
      // The offset is added to the last UTF-16 unit only, so range <0041><0043> to <0061> maps
      // 0x42 to "b".
      units.back() = static_cast<char16_t>(units.back() + (code - it->low));
      return utf16_to_utf8(units);
    }
  }
  return std::nullopt;
}

std::optional<std::uint32_t> CMap::cid(std::uint32_t code) const {
  auto it = std::upper_bound(cid_ranges.begin(), cid_ranges.end(), code,
                             [](std::uint32_t key, const CidRange& range) { return key < range.low; });
  for (int steps = 0; it != cid_ranges.begin() && steps < 64; ++steps) {
    --it;
    // The CID grows with the code's offset into the range: <0100><01FF> starting at CID 500 maps
    // 0x0105 to 505.
    if (code >= it->low && code <= it->high) return it->cid + (code - it->low);
  }
  return std::nullopt;
}

std::size_t CMap::code_length(std::string_view bytes, std::size_t fallback) const {
  if (codespaces.empty()) return fallback;
  std::size_t shortest = 4;
  // Tries lengths 1 to 4 and takes the first whose prefix lies in a codespace of that width. With
  // <00><80> and <8140><9FFC>, bytes 81 40 fail as one byte and match as two.
  for (std::size_t length = 1; length <= 4 && length <= bytes.size(); ++length) {
    const std::uint32_t code = code_value(bytes.substr(0, length));
    for (const Codespace& space : codespaces) {
      if (space.bytes == length && code >= space.low && code <= space.high) return length;
    }
  }
  // With no match, the length falls back to the narrowest declared codespace, capped at 4.
  for (const Codespace& space : codespaces) shortest = std::min<std::size_t>(shortest, space.bytes);
  return shortest;
}

CMap parse_cmap(std::string_view data) {
  using Kind = ContentToken::Kind;
  CMap map;
  ContentLexer lexer(data);
  std::vector<ContentToken> operands;
  std::vector<std::string> strings;  // the bytes of string operands, parallel to operands
  enum class Section { none, codespace, cidrange, cidchar, bfrange, bfchar } section = Section::none;
  std::vector<std::string> array;
  bool in_array = false;
  std::string last_name;

  // take(n) asks whether at least n operands are waiting.
  auto take = [&](std::size_t count) { return operands.size() >= count; };
  for (;;) {
    ContentToken token = lexer.next();
    if (token.kind == Kind::end) break;
    // Inside an array only strings are kept. Operands before the array stay in place for the
    // bfrange check at its close.
    if (token.kind == Kind::array_open) {
      in_array = true;
      array.clear();
      continue;
    }
    if (token.kind == Kind::array_close) {
      in_array = false;
      // A bfrange with an array of targets: one target per code.
      if (section == Section::bfrange && take(2) && operands[operands.size() - 1].kind == Kind::string &&
          operands[operands.size() - 2].kind == Kind::string) {
        const std::uint32_t low = code_value(strings[strings.size() - 2]);
        const std::uint32_t high = code_value(strings[strings.size() - 1]);
        // Codes from low take the targets in order, stopping at high or at the array's end, so
        // <0001><0003>[<0041><0042>] maps 1 and 2 and leaves 3 unmapped.
        for (std::size_t i = 0; i < array.size() && low + i <= high; ++i) {
          map.unicode_chars[low + static_cast<std::uint32_t>(i)] = utf16be_to_utf8(array[i]);
        }
      }
      operands.clear();
      strings.clear();
      continue;
    }
    if (in_array) {
      if (token.kind == Kind::string) array.emplace_back(token.text);
      continue;
    }
    if (token.kind == Kind::keyword) {
      const std::string_view word = token.text;
      // Each begin keyword opens a section, and any end keyword except endcmap closes it. Every
      // keyword, recognised or not, clears the pending operands.
      if (word == "begincodespacerange") section = Section::codespace;
      else if (word == "begincidrange") section = Section::cidrange;
      else if (word == "begincidchar") section = Section::cidchar;
      else if (word == "beginbfrange") section = Section::bfrange;
      else if (word == "beginbfchar") section = Section::bfchar;
      else if (word.starts_with("end") && word != "endcmap") section = Section::none;
      else if (word == "usecmap" && take(1) && operands.back().kind == Kind::name &&
               operands.back().text.starts_with("Identity")) {
        // An Identity usecmap lets unmapped codes stand for their own CIDs in composite_entry.
        map.identity_base = true;
      } else if (word == "def" && last_name == "WMode" && take(1) && operands.back().kind == Kind::number) {
        // last_name is the most recent name token, so "/WMode 1 def" sets vertical mode; any
        // number other than 1 gives 0.
        map.wmode = operands.back().number == 1 ? 1 : 0;
      }
      operands.clear();
      strings.clear();
      continue;
    }
    // Each operand keeps its string bytes in strings at the same index, empty for other kinds.
    if (token.kind == Kind::name) last_name = std::string(token.text);
    operands.push_back(token);
    strings.emplace_back(token.kind == Kind::string ? token.text : std::string_view());

    const std::size_t n = operands.size();
    // Each section consumes a fixed number of operands and clears them whether or not the entry
    // was usable, so one bad entry does not shift the next.
    switch (section) {
      case Section::codespace:
        if (n == 2 && operands[0].kind == Kind::string && operands[1].kind == Kind::string) {
          // A codespace's width is the byte length of its low bound, held to 1..4.
          const std::size_t bytes = std::clamp<std::size_t>(strings[0].size(), 1, 4);
          map.codespaces.push_back({static_cast<std::uint8_t>(bytes), code_value(strings[0]), code_value(strings[1])});
          operands.clear(), strings.clear();
        }
        break;
      case Section::cidrange:
        if (n == 3) {
          if (operands[0].kind == Kind::string && operands[1].kind == Kind::string &&
              operands[2].kind == Kind::number && operands[2].number >= 0 && operands[2].number <= kMaxCid) {
            map.cid_ranges.push_back(
                {code_value(strings[0]), code_value(strings[1]), static_cast<std::uint32_t>(operands[2].number)});
          }
          operands.clear(), strings.clear();
        }
        break;
      case Section::cidchar:
        if (n == 2) {
          if (operands[0].kind == Kind::string && operands[1].kind == Kind::number && operands[1].number >= 0 &&
              operands[1].number <= kMaxCid) {
            const std::uint32_t code = code_value(strings[0]);
            // A single cidchar is stored as a one-code range, so cid() searches one list.
            map.cid_ranges.push_back({code, code, static_cast<std::uint32_t>(operands[1].number)});
          }
          operands.clear(), strings.clear();
        }
        break;
      case Section::bfrange:
        if (n == 3) {
          if (operands[0].kind == Kind::string && operands[1].kind == Kind::string) {
            const std::uint32_t low = code_value(strings[0]), high = code_value(strings[1]);
            if (operands[2].kind == Kind::string && low <= high) {
              // A string target needs low <= high. A name target is taken only for a one-code
              // range, and then as a single entry.
              map.unicode_ranges.push_back({low, high, utf16_units(strings[2])});
            } else if (operands[2].kind == Kind::name && low == high) {
              map.unicode_chars[low] = glyph_name_to_text(decode_pdf_name(operands[2].text));
            }
          }
          operands.clear(), strings.clear();
        }
        break;
      case Section::bfchar:
        if (n == 2) {
          if (operands[0].kind == Kind::string) {
            if (operands[1].kind == Kind::string) {
              // Later entries for the same code overwrite earlier ones.
              map.unicode_chars[code_value(strings[0])] = utf16be_to_utf8(strings[1]);
            } else if (operands[1].kind == Kind::name) {
              map.unicode_chars[code_value(strings[0])] = glyph_name_to_text(decode_pdf_name(operands[1].text));
            }
          }
          operands.clear(), strings.clear();
        }
        break;
      case Section::none:
        // Outside sections, stray operands are dropped once more than 16 pile up, keeping the list
        // small.
        if (n > 16) operands.clear(), strings.clear();
        break;
    }
  }
  // Sorting by low lets unicode() and cid() search with upper_bound; the sort is stable, so equal
  // lows keep their file order.
  auto by_low = [](const auto& a, const auto& b) { return a.low < b.low; };
  std::stable_sort(map.unicode_ranges.begin(), map.unicode_ranges.end(), by_low);
  std::stable_sort(map.cid_ranges.begin(), map.cid_ranges.end(), by_low);
  return map;
}

// ---------------------------------------------------------------- fonts

std::unique_ptr<PdfFont> PdfFont::fallback() {
  auto font = std::make_unique<PdfFont>();
  // Uses the standard encoding's text with Helvetica widths, scaled from 1/1000 units; glyphs
  // without a width get 0.
  const auto& texts = base_encoding_texts(BaseEncoding::standard, false);
  const auto& widths = base_encoding_widths(StandardFont::helvetica, BaseEncoding::standard);
  for (int code = 0; code < 256; ++code) {
    font->simple_text_[code] = texts[code];
    font->simple_width_[code] = widths[code].value_or(0) / 1000.0;
  }
  return font;
}

Result<std::unique_ptr<PdfFont>, ExtractionFailure> PdfFont::load(QPDFObjectHandle font, StreamBudget& budget) {
  auto result = std::make_unique<PdfFont>();
  // Type0 is the only composite subtype. Every other subtype, Type3 and TrueType included, loads
  // as simple.
  if (font.getKey("/Subtype").isNameAndEquals("/Type0")) {
    VENRA_CHECK(result->load_composite(font, budget));
  } else {
    VENRA_CHECK(result->load_simple(font, budget));
  }
  return result;
}

Result<void, ExtractionFailure> PdfFont::load_simple(QPDFObjectHandle font, StreamBudget& budget) {
  const bool type3 = font.getKey("/Subtype").isNameAndEquals("/Type3");
  const std::string base_font = font.getKey("/BaseFont").isName() ? font.getKey("/BaseFont").getName() : "";
  // qpdf names keep their leading slash, which is cut before matching.
  const auto standard = standard_font_for(std::string_view(base_font).substr(base_font.empty() ? 0 : 1));
  QPDFObjectHandle descriptor = font.getKey("/FontDescriptor");
  if (!descriptor.isDictionary()) descriptor = QPDFObjectHandle::newNull();
  const int flags = descriptor.isDictionary() && descriptor.getKey("/Flags").isInteger()
                        ? static_cast<int>(descriptor.getKey("/Flags").getIntValue())
                        : 0;
  // Flag 4 is Symbolic and 32 is Nonsymbolic. A font counts as symbolic only with the first and
  // without the second, so flags 4 give symbolic and 36 do not.
  const bool symbolic = (flags & 4) != 0 && (flags & 32) == 0;

  // Code -> glyph name: base encoding, then the font program's own, then
  // Differences. A name views the base encoding's table, or `own_names` for
  // a code the font names itself; only those codes need their name looked
  // up, the others read the per-process tables of the base encoding.
  std::string_view names[256] = {};
  std::string own_names[256];
  // renamed marks codes whose name did not come from the base encoding table; those codes bypass
  // the precomputed per-encoding tables.
  std::bitset<256> renamed;
  QPDFObjectHandle encoding = font.getKey("/Encoding");
  std::optional<BaseEncoding> base;
  if (encoding.isName()) {
    base = encoding_named(encoding.getName());
  } else if (encoding.isDictionary() && encoding.getKey("/BaseEncoding").isName()) {
    base = encoding_named(encoding.getKey("/BaseEncoding").getName());
  }
  bool has_builtin = false;
  const bool truetype = font.getKey("/Subtype").isNameAndEquals("/TrueType");
  // Without a named base encoding, Symbol and ZapfDingbats use their own, and other fonts with a
  // descriptor ask the embedded program.
  if (!base) {
    if (standard == StandardFont::symbol) {
      base = BaseEncoding::symbol;
    } else if (standard == StandardFont::zapfdingbats) {
      base = BaseEncoding::zapf_dingbats;
    } else if (descriptor.isDictionary()) {
      // Only the embedded program knows how such a font's codes map.
      std::optional<ProgramEncoding> own;
      QPDFObjectHandle type1 = descriptor.getKey("/FontFile"), cff = descriptor.getKey("/FontFile3"),
                       ttf = descriptor.getKey("/FontFile2");
      if (type1.isStream()) {
        VENRA_TRY(std::string program, read_stream(type1, budget));
        own = type1_program_encoding(program);
      } else if (cff.isStream() && cff.getDict().getKey("/Subtype").isNameAndEquals("/Type1C")) {
        VENRA_TRY(std::string program, read_stream(cff, budget));
        own = cff_program_encoding(program);
      } else if (ttf.isStream() && truetype && symbolic && !encoding.isDictionary()) {
        VENRA_TRY(std::string program, read_stream(ttf, budget));
        own = truetype_program_encoding(program, symbolic);
      }
      // A program declaring the standard encoding makes it the base. Otherwise the program's names
      // fill every code and all 256 codes are marked renamed, so text and widths are looked up by
      // name.
      if (own && own->standard) {
        base = BaseEncoding::standard;
      } else if (own) {
        has_builtin = true;
        for (int code = 0; code < 256; ++code) {
          own_names[code] = std::move(own->names[code]);
          names[code] = own_names[code];
        }
        renamed.set();
      }
    }
  }
  // If nothing is set yet, nonsymbolic fonts get WinAnsi when TrueType and Standard otherwise.
  // Symbolic and Type 3 fonts keep no names beyond Differences.
  if (!base && !has_builtin && !type3) {
    if (!symbolic) base = truetype ? BaseEncoding::win_ansi : BaseEncoding::standard;
  }
  // base and has_builtin never both hold, so this copy never overwrites program names.
  if (base) {
    const std::string_view* table = base_encoding_table(*base);
    std::copy(table, table + 256, names);
  }
  if (encoding.isDictionary() && encoding.getKey("/Differences").isArray()) {
    // Integers set the next code, and each name takes it and advances, so [32 /space /exclam 65
    // /A] names codes 32, 33 and 65. Codes outside 0..255 are counted but not stored, and names
    // lose their leading slash.
    int code = -1;
    for (auto& item : encoding.getKey("/Differences").aitems()) {
      if (item.isInteger()) {
        code = static_cast<int>(item.getIntValue());
      } else if (item.isName()) {
        if (code >= 0 && code < 256) {
          own_names[code] = item.getName().substr(1);
          names[code] = own_names[code];
          renamed.set(static_cast<std::size_t>(code));
        }
        ++code;
      }
    }
  }

  CMap to_unicode;
  bool has_to_unicode = false;
  if (font.getKey("/ToUnicode").isStream()) {
    VENRA_TRY(std::string data, read_stream(font.getKey("/ToUnicode"), budget));
    to_unicode = parse_cmap(data);
    has_to_unicode = true;
  }

  const bool dingbats = standard == StandardFont::zapfdingbats;
  const auto* base_texts = base ? &base_encoding_texts(*base, dingbats) : nullptr;
  for (int code = 0; code < 256; ++code) {
    std::optional<std::string> text;
    // ToUnicode wins. An empty string from it is kept as the answer, which suppresses both name
    // and fallback text.
    if (has_to_unicode) text = to_unicode.unicode(static_cast<std::uint32_t>(code));
    if (!text && !names[code].empty()) {
      // Codes that were not renamed read the shared per-encoding text table; renamed ones look up
      // their own name.
      std::string from_name = base_texts && !renamed[static_cast<std::size_t>(code)]
                                  ? (*base_texts)[static_cast<std::size_t>(code)]
                              : dingbats ? dingbat_glyph_name_to_text(names[code])
                                         : glyph_name_to_text(names[code]);
      if (!from_name.empty()) text = std::move(from_name);
    }
    // A code that no map names reads as itself: fonts without any encoding
    // are nearly always set with ASCII-compatible codes.
    if (!text && code >= 0x20 && code != 0x7F) {
      // Code 0xE9 is appended as code point U+00E9. Control codes and 0x7F stay empty.
      std::string self;
      append_utf8(self, static_cast<std::uint32_t>(code));
      text = std::move(self);
    }
    simple_text_[code] = text.value_or(std::string());
  }

  // Widths: the font's own array, else a standard font's metrics, else a
  // standard family that resembles the font.
  const double missing = descriptor.isDictionary() ? number_or(descriptor.getKey("/MissingWidth"), 0) : 0;
  // Widths are in 1/1000 of text space, except for Type 3 fonts, whose FontMatrix's first entry
  // scales them: [0.01 0 0 0.01 0 0] turns a width of 50 into 0.5.
  double scale = 0.001;
  if (type3) {
    QPDFObjectHandle matrix = font.getKey("/FontMatrix");
    scale = matrix.isArray() && matrix.getArrayNItems() == 6 ? number_or(matrix.getArrayItem(0), 0.001) : 0.001;
  }
  QPDFObjectHandle widths = font.getKey("/Widths");
  if (widths.isArray()) {
    const double first = number_or(font.getKey("/FirstChar"), 0);
    const int count = widths.getArrayNItems();
    for (int code = 0; code < 256; ++code) {
      // Widths start at FirstChar, so with FirstChar 32, code 65 reads item 33. Codes outside the
      // array get MissingWidth.
      const double index = code - first;
      const bool listed = index >= 0 && index < count;
      const double width = listed ? number_or(widths.getArrayItem(static_cast<int>(index)), missing) : missing;
      simple_width_[code] = width * scale;
    }
  } else {
    // Without Widths, the metrics come from the matched standard font, else from the flags:
    // FixedPitch (1) picks Courier, Serif (2) picks Times, and anything else picks Helvetica.
    StandardFont metrics = standard.value_or((flags & 1)   ? StandardFont::courier
                                             : (flags & 2) ? StandardFont::times_roman
                                                           : StandardFont::helvetica);
    const auto* base_widths = base ? &base_encoding_widths(metrics, *base) : nullptr;
    for (int code = 0; code < 256; ++code) {
      const std::optional<int> width = base_widths && !renamed[static_cast<std::size_t>(code)]
                                           ? (*base_widths)[static_cast<std::size_t>(code)]
                                           : standard_font_width(metrics, names[code]);
      // A glyph without a width takes MissingWidth, truncated to an integer before scaling.
      simple_width_[code] = width.value_or(static_cast<int>(missing)) * scale;
    }
  }
  return {};
}

Result<void, ExtractionFailure> PdfFont::load_composite(QPDFObjectHandle font, StreamBudget& budget) {
  composite_ = true;
  QPDFObjectHandle encoding = font.getKey("/Encoding");
  if (encoding.isName()) {
    const std::string name = encoding.getName();
    // A -V suffix on a predefined CMap name means vertical writing.
    vertical_ = name.ends_with("-V");
    // Unicode-keyed predefined maps carry the text in the codes themselves.
    if (name.find("UCS2") != std::string::npos || name.find("UTF16") != std::string::npos) {
      scheme_ = CodeScheme::unicode;
    }
  } else if (encoding.isStream()) {
    VENRA_TRY(std::string data, read_stream(encoding, budget));
    // An embedded CMap decides vertical mode from its WMode and supplies both code lengths and
    // CIDs.
    encoding_ = std::make_unique<CMap>(parse_cmap(data));
    vertical_ = encoding_->wmode == 1;
    scheme_ = CodeScheme::embedded;
  }
  if (font.getKey("/ToUnicode").isStream()) {
    VENRA_TRY(std::string data, read_stream(font.getKey("/ToUnicode"), budget));
    to_unicode_ = std::make_unique<CMap>(parse_cmap(data));
  }

  QPDFObjectHandle descendants = font.getKey("/DescendantFonts");
  // Only the first descendant font is used. Without one, the font returns here with no width
  // ranges.
  QPDFObjectHandle cid_font = descendants.isArray() && descendants.getArrayNItems() > 0 ? descendants.getArrayItem(0)
                                                                                        : QPDFObjectHandle::newNull();
  if (!cid_font.isDictionary()) return {};
  // DW defaults to 1000, so an absent DW gives 1.0.
  default_width_ = number_or(cid_font.getKey("/DW"), 1000) / 1000;
  QPDFObjectHandle descriptor = cid_font.getKey("/FontDescriptor");
  // Glyph texts from the TrueType program are a last resort. They are read only when neither
  // ToUnicode nor a Unicode-keyed encoding will give text.
  if (!to_unicode_ && scheme_ != CodeScheme::unicode && cid_font.getKey("/Subtype").isNameAndEquals("/CIDFontType2") &&
      descriptor.isDictionary() && descriptor.getKey("/FontFile2").isStream()) {
    VENRA_TRY(std::string program, read_stream(descriptor.getKey("/FontFile2"), budget));
    glyph_texts_ = truetype_glyph_texts(program);
    if (cid_font.getKey("/CIDToGIDMap").isStream()) {
      // A stream CIDToGIDMap is kept as raw bytes; without one, CIDs are used directly as glyph
      // ids.
      VENRA_TRY(cid_to_gid_, read_stream(cid_font.getKey("/CIDToGIDMap"), budget));
    }
  }
  // Parses W-style arrays, where "c [v...]" lists values for consecutive CIDs from c and "c1 c2
  // v..." gives one range. values_per_cid is 1 for W and 3 for W2, and only the first value of
  // each group is kept. W [1 [500 600] 10 20 250] gives CID 1 0.5, CID 2 0.6 and CIDs 10..20 0.25.
  auto read_ranges = [](QPDFObjectHandle array, std::vector<WidthRange>& out, int values_per_cid) {
    if (!array.isArray()) return;
    const int count = array.getArrayNItems();
    for (int i = 0; i < count;) {
      QPDFObjectHandle first = array.getArrayItem(i);
      double low;
      // A start that is not a number in 0..kMaxCid ends parsing, as does a bad end in the range
      // form; ranges read so far are kept.
      if (!first.getValueAsNumber(low) || !(low >= 0 && low <= kMaxCid)) return;
      QPDFObjectHandle second = array.getArrayItem(i + 1);
      if (second.isArray()) {
        const int n = second.getArrayNItems();
        for (int k = 0; k + values_per_cid - 1 < n; k += values_per_cid) {
          const auto cid = static_cast<std::uint32_t>(low) + static_cast<std::uint32_t>(k / values_per_cid);
          out.push_back({cid, cid, number_or(second.getArrayItem(k), 0) / 1000});
        }
        i += 2;
      } else {
        double high;
        if (!second.getValueAsNumber(high) || !(high >= low && high <= kMaxCid)) return;
        out.push_back({static_cast<std::uint32_t>(low), static_cast<std::uint32_t>(high),
                       number_or(array.getArrayItem(i + 2), 0) / 1000});
        i += 2 + values_per_cid;
      }
    }
    std::stable_sort(out.begin(), out.end(), [](const WidthRange& a, const WidthRange& b) { return a.low < b.low; });
  };
  read_ranges(cid_font.getKey("/W"), widths_, 1);
  // Vertical metrics are read only in vertical mode.
  if (vertical_) {
    QPDFObjectHandle dw2 = cid_font.getKey("/DW2");
    if (dw2.isArray() && dw2.getArrayNItems() == 2) {
      // Non-numeric DW2 items fall back to 880 and -1000 before scaling.
      dw2_origin_ = number_or(dw2.getArrayItem(0), 880) / 1000;
      dw2_advance_ = number_or(dw2.getArrayItem(1), -1000) / 1000;
    }
    read_ranges(cid_font.getKey("/W2"), vertical_widths_, 3);
  }
  return {};
}

std::size_t PdfFont::code_length(std::string_view bytes) const {
  // Only embedded CMaps vary the code length. Every other scheme reads two bytes, as does an
  // embedded map that declares no codespaces.
  if (scheme_ == CodeScheme::embedded) return encoding_->code_length(bytes, 2);
  return 2;
}

double PdfFont::vertical_advance(std::uint32_t code) const {
  // W2 ranges hold the advance as the first of their three values.
  auto it = std::upper_bound(vertical_widths_.begin(), vertical_widths_.end(), code,
                             [](std::uint32_t key, const WidthRange& range) { return key < range.low; });
  // The walk back over at most 64 ranges looks for one containing code; finding none gives the DW2
  // advance.
  for (int steps = 0; it != vertical_widths_.begin() && steps < 64; ++steps) {
    --it;
    if (code >= it->low && code <= it->high) return it->width;
  }
  return dw2_advance_;
}

const PdfFont::CompositeEntry& PdfFont::composite_entry(std::uint32_t code, std::size_t length) {
  // The code's byte length is part of the key, so 0x41 read as one byte and 0x0041 read as two are
  // cached apart.
  const std::uint64_t key = (static_cast<std::uint64_t>(length) << 32) | code;
  if (auto it = entries_.find(key); it != entries_.end()) return it->second;
  CompositeEntry entry;
  entry.cid = code;
  // An embedded CMap maps the code to a CID. An unmapped code keeps its own value under an
  // Identity usecmap and becomes CID 0 otherwise. Other schemes use the code as its CID.
  if (scheme_ == CodeScheme::embedded) entry.cid = encoding_->cid(code).value_or(encoding_->identity_base ? code : 0);
  std::optional<std::string> text;
  if (to_unicode_) text = to_unicode_->unicode(code);
  if (!text && scheme_ == CodeScheme::unicode) {
    std::string bytes;
    // The code is rebuilt as length big-endian bytes and read as UTF-16BE, so two-byte code 0x00E9
    // gives "é".
    for (std::size_t k = length; k > 0; --k) bytes.push_back(static_cast<char>((code >> (8 * (k - 1))) & 0xFF));
    text = utf16be_to_utf8(bytes);
  }
  if (!text && !glyph_texts_.empty()) {
    std::uint32_t glyph = entry.cid;
    if (!cid_to_gid_.empty()) {
      // CIDToGIDMap holds two bytes per CID, so CID 3 reads bytes 6 and 7; a CID past its end maps
      // to glyph 0.
      const std::size_t at = 2 * static_cast<std::size_t>(entry.cid);
      glyph = at + 1 < cid_to_gid_.size() ? (static_cast<unsigned char>(cid_to_gid_[at]) << 8) |
                                                static_cast<unsigned char>(cid_to_gid_[at + 1])
                                          : 0;
    }
    if (auto it = glyph_texts_.find(glyph); it != glyph_texts_.end()) text = it->second;
  }
  entry.text = text.value_or(std::string());
  // The width starts as DW. A W range containing the CID overrides it, checking at most 64 ranges
  // back from the first range starting above it.
  entry.width = default_width_;
  auto it = std::upper_bound(widths_.begin(), widths_.end(), entry.cid,
                             [](std::uint32_t cid, const WidthRange& range) { return cid < range.low; });
  for (int steps = 0; it != widths_.begin() && steps < 64; ++steps) {
    --it;
    if (entry.cid >= it->low && entry.cid <= it->high) {
      entry.width = it->width;
      break;
    }
  }
  // A hostile font can show millions of distinct codes; past a bound the
  // entries are computed each time rather than kept.
  if (entries_.size() >= 65536) {
    // Past the bound the entry lives in scratch_, so the returned reference holds only until the
    // next call that misses the cache.
    scratch_ = std::move(entry);
    return scratch_;
  }
  return entries_.emplace(key, std::move(entry)).first->second;
}

}  // namespace venra
