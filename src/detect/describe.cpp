/*
 * Puts a file into words for error messages. describe_file reads office packages by their
 * directory and PDFs by container. It names UTF-16 text by its byte-order mark, then tests the
 * lower-cased head of other text for an XML spreadsheet, a web page and a semicolon table, in that
 * order, before calling it plain text. format_reads and format_files answer only from the
 * registry's accepted containers. FileWords::sentence joins `what` and `help` into the words
 * callers show.
 */
#include <algorithm>
#include <array>
#include <span>

#include "base/text.hpp"
#include "decode/pdf/document.hpp"
#include "decode/workbook/workbook.hpp"
#include "detect/detection.hpp"
#include "registry/registry.hpp"

namespace venra {
namespace {

// Only the head of a file is looked at: enough for a page's or an XML
// document's opening and a table's first lines.
constexpr std::size_t kLookedAt = 8192;

bool named_as_workbook(std::optional<std::string_view> filename) {
  if (!filename) return false;
  // Lower-cased first, so "STATEMENT.XLS" counts as well.
  const std::string name = to_lower(*filename);
  return name.ends_with(".xls") || name.ends_with(".xlsx");
}

// The head of a text after a byte-order mark and white space, lower-cased.
std::string text_head(std::string_view bytes) {
  // The byte-order mark goes before the white space is skipped, so a marked file that opens with a
  // blank line still shows its '<' first.
  if (bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);
  std::size_t start = 0;
  while (start < bytes.size() && (bytes[start] == ' ' || bytes[start] == '\t' || bytes[start] == '\r' ||
                                  bytes[start] == '\n')) {
    ++start;
  }
  // Every test below compares against lower-case needles, so "<HTML>" and "<!DOCTYPE html" match
  // alike.
  return to_lower(bytes.substr(start, kLookedAt));
}

bool is_spreadsheet_xml(std::string_view head) {
  // Only a head that opens with '<' counts; the spreadsheet namespace may stand anywhere in the
  // first kLookedAt bytes.
  return head.starts_with("<") && head.find("urn:schemas-microsoft-com:office:spreadsheet") != std::string_view::npos;
}

// An element by its name alone: "<table>" or "<table border=1>", never the
// "<table:table>" of an OpenDocument flat file.
bool has_element(std::string_view head, std::string_view name) {
  const std::string open = "<" + std::string(name);
  // Each hit is tried in turn from the byte after it, so an early "<tables" does not hide a later
  // "<table>".
  for (std::size_t at = head.find(open); at != std::string_view::npos; at = head.find(open, at + 1)) {
    const std::size_t next = at + open.size();
    // The byte after the name must end it: "<table:table" fails on ':' and "<tables" on 's'. A
    // name that ends the head exactly has no next byte and fails too.
    if (next < head.size() && (head[next] == '>' || head[next] == ' ' || head[next] == '\t' || head[next] == '\r' ||
                               head[next] == '\n')) {
      return true;
    }
  }
  return false;
}

bool is_web_page(std::string_view head) {
  // The head is lower-case already, so this needle catches any casing of the doctype.
  if (head.starts_with("<!doctype html")) return true;
  return head.starts_with("<") && (has_element(head, "html") || has_element(head, "table"));
}

// A table saved with ";" between its fields, as spreadsheet programs do where
// the decimal mark is a comma: three of the first lines (or every one of
// fewer) hold the same number of ";", two at least (three fields), and the
// lines hold more ";" than ",". Label lines above the table hold fewer; a
// program's source, a ";" closing each line, is no table.
bool separated_by_semicolons(std::string_view text) {
  constexpr std::size_t kLines = 10;
  std::array<std::size_t, kLines> counts{};
  std::size_t lines = 0, semicolons = 0, commas = 0;
  while (!text.empty() && lines < kLines) {
    const std::size_t end = text.find('\n');
    const std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    // Blank lines do not use up one of the kLines slots.
    if (line.find_first_not_of(" \t\r") == std::string_view::npos) continue;
    counts[lines] = static_cast<std::size_t>(std::count(line.begin(), line.end(), ';'));
    semicolons += counts[lines];
    commas += static_cast<std::size_t>(std::count(line.begin(), line.end(), ','));
    ++lines;
  }
  // With two lines at least, a line whose commas match or outnumber its semicolons (a
  // decimal-comma table does not) is no table.
  if (lines < 2 || semicolons <= commas) return false;
  for (std::size_t i = 0; i < lines; ++i) {
    if (counts[i] < 2) continue;
    // Lines with counts 0, 3, 3, 3 (a label line, then the table) give lines = 4. The count 3
    // occurs three times, and min(3, 4) is 3, so the answer is true. Two lines of 2 each need only
    // two alike.
    const auto alike = static_cast<std::size_t>(std::count(counts.begin(), counts.begin() + lines, counts[i]));
    if (alike >= std::min<std::size_t>(3, lines)) return true;
  }
  return false;
}

FileWords described(FileShape shape, std::string what, std::string help = {}) {
  return {shape, std::move(what), std::move(help)};
}

constexpr std::string_view kSaveAsWorkbook = "open it in a spreadsheet program and save it as xls or xlsx";

}  // namespace

FileWords describe_file(std::string_view bytes, Container container, std::optional<std::string_view> filename) {
  // This suffix is added only to the XML spreadsheet and web page words below.
  const std::string saved_as = named_as_workbook(filename) ? " saved with an .xls name" : "";
  if (container == Container::ole2 || container == Container::zip) {
    // For ole2 and zip the words come from the package's own directory, not from its first bytes.
    const PackageLook look = look_inside_package(bytes);
    const bool zip = container == Container::zip;
    switch (look.kind) {
      case PackageLook::Kind::xls: return described(FileShape::workbook, "a workbook (xls)");
      case PackageLook::Kind::xlsx: return described(FileShape::workbook, "a workbook (xlsx)");
      case PackageLook::Kind::xlsb: return described(FileShape::workbook, "a workbook (xlsb)");
      case PackageLook::Kind::ods: return described(FileShape::workbook, "a workbook (ods)");
      case PackageLook::Kind::locked:
        return described(FileShape::locked, "an office document locked with a password",
                         "open it with its password and save a copy without one");
      case PackageLook::Kind::word_document:
        return described(FileShape::word_document, zip ? "a Word document (docx)" : "a Word document (doc)",
                         "it holds no statement table; pass the statement file the bank issued");
      case PackageLook::Kind::archive:
        // Two entries read "a zip archive of 2 files"; with no entries counted, the number is left
        // out.
        return described(FileShape::archive,
                         look.entries > 0 ? "a zip archive of " + std::to_string(look.entries) +
                                                (look.entries == 1 ? " file" : " files")
                                          : "a zip archive",
                         "unpack it and pass one statement");
      case PackageLook::Kind::none:
      // An empty `what` makes sentence() empty, so the caller adds nothing.
      case PackageLook::Kind::other: return described(FileShape::other, {});
    }
  }
  if (container == Container::pdf) return described(FileShape::pdf, "a PDF");
  // Tested before the text check below: UTF-16 text of ASCII characters holds zero bytes, so it
  // never sniffs as text.
  if (bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF")) {
    const std::string_view head = bytes.substr(0, kLookedAt);
    // A tab is "\t\0" in little-endian order (mark FF FE) and "\0\t" in big-endian order.
    const bool tabs = head.find(bytes[0] == '\xFF' ? std::string_view("\t\0", 2) : std::string_view("\0\t", 2)) !=
                      std::string_view::npos;
    return described(FileShape::utf16_text, tabs ? "Unicode text (UTF-16), tab-separated" : "Unicode text (UTF-16)",
                     "save it as CSV (comma-separated, UTF-8) instead");
  }
  if (container != Container::text) return described(FileShape::other, {});
  const std::string head = text_head(bytes);
  if (is_spreadsheet_xml(head)) {
    return described(FileShape::spreadsheet_xml, "an XML spreadsheet (Excel 2003 XML)" + saved_as,
                     std::string(kSaveAsWorkbook));
  }
  if (is_web_page(head)) {
    return described(FileShape::web_page, "a web page (HTML)" + saved_as, std::string(kSaveAsWorkbook));
  }
  // Checked last among the text shapes: a semicolon line inside an HTML or XML head must not name
  // it.
  if (separated_by_semicolons(head)) {
    return described(FileShape::semicolon_text, "text with ';' between its fields",
                     "save it as CSV with ',' between fields");
  }
  return described(FileShape::text, "a text file");
}

namespace {

bool accepts(FormatId format, Container container) {
  const std::span<const Container> accepted = accepted_containers(format);
  return std::find(accepted.begin(), accepted.end(), container) != accepted.end();
}

bool accepts_workbooks(FormatId format) {
  return accepts(format, Container::ole2) || accepts(format, Container::zip);
}

}  // namespace

// What a format is read from is the registry's: the words below only name it.
bool format_reads(FormatId format, FileShape shape) {
  switch (shape) {
    // Shapes such as web_page or semicolon_text fall to false: no registry container stands for
    // them.
    case FileShape::pdf: return accepts(format, Container::pdf);
    case FileShape::text: return accepts(format, Container::text);
    case FileShape::workbook:
    // A locked office document counts as a workbook, since a format that reads workbooks would
    // read it once unlocked.
    case FileShape::locked: return accepts_workbooks(format);
    default: return false;
  }
}

std::string format_files(FormatId format) {
  const std::string id(format_id_text(format));
  const std::string files = format_category(format) == Category::reference_rates ? " rate sheets are " : " statements are ";
  // PDF is named first: a format that accepts PDF is described by that alone.
  if (accepts(format, Container::pdf)) return id + files + "PDF files";
  if (!accepts_workbooks(format)) return id + files + "CSV files";
  // A format that reads workbooks is named by them, with CSV added only when it also accepts text.
  return id + files + (accepts(format, Container::text) ? "workbooks (xls or xlsx) or CSV files" : "workbooks (xls or xlsx)");
}

std::optional<std::string> pdf_without_text(ParseContext& context) {
  if (context.container != Container::pdf) return std::nullopt;
  auto document = cached_pdf_document(context);
  // Only a definite "draws no text" gives the words; a document that fails to open, or any other
  // answer, gives none.
  if (!document.ok() || pdf_draws_text(**document) != false) return std::nullopt;
  return "this PDF has no text layer: every page is drawn as images or shapes, with no text to read (a scanned "
         "statement), so it cannot be read without OCR";
}

std::string FileWords::sentence() const {
  // An empty `what` wins over any help, so help is never shown alone.
  if (what.empty()) return {};
  return "this file is " + what + (help.empty() ? "" : ": " + help);
}

}  // namespace venra
