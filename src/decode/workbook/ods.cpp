// The ods reader: content.xml of an OpenDocument spreadsheet package, read
// in one forward pass.
#include <algorithm>
#include <charconv>
#include <map>
#include <set>

#include "decode/workbook/readers.hpp"
#include "decode/workbook/xml_scan.hpp"

namespace venra {
namespace {

KindError not_ods(std::string text) { return KindError::not_mine("ods: " + std::move(text)); }

constexpr std::string_view kOfficeNs = "urn:oasis:names:tc:opendocument:xmlns:office:1.0";
constexpr std::string_view kTableNs = "urn:oasis:names:tc:opendocument:xmlns:table:1.0";
constexpr std::string_view kTextNs = "urn:oasis:names:tc:opendocument:xmlns:text:1.0";
constexpr std::string_view kCalcExtNs = "urn:org:documentfoundation:names:experimental:calc:xmlns:calcext:1.0";
constexpr std::string_view kStyleNs = "urn:oasis:names:tc:opendocument:xmlns:style:1.0";
constexpr std::string_view kDataStyleNs = "urn:oasis:names:tc:opendocument:xmlns:datastyle:1.0";

// The qualified names this reader looks for, spelled with the prefixes the
// document binds: writers mostly use "table:" and "office:", but a writer
// that does not know an extension namespace invents its own prefix for it.
struct Names {
  std::string spreadsheet, table, table_name, row, cell, covered_cell, rows_repeated, columns_repeated, value_type,
      value, date_value, time_value, boolean_value, string_value, error_type, p, s, s_count, tab, line_break,
      annotation, style, style_name, style_family, table_properties, display, table_style_name, rows_spanned,
      columns_spanned, number_style, percentage_style, currency_style, text_style, number, decimal_places,
      scientific_number, fraction, data_style_name, table_column, default_cell_style_name, parent_style_name;

