// What a file is: the sniffed container, the file-name hint, and the ranked
// fingerprint candidates.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "error/error.hpp"
#include "registry/ids.hpp"

namespace venra {

struct ParseContext;
struct ParseInput;

enum class Strength : std::uint8_t { no, weak, strong };
enum class Confidence : std::uint8_t { stated, strong, weak };

// The lower-case names the detection output reports ("weak", "stated").
std::string_view strength_name(Strength strength);
std::string_view confidence_name(Confidence confidence);

// The result of one format's fingerprint. `reason` is a constant text.
struct Fingerprint {
  std::string_view reason;
  Strength strength = Strength::no;

  static Fingerprint none() { return {}; }
  static Fingerprint weak(std::string_view reason) { return {reason, Strength::weak}; }
  static Fingerprint strong(std::string_view reason) { return {reason, Strength::strong}; }
};

struct DetectionCandidate {
  FormatId format;
  Strength strength;
  std::string_view reason;
};

struct FileInfo {
  std::optional<std::string> name;
  std::uint64_t size = 0;
  std::optional<std::int64_t> modified_timestamp;
};

struct DetectionRecord {
  FormatId format;
  Confidence confidence;
  Container container;
  std::string_view reason;
  std::optional<FormatId> filename_hint;
  std::vector<DetectionCandidate> candidates;  // the runners-up, ranked
  FileInfo file;
};

// The container kind from the leading bytes: a PDF also when "%PDF-" stands
// anywhere in its first 1,024 bytes, as viewers accept.
Container sniff_container(std::string_view bytes);

// For bytes that sniff as no container only because they are not UTF-8 (text
// a spreadsheet program saved in a Windows code page: no control bytes, but
// bytes of 80 and up that form no UTF-8 character), where the first such
// byte stands, as utf8_error_with_line says it; none for anything else.
std::optional<std::string> text_not_utf8(std::string_view bytes);

// What a file is, as far as its container's directory and its first bytes
// tell, for errors that owe the user more than a failed parse.
enum class FileShape : std::uint8_t {
  workbook,         // xls, xlsx, xlsb or ods
  locked,           // an office document encrypted whole
  word_document,
  archive,          // a zip of other files
  pdf,
  text,             // plain text, such as a CSV file
  web_page,         // HTML, as some portals serve under an .xls name
  spreadsheet_xml,  // the 2003 XML spreadsheet, also served as .xls
  utf16_text,       // a spreadsheet program's "Unicode text"
  semicolon_text,   // a table saved with ";" between its fields
  other,            // nothing the words can name
};
struct FileWords {
  FileShape shape = FileShape::other;
  std::string what;  // "a workbook (xls)"; empty for other
  std::string help;  // what would turn it into a file venra reads, or empty
  // "this file is a zip archive of 2 files: unpack it and pass one
  // statement"; empty when nothing can be said.
  std::string sentence() const;
};
FileWords describe_file(std::string_view bytes, Container container, std::optional<std::string_view> filename);

// Whether a format's reader reads files of this shape, and what its files
// are, in words ("ba-sbi statements are PDF files").
bool format_reads(FormatId format, FileShape shape);
std::string format_files(FormatId format);

// For a PDF of the context that opened and draws no glyph on any page (a
// scan), the words that say so; none otherwise.
std::optional<std::string> pdf_without_text(ParseContext& context);

// The format a file name suggests, from the name alone.
std::optional<FormatId> filename_hint(std::optional<std::string_view> filename);

// Orders fingerprint matches best first: the stronger, then at equal strength
// the hinted format, then the fixed priority of the format order. Stable.
void rank_candidates(std::vector<DetectionCandidate>& candidates, std::optional<FormatId> hint);

// A stated format wins outright; otherwise the fingerprints of the formats
// that accept the container run and the best candidate wins. No candidate is
// unrecognized_format, or a password error for a locked PDF.
Result<DetectionRecord> detect_format(ParseContext& context, const ParseInput& input);

}  // namespace venra
