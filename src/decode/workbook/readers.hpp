// Machinery shared by the four workbook readers: the sheet builder with its
// size caps, the date decision from number formats, string decoding and the
// ZIP container. Only the readers include this.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/size_bound.hpp"
#include "decode/workbook/workbook.hpp"

namespace venra {

// Caps against hostile files. The cells of the used ranges, one sheet's and
// all sheets' together, follow the workbook's stored bytes: a statement's
// cell takes ten bytes or more of its file, compressed or not, so a merchant's
// year of 300,000 rows reads whole, while a crafted range whose corners lie
// far apart claims no more cells than a file of its size could hold (a cell
// costs 16 bytes of grid). Any workbook may hold 2 million, which with their
// texts and the readers' copies of a row's texts stay under 400 MB.
inline constexpr SizeBound kWorkbookCells{2'000'000, 1u << 20, 32'000'000};
// A package's part inflates to what its compressed bytes could honestly hold:
// a sheet's XML compresses ten to twenty times, and a writer that spells
// every text inline makes 300,000 rows into some 200 MB of it. Any package
// may inflate a part to 128 MiB.
inline constexpr SizeBound kPartBytes{128ull << 20, 32ull << 20, 1024ull << 20};
// A part read into a document tree (the relationships, the workbook, its
// styles) costs some ten times its bytes in nodes, and a few kilobytes of
// crafted file inflate to millions of empty elements. Such parts are small
// beside the sheets, a bloated styles part a few MB, so they inflate to
// 16 MiB, or 8 MiB for each MiB of the package.
inline constexpr SizeBound kTreePartBytes{16ull << 20, 8ull << 20, 128ull << 20};
// Cell texts are copies: one long shared string referenced by every cell of a
// sheet would otherwise multiply a small file into gigabytes. They follow the
// stored bytes too: a year of UPI remarks spelt once in the shared strings
// makes a sheet at its row limit hold some 130 MB of texts from a 55 MB file,
// while a crafted file can copy no more than four times its size. Any
// workbook may hold 128 MiB of texts, one sheet or all together.
inline constexpr SizeBound kWorkbookTextBytes{128ull << 20, 4ull << 20, 512ull << 20};
// No spreadsheet cell holds more characters than this; space runs of an ods
// paragraph expand no further.
inline constexpr std::size_t kMaxCellTextSpaces = 32767;

// Why one kind's reader did not open the bytes. `over_limit` failures stop
// the search: the kind was recognised, and trying the others would only hide
// the reason. A workbook locked with a password stops it the same way.
struct KindError {
  bool over_limit = false;
  std::string text;
  static KindError not_mine(std::string text) { return {false, std::move(text)}; }
  static KindError limit(std::string text) { return {true, std::move(text)}; }
  static KindError locked(std::string text) { return {true, std::move(text)}; }
};

// The workbook view's words for bytes no kind opens; a locked workbook's
// words begin with them too.
inline constexpr std::string_view kCannotDetectFormat = "Failed to open workbook: Cannot detect file format";

template <class T>
using KindResult = Result<T, KindError>;

// Each reads every sheet of its kind of workbook. Bytes that are not that kind
// are a not_mine error, so that the next kind may be tried; a sheet or text
// past the caps above is a limit error, which ends the search.
KindResult<Workbook> open_xls(std::string_view bytes);
// The view's words for a workbook or other office document (`what`) that
// only its password opens, with `how` it is locked where that is worth
// naming (" (the older XOR obfuscation, ...)").
KindError locked_by_password(std::string_view what, std::string_view how = {});
// The password spreadsheet programs encrypt a workbook under when they
// protect its sheets or structure, and open it with without asking.
inline constexpr std::u16string_view kDefaultXlsPassword = u"VelvetSweatshop";
// Where the globals of a workbook stream hold FILEPASS, if they do.
std::optional<std::size_t> filepass_offset(std::string_view stream);
// The stream decrypted with `password` (RC4, or RC4 CryptoAPI with SHA-1),
// the same length, FILEPASS kept. Fails with the view's words for a locked
// workbook, naming the protection where it is not one read here (the older
// XOR obfuscation, another cipher), when the password does not open it.
// Time and memory follow the stream's length.
KindResult<std::string> decrypt_xls_stream(std::string_view stream, std::size_t filepass,
                                           std::u16string_view password);

// The names of a compound file's directory entries, or none when the bytes
// are no compound file.
std::optional<std::vector<std::u16string>> compound_file_names(std::string_view bytes);
// xlsx and xlsb share the ZIP package; each refuses the other's parts.
KindResult<Workbook> open_xlsx(std::string_view bytes);
// As above, with the sheets and the shared strings scanned `chunk_bytes` of
// XML at a time: any size reads the same workbook.
KindResult<Workbook> open_xlsx(std::string_view bytes, std::size_t chunk_bytes);
KindResult<Workbook> open_xlsb(std::string_view bytes);
KindResult<Workbook> open_ods(std::string_view bytes);

// What the sheets read so far hold, against the workbook-wide caps.
struct WorkbookTotals {
  std::uint64_t cells = 0;       // cells of the used ranges
  std::uint64_t text_bytes = 0;  // bytes of text cells
  // The most cells of used ranges, in one sheet and in all together: each
  // reader sets it for its file's stored bytes.
  std::uint64_t max_cells = kWorkbookCells.floor;
  // The most bytes of text cells, in one sheet and in all together, set
  // alike.
  std::uint64_t max_text_bytes = kWorkbookTextBytes.floor;

