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

struct Styles {
  std::vector<FormatKind> xf_kinds;
  FormatKind kind(std::uint32_t xf) const { return xf < xf_kinds.size() ? xf_kinds[xf] : FormatKind::plain; }
};

Styles read_styles(std::string& data) {
  Styles styles;
  pugi::xml_document doc;
  if (!doc.load_buffer_inplace(data.data(), data.size(), kParseFlags)) return styles;
  const pugi::xml_node root = doc.document_element();
  std::unordered_map<std::uint32_t, FormatKind> custom;
  for (pugi::xml_node format : child(root, "numFmts").children()) {
    std::uint32_t id = 0;
    const char* code = attribute(format, "formatCode");
    const char* id_text = attribute(format, "numFmtId");
    if (code && id_text && parse_uint(id_text, id)) custom[id] = format_code_kind(code);
  }
  for (pugi::xml_node xf : child(root, "cellXfs").children()) {
    if (!is(xf, "xf")) continue;
    std::uint32_t id = 0;
    const char* id_text = attribute(xf, "numFmtId");
    FormatKind kind = FormatKind::plain;
    if (id_text && parse_uint(id_text, id)) {
      const auto found = custom.find(id);
      kind = found != custom.end() ? found->second : builtin_format_kind(id);
    }
    styles.xf_kinds.push_back(kind);
  }
  return styles;
}

struct SheetRef {
  std::string name, part;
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

// Each item once, in the store the sheets' cells view.
std::vector<std::string_view> read_shared_strings(std::string_view xml, CellTexts& texts) {
  std::vector<std::string_view> strings;
  XmlScanner scanner(xml);
  for (auto token = scanner.next(); token != XmlScanner::Token::eof; token = scanner.next()) {
    if (token != XmlScanner::Token::start || scanner.name() != "si") continue;
    strings.push_back(scanner.self_closing() ? std::string_view() : texts.keep(scan_string_item(scanner, "si")));
  }
  return strings;
}

KindResult<Sheet> read_sheet(const ZipPackage& package, const SheetRef& ref,
                             const std::vector<std::string_view>& strings, const std::shared_ptr<CellTexts>& texts,
                             const Styles& styles, DateSystem system, WorkbookTotals& totals) {
  VENRA_TRY(auto data, package.read(ref.part));
  if (!data) return not_xlsx("missing sheet part");
  SheetBuilder builder(ref.name, totals, texts);
  XmlScanner scanner(*data);
  bool in_sheet_data = false;
  std::uint32_t next_row = 0, row_index = 0, next_col = 0;
  // The cell being read.
  std::uint32_t cell_row = 0, cell_col = 0, cell_style = 0;
  std::string_view cell_type;
  // A value is nearly always one run of plain ASCII digits, read where it
  // stands; anything else is decoded into value_text.
  std::string value_text;
  std::string_view value_view;
  bool value_decoded = false;
  bool has_value = false, in_value = false, has_inline = false;
  std::string inline_text;

  for (auto token = scanner.next(); token != XmlScanner::Token::eof; token = scanner.next()) {
    if (token == XmlScanner::Token::text) {
      if (!in_value) continue;
      const std::string_view raw = scanner.text();
      if (!value_decoded && value_view.empty() && !scanner.cdata() && is_plain_ascii(raw)) {
        value_view = raw;
        continue;
      }
      if (!value_decoded) {
        value_text.assign(value_view);
        value_decoded = true;
      }
      append_xml_text(value_text, raw, scanner.cdata());
      continue;
    }
    const std::string_view name = scanner.name();
    if (token == XmlScanner::Token::end) {
      if (name == "sheetData") break;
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
          builder.expect({r0, c0}, {r1, c1}, data->size());
        }
      }
      in_sheet_data = name == "sheetData";
      if (in_sheet_data && scanner.self_closing()) break;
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
      std::optional<std::string_view> r, type, style;
      scanner.each_attribute([&](std::string_view key, std::string_view value) {
        const std::string_view local = local_name(key);
        if (local.size() != 1) return;
        if (local == "r" && !r) r = value;
        else if (local == "t" && !type) type = value;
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
      cell_type = type.value_or("n");
      cell_style = 0;
      if (style) parse_uint(*style, cell_style);
      has_value = has_inline = in_value = false;
      value_text.clear();
      value_view = {};
      value_decoded = false;
      if (!scanner.self_closing()) {
        // Nearly every cell is "<v>plain</v></c>": read it here rather than
        // token by token.
        const std::string_view rest = scanner.rest();
        if (!rest.starts_with("<v>")) continue;
        const auto run_end = rest.find('<', 3);
        if (run_end == std::string_view::npos || rest.substr(run_end, 8) != "</v></c>") continue;
        const std::string_view run = rest.substr(3, run_end - 3);
        if (!is_plain_ascii(run)) continue;
        has_value = true;
        value_view = run;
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
    if (cell_type == "inlineStr") {
      if (has_inline) text = inline_text;
    } else if (has_value) {
      const std::string_view value = value_decoded ? std::string_view(value_text) : value_view;
      if (cell_type == "n") {
        double number = 0;
        if (parse_double(value, number)) cell = number_cell(number, styles.kind(cell_style), system);
      } else if (cell_type == "s") {
        std::uint32_t index = 0;
        if (parse_uint(value, index) && index < strings.size()) cell = Cell::viewing(CellKind::text, strings[index]);
      } else if (cell_type == "str") {
        unescaped = unescape_ooxml(value);
        text = unescaped;
      } else if (cell_type == "b") {
        cell = Cell(value == "1" || value == "true");
      } else if (cell_type == "e") {
        if (auto error = error_from_text(value)) cell = Cell(*error);
      } else if (cell_type == "d") {
        cell = Cell(IsoDateTime{std::string(value)});
      }
    }
    const bool placed = text ? builder.add_text(cell_row, cell_col, *text) : builder.add(cell_row, cell_col, cell);
    if (!placed) break;  // finish() names the cap
    has_value = has_inline = in_value = false;
  }
  return builder.finish(totals);
}

}  // namespace

KindResult<Workbook> open_xlsx(std::string_view bytes) {
  auto package = ZipPackage::open(bytes);
  if (!package) return not_xlsx("not a ZIP package");
  std::string workbook_part = main_document_part(*package).value_or("xl/workbook.xml");
  if (!workbook_part.ends_with(".xml")) return not_xlsx("main part is not XML");
  VENRA_TRY(auto workbook_data, package->read(workbook_part));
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
    for (const auto& rel : relationships) {
      if (rel.id == id && rel.type.ends_with("/worksheet")) refs.push_back({name, rel.target});
    }
  }

  auto texts = std::make_shared<CellTexts>();
  std::vector<std::string_view> strings;
  if (!strings_part.empty()) {
    VENRA_TRY(auto data, package->read(strings_part));
    if (data) strings = read_shared_strings(*data, *texts);
  }
  Styles styles;
  if (!styles_part.empty()) {
    VENRA_TRY(auto data, package->read(styles_part));
    if (data) styles = read_styles(*data);
  }

  Workbook workbook;
  WorkbookTotals totals{.max_cells = kWorkbookCells.for_input(bytes.size()),
                        .max_text_bytes = kWorkbookTextBytes.for_input(bytes.size())};
  for (const SheetRef& ref : refs) {
    auto sheet = read_sheet(*package, ref, strings, texts, styles, system, totals);
    if (sheet.ok()) {
      workbook.sheets.push_back(std::move(sheet).value());
    } else if (sheet.error().over_limit) {
      return std::move(sheet).error();
    }
  }
  return workbook;
}

}  // namespace venra
