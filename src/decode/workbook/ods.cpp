// The ods reader: content.xml of an OpenDocument spreadsheet package.
#include <charconv>
#include <cstring>
#include <pugixml.hpp>

#include "decode/workbook/readers.hpp"

namespace venra {
namespace {

KindError not_ods(std::string text) { return KindError::not_mine("ods: " + std::move(text)); }

std::uint64_t repeat_count(const pugi::xml_node& node, const char* attribute) {
  const char* text = node.attribute(attribute).value();
  std::uint64_t n = 1;
  const auto r = std::from_chars(text, text + std::strlen(text), n);
  return (r.ec == std::errc{} && n > 0) ? n : 1;
}

// A paragraph's text: runs of spaces are written as <text:s text:c="n"/>,
// tabs and line breaks as elements of their own; annotations are not text.
void paragraph_text(const pugi::xml_node& node, std::string& out) {
  for (pugi::xml_node c : node.children()) {
    if (c.type() == pugi::node_pcdata || c.type() == pugi::node_cdata) {
      out += c.value();
      continue;
    }
    const std::string_view name = c.name();
    if (name == "text:s") {
      out.append(std::min<std::uint64_t>(repeat_count(c, "text:c"), 1024), ' ');
    } else if (name == "text:tab") {
      out.push_back('\t');
    } else if (name == "text:line-break") {
      out.push_back('\n');
    } else if (name != "office:annotation" && name != "office:annotation-end") {
      paragraph_text(c, out);
    }
  }
}

std::string cell_paragraphs(const pugi::xml_node& cell) {
  std::string out;
  bool first = true;
  for (pugi::xml_node p : cell.children("text:p")) {
    if (!first) out.push_back('\n');
    first = false;
    paragraph_text(p, out);
  }
  return out;
}

Cell read_cell(const pugi::xml_node& cell) {
  const std::string_view type = cell.attribute("office:value-type").value();
  if (type.empty()) return Cell();
  if (type == "float" || type == "percentage" || type == "currency") {
    const std::string_view text = cell.attribute("office:value").value();
    double value = 0;
    const auto r = std::from_chars(text.data(), text.data() + text.size(), value);
    if (r.ec != std::errc{} || r.ptr != text.data() + text.size()) return Cell();
    return Cell(value);
  }
  if (type == "date") return Cell(IsoDateTime{cell.attribute("office:date-value").value()});
  if (type == "time") return Cell(IsoDuration{cell.attribute("office:time-value").value()});
  if (type == "boolean") {
    const std::string_view v = cell.attribute("office:boolean-value").value();
    return Cell(v == "true" || v == "1");
  }
  if (type == "string") {
    std::string text = cell.attribute("office:string-value") ? std::string(cell.attribute("office:string-value").value())
                                                              : cell_paragraphs(cell);
    if (std::string_view(cell.attribute("calcext:value-type").value()) == "error") {
      if (auto error = error_from_text(text)) return Cell(*error);
    }
    return Cell(std::move(text));
  }
  return Cell();
}

class TableReader {
 public:
  explicit TableReader(std::string name) : builder_(std::move(name)) {}

  // False once a limit is reached.
  bool rows(const pugi::xml_node& parent) {
    for (pugi::xml_node node : parent.children()) {
      const std::string_view name = node.name();
      if (name == "table:table-row") {
        if (!row(node)) return false;
      } else if (name == "table:table-header-rows" || name == "table:table-row-group" || name == "table:table-rows") {
        if (!rows(node)) return false;
      }
    }
    return true;
  }
  KindResult<Sheet> finish(std::uint64_t& workbook_cells) { return builder_.finish(workbook_cells); }

 private:
  bool row(const pugi::xml_node& node) {
    const std::uint64_t repeat = repeat_count(node, "table:number-rows-repeated");
    values_.clear();
    std::uint64_t col = 0;
    for (pugi::xml_node cell : node.children()) {
      const std::string_view name = cell.name();
      if (name != "table:table-cell" && name != "table:covered-table-cell") continue;
      const std::uint64_t span = repeat_count(cell, "table:number-columns-repeated");
      Cell value = read_cell(cell);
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
  const pugi::xml_node spreadsheet =
      doc.child("office:document-content").child("office:body").child("office:spreadsheet");
  if (!spreadsheet) return not_ods("no spreadsheet body");
  Workbook workbook;
  std::uint64_t workbook_cells = 0;
  for (pugi::xml_node table : spreadsheet.children("table:table")) {
    TableReader reader(table.attribute("table:name").value());
    if (!reader.rows(table)) return range_limit_error(table.attribute("table:name").value());
    auto sheet = reader.finish(workbook_cells);
    if (!sheet.ok()) return std::move(sheet).error();
    workbook.sheets.push_back(std::move(sheet).value());
  }
  return workbook;
}

}  // namespace venra