  static Names bound_in(const XmlScanner& root) {
    std::string office = "office", table = "table", text = "text", calcext = "calcext", style = "style",
                data = "number";
    root.each_attribute([&](std::string_view name, std::string_view uri) {
      if (!name.starts_with("xmlns:")) return;
      const std::string prefix(name.substr(6));
      if (uri == kOfficeNs) office = prefix;
      if (uri == kTableNs) table = prefix;
      if (uri == kTextNs) text = prefix;
      if (uri == kCalcExtNs) calcext = prefix;
      if (uri == kStyleNs) style = prefix;
      if (uri == kDataStyleNs) data = prefix;
    });
    auto q = [](const std::string& prefix, const char* local) { return prefix + ":" + local; };
    return Names{q(office, "spreadsheet"), q(table, "table"), q(table, "name"), q(table, "table-row"),
                 q(table, "table-cell"), q(table, "covered-table-cell"), q(table, "number-rows-repeated"),
                 q(table, "number-columns-repeated"), q(office, "value-type"), q(office, "value"),
                 q(office, "date-value"), q(office, "time-value"), q(office, "boolean-value"),
                 q(office, "string-value"), q(calcext, "value-type"), q(text, "p"), q(text, "s"), q(text, "c"),
                 q(text, "tab"), q(text, "line-break"), q(office, "annotation"), q(style, "style"),
                 q(style, "name"), q(style, "family"), q(style, "table-properties"), q(table, "display"),
                 q(table, "style-name"), q(table, "number-rows-spanned"), q(table, "number-columns-spanned"),
                 q(data, "number-style"), q(data, "percentage-style"), q(data, "currency-style"),
                 q(data, "text-style"), q(data, "number"), q(data, "decimal-places"), q(data, "scientific-number"),
                 q(data, "fraction"), q(style, "data-style-name"), q(table, "table-column"),
                 q(table, "default-cell-style-name"), q(style, "parent-style-name")};
  }
};

// Positions are 32-bit; counting saturates past the last one, so a crafted
// repeat count cannot wrap around to an earlier row.
constexpr std::uint64_t kLastPosition = UINT32_MAX;
std::uint64_t advance(std::uint64_t position, std::uint64_t count) {
  return count > kLastPosition + 1 - std::min(position, kLastPosition + 1) ? kLastPosition + 1 : position + count;
}

std::uint64_t repeat_count(std::optional<std::string_view> text) {
  if (!text) return 1;
  std::uint64_t n = 1;
  const auto r = std::from_chars(text->data(), text->data() + text->size(), n);
  return (r.ec == std::errc{} && n > 0) ? n : 1;
}

std::string decoded(std::string_view raw) {
  std::string out;
  append_xml_text(out, raw, false);
  return out;
}

// The attributes of a cell that decide its value, read from its start tag.
struct CellStart {
  std::string value_type, value, date_value, time_value, boolean_value, error_type, style;
  std::optional<std::string> string_value;
  std::uint64_t span = 1;
};

// The places a number shows, by the style of its cell: a cell style names a
// data style (its own, or its parent's), whose number element gives the
// decimal places. Named styles stand in styles.xml, the automatic ones a
// cell names in content.xml; both are collected, styles.xml first.
class NumberStyles {
 public:
  // Takes the element the scanner stands on when it is one of the styles';
  // false for any other element.
  bool take(const XmlScanner& scanner, const Names& n) {
    const std::string_view name = scanner.qualified_name();
    if (name == n.number_style || name == n.percentage_style || name == n.currency_style || name == n.text_style) {
      data_style_ = decoded(scanner.qualified_attribute(n.style_name).value_or(""));
      percentage_ = name == n.percentage_style;
      data_places_[data_style_] = std::nullopt;
    } else if (name == n.number && !data_style_.empty()) {
      // Without decimal places the style is the general one, which fixes none;
      // a percentage shows the number times 100.
      if (const auto places = scanner.qualified_attribute(n.decimal_places)) {
        unsigned count = 0;
        const auto r = std::from_chars(places->data(), places->data() + places->size(), count);
        if (r.ec == std::errc{}) {
          data_places_[data_style_] = std::min(count, Cell::kMostShownPlaces) + (percentage_ ? 2u : 0u);
        }
      }
    } else if ((name == n.scientific_number || name == n.fraction) && !data_style_.empty()) {
      data_places_[data_style_] = std::nullopt;  // an exponent or a fraction fixes no places
      data_style_.clear();
    } else if (name == n.style && scanner.qualified_attribute(n.style_family).value_or("") == "table-cell") {
      CellStyle& style = cell_styles_[decoded(scanner.qualified_attribute(n.style_name).value_or(""))];
      if (const auto data = scanner.qualified_attribute(n.data_style_name)) style.data = decoded(*data);
      if (const auto parent = scanner.qualified_attribute(n.parent_style_name)) style.parent = decoded(*parent);
      return false;  // table styles are read on
    } else {
      return false;
    }
    return true;
  }

  // Every cell style whose number shows fixed places, and how many.
  std::map<std::string, unsigned, std::less<>> cell_places() const {
    std::map<std::string, unsigned, std::less<>> out;
    for (const auto& [name, style] : cell_styles_) {
      std::string_view data = style.data;
      if (data.empty() && !style.parent.empty()) {
        const auto parent = cell_styles_.find(style.parent);
        if (parent != cell_styles_.end()) data = parent->second.data;
      }
      const auto found = data_places_.find(data);
      if (found != data_places_.end() && found->second) out[name] = *found->second;
    }
    return out;
  }

 private:
  struct CellStyle {
    std::string data, parent;
  };
  std::string data_style_;    // the data style being read
  bool percentage_ = false;   // and whether it is a percentage's
  std::map<std::string, std::optional<unsigned>, std::less<>> data_places_;
  std::map<std::string, CellStyle, std::less<>> cell_styles_;
};

class ContentReader {
 public:
  ContentReader(XmlScanner& scanner, Names names, std::uint64_t stored_bytes, NumberStyles number_styles)
      : scanner_(scanner),
        n_(std::move(names)),
        caps_(WorkbookTotals::for_input(stored_bytes)),
        number_styles_(std::move(number_styles)) {}

