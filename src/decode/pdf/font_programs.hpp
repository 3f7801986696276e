// The encodings that embedded font programs carry themselves. A simple font
// whose dictionary names no encoding (pdfTeX's Type 1 fonts, symbolic
// TrueType and CFF subsets) maps its codes to glyphs only there.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace venra {

struct ProgramEncoding {
  bool standard = false;   // the program says: the standard encoding
  std::string names[256];  // otherwise a glyph name per code; empty: unknown
};

// From the clear-text part of a Type 1 program (FontFile).
std::optional<ProgramEncoding> type1_program_encoding(std::string_view program);

// From a TrueType program (FontFile2): codes to glyphs by the font's
// character maps (the symbol map first for symbolic fonts), glyphs to names
// by its post table or, failing that, by its Unicode map.
std::optional<ProgramEncoding> truetype_program_encoding(std::string_view program, bool symbolic);

// The text of each glyph of a TrueType program, by glyph index: from its
// Unicode map, else from its post table names. For composite fonts without
// a ToUnicode map, whose codes reach glyphs only through CIDs.
std::unordered_map<std::uint32_t, std::string> truetype_glyph_texts(std::string_view program);

// From a bare CFF program (FontFile3 of subtype Type1C): its encoding and
// charset. CID-keyed CFF has no encoding and gives nothing.
std::optional<ProgramEncoding> cff_program_encoding(std::string_view program);

}  // namespace venra
