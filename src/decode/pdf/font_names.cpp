/*
 * Turns glyph names into Unicode text and looks up the widths of the standard fonts. A name is
 * read through the glyph list table first, then through the uniXXXX and uXXXX forms; ligature
 * names are split at underscores, and anything from a dot on is dropped. Dingbat names try their
 * own table before these rules. For each base encoding, the 256 glyph names are turned once per
 * process into a table of texts or of widths. These tables live in function-level statics, so
 * callers may keep references to them. standard_font_for maps a BaseFont name to the standard font
 * whose widths stand in for it.
 */
#include <algorithm>
#include <cstdint>
#include <mutex>

#include "base/text.hpp"
#include "decode/pdf/font_tables.hpp"

namespace venra {
namespace {

// Hex digits must be upper case in both name forms; lower case would make
// names such as "uniform" read as characters.
std::optional<std::uint32_t> upper_hex(std::string_view digits) {
  // Accumulates in base 16 with no length limit. Callers pass at most six digits, so the value
  // stays within 0xFFFFFF, and is_scalar then rejects anything above 0x10FFFF.
  std::uint32_t value = 0;
  for (char c : digits) {
    int digit;
    if (c >= '0' && c <= '9') {
      digit = c - '0';
    } else if (c >= 'A' && c <= 'F') {
      digit = c - 'A' + 10;
    } else {
      return std::nullopt;
    }
    // For "00E9" the running value goes 0, 0, 14, 233 (0xE9).
    value = value * 16 + static_cast<std::uint32_t>(digit);
  }
  return value;
}

// These counts size the BuiltOnce arrays below. The assertions tie each count to the last
// enumerator, so adding a value after it fails to compile until the count is raised.
constexpr std::size_t kBaseEncodings = 6;
constexpr std::size_t kStandardFonts = 9;
static_assert(static_cast<std::size_t>(BaseEncoding::zapf_dingbats) + 1 == kBaseEncodings);
static_assert(static_cast<std::size_t>(StandardFont::zapfdingbats) + 1 == kStandardFonts);

// One table per key, built by the first caller that needs it.
template <class Table, std::size_t N>
class BuiltOnce {
 public:
  // std::call_once runs build only for the first caller of a key, and concurrent callers wait for
  // it to finish. If build throws, the flag stays unset and a later call builds again. key must be
  // below N; the returned reference lives as long as the BuiltOnce, which here is a function-level
  // static.
  template <class Build>
  const Table& get(std::size_t key, Build&& build) {
    std::call_once(flags_[key], [&] { build(tables_[key]); });
    return tables_[key];
  }

