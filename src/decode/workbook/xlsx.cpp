// The xlsx reader: a ZIP package of XML parts.
#include <charconv>
#include <pugixml.hpp>

#include "decode/workbook/readers.hpp"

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

bool parse_uint(std::string_view text, std::uint32_t& out) {
  const auto r = std::from_chars(text.data(), text.data() + text.size(), out);
  return r.ec == std::errc{} && r.ptr == text.data() + text.size();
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

// A rich or plain string item: its <t> runs joined; phonetic runs left out.
void collect_text(const pugi::xml_node& node, std::string& out) {
  for (pugi::xml_node c : node.children()) {
    const std::string_view name = local_name(c.name());
    if (name == "t") {
      out += c.text().get();
    } else if (name == "r") {
      collect_text(c, out);
    }
  }
}

std::string string_item(const pugi::xml_node& node) {
  std::string raw;
  collect_text(node, raw);
  return unescape_ooxml(raw);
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

constexpr unsigned kParseFlags = pugi::parse_default | pugi::parse_ws_pcdata_single;

struct Styles {
  std::vector<FormatKind> xf_kinds;
  FormatKind kind(std::uint32_t xf) const { return xf < xf_kinds.size() ? xf_kinds[xf] : FormatKind::plain; }
};

Styles read_styles(std::string& data) {
  Styles styles;
  pugi::xml_document doc;
  if (!doc.load_buffer_inplace(data.data(), data.size(), kParseFlags)) return styles;
  const pugi::xml_node root = doc.document_element();
  std::vector<std::pair<std::uint32_t, FormatKind>> custom;
  for (pugi::xml_node format : child(root, "numFmts").children()) {
    std::uint32_t id = 0;
    const char* code = attribute(format, "formatCode");
    if (code && parse_uint(attribute(format, "numFmtId") ? attribute(format, "numFmtId") : "", id)) {
      custom.emplace_back(id, format_code_kind(code));
    }
  }
  for (pugi::xml_node xf : child(root, "cellXfs").children()) {
    if (!is(xf, "xf")) continue;
    std::uint32_t id = 0;
    const char* id_text = attribute(xf, "numFmtId");
    FormatKind kind = FormatKind::plain;
    if (id_text && parse_uint(id_text, id)) {
      kind = builtin_format_kind(id);
      for (const auto& [custom_id, custom_kind] : custom) {
        if (custom_id == id) kind = custom_kind;
      }
    }
    styles.xf_kinds.push_back(kind);
  }
  return styles;
}

struct SheetRef {
  std::string name, part;
};

KindResult<Sheet> read_sheet(const ZipPackage& package, const SheetRef& ref, const std::vector<std::string>& strings,
                             const Styles& styles, DateSystem system, std::uint64_t& workbook_cells) {
  VENRA_TRY(auto data, package.read(ref.part));
  if (!data) return not_xlsx("missing sheet part");
  pugi::xml_document doc;
  if (!doc.load_buffer_inplace(data->data(), data->size(), kParseFlags)) return not_xlsx("sheet is not XML");
  SheetBuilder builder(ref.name);
  const pugi::xml_node sheet_data = child(doc.document_element(), "sheetData");
  std::uint32_t next_row = 0;
  for (pugi::xml_node row : sheet_data.children()) {
    if (!is(row, "row")) continue;
    std::uint32_t row_index = next_row;
    if (const char* r = attribute(row, "r")) {
      std::uint32_t number = 0;
      if (parse_uint(r, number) && number > 0) row_index = number - 1;
    }
    next_row = row_index + 1;
    std::uint32_t next_col = 0;
    for (pugi::xml_node c : row.children()) {
      if (!is(c, "c")) continue;
      std::uint32_t r = row_index, col = next_col;
      if (const char* ref_text = attribute(c, "r")) {
        std::uint32_t parsed_row = 0, parsed_col = 0;
        if (parse_reference(ref_text, parsed_row, parsed_col)) {
          r = parsed_row;
          col = parsed_col;
        }
      }
      next_col = col + 1;
      const char* type_text = attribute(c, "t");
      const std::string_view type = type_text ? type_text : "n";
      Cell cell;
      if (type == "inlineStr") {
        const pugi::xml_node is_node = child(c, "is");
        if (is_node) cell = Cell(string_item(is_node));
      } else {
        const pugi::xml_node v = child(c, "v");
        if (!v) continue;  // formatting only, or a formula never calculated
        const std::string_view value = v.text().get();
        if (type == "n") {
          double number = 0;
          if (parse_double(value, number)) {
            std::uint32_t xf = 0;
            const char* s = attribute(c, "s");
            if (s) parse_uint(s, xf);
            cell = number_cell(number, styles.kind(xf), system);
          }
        } else if (type == "s") {
          std::uint32_t index = 0;
          if (parse_uint(value, index) && index < strings.size()) cell = Cell(strings[index]);
        } else if (type == "str") {
          cell = Cell(unescape_ooxml(value));
        } else if (type == "b") {
          cell = Cell(value == "1" || value == "true");
        } else if (type == "e") {
          if (auto error = error_from_text(value)) cell = Cell(*error);
        } else if (type == "d") {
          cell = Cell(IsoDateTime{std::string(value)});
        }
      }
      if (!builder.add(r, col, std::move(cell))) return range_limit_error(ref.name);
    }
  }
  return builder.finish(workbook_cells);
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

  std::vector<std::string> strings;
  if (!strings_part.empty()) {
    VENRA_TRY(auto data, package->read(strings_part));
    pugi::xml_document doc;
    if (data && doc.load_buffer_inplace(data->data(), data->size(), kParseFlags)) {
      for (pugi::xml_node si : doc.document_element().children()) {
        if (is(si, "si")) strings.push_back(string_item(si));
      }
    }
  }
  Styles styles;
  if (!styles_part.empty()) {
    VENRA_TRY(auto data, package->read(styles_part));
    if (data) styles = read_styles(*data);
  }

  Workbook workbook;
  std::uint64_t workbook_cells = 0;
  for (const SheetRef& ref : refs) {
    auto sheet = read_sheet(*package, ref, strings, styles, system, workbook_cells);
    if (sheet.ok()) {
      workbook.sheets.push_back(std::move(sheet).value());
    } else if (sheet.error().over_limit) {
      return std::move(sheet).error();
    }
  }
  return workbook;
}

}  // namespace venra