  // Nothing read yet, under the caps of a file of `stored_bytes`.
  static WorkbookTotals for_input(std::uint64_t stored_bytes) {
    return {.max_cells = kWorkbookCells.for_input(stored_bytes),
            .max_text_bytes = kWorkbookTextBytes.for_input(stored_bytes)};
  }
};

class CellTexts {
 public:
  // A copy of `text` that stays where it is for as long as the store lives.
  std::string_view keep(std::string_view text) {
    // Inline for the common case, a short text with room left in the open
    // block: a workbook's every shared string passes here.
    if (text.empty() || text.size() > room_ || text.size() > kBlockBytes / 4) return keep_elsewhere(text);
    char* at = next_;
    std::memcpy(at, text.data(), text.size());
    next_ += text.size();
    room_ -= text.size();
    return {at, text.size()};
  }

 private:
  std::string_view keep_elsewhere(std::string_view text);
  // Small texts share blocks, so that a cell's text costs its bytes alone.
  static constexpr std::size_t kBlockBytes = 64u << 10;
  std::vector<std::unique_ptr<char[]>> blocks_;
  char* next_ = nullptr;
  std::size_t room_ = 0;
};

// Collects a sheet's cells in any order and lays out the used range: the
// bounding box of the cells that hold a value.
class SheetBuilder {
 public:
  // `earlier` holds the totals of the workbook's sheets read before this one:
  // the workbook's caps are checked as values arrive too, so that a second
  // sheet cannot double the memory before the totals refuse it.
  // `texts` is the store the sheet's cells view; a workbook's sheets may
  // share one with its shared-string table.
  explicit SheetBuilder(std::string name, WorkbookTotals earlier = {}, std::shared_ptr<CellTexts> texts = nullptr)
      : name_(std::move(name)),
        earlier_(earlier),
        texts_(texts ? std::move(texts) : std::make_shared<CellTexts>()) {}

  // Places a value; an empty cell is ignored (formatting alone does not
  // widen the range). False once the range exceeds the cell cap or the
  // sheet's texts exceed the text cap. A cell that owns its text has it
  // copied into the store; a cell that views one must view this store.
  bool add(std::uint32_t row, std::uint32_t col, const Cell& cell) {
    // A long sheet's every value passes here. Inside the declared box, whose
    // whole area already passed the range caps, only the texts can go over.
    if (in_grid_ && row - grid_first_.row < grid_rows_ && col - grid_first_.col < grid_width_ && !cell.owns_text()) {
      if (over_ != Over::none) return false;
      if (cell.is_empty()) return true;
      if (cell.kind() == CellKind::text && !admit_text(cell.text().size())) return false;
      if (row < min_.row) min_.row = row;
      if (row > max_.row) max_.row = row;
      if (col < min_.col) min_.col = col;
      if (col > max_.col) max_.col = col;
      // Over the slot in place: neither the slot nor the cell owns a text.
      Cell* slot = &grid_[std::size_t{row - grid_first_.row} * grid_width_ + (col - grid_first_.col)];
      slot->~Cell();
      new (slot) Cell(cell);
      return true;
    }
    return add_anywhere(row, col, cell);
  }
  // A text cell, its bytes copied into the store once it is placed.
  bool add_text(std::uint32_t row, std::uint32_t col, std::string_view text);
  // A merged block the file declares; kept as declared, since only a reader
  // asking what a person sees in a cell looks at it. One that is not a
  // block (corners out of order) is left out.
  void merge(CellPosition first, CellPosition last) {
    if (first.row <= last.row && first.col <= last.col) merged_.push_back({first, last});
  }
  bool over_limit() const { return over_ != Over::none; }
  // The range the file declares (first..last, inclusive), a hint only: when
  // it is plausible for `input_bytes` of cell data, values are laid straight
  // into a grid of that box, and the first value outside it falls back to
  // collecting. A declared box larger than the data could fill is ignored,
  // so a tiny file cannot make the builder allocate a huge grid.
  void expect(CellPosition first, CellPosition last, std::uint64_t input_bytes);
  // Whether values spanning first..last (inclusive) would keep the range
  // under the cap; lets a reader refuse a repeated block before expanding it.
  bool can_hold(CellPosition first, CellPosition last) const;
  // The sheet, or a limit error when the range, the texts or `totals` (the
  // running totals across the workbook's sheets) exceed their caps.
  KindResult<Sheet> finish(WorkbookTotals& totals);

