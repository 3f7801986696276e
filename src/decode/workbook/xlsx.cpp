// The xlsx reader: a ZIP package of XML parts.
#include <charconv>
#include <optional>
#include <pugixml.hpp>
#include <unordered_map>

#include "decode/workbook/readers.hpp"
#include "decode/workbook/xml_scan.hpp"

namespace venra {
namespace {

KindError not_xlsx(std::string text) { return KindError::not_mine("xlsx: " + std::move(text)); }

bool is(const pugi::xml_node& node, std::string_view name) { return local_name(node.name()) == name; }

pugi::xml_node child(const pugi::xml_node& node, std::string_view name) {
  for (pugi::xml_node c : node.children()) {
    if (is(c, name)) return c;
  }
  return {};
}

// Attributes are looked up by local name, for the same reason as elements.
const char* attribute(const pugi::xml_node& node, std::string_view name) {
  for (pugi::xml_attribute a : node.attributes()) {
    if (local_name(a.name()) == name) return a.value();
  }
  return nullptr;
}

// As from_chars: the leading digits are stored when they fit, and the text
// counts only when it is digits throughout. A loop, as every cell has an
// index or two of a few digits.
bool parse_uint(std::string_view text, std::uint32_t& out) {
  std::size_t i = 0;
  std::uint64_t value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    value = value * 10 + static_cast<std::uint64_t>(text[i] - '0');
    if (value > UINT32_MAX) return false;
  }
  if (i == 0) return false;
  out = static_cast<std::uint32_t>(value);
  return i == text.size();
}

bool parse_double(std::string_view text, double& out) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  const auto r = std::from_chars(text.data(), text.data() + text.size(), out);
  return r.ec == std::errc{} && r.ptr == text.data() + text.size();
}

// Characters XML cannot carry are written as _xHHHH_; "_x005F_" escapes a
// literal underscore before such a pattern.
std::string unescape_ooxml(std::string_view text) {
  if (text.find("_x") == std::string_view::npos) return std::string(text);
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    if (text[i] == '_' && i + 6 < text.size() && text[i + 1] == 'x' && text[i + 6] == '_') {
      std::uint32_t code = 0;
      const auto r = std::from_chars(text.data() + i + 2, text.data() + i + 6, code, 16);
      if (r.ec == std::errc{} && r.ptr == text.data() + i + 6) {
        const unsigned char le[2] = {static_cast<unsigned char>(code & 0xFF), static_cast<unsigned char>(code >> 8)};
        append_utf16le(out, le, 1);
        i += 7;
        continue;
      }
    }
    out.push_back(text[i++]);
  }
  return out;
}

