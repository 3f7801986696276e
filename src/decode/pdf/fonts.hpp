// Fonts as the text extractor needs them: how a shown string splits into
// character codes, and each code's text and advance width. Everything here
// is built from the font dictionary; glyph programs are never run.
#pragma once

#include <cstddef>
#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>


#include "decode/pdf/extract.hpp"
#include "decode/pdf/qpdf.hpp"
#include "error/error.hpp"

namespace venra {

// The decoded-bytes allowance of one extraction walk.
struct StreamBudget {
  std::size_t used = 0;
  std::size_t max_total = 0;
  std::size_t max_stream = 0;

  // Counts `bytes` of content decoded before and read once more (a form drawn
  // again); fails as read_stream does once the walk's total is passed.
  Result<void, ExtractionFailure> count_read_again(std::size_t bytes);
};

// A stream's decoded content. Fails only when the budget is exceeded; a
// stream that cannot be decoded reads as what could be decoded of it.
Result<std::string, ExtractionFailure> read_stream(QPDFObjectHandle stream, StreamBudget& budget);

// A character map (CMap): codespace ranges, code to CID and code to Unicode.
struct CMap {
  struct Codespace {
    std::uint8_t bytes;
    std::uint32_t low, high;
  };
  struct CidRange {
    std::uint32_t low, high, cid;
  };
  struct UnicodeRange {
    std::uint32_t low, high;
    std::u16string first;  // the destination of `low`; later codes add to its last unit
  };

  std::vector<Codespace> codespaces;
  std::vector<CidRange> cid_ranges;
  std::unordered_map<std::uint32_t, std::string> unicode_chars;  // UTF-8
  std::vector<UnicodeRange> unicode_ranges;
  int wmode = 0;
  bool identity_base = false;  // "usecmap" of an Identity map: unlisted codes are their own CIDs

  // The Unicode text (UTF-8) of a code, or nothing when the map has none.
  std::optional<std::string> unicode(std::uint32_t code) const;
  // The CID of a code, or nothing when no range holds it.
  std::optional<std::uint32_t> cid(std::uint32_t code) const;
  // The byte length of the code that starts `bytes` (1 to 4), by the
  // codespace ranges; unmatched bytes take the shortest range's length.
  std::size_t code_length(std::string_view bytes, std::size_t fallback) const;
};

// Reads the operators of a CMap (codespace, cid and bf ranges and chars,
// WMode). Never fails: what cannot be read is left out.
CMap parse_cmap(std::string_view data);

// Text of UTF-16BE bytes as UTF-8; unpaired surrogates become U+FFFD.
std::string utf16be_to_utf8(std::string_view bytes);

class PdfFont {
 public:
  struct Glyph {
    std::uint32_t code = 0;
    std::size_t bytes = 1;
    double width = 0;        // advance in text space per unit font size
    std::string_view text;   // UTF-8, valid until the next glyph of this font
  };

  // Loads a font dictionary. Fails only when the stream budget is exceeded;
  // entries that are missing or broken fall back to defaults.
  static Result<std::unique_ptr<PdfFont>, ExtractionFailure> load(QPDFObjectHandle font, StreamBudget& budget);
  // The font used when a Tf names no usable font.
  static std::unique_ptr<PdfFont> fallback();

  bool vertical() const { return vertical_; }
  // Vertical fonts: the advance (negative: downwards) and the origin offset
  // per unit font size.
  double vertical_advance(std::uint32_t code) const;
  double vertical_origin_x(double width) const { return width / 2; }
  double vertical_origin_y() const { return dw2_origin_; }

  // Calls fn(const Glyph&) for every code of `bytes` in order.
  template <class Fn>
  void for_each_glyph(std::string_view bytes, Fn&& fn) {
    Glyph glyph;
    std::size_t i = 0;
    while (i < bytes.size()) {
      if (!composite_) {
        const auto code = static_cast<unsigned char>(bytes[i]);
        glyph.code = code;
        glyph.bytes = 1;
        glyph.width = simple_width_[code];
        glyph.text = simple_text_[code];
        ++i;
      } else {
        const std::size_t length = std::min(bytes.size() - i, code_length(bytes.substr(i)));
        std::uint32_t code = 0;
        for (std::size_t k = 0; k < length; ++k) code = (code << 8) | static_cast<unsigned char>(bytes[i + k]);
        const auto& entry = composite_entry(code, length);
        glyph.code = code;
        glyph.bytes = length;
        glyph.width = entry.width;
        glyph.text = entry.text;
        i += length;
      }
      fn(glyph);
    }
  }

 private:
  struct CompositeEntry {
    std::string text;
    double width = 0;
    std::uint32_t cid = 0;
  };
  struct WidthRange {
    std::uint32_t low, high;
    double width;
  };

  std::size_t code_length(std::string_view bytes) const;
  const CompositeEntry& composite_entry(std::uint32_t code, std::size_t length);
  Result<void, ExtractionFailure> load_simple(QPDFObjectHandle font, StreamBudget& budget);
  Result<void, ExtractionFailure> load_composite(QPDFObjectHandle font, StreamBudget& budget);

  bool composite_ = false;
  bool vertical_ = false;
  // Simple fonts: everything per code, built once.
  std::string simple_text_[256];
  double simple_width_[256] = {};
  // Composite fonts.
  enum class CodeScheme { identity, embedded, unicode } scheme_ = CodeScheme::identity;
  std::unique_ptr<CMap> encoding_;
  std::unique_ptr<CMap> to_unicode_;
  // Without a ToUnicode map: the embedded TrueType program's own glyph
  // texts, reached from a CID through the CIDToGIDMap (empty: identity).
  std::unordered_map<std::uint32_t, std::string> glyph_texts_;
  std::string cid_to_gid_;
  std::vector<WidthRange> widths_;  // sorted by low
  std::vector<WidthRange> vertical_widths_;
  double default_width_ = 1.0;
  double dw2_origin_ = 0.88;
  double dw2_advance_ = -1.0;
  std::unordered_map<std::uint64_t, CompositeEntry> entries_;  // by length << 32 | code
  CompositeEntry scratch_;  // by length << 32 | code
};

}  // namespace venra