  KindResult<Workbook> read() {
    Workbook workbook;
    WorkbookTotals totals = caps_;
    bool in_spreadsheet = false;
    // A table is hidden by its style: the automatic styles ahead of the body
    // name the table styles whose properties say display="false".
    std::string table_style;
    std::set<std::string, std::less<>> hidden_styles;
    for (auto token = scanner_.next(); token != XmlScanner::Token::eof; token = scanner_.next()) {
      if (token != XmlScanner::Token::start) continue;
      const std::string_view name = scanner_.qualified_name();
      if (!in_spreadsheet && number_styles_.take(scanner_, n_)) continue;
      if (name == n_.style) {
        const std::string_view family = scanner_.qualified_attribute(n_.style_family).value_or("");
        const bool of_tables = family == "table";
        table_style = of_tables ? decoded(scanner_.qualified_attribute(n_.style_name).value_or("")) : std::string();
      } else if (name == n_.table_properties) {
        if (!table_style.empty() && scanner_.qualified_attribute(n_.display).value_or("") == "false") {
          hidden_styles.insert(table_style);
        }
      } else if (name == n_.spreadsheet) {
        in_spreadsheet = true;
      } else if (in_spreadsheet && name == n_.table) {
        if (!places_settled_) {
          cell_places_ = number_styles_.cell_places();
          places_settled_ = true;
        }
        columns_.clear();
        const std::string table_name = decoded(scanner_.qualified_attribute(n_.table_name).value_or(""));
        const std::string style = decoded(scanner_.qualified_attribute(n_.table_style_name).value_or(""));
        const bool hidden = !style.empty() && hidden_styles.contains(style);
        SheetBuilder builder(table_name, totals);
        const bool read_whole = scanner_.self_closing() || read_table(builder);
        auto sheet = builder.finish(totals);
        if (sheet.ok() && !read_whole) return range_limit_error(table_name, totals.max_cells);
        if (!sheet.ok()) return std::move(sheet).error();
        workbook.sheets.push_back(std::move(sheet).value());
        workbook.sheets.back().hidden = hidden;
      }
    }
    if (!in_spreadsheet) return not_ods("no spreadsheet body");
    return workbook;
  }

 private:
  // Rows up to the table's end tag, through header rows and row groups.
  // False once a limit is reached.
  bool read_table(SheetBuilder& builder) {
    std::uint64_t row = 0;
    for (auto token = scanner_.next(); token != XmlScanner::Token::eof; token = scanner_.next()) {
      const std::string_view name = scanner_.qualified_name();
      if (token == XmlScanner::Token::end && name == n_.table) return true;
      if (token == XmlScanner::Token::start && name == n_.table_column) {
        // A cell without a style of its own takes its column's.
        const std::uint64_t repeat = repeat_count(scanner_.qualified_attribute(n_.columns_repeated));
        const std::uint64_t from = columns_.empty() ? 0 : columns_.back().end;
        const auto style = scanner_.qualified_attribute(n_.default_cell_style_name);
        std::string column_style = style ? decoded(*style) : std::string();
        // Runs of one style are one run: a file may declare a column per element.
        if (!columns_.empty() && columns_.back().style == column_style) {
          columns_.back().end = advance(from, repeat);
        } else {
          columns_.push_back({advance(from, repeat), std::move(column_style)});
        }
        continue;
      }
      if (token != XmlScanner::Token::start || name != n_.row) continue;
      const std::uint64_t repeat = repeat_count(scanner_.qualified_attribute(n_.rows_repeated));
      values_.clear();
      spans_.clear();
      if (!scanner_.self_closing() && !read_row()) return false;
      // A repeated row's blocks are taken once: no statement repeats them.
      for (const Span& span : spans_) {
        if (row > kLastPosition) break;
        const auto last = [](std::uint64_t from, std::uint64_t count) {
          return static_cast<std::uint32_t>(std::min(from + count - 1, kLastPosition));
        };
        builder.merge({static_cast<std::uint32_t>(row), span.col},
                      {last(row, span.rows), last(span.col, span.columns)});
      }
      if (!values_.empty()) {
        if (row > kLastPosition || repeat - 1 > kLastPosition - row) return false;
        const CellPosition first{static_cast<std::uint32_t>(row), values_.front().first};
        const CellPosition last{static_cast<std::uint32_t>(row + repeat - 1), values_.back().first};
        if (!builder.can_hold(first, last)) return false;
        for (std::uint64_t k = 0; k < repeat; ++k) {
          for (const auto& [col, value] : values_) {
            if (!builder.add(static_cast<std::uint32_t>(row + k), col, value)) return false;
          }
        }
      }
      row = advance(row, repeat);  // empty repeats, the trailing million included, only move on
    }
    return true;
  }

