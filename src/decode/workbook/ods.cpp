// The ods reader: content.xml of an OpenDocument spreadsheet package.
#include <charconv>
#include <cstring>
#include <pugixml.hpp>

#include "decode/workbook/readers.hpp"

namespace venra {
namespace {

KindError not_ods(std::string text) { return KindError::not_mine("ods: " + std::move(text)); }

constexpr std::string_view kOfficeNs = "urn:oasis:names:tc:opendocument:xmlns:office:1.0";
constexpr std::string_view kTableNs = "urn:oasis:names:tc:opendocument:xmlns:table:1.0";
constexpr std::string_view kTextNs = "urn:oasis:names:tc:opendocument:xmlns:text:1.0";
constexpr std::string_view kCalcExtNs = "urn:org:documentfoundation:names:experimental:calc:xmlns:calcext:1.0";

// The qualified names this reader looks for, spelled with the prefixes the
// document binds: writers mostly use "table:" and "office:", but a writer
// that does not know an extension namespace invents its own prefix for it.
struct Names {
  std::string body, spreadsheet, table, table_name, row, header_rows, row_group, rows, cell, covered_cell,
      rows_repeated, columns_repeated, value_type, value, date_value, time_value, boolean_value, string_value,
      error_type, p, s, s_count, tab, line_break, annotation, annotation_end;

  static Names bound_in(const pugi::xml_node& root) {
    std::string office = "office", table = "table", text = "text", calcext = "calcext";
    for (pugi::xml_attribute a : root.attributes()) {
      const std::string_view name = a.name();
      if (!name.starts_with("xmlns:")) continue;
      const std::string prefix(name.substr(6));
      const std::string_view uri = a.value();
      if (uri == kOfficeNs) office = prefix;
      if (uri == kTableNs) table = prefix;
      if (uri == kTextNs) text = prefix;
      if (uri == kCalcExtNs) calcext = prefix;
    }
    auto q = [](const std::string& prefix, const char* local) { return prefix + ":" + local; };
    return Names{q(office, "body"), q(office, "spreadsheet"), q(table, "table"), q(table, "name"),
                 q(table, "table-row"), q(table, "table-header-rows"), q(table, "table-row-group"),
                 q(table, "table-rows"), q(table, "table-cell"), q(table, "covered-table-cell"),
                 q(table, "number-rows-repeated"), q(table, "number-columns-repeated"), q(office, "value-type"),
                 q(office, "value"), q(office, "date-value"), q(office, "time-value"), q(office, "boolean-value"),
                 q(office, "string-value"), q(calcext, "value-type"), q(text, "p"), q(text, "s"), q(text, "c"),
                 q(text, "tab"), q(text, "line-break"), q(office, "annotation"), q(office, "annotation-end")};
  }
};

std::uint64_t repeat_count(const pugi::xml_node& node, const std::string& attribute) {
  const char* text = node.attribute(attribute.c_str()).value();
  std::uint64_t n = 1;
  const auto r = std::from_chars(text, text + std::strlen(text), n);
  return (r.ec == std::errc{} && n > 0) ? n : 1;
}

class ContentReader {
 public:
  explicit ContentReader(Names names) : n_(std::move(names)) {}

  // A paragraph's text: runs of spaces are written as <text:s text:c="n"/>,
  // tabs and line breaks as elements of their own; annotations are not
  // text. Spans nest only a few levels in real files; the depth bound keeps
  // a crafted file from exhausting the stack.
  void paragraph_text(const pugi::xml_node& node, std::string& out, int depth = 0) const {
    if (depth > 32) return;
    for (pugi::xml_node c : node.children()) {
      if (c.type() == pugi::node_pcdata || c.type() == pugi::node_cdata) {
        out += c.value();
        continue;
      }
      const std::string_view name = c.name();
      if (name == n_.s) {
        out.append(std::min<std::uint64_t>(repeat_count(c, n_.s_count), 1024), ' ');
      } else if (name == n_.tab) {
        out.push_back('\t');
      } else if (name == n_.line_break) {
        out.push_back('\n');
      } else if (name != n_.annotation && name != n_.annotation_end) {
        paragraph_text(c, out, depth + 1);
      }
    }
  }

  std::string cell_paragraphs(const pugi::xml_node& cell) const {
    std::string out;
    bool first = true;
    for (pugi::xml_node p : cell.children(n_.p.c_str())) {
      if (!first) out.push_back('\n');
      first = false;
      paragraph_text(p, out);
    }
    return out;
  }

