// The xlsb reader: a ZIP package whose parts are sequences of compact binary
// records (a variable-length type and size, then the body).
#include <cstring>
#include <unordered_map>

#include "decode/workbook/readers.hpp"

namespace venra {
namespace {

KindError not_xlsb(std::string text) { return KindError::not_mine("xlsb: " + std::move(text)); }

enum : std::uint32_t {
  kRowHeader = 0,
  kCellBlank = 1,
  kCellRk = 2,
  kCellError = 3,
  kCellBool = 4,
  kCellReal = 5,
  kCellString = 6,
  kCellSharedString = 7,
  kFormulaString = 8,
  kFormulaNumber = 9,
  kFormulaBool = 10,
  kFormulaError = 11,
  kSharedStringItem = 19,
  kCellRichString = 62,
  kSheetDimension = 148,
  kMergeCell = 176,
  kNumberFormat = 44,
  kCellFormat = 47,
  kWorkbookProperties = 153,
  kSheetEntry = 156,
  kBeginCellFormats = 617,
  kEndCellFormats = 618,
};

struct Body {
  const unsigned char* data;
  std::size_t size;

  bool u8(std::size_t at, std::uint8_t& out) const {
    // Each reader checks that the whole value lies inside the body before touching it; on a short
    // body it returns false and leaves `out` unchanged, so callers keep their zero defaults.
    if (at + 1 > size) return false;
    out = data[at];
    return true;
  }
  bool u16(std::size_t at, std::uint16_t& out) const {
    if (at + 2 > size) return false;
    // Assembles the two bytes low byte first, so this read does not depend on the host's byte
    // order.
    out = static_cast<std::uint16_t>(data[at] | (data[at + 1] << 8));
    return true;
  }
  bool u32(std::size_t at, std::uint32_t& out) const {
    if (at + 4 > size) return false;
    std::memcpy(&out, data + at, 4);  // little-endian hosts only, as the build targets
    return true;
  }
  bool f64(std::size_t at, double& out) const {
    if (at + 8 > size) return false;
    std::memcpy(&out, data + at, 8);
    return true;
  }
  // A 32-bit character count and UTF-16 text; `at` moves past it. A count
  // of 0xFFFFFFFF is the nullable form's "no string".
  bool wide_string(std::size_t& at, std::string& out) const {
    std::uint32_t count = 0;
    if (!u32(at, count)) return false;
    at += 4;
    out.clear();
    if (count == 0xFFFFFFFF) return true;
    // Compared against half the remaining bytes so that `count * 2` can never run past the body.
    // For example, 10 bytes left allow at most 5 characters.
    if (count > (size - at) / 2) return false;
    append_utf16le(out, data + at, count);
    at += std::size_t{count} * 2;
    return true;
  }
};

// Walks a part record by record. Each `next` reads a type of up to 2 varint bytes, then a length
// of up to 4, and hands back the body as a view into the part.
class Records {
 public:
  explicit Records(std::string_view part) : data_(reinterpret_cast<const unsigned char*>(part.data())), size_(part.size()) {}

  bool next(std::uint32_t& type, Body& body) {
    std::uint32_t t = 0, length = 0;
    if (!varint(2, t) || !varint(4, length)) return false;
    // A length beyond what remains ends the walk. Every caller loops on `next`, so a truncated
    // last record and anything after it are ignored.
    if (length > size_ - pos_) return false;
    type = t;
    body = {data_ + pos_, length};
    pos_ += length;
    return true;
  }