// Character data that decodes to itself: no reference and no byte that
// could be invalid UTF-8.
bool is_plain_ascii(std::string_view raw) {
  for (const char c : raw) {
    if (c == '&' || static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

// "BC12" -> row 11, column 54; false for anything else.
bool parse_reference(std::string_view ref, std::uint32_t& row, std::uint32_t& col) {
  std::size_t i = 0;
  std::uint64_t c = 0;
  while (i < ref.size() && ((ref[i] >= 'A' && ref[i] <= 'Z') || (ref[i] >= 'a' && ref[i] <= 'z'))) {
    c = c * 26 + static_cast<std::uint64_t>((ref[i] | 0x20) - 'a' + 1);
    if (c > UINT32_MAX) return false;
    ++i;
  }
  if (i == 0 || i == ref.size()) return false;
  std::uint32_t r = 0;
  if (!parse_uint(ref.substr(i), r) || r == 0) return false;
  row = r - 1;
  col = static_cast<std::uint32_t>(c - 1);
  return true;
}

constexpr unsigned kParseFlags = pugi::parse_default | pugi::parse_ws_pcdata_single | pugi::parse_embed_pcdata;

// The window a sheet or the shared strings are scanned through: a multiple
// of the pieces a part inflates in, and small beside the cells, whereas a
// sheet at its row limit spells hundreds of MB of XML.
constexpr std::size_t kPartChunkBytes = 256u << 10;

XmlScanner scan_part(ZipPackage::Part& part, std::size_t chunk_bytes) {
  return XmlScanner([&part](char* out, std::size_t room) { return part.read(out, room); }, chunk_bytes);
}

// What a cell's "t" attribute says it holds, taken from the tag at once: by
// the cell's end the tag may have left the scanner's window.
enum class CellType : std::uint8_t { number, shared, formula_text, boolean, error, date, inline_text, unknown };

CellType cell_type(std::optional<std::string_view> t) {
  if (!t || *t == "n") return CellType::number;
  if (*t == "s") return CellType::shared;
  if (*t == "str") return CellType::formula_text;
  if (*t == "b") return CellType::boolean;
  if (*t == "e") return CellType::error;
  if (*t == "d") return CellType::date;
  if (*t == "inlineStr") return CellType::inline_text;
  return CellType::unknown;
}

struct Styles {
  std::vector<NumberFormat> xf_formats;
  const NumberFormat& format(std::uint32_t xf) const {
    static const NumberFormat kGeneral;
    return xf < xf_formats.size() ? xf_formats[xf] : kGeneral;
  }
};

Styles read_styles(std::string& data) {
  Styles styles;
  pugi::xml_document doc;
  if (!doc.load_buffer_inplace(data.data(), data.size(), kParseFlags)) return styles;
  const pugi::xml_node root = doc.document_element();
  std::unordered_map<std::uint32_t, NumberFormat> custom;
  for (pugi::xml_node format : child(root, "numFmts").children()) {
    std::uint32_t id = 0;
    const char* code = attribute(format, "formatCode");
    const char* id_text = attribute(format, "numFmtId");
    if (code && id_text && parse_uint(id_text, id)) custom[id] = number_format_of_code(code);
  }
  for (pugi::xml_node xf : child(root, "cellXfs").children()) {
    if (!is(xf, "xf")) continue;
    std::uint32_t id = 0;
    const char* id_text = attribute(xf, "numFmtId");
    NumberFormat format;
    if (id_text && parse_uint(id_text, id)) {
      const auto found = custom.find(id);
      format = found != custom.end() ? found->second : builtin_number_format(id);
    }
    styles.xf_formats.push_back(format);
  }
  return styles;
}

struct SheetRef {
  std::string name, part;
  bool hidden;
};

// Reads the text of one string item (<si> or <is>) whose start tag was just
// read: its <t> runs joined, phonetic runs (<rPh>) left out.
std::string scan_string_item(XmlScanner& scanner, std::string_view item) {
  std::string raw;
  int phonetic = 0;
  bool in_text = false;
  while (true) {
    const auto token = scanner.next();
    if (token == XmlScanner::Token::eof) break;
    if (token == XmlScanner::Token::text) {
      if (in_text && phonetic == 0) append_xml_text(raw, scanner.text(), scanner.cdata());
    } else if (token == XmlScanner::Token::start) {
      if (scanner.name() == "rPh" && !scanner.self_closing()) ++phonetic;
      if (scanner.name() == "t" && !scanner.self_closing()) in_text = true;
    } else {
      if (scanner.name() == item) break;
      if (scanner.name() == "rPh" && phonetic > 0) --phonetic;
      if (scanner.name() == "t") in_text = false;
    }
  }
  return unescape_ooxml(raw);
}

// Each item once, in the store the sheets' cells view; none when the part is
// unreadable, as when it is missing. A limit error past `max_items` items.
KindResult<std::vector<std::string_view>> read_shared_strings(ZipPackage::Part& part, CellTexts& texts,
                                                              std::size_t chunk_bytes, std::uint64_t max_items) {
  std::vector<std::string_view> strings;
  XmlScanner scanner = scan_part(part, chunk_bytes);
  for (auto token = scanner.next(); token != XmlScanner::Token::eof; token = scanner.next()) {
    if (token != XmlScanner::Token::start || scanner.name() != "si") continue;
    if (strings.size() >= max_items) return shared_strings_limit_error(max_items);
    strings.push_back(scanner.self_closing() ? std::string_view() : texts.keep(scan_string_item(scanner, "si")));
  }
  VENRA_TRY(const bool whole, part.finish());
  if (!whole) strings.clear();
  return strings;
}

KindResult<Sheet> read_sheet(const ZipPackage& package, const SheetRef& ref,
                             const std::vector<std::string_view>& strings, const std::shared_ptr<CellTexts>& texts,
                             const Styles& styles, DateSystem system, WorkbookTotals& totals,
                             std::size_t chunk_bytes) {
  auto part = package.open_part(ref.part);
  if (!part) return not_xlsx("missing sheet part");
  SheetBuilder builder(ref.name, totals, texts);
  XmlScanner scanner = scan_part(*part, chunk_bytes);
  bool in_sheet_data = false;
  std::uint32_t next_row = 0, row_index = 0, next_col = 0;
  // The cell being read.
  std::uint32_t cell_row = 0, cell_col = 0, cell_style = 0;
  CellType type = CellType::number;
  // A value is nearly always "<v>plain</v></c>", read where it stands in
  // value_view; one read token by token is decoded into value_text, since
  // its runs leave the window as the scanner moves on.
  std::string value_text;
  std::string_view value_view;
  bool value_in_place = false;
  bool has_value = false, in_value = false, has_inline = false;
  std::string inline_text;

  for (auto token = scanner.next(); token != XmlScanner::Token::eof; token = scanner.next()) {
    if (token == XmlScanner::Token::text) {
      if (!in_value) continue;
      const std::string_view raw = scanner.text();
      if (!scanner.cdata() && is_plain_ascii(raw)) value_text += raw;
      else append_xml_text(value_text, raw, scanner.cdata());
      continue;
    }
    const std::string_view name = scanner.name();
    if (token == XmlScanner::Token::end) {
      // The merged blocks follow the cells; nothing else after them is read.
      if (name == "sheetData") {
        in_sheet_data = false;
        continue;
      }
      if (name == "mergeCells") break;
      if (name == "v") in_value = false;
      if (name != "c") continue;
    } else if (!in_sheet_data) {
      if (name == "dimension") {
        // "A1:F100001": a hint for the cell store, never trusted as the range.
        const std::string_view ref = scanner.attribute("ref").value_or("");
        const auto colon = ref.find(':');
        std::uint32_t r0 = 0, c0 = 0, r1 = 0, c1 = 0;
        if (colon != std::string_view::npos && parse_reference(ref.substr(0, colon), r0, c0) &&
            parse_reference(ref.substr(colon + 1), r1, c1) && r1 >= r0 && c1 >= c0) {
          // The part's declared size, at most the cap, stands for the cell
          // data: the part is not held to be measured, and a header that
          // overstates it claims no larger a grid than a part inflating to
          // the cap could.
          builder.expect({r0, c0}, {r1, c1}, part->declared_bytes());
        }
      }
      if (name == "mergeCell") {
        // "B21:B23"; a single cell merges nothing.
        const std::string_view ref = scanner.attribute("ref").value_or("");
        const auto colon = ref.find(':');
        std::uint32_t r0 = 0, c0 = 0, r1 = 0, c1 = 0;
        if (colon != std::string_view::npos && parse_reference(ref.substr(0, colon), r0, c0) &&
            parse_reference(ref.substr(colon + 1), r1, c1)) {
          builder.merge({r0, c0}, {r1, c1});
        }
      }
      in_sheet_data = name == "sheetData" && !scanner.self_closing();
      continue;
    } else if (name == "row") {
      row_index = next_row;
      if (auto r = scanner.attribute("r")) {
        std::uint32_t number = 0;
        if (parse_uint(*r, number) && number > 0) row_index = number - 1;
      }
      next_row = row_index + 1;
      next_col = 0;
      continue;
    } else if (name == "c") {
      cell_row = row_index;
      cell_col = next_col;
      // One pass over the attributes; the first of each name counts.
      std::optional<std::string_view> r, type_text, style;
      scanner.each_attribute([&](std::string_view key, std::string_view value) {
        const std::string_view local = local_name(key);
        if (local.size() != 1) return;
        if (local == "r" && !r) r = value;
        else if (local == "t" && !type_text) type_text = value;
        else if (local == "s" && !style) style = value;
      });
      if (r) {
        std::uint32_t parsed_row = 0, parsed_col = 0;
        if (parse_reference(*r, parsed_row, parsed_col)) {
          cell_row = parsed_row;
          cell_col = parsed_col;
        }
      }
      next_col = cell_col + 1;
      type = cell_type(type_text);
      cell_style = 0;
      if (style) parse_uint(*style, cell_style);
      has_value = has_inline = in_value = false;
      value_text.clear();
      value_in_place = false;
      if (!scanner.self_closing()) {
        // Nearly every cell is "<v>plain</v></c>": read it here rather than
        // token by token, when the window holds it whole.
        const std::string_view rest = scanner.rest();
        if (!rest.starts_with("<v>")) continue;
        const auto run_end = rest.find('<', 3);
        if (run_end == std::string_view::npos || rest.substr(run_end, 8) != "</v></c>") continue;
        const std::string_view run = rest.substr(3, run_end - 3);
        if (!is_plain_ascii(run)) continue;
        has_value = true;
        value_view = run;
        value_in_place = true;
        scanner.skip(run_end + 8);
      }
      // A cell read whole, or a self-closing cell, which carries formatting
      // only: fall through to finish it.
    } else if (name == "v") {
      has_value = true;
      in_value = !scanner.self_closing();
      continue;
    } else if (name == "is") {
      has_inline = true;
      inline_text = scanner.self_closing() ? std::string() : scan_string_item(scanner, "is");
      continue;
    } else {
      continue;
    }

    // The end of a cell: turn what it held into a value. A text goes into the
    // sheet's store from where it was decoded: a cell made to own it would
    // only be copied there.
    Cell cell;
    std::optional<std::string_view> text;
    std::string unescaped;
    if (type == CellType::inline_text) {
      if (has_inline) text = inline_text;
    } else if (has_value) {
      const std::string_view value = value_in_place ? value_view : std::string_view(value_text);
      switch (type) {
        case CellType::number: {
          double number = 0;
          if (parse_double(value, number)) cell = number_cell(number, styles.format(cell_style), system);
          break;
        }
        case CellType::shared: {
          std::uint32_t index = 0;
          if (parse_uint(value, index) && index < strings.size()) cell = Cell::viewing(CellKind::text, strings[index]);
          break;
        }
        case CellType::formula_text:
          unescaped = unescape_ooxml(value);
          text = unescaped;
          break;
        case CellType::boolean:
          cell = Cell(value == "1" || value == "true");
          break;
        case CellType::error:
          if (auto error = error_from_text(value)) cell = Cell(*error);
          break;
        case CellType::date:
          cell = Cell(IsoDateTime{std::string(value)});
          break;
        case CellType::inline_text:
        case CellType::unknown:
          break;
      }
    }
    const bool placed = text ? builder.add_text(cell_row, cell_col, *text) : builder.add(cell_row, cell_col, cell);
    if (!placed) break;  // finish() names the cap
    has_value = has_inline = in_value = false;
  }
  // A sheet whose part turns out damaged or too large past where its cells
  // stopped ends as if it had been read whole first.
  VENRA_TRY(const bool whole, part->finish());
  if (!whole) return not_xlsx("missing sheet part");
  return builder.finish(totals);
}

}  // namespace

KindResult<Workbook> open_xlsx(std::string_view bytes) { return open_xlsx(bytes, kPartChunkBytes); }

KindResult<Workbook> open_xlsx(std::string_view bytes, std::size_t chunk_bytes) {
  VENRA_TRY(auto package, ZipPackage::open(bytes));
  if (!package) return not_xlsx("not a ZIP package");
  std::string workbook_part = main_document_part(*package).value_or("xl/workbook.xml");
  if (!workbook_part.ends_with(".xml")) return not_xlsx("main part is not XML");
  VENRA_TRY(auto workbook_data, package->read_for_tree(workbook_part));
  if (!workbook_data) return not_xlsx("no workbook part");
  pugi::xml_document workbook_doc;
  if (!workbook_doc.load_buffer_inplace(workbook_data->data(), workbook_data->size(), kParseFlags) ||
      !is(workbook_doc.document_element(), "workbook")) {
    return not_xlsx("workbook part is not a workbook");
  }
  const pugi::xml_node root = workbook_doc.document_element();
  DateSystem system = DateSystem::from_1900;
  if (const char* flag = attribute(child(root, "workbookPr"), "date1904")) {
    const std::string_view f = flag;
    if (f == "1" || f == "true") system = DateSystem::from_1904;
  }
  const auto relationships = part_relationships(*package, workbook_part);
  std::string strings_part, styles_part;
  for (const auto& rel : relationships) {
    if (rel.type.ends_with("/sharedStrings")) strings_part = rel.target;
    if (rel.type.ends_with("/styles")) styles_part = rel.target;
  }
  std::vector<SheetRef> refs;
  for (pugi::xml_node sheet : child(root, "sheets").children()) {
    if (!is(sheet, "sheet")) continue;
    const char* id = attribute(sheet, "id");
    const char* name = attribute(sheet, "name");
    if (!id || !name) continue;
    const char* state = attribute(sheet, "state");
    const bool hidden = state && (std::string_view(state) == "hidden" || std::string_view(state) == "veryHidden");
    for (const auto& rel : relationships) {
      if (rel.id == id && rel.type.ends_with("/worksheet")) refs.push_back({name, rel.target, hidden});
    }
  }

  WorkbookTotals totals = WorkbookTotals::for_input(bytes.size());
  auto texts = std::make_shared<CellTexts>();
  std::vector<std::string_view> strings;
  if (!strings_part.empty()) {
    if (auto part = package->open_part(strings_part)) {
      VENRA_TRY(strings, read_shared_strings(*part, *texts, chunk_bytes, totals.max_cells));
    }
  }
  Styles styles;
  if (!styles_part.empty()) {
    VENRA_TRY(auto data, package->read_for_tree(styles_part));
    if (data) styles = read_styles(*data);
  }

  Workbook workbook;
  for (const SheetRef& ref : refs) {
    auto sheet = read_sheet(*package, ref, strings, texts, styles, system, totals, chunk_bytes);
    if (sheet.ok()) {
      workbook.sheets.push_back(std::move(sheet).value());
      workbook.sheets.back().hidden = ref.hidden;
    } else if (sheet.error().over_limit) {
      return std::move(sheet).error();
    }
  }
  return workbook;
}

}  // namespace venra