  Cell read_cell(const pugi::xml_node& cell) const {
    // A formula error carries its code as the cell's paragraph, with or
    // without a value type beside it, depending on the writer's version.
    if (std::string_view(cell.attribute(n_.error_type.c_str()).value()) == "error") {
      std::string text = cell_paragraphs(cell);
      if (auto error = error_from_text(text)) return Cell(*error);
      return text.empty() ? Cell() : Cell(std::move(text));
    }
    const std::string_view type = cell.attribute(n_.value_type.c_str()).value();
    if (type.empty()) return Cell();
    if (type == "float" || type == "percentage" || type == "currency") {
      const std::string_view text = cell.attribute(n_.value.c_str()).value();
      double value = 0;
      const auto r = std::from_chars(text.data(), text.data() + text.size(), value);
      if (r.ec != std::errc{} || r.ptr != text.data() + text.size()) return Cell();
      return Cell(value);
    }
    if (type == "date") return Cell(IsoDateTime{cell.attribute(n_.date_value.c_str()).value()});
    if (type == "time") return Cell(IsoDuration{cell.attribute(n_.time_value.c_str()).value()});
    if (type == "boolean") {
      const std::string_view v = cell.attribute(n_.boolean_value.c_str()).value();
      return Cell(v == "true" || v == "1");
    }
    if (type == "string") {
      const pugi::xml_attribute value = cell.attribute(n_.string_value.c_str());
      return Cell(value ? std::string(value.value()) : cell_paragraphs(cell));
    }
    return Cell();
  }

  const Names& names() const { return n_; }

 private:
  Names n_;
};

class TableReader {
 public:
  TableReader(const ContentReader& content, std::string name) : content_(content), builder_(std::move(name)) {}

  // False once a limit is reached.
  bool rows(const pugi::xml_node& parent) {
    const Names& n = content_.names();
    for (pugi::xml_node node : parent.children()) {
      const std::string_view name = node.name();
      if (name == n.row) {
        if (!row(node)) return false;
      } else if (name == n.header_rows || name == n.row_group || name == n.rows) {
        if (!rows(node)) return false;
      }
    }
    return true;
  }
  KindResult<Sheet> finish(std::uint64_t& workbook_cells) { return builder_.finish(workbook_cells); }

 private:
  bool row(const pugi::xml_node& node) {
    const Names& n = content_.names();
    const std::uint64_t repeat = repeat_count(node, n.rows_repeated);
    values_.clear();
    std::uint64_t col = 0;
    for (pugi::xml_node cell : node.children()) {
      const std::string_view name = cell.name();
      if (name != n.cell && name != n.covered_cell) continue;
      const std::uint64_t span = repeat_count(cell, n.columns_repeated);
      Cell value = content_.read_cell(cell);
      if (!value.is_empty()) {
        // A repeated value is expanded; the range cap bounds how far.
        if (col + span > UINT32_MAX || values_.size() + span > kMaxSheetRangeCells) return false;
        for (std::uint64_t k = 0; k < span; ++k) values_.emplace_back(static_cast<std::uint32_t>(col + k), value);
      }
      col += span;  // empty repeats, the trailing thousands included, only move on
    }
    if (!values_.empty()) {
      if (row_ + repeat > UINT32_MAX) return false;
      const CellPosition first{static_cast<std::uint32_t>(row_), values_.front().first};
      const CellPosition last{static_cast<std::uint32_t>(row_ + repeat - 1), values_.back().first};
      if (!builder_.can_hold(first, last)) return false;
      for (std::uint64_t k = 0; k < repeat; ++k) {
        for (const auto& [c, value] : values_) {
          if (!builder_.add(static_cast<std::uint32_t>(row_ + k), c, value)) return false;
        }
      }
    }
    row_ += repeat;
    return true;
  }

  const ContentReader& content_;
  SheetBuilder builder_;
  std::uint64_t row_ = 0;
  std::vector<std::pair<std::uint32_t, Cell>> values_;
};

}  // namespace

KindResult<Workbook> open_ods(std::string_view bytes) {
  auto package = ZipPackage::open(bytes);
  if (!package) return not_ods("not a ZIP package");
  VENRA_TRY(auto mimetype, package->read("mimetype"));
  if (mimetype && mimetype->find("opendocument.spreadsheet") == std::string::npos) {
    return not_ods("not a spreadsheet");
  }
  VENRA_TRY(auto content, package->read("content.xml"));
  if (!content) return not_ods("no content.xml");
  pugi::xml_document doc;
  if (!doc.load_buffer_inplace(content->data(), content->size(), pugi::parse_default | pugi::parse_ws_pcdata)) {
    return not_ods("content.xml is not XML");
  }
  const pugi::xml_node root = doc.document_element();
  const ContentReader reader(Names::bound_in(root));
  const Names& n = reader.names();
  const pugi::xml_node spreadsheet = root.child(n.body.c_str()).child(n.spreadsheet.c_str());
  if (!spreadsheet) return not_ods("no spreadsheet body");
  Workbook workbook;
  std::uint64_t workbook_cells = 0;
  for (pugi::xml_node table : spreadsheet.children(n.table.c_str())) {
    const std::string name = table.attribute(n.table_name.c_str()).value();
    TableReader table_reader(reader, name);
    if (!table_reader.rows(table)) return range_limit_error(name);
    auto sheet = table_reader.finish(workbook_cells);
    if (!sheet.ok()) return std::move(sheet).error();
    workbook.sheets.push_back(std::move(sheet).value());
  }
  return workbook;
}

}  // namespace venra