  // The valued cells of one row into values_, repeated cells expanded.
  bool read_row() {
    std::uint64_t col = 0;
    std::uint64_t values_text_bytes = 0;
    for (auto token = scanner_.next(); token != XmlScanner::Token::eof; token = scanner_.next()) {
      const std::string_view name = scanner_.qualified_name();
      if (token == XmlScanner::Token::end && name == n_.row) return true;
      if (token != XmlScanner::Token::start || (name != n_.cell && name != n_.covered_cell)) continue;
      const std::string cell_name(name);
      CellStart start = cell_start();
      const std::uint64_t rows_spanned = repeat_count(scanner_.qualified_attribute(n_.rows_spanned));
      const std::uint64_t columns_spanned = repeat_count(scanner_.qualified_attribute(n_.columns_spanned));
      if ((rows_spanned > 1 || columns_spanned > 1) && col <= kLastPosition) {
        spans_.push_back({static_cast<std::uint32_t>(col), rows_spanned, columns_spanned});
      }
      std::string paragraphs;
      if (!scanner_.self_closing()) read_paragraphs(cell_name, paragraphs);
      Cell value = cell_value(start, std::move(paragraphs), shown_places(start.style, col));
      if (!value.is_empty()) {
        // A repeated value is expanded; the range and text caps bound how far.
        if (col > kLastPosition || start.span - 1 > kLastPosition - col ||
            values_.size() + start.span > caps_.max_cells) {
          return false;
        }
        values_text_bytes += (value.kind() == CellKind::text ? value.text().size() : 0) * start.span;
        if (values_text_bytes > caps_.max_text_bytes) return false;
        for (std::uint64_t k = 0; k < start.span; ++k) {
          values_.emplace_back(static_cast<std::uint32_t>(col + k), value);
        }
      }
      col = advance(col, start.span);
    }
    return true;
  }

  CellStart cell_start() const {
    CellStart start;
    auto take = [&](const std::string& attribute, std::string& into) {
      if (auto v = scanner_.qualified_attribute(attribute)) into = decoded(*v);
    };
    take(n_.value_type, start.value_type);
    take(n_.value, start.value);
    take(n_.date_value, start.date_value);
    take(n_.time_value, start.time_value);
    take(n_.boolean_value, start.boolean_value);
    take(n_.error_type, start.error_type);
    take(n_.table_style_name, start.style);
    if (auto v = scanner_.qualified_attribute(n_.string_value)) start.string_value = decoded(*v);
    start.span = repeat_count(scanner_.qualified_attribute(n_.columns_repeated));
    return start;
  }

  // The text of a cell's paragraphs, joined by line feeds, up to the cell's
  // end tag. Runs of spaces are written as <text:s text:c="n"/>, tabs and
  // line breaks as elements of their own; annotations are not text.
  void read_paragraphs(const std::string& cell_name, std::string& out) {
    std::size_t spaces = 0;    // expanded from space runs so far
    int paragraph_depth = 0;   // inside a text:p (nested spans do not count)
    int annotation_depth = 0;  // inside an office:annotation
    bool first = true;
    for (auto token = scanner_.next(); token != XmlScanner::Token::eof; token = scanner_.next()) {
      const std::string_view name = scanner_.qualified_name();
      if (token == XmlScanner::Token::text) {
        if (paragraph_depth > 0 && annotation_depth == 0) append_xml_text(out, scanner_.text(), scanner_.cdata());
        continue;
      }
      const bool start = token == XmlScanner::Token::start;
      if (!start && name == cell_name) return;
      if (name == n_.annotation) {
        if (start && !scanner_.self_closing()) ++annotation_depth;
        if (!start && annotation_depth > 0) --annotation_depth;
        continue;
      }
      if (annotation_depth > 0) continue;
      if (name == n_.p) {
        if (start) {
          if (paragraph_depth == 0) {
            if (!first) out.push_back('\n');
            first = false;
          }
          if (!scanner_.self_closing()) ++paragraph_depth;
        } else if (paragraph_depth > 0) {
          --paragraph_depth;
        }
        continue;
      }
      if (!start || paragraph_depth == 0) continue;
      if (name == n_.s) {
        const std::size_t run = static_cast<std::size_t>(std::min<std::uint64_t>(
            repeat_count(scanner_.qualified_attribute(n_.s_count)), kMaxCellTextSpaces - spaces));
        out.append(run, ' ');
        spaces += run;
      } else if (name == n_.tab) {
        out.push_back('\t');
      } else if (name == n_.line_break) {
        out.push_back('\n');
      }
    }
  }