 private:
  struct Placed {
    std::uint32_t row, col;
    Cell cell;
  };
  void leave_grid();

  enum class Over : std::uint8_t { none, sheet_range, sheet_text, workbook_range, workbook_text };
  void refuse(Over why);

  bool add_anywhere(std::uint32_t row, std::uint32_t col, const Cell& cell);
  bool admit_text(std::size_t text_bytes) {
    text_bytes_ += text_bytes;
    const std::uint64_t most = earlier_.max_text_bytes;
    if (text_bytes_ <= most && earlier_.text_bytes + text_bytes_ <= most) return true;
    refuse(text_bytes_ > most ? Over::sheet_text : Over::workbook_text);
    return false;
  }
  bool admit(std::uint32_t row, std::uint32_t col, std::size_t text_bytes);
  void place(std::uint32_t row, std::uint32_t col, Cell&& cell);

  std::string name_;
  WorkbookTotals earlier_;
  std::shared_ptr<CellTexts> texts_;
  Over over_ = Over::none;
  std::vector<Placed> placed_;
  std::vector<Cell> grid_;
  bool in_grid_ = false;
  CellPosition grid_first_;
  std::uint32_t grid_rows_ = 0, grid_width_ = 0;
  CellPosition min_{UINT32_MAX, UINT32_MAX}, max_{0, 0};
  std::uint64_t text_bytes_ = 0;
  std::vector<CellRange> merged_;
};

// The limit error of a sheet whose range (of more than `max_cells`) or texts
// went over their caps.
KindError range_limit_error(std::string_view sheet_name, std::uint64_t max_cells);
KindError text_limit_error(std::string_view sheet_name, std::uint64_t max_text_bytes);
// More shared strings than the workbook may hold cells: each costs its
// place in the list, and five bytes of XML inflated from next to nothing
// would make millions of them.
KindError shared_strings_limit_error(std::uint64_t max_items);

// The date decision. Built-in format ids are those every writer shares;
// a format code is a date when a date or time token stands outside quoted
// text and brackets, a duration when it holds an elapsed-time bracket.
enum class FormatKind : std::uint8_t { plain, date, duration };
// What a number format shows of a number: a date, a time span or the number,
// and for a number the decimal places its first section shows ("#,##0.00"
// two, "0.0%" three, since a percentage shows the number times 100); none
// where it fixes none (General, text, scientific, fractions).
struct NumberFormat {
  FormatKind kind = FormatKind::plain;
  std::optional<unsigned> places;
};
NumberFormat builtin_number_format(std::uint32_t id);
NumberFormat number_format_of_code(std::string_view code);
// A number cell as its format shows it: the number with its shown places, or
// a date-time serial (a duration for elapsed-time formats) in the workbook's
// date system. Inline, as rk_cell and ascii_length: every number cell of a
// sheet passes here.
inline Cell number_cell(double value, const NumberFormat& format, DateSystem system) {
  if (format.kind == FormatKind::plain) return Cell::shown(value, format.places);
  return Cell(DateTimeSerial{value, system, format.kind == FormatKind::duration});
}

// Error codes as the writers spell them ("#N/A"); none for anything else.
std::optional<CellError> error_from_text(std::string_view text);
// Error codes of the binary formats (0x2A for #N/A).
std::optional<CellError> error_from_code(std::uint8_t code);

// Decoded number of the compact RK form shared by xls and xlsb: a 30-bit
// integer or the top 30 bits of a double, optionally divided by 100.
inline Cell rk_cell(std::uint32_t rk, const NumberFormat& format, DateSystem system) {
  const bool hundredths = rk & 1;
  if (rk & 2) {
    const std::int32_t whole = static_cast<std::int32_t>(rk) >> 2;
    if (!hundredths && format.kind == FormatKind::plain) return Cell(std::int64_t{whole});
    return number_cell(hundredths ? whole / 100.0 : double(whole), format, system);
  }
  const std::uint64_t bits = std::uint64_t{rk & 0xFFFFFFFCu} << 32;
  double value;
  std::memcpy(&value, &bits, sizeof value);
  return number_cell(hundredths ? value / 100 : value, format, system);
}

// The binary formats' string bodies appended as UTF-8: `units` little-endian
// UTF-16 code units (pairs joined, a lone surrogate as U+FFFD), or `count`
// bytes of the compressed one-byte form, which are the code points U+0000..U+00FF.
// The caller has checked that the bytes are there.
void append_utf16le(std::string& out, const unsigned char* data, std::size_t units);
void append_latin1(std::string& out, const unsigned char* data, std::size_t count);
// How many of `count` bytes from `data` are ASCII before the first that is not.
inline std::size_t ascii_length(const unsigned char* data, std::size_t count) {
  std::size_t i = 0;
  // Eight bytes a step: narrations are long and nearly always ASCII.
  for (; i + 8 <= count; i += 8) {
    std::uint64_t word;
    std::memcpy(&word, data + i, sizeof word);
    if (word & 0x8080808080808080ull) break;
  }
  while (i < count && data[i] < 0x80) ++i;
  return i;
}

// A ZIP package read from memory. Parts are read whole or a piece at a time,
// each bounded by kPartBytes for the package's size whatever its header
// claims.
class ZipPackage {
 public:
  // None when the bytes are no ZIP package; a limit error when a part is
  // compressed by any method but stored or deflate, which no spreadsheet
  // writer uses and a crafted file can make costly to inflate.
  static KindResult<std::optional<ZipPackage>> open(std::string_view bytes);
  ZipPackage(ZipPackage&&) noexcept;
  ZipPackage& operator=(ZipPackage&&) noexcept;
  ~ZipPackage();