 private:
  std::array<std::once_flag, N> flags_;
  std::array<Table, N> tables_;
};

// Accepts only code points a UTF-8 encoder may emit: up to U+10FFFF, excluding the surrogate block
// U+D800..U+DFFF.
bool is_scalar(std::uint32_t cp) { return cp <= 0x10FFFF && (cp < 0xD800 || cp > 0xDFFF); }

std::string component_text(std::string_view name) {
  const auto table = glyph_list_table();
  // The binary search needs glyph_list_table sorted by name. An exact match wins over the numeric
  // forms below.
  auto it = std::lower_bound(table.begin(), table.end(), name,
                             [](const GlyphNameEntry& entry, std::string_view key) { return entry.name < key; });
  if (it != table.end() && it->name == name) return std::string(it->text);

  std::string out;
  // "uni" followed by one or more groups of four hex digits, each a code point, so "uni00410042"
  // gives "AB". One bad group empties the whole component instead of falling through to the u
  // form.
  if (name.size() >= 7 && name.starts_with("uni") && (name.size() - 3) % 4 == 0) {
    for (std::size_t i = 3; i < name.size(); i += 4) {
      auto cp = upper_hex(name.substr(i, 4));
      if (!cp || !is_scalar(*cp)) return {};
      append_utf8(out, *cp);
    }
    return out;
  }
  // "u" followed by four to six hex digits names a single code point, so "u1F600" gives U+1F600. A
  // value that is not a scalar gives an empty string.
  if (name.size() >= 5 && name.size() <= 7 && name[0] == 'u') {
    auto cp = upper_hex(name.substr(1));
    if (cp && is_scalar(*cp)) append_utf8(out, *cp);
    return out;
  }
  return {};
}

}  // namespace

std::string glyph_name_to_text(std::string_view name) {
  // Everything from the first dot on is a variant suffix, so "a.sc" reads as "a".
  if (auto dot = name.find('.'); dot != std::string_view::npos) name = name.substr(0, dot);
  if (name.empty()) return {};
  // A name without underscores is a single component. Otherwise each piece between underscores
  // adds its own text, so "f_f_i" becomes three lookups, and a piece that reads as nothing adds
  // nothing.
  if (name.find('_') == std::string_view::npos) return component_text(name);
  std::string out;
  while (!name.empty()) {
    auto cut = name.find('_');
    out += component_text(name.substr(0, cut));
    if (cut == std::string_view::npos) break;
    name.remove_prefix(cut + 1);
  }
  return out;
}

// The dingbat list is searched first with the full name, so its meanings win for names in both
// lists. Names it lacks fall back to the general rules, suffix and ligature handling included.
std::string dingbat_glyph_name_to_text(std::string_view name) {
  const auto table = dingbat_glyph_list_table();
  auto it = std::lower_bound(table.begin(), table.end(), name,
                             [](const GlyphNameEntry& entry, std::string_view key) { return entry.name < key; });
  if (it != table.end() && it->name == name) return std::string(it->text);
  return glyph_name_to_text(name);
}

std::optional<StandardFont> standard_font_for(std::string_view base_font) {
  // Subset fonts carry a six-letter tag and a plus sign before the name.
  if (base_font.size() > 7 && base_font[6] == '+') base_font.remove_prefix(7);
  // Spaces, hyphens and commas are dropped, so "Arial,BoldItalic" and "Times-Bold" read as
  // "ArialBoldItalic" and "TimesBold". Style words are then searched for anywhere in the name.
  std::string name;
  for (char c : base_font) {
    if (c != ' ' && c != '-' && c != ',') name.push_back(c);
  }
  auto has = [&](std::string_view part) { return name.find(part) != std::string::npos; };
  const bool bold = has("Bold") || has("Black") || has("Heavy");
  const bool italic = has("Italic") || has("Oblique");
  // Courier in any style gives courier. Arial or Helvetica gives helvetica_bold when bold and
  // helvetica otherwise, so italic is ignored there. Only Times keeps four variants.
  if (name.starts_with("Courier")) return StandardFont::courier;
  if (name.starts_with("Helvetica") || name.starts_with("Arial")) {
    return bold ? StandardFont::helvetica_bold : StandardFont::helvetica;
  }
  if (name.starts_with("Times")) {
    if (bold && italic) return StandardFont::times_bolditalic;
    if (bold) return StandardFont::times_bold;
    if (italic) return StandardFont::times_italic;
    return StandardFont::times_roman;
  }
  // "Symbol" must match exactly, so a name like "SymbolBold" gives nothing, while SymbolMT and
  // names that extend it count.
  if (name == "Symbol" || name.starts_with("SymbolMT")) return StandardFont::symbol;
  if (name.starts_with("ZapfDingbats")) return StandardFont::zapfdingbats;
  return std::nullopt;
}

std::optional<int> standard_font_width(StandardFont font, std::string_view glyph) {
  // Courier is fixed pitch: every glyph, even an unknown or empty name, is 600 units wide.
  if (font == StandardFont::courier) return 600;
  const auto table = standard_font_width_table(font);
  // The width table must be sorted by name. A glyph not in it gives nullopt.
  auto it = std::lower_bound(table.begin(), table.end(), glyph,
                             [](const GlyphWidthEntry& entry, std::string_view key) { return entry.name < key; });
  if (it != table.end() && it->name == glyph) return it->width;
  return std::nullopt;
}

const std::array<std::string, 256>& base_encoding_texts(BaseEncoding encoding, bool dingbats) {
  static BuiltOnce<std::array<std::string, 256>, 2 * kBaseEncodings> tables;
  // There are two tables per encoding, plain and dingbat; for example, encoding 2 with dingbats
  // gives key 5.
  const std::size_t key = static_cast<std::size_t>(encoding) * 2 + (dingbats ? 1 : 0);
  // The builder turns each of the 256 glyph names into text once, so callers index by code instead
  // of repeating name lookups.
  return tables.get(key, [&](std::array<std::string, 256>& texts) {
    const std::string_view* names = base_encoding_table(encoding);
    for (std::size_t code = 0; code < texts.size(); ++code) {
      texts[code] = dingbats ? dingbat_glyph_name_to_text(names[code]) : glyph_name_to_text(names[code]);
    }
  });
}

const std::array<std::optional<int>, 256>& base_encoding_widths(StandardFont font, BaseEncoding encoding) {
  static BuiltOnce<std::array<std::optional<int>, 256>, kStandardFonts * kBaseEncodings> tables;
  // There is one table per font and encoding pair; for example, font 3 with encoding 2 gives key 3
  // * 6 + 2 = 20.
  const std::size_t key = static_cast<std::size_t>(font) * kBaseEncodings + static_cast<std::size_t>(encoding);
  return tables.get(key, [&](std::array<std::optional<int>, 256>& widths) {
    const std::string_view* names = base_encoding_table(encoding);
    for (std::size_t code = 0; code < widths.size(); ++code) widths[code] = standard_font_width(font, names[code]);
  });
}

}  // namespace venra