  // The places a number in column `col` shows, by its own style or its column's.
  std::optional<unsigned> shown_places(const std::string& style, std::uint64_t col) const {
    std::string_view name = style;
    if (name.empty()) {
      const auto column = std::upper_bound(columns_.begin(), columns_.end(), col,
                                           [](std::uint64_t at, const Column& c) { return at < c.end; });
      if (column != columns_.end()) name = column->style;
    }
    const auto found = cell_places_.find(name);
    if (found == cell_places_.end()) return std::nullopt;
    return found->second;
  }

  static Cell cell_value(const CellStart& start, std::string paragraphs, std::optional<unsigned> places) {
    // A formula error carries its code as the cell's paragraph, with or
    // without a value type beside it, depending on the writer's version.
    if (start.error_type == "error") {
      if (auto error = error_from_text(paragraphs)) return Cell(*error);
      return paragraphs.empty() ? Cell() : Cell(std::move(paragraphs));
    }
    const std::string_view type = start.value_type;
    if (type == "float" || type == "percentage" || type == "currency") {
      const std::string_view text = start.value;
      double value = 0;
      const auto r = std::from_chars(text.data(), text.data() + text.size(), value);
      if (r.ec != std::errc{} || r.ptr != text.data() + text.size()) return Cell();
      return Cell::shown(value, places);
    }
    if (type == "date") return Cell(IsoDateTime{start.date_value});
    if (type == "time") return Cell(IsoDuration{start.time_value});
    if (type == "boolean") return Cell(start.boolean_value == "true" || start.boolean_value == "1");
    if (type == "string") return Cell(start.string_value ? *start.string_value : std::move(paragraphs));
    return Cell();
  }

  XmlScanner& scanner_;
  Names n_;
  WorkbookTotals caps_;  // the file's caps, nothing counted: a row cannot hold more
  NumberStyles number_styles_;
  std::vector<std::pair<std::uint32_t, Cell>> values_;
  // The cell styles that show a number to fixed places, and how many.
  std::map<std::string, unsigned, std::less<>> cell_places_;
  bool places_settled_ = false;
  // The table's columns as runs, each to the column before `end`, with the
  // style a cell without its own takes.
  struct Column {
    std::uint64_t end;
    std::string style;
  };
  std::vector<Column> columns_;
  // The cells of the row that merge a block below or beside them.
  struct Span {
    std::uint32_t col;
    std::uint64_t rows, columns;
  };
  std::vector<Span> spans_;
};

}  // namespace

KindResult<Workbook> open_ods(std::string_view bytes) {
  VENRA_TRY(auto package, ZipPackage::open(bytes));
  if (!package) return not_ods("not a ZIP package");
  VENRA_TRY(auto mimetype, package->read("mimetype"));
  if (mimetype && mimetype->find("opendocument.spreadsheet") == std::string::npos) {
    return not_ods("not a spreadsheet");
  }
  // A password-protected spreadsheet keeps its package open and encrypts its
  // parts, as its manifest says.
  VENRA_TRY(auto manifest, package->read("META-INF/manifest.xml"));
  if (manifest && manifest->find("encryption-data") != std::string::npos) return locked_by_password("workbook");
  VENRA_TRY(auto content, package->read("content.xml"));
  if (!content) return not_ods("no content.xml");
  XmlScanner scanner(*content);
  auto token = scanner.next();
  while (token != XmlScanner::Token::eof && token != XmlScanner::Token::start) token = scanner.next();
  if (token == XmlScanner::Token::eof || scanner.name() != "document-content") return not_ods("no document content");
  NumberStyles number_styles;
  VENRA_TRY(auto styles, package->read("styles.xml"));
  if (styles) {
    XmlScanner styles_scanner(*styles);
    auto at = styles_scanner.next();
    while (at != XmlScanner::Token::eof && at != XmlScanner::Token::start) at = styles_scanner.next();
    if (at != XmlScanner::Token::eof) {
      const Names names = Names::bound_in(styles_scanner);
      for (; at != XmlScanner::Token::eof; at = styles_scanner.next()) {
        if (at == XmlScanner::Token::start) number_styles.take(styles_scanner, names);
      }
    }
  }
  ContentReader reader(scanner, Names::bound_in(scanner), bytes.size(), std::move(number_styles));
  return reader.read();
}

}  // namespace venra