  bool has(std::string_view name) const;
  // The names of the first `most` parts, in the archive's order.
  std::vector<std::string> names(std::size_t most) const;
  // The part's bytes; none when it is missing or unreadable, a limit error
  // when it inflates beyond the cap.
  KindResult<std::optional<std::string>> read(std::string_view name) const;
  // The same for a part read into a document tree, under kTreePartBytes.
  KindResult<std::optional<std::string>> read_for_tree(std::string_view name) const;

  // One part inflated a piece at a time, for the parts a long sheet makes
  // large: held whole, a sheet at its row limit would cost hundreds of MB
  // beside its cells. It must not outlive its package.
  class Part {
   public:
    // Up to `room` more bytes of the part into `out`; 0 at its end, and from
    // the first piece that is damaged or would take the part past the cap.
    std::size_t read(char* out, std::size_t room);
    // Reads what is left and says how the part ended, as read() of the
    // whole part would have: true when it inflated whole, false when it was
    // unreadable, a limit error when it inflates beyond the cap. A reader
    // that stopped early so ends as one that read it all.
    KindResult<bool> finish();
    // The size the part's header declares, at most the cap: no more than the
    // part can inflate to, and not trusted beyond that.
    std::uint64_t declared_bytes() const { return declared_bytes_; }

   private:
    friend class ZipPackage;
    enum class End : std::uint8_t { open, whole, damaged, over_limit };
    struct Close {
      void operator()(void* file) const;
    };
    Part(void* file, std::string name, std::uint64_t max_bytes, std::uint64_t declared_bytes)
        : file_(file), name_(std::move(name)), max_bytes_(max_bytes), declared_bytes_(declared_bytes) {}

    std::unique_ptr<void, Close> file_;  // the library's open file, until the part ends
    std::string name_;
    std::uint64_t max_bytes_ = 0, declared_bytes_ = 0, read_bytes_ = 0;
    End end_ = End::open;
  };
  // The part ready to read; none when it is missing or cannot be opened,
  // which read() treats as missing too.
  std::optional<Part> open_part(std::string_view name) const;

 private:
  KindResult<std::optional<std::string>> read(std::string_view name, std::uint64_t max_bytes) const;
  std::optional<Part> open_part(std::string_view name, std::uint64_t max_bytes) const;
  struct Impl;
  explicit ZipPackage(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

// An XML name without its namespace prefix: generators differ in the prefixes
// they bind ("x:row" and "row" are the same element).
inline std::string_view local_name(std::string_view qualified) {
  const auto colon = qualified.find(':');
  return colon == std::string_view::npos ? qualified : qualified.substr(colon + 1);
}

// Joins a relationship target to the folder of the part that names it
// ("worksheets/sheet1.xml" from "xl/workbook.xml"; "/xl/x.xml" is absolute).
std::string resolve_part(std::string_view base_part, std::string_view target);

// The target of the package's main document: the officeDocument relationship
// of _rels/.rels, or none.
std::optional<std::string> main_document_part(const ZipPackage& package);

struct Relationship {
  std::string id, type, target;
};
// The relationships a part declares in its _rels part, external targets left
// out and the rest resolved against the part's folder; empty when there are
// none or they do not parse.
std::vector<Relationship> part_relationships(const ZipPackage& package, std::string_view part);

}  // namespace venra