 private:
  // Seven bits per byte, lowest group first, with the high bit meaning another byte follows. For
  // example, bytes 0x94 0x01 give 0x14 | (1 << 7) = 148. After `max_bytes` bytes it stops even if
  // the continuation bit is still set.
  bool varint(int max_bytes, std::uint32_t& out) {
    out = 0;
    for (int i = 0; i < max_bytes; ++i) {
      if (pos_ >= size_) return false;
      const unsigned char b = data_[pos_++];
      out |= std::uint32_t{b & 0x7Fu} << (7 * i);
      if (!(b & 0x80)) return true;
    }
    return true;
  }
  const unsigned char* data_;
  std::size_t size_;
  std::size_t pos_ = 0;
};

struct Styles {
  std::vector<NumberFormat> xf_formats;
  const NumberFormat& format(std::uint32_t xf) const {
    static const NumberFormat kGeneral;
    // An xf index past the table, including any index when there is no styles part, falls back to
    // a default-constructed format.
    return xf < xf_formats.size() ? xf_formats[xf] : kGeneral;
  }
};

// Collects custom number formats by id, and the format id of each cell-format record inside the
// begin/end pair. The ids are resolved only after the whole part is read, so a custom format may
// appear anywhere in the part.
Styles read_styles(std::string_view part) {
  std::unordered_map<std::uint16_t, NumberFormat> custom;
  std::vector<std::uint16_t> formats;
  Records records(part);
  std::uint32_t type;
  Body body;
  bool in_cell_formats = false;
  while (records.next(type, body)) {
    if (type == kNumberFormat) {
      std::uint16_t id = 0;
      std::string code;
      // The body holds a 16-bit id, then the format code string starting at offset 2.
      std::size_t at = 2;
      if (body.u16(0, id) && body.wide_string(at, code)) custom[id] = number_format_of_code(code);
    } else if (type == kBeginCellFormats) {
      in_cell_formats = true;
    } else if (type == kEndCellFormats) {
      in_cell_formats = false;
    } else if (type == kCellFormat && in_cell_formats) {
      std::uint16_t id = 0;
      // If the body is too short, the id stays 0 but is still pushed. This keeps each xf index
      // equal to its record's position.
      body.u16(2, id);
      formats.push_back(id);
    }
  }
  Styles styles;
  for (std::uint16_t id : formats) {
    const auto found = custom.find(id);
    styles.xf_formats.push_back(found != custom.end() ? found->second : builtin_number_format(id));
  }
  return styles;
}

KindResult<Sheet> read_sheet(std::string_view part, std::string name, const std::vector<std::string_view>& strings,
                             const std::shared_ptr<CellTexts>& texts, const Styles& styles, DateSystem system,
                             WorkbookTotals& totals) {
  SheetBuilder builder(name, totals, texts);
  Records records(part);
  std::uint32_t type;
  Body body;
  std::uint32_t row = 0;
  std::string text;  // one buffer for every text cell
  while (records.next(type, body)) {
    if (type == kRowHeader) {
      // The row applies to every cell record until the next row header. A short header leaves the
      // previous row in force.
      body.u32(0, row);
      continue;
    }
    if (type == kSheetDimension) {
      std::uint32_t r0 = 0, r1 = 0, c0 = 0, c1 = 0;
      if (body.u32(0, r0) && body.u32(4, r1) && body.u32(8, c0) && body.u32(12, c1)) {
        // The dimension is passed on as a hint together with the part's size. It is not used to
        // limit which cells are accepted.
        builder.expect({r0, c0}, {r1, c1}, part.size());
      }
      continue;
    }
    if (type == kMergeCell) {
      std::uint32_t r0 = 0, r1 = 0, c0 = 0, c1 = 0;
      if (body.u32(0, r0) && body.u32(4, r1) && body.u32(8, c0) && body.u32(12, c1)) builder.merge({r0, c0}, {r1, c1});
      continue;
    }
    // Only cell records with values pass: types 2 to 11 and the rich string. Blank cells (type 1)
    // are never added.
    if ((type < kCellRk || type > kFormulaError) && type != kCellRichString) continue;
    std::uint32_t col = 0, style = 0;
    if (!body.u32(0, col) || !body.u32(4, style)) continue;
    // Only the low 24 bits of the second word are used as the xf index.
    const NumberFormat& format = styles.format(style & 0xFFFFFF);
    // A text goes into the sheet's store from where it was decoded: a cell
    // made to own it would only be copied there.
    Cell cell;
    bool is_text = false;
    switch (type) {
      case kCellRk: {
        std::uint32_t rk = 0;
        // Any value that fails to decode leaves `cell` default-constructed, and it is still added
        // at its position below.
        if (body.u32(8, rk)) cell = rk_cell(rk, format, system);
        break;
      }
      case kCellReal:
      case kFormulaNumber: {
        double v = 0;
        if (body.f64(8, v)) cell = number_cell(v, format, system);
        break;
      }
      case kCellError:
      case kFormulaError: {
        std::uint8_t code = 0;
        if (body.u8(8, code)) {
          if (auto error = error_from_code(code)) cell = Cell(*error);
        }
        break;
      }
      case kCellBool:
      case kFormulaBool: {
        std::uint8_t v = 0;
        if (body.u8(8, v)) cell = Cell(v != 0);
        break;
      }
      case kCellString:
      case kFormulaString:
      case kCellRichString: {
        std::size_t at = type == kCellRichString ? 9 : 8;  // after the rich/phonetic flags
        is_text = body.wide_string(at, text);
        break;
      }
      case kCellSharedString: {
        std::uint32_t index = 0;
        // A shared-string index outside the table leaves the cell default-constructed.
        if (body.u32(8, index) && index < strings.size()) cell = Cell::viewing(CellKind::text, strings[index]);
        break;
      }
      default: break;
    }
    const bool placed = is_text ? builder.add_text(row, col, text) : builder.add(row, col, cell);
    // The builder refuses once a cap is reached. Reading stops here so that `finish` can report
    // it.
    if (!placed) break;  // finish() names the cap
  }
  return builder.finish(totals);
}

}  // namespace

KindResult<Workbook> open_xlsb(std::string_view bytes) {
  VENRA_TRY(auto package, ZipPackage::open(bytes));
  // An input that is not a ZIP package is reported as not this format rather than as a damaged
  // file.
  if (!package) return not_xlsb("not a ZIP package");
  const std::string workbook_part = main_document_part(*package).value_or("xl/workbook.bin");
  if (!workbook_part.ends_with(".bin")) return not_xlsb("main part is not binary");
  VENRA_TRY(auto workbook_data, package->read(workbook_part));
  if (!workbook_data) return not_xlsb("no workbook part");

  DateSystem system = DateSystem::from_1900;
  struct SheetEntry {
    std::string name, id;  // id: the relationship's
    bool hidden;
  };
  std::vector<SheetEntry> sheet_entries;
  {
    Records records(*workbook_data);
    std::uint32_t type;
    Body body;
    while (records.next(type, body)) {
      if (type == kWorkbookProperties) {
        std::uint32_t flags = 0;
        // Bit 0 of the workbook flags selects the 1904 date system.
        if (body.u32(0, flags) && (flags & 1)) system = DateSystem::from_1904;
      } else if (type == kSheetEntry) {
        // The visibility first: 0 visible, 1 hidden, 2 very hidden.
        std::uint32_t state = 0;
        // The state is a 32-bit value at offset 0. The relationship id and then the sheet name are
        // strings starting at offset 8.
        std::size_t at = 8;
        std::string id, name;
        if (body.u32(0, state) && body.wide_string(at, id) && body.wide_string(at, name)) {
          // Any nonzero state, whether hidden or very hidden, is marked hidden.
          sheet_entries.push_back({std::move(name), std::move(id), state != 0});
        }
      }
    }
  }
  const auto relationships = part_relationships(*package, workbook_part);
  std::string strings_part, styles_part;
  for (const auto& rel : relationships) {
    // If several relationships match a type, the last one wins.
    if (rel.type.ends_with("/sharedStrings")) strings_part = rel.target;
    if (rel.type.ends_with("/styles")) styles_part = rel.target;
  }
  // The shared strings, kept in the store every sheet's cells view.
  WorkbookTotals totals = WorkbookTotals::for_input(bytes.size());
  auto texts = std::make_shared<CellTexts>();
  std::vector<std::string_view> strings;
  if (!strings_part.empty()) {
    VENRA_TRY(auto data, package->read(strings_part));
    if (data) {
      Records records(*data);
      std::uint32_t type;
      Body body;
      while (records.next(type, body)) {
        if (type != kSharedStringItem) continue;
        // Checked before each item is added, so the table never holds more than `max_cells`
        // strings; the next item returns the limit error.
        if (strings.size() >= totals.max_cells) return shared_strings_limit_error(totals.max_cells);
        std::size_t at = 1;  // after the rich/phonetic flags
        std::string text;
        // Each string is stored once in the shared store, and cells from every sheet hold views
        // into it.
        if (body.wide_string(at, text)) strings.push_back(texts->keep(text));
      }
    }
  }
  Styles styles;
  if (!styles_part.empty()) {
    VENRA_TRY(auto data, package->read(styles_part));
    if (data) styles = read_styles(*data);
  }

  Workbook workbook;
  for (auto& [name, id, hidden] : sheet_entries) {
    for (const auto& rel : relationships) {
      // A sheet entry is read through the first worksheet relationship whose id matches it. An
      // entry with no match is skipped.
      if (rel.id != id || !rel.type.ends_with("/worksheet")) continue;
      VENRA_TRY(auto data, package->read(rel.target));
      // A worksheet part named by a relationship but not present in the package skips that sheet.
      if (!data) break;
      auto sheet = read_sheet(*data, name, strings, texts, styles, system, totals);
      if (sheet.ok()) {
        workbook.sheets.push_back(std::move(sheet).value());
        workbook.sheets.back().hidden = hidden;
      } else if (sheet.error().over_limit) {
        return std::move(sheet).error();
      }
      break;
    }
  }
  return workbook;
}

}  // namespace venra
