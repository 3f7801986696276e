// The workbook view: the input opened as xls, xlsx, xlsb or ods, each sheet's
// used range as a grid of typed cells, and the display texts through which
// every workbook reader and fingerprint reads those cells.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/decimal.hpp"
#include "error/error.hpp"

namespace venra {

struct ParseContext;

enum class DateSystem : std::uint8_t { from_1900, from_1904 };

// A numeric cell whose number format is a date, a time or an elapsed time.
// The serial number is kept as written; readers convert it themselves.
struct DateTimeSerial {
  double serial = 0;
  DateSystem system = DateSystem::from_1900;
  bool is_duration = false;
  bool operator==(const DateTimeSerial&) const = default;
};

// Date and time cells of an OpenDocument spreadsheet arrive as ISO texts.
struct IsoDateTime {
  std::string text;
  bool operator==(const IsoDateTime&) const = default;
};
struct IsoDuration {
  std::string text;
  bool operator==(const IsoDuration&) const = default;
};

enum class CellError : std::uint8_t { div0, na, name, null, num, ref, value, data };

enum class CellKind : std::uint8_t { integer, number, text, boolean, date_time, iso_date_time, iso_duration, error, empty };

// One typed cell in 16 bytes: a long statement's sheet is a grid of a million
// of them, most empty. The texts of a sheet's cells live in the sheet's text
// store and the cells view them; a cell made on its own owns its text.
class Cell {
 public:
  Cell() = default;
  explicit Cell(std::int64_t value) : kind_(CellKind::integer) { payload_.integer = value; }
  explicit Cell(double value) : kind_(CellKind::number) { payload_.number = value; }
  // A number cell whose format shows `places` decimal places ("#,##0.00"
  // shows 2); none for a format that fixes none (General, scientific,
  // fractions). Places beyond kMostShownPlaces count as that many.
  static Cell shown(double value, std::optional<unsigned> places) {
    Cell cell(value);
    if (places) cell.size_ = std::min(*places, kMostShownPlaces) + 1;
    return cell;
  }
  static constexpr unsigned kMostShownPlaces = 30;
  explicit Cell(bool value) : kind_(CellKind::boolean), bits_(value ? 1 : 0) {}
  explicit Cell(DateTimeSerial value);
  explicit Cell(CellError value) : kind_(CellKind::error), bits_(static_cast<std::uint8_t>(value)) {}
  explicit Cell(std::string_view text) { own(CellKind::text, text); }
  explicit Cell(const std::string& text) { own(CellKind::text, text); }
  explicit Cell(const char* text) = delete;  // would otherwise read as a boolean
  explicit Cell(const IsoDateTime& value) { own(CellKind::iso_date_time, value.text); }
  explicit Cell(const IsoDuration& value) { own(CellKind::iso_duration, value.text); }
  // A text, ISO date or ISO duration cell over bytes that outlive it.
  // Inline: a workbook's every shared string and text cell is made here.
  static Cell viewing(CellKind kind, std::string_view text) {
    Cell cell;
    cell.kind_ = kind;
    cell.payload_.text = text.data();
    cell.size_ = static_cast<std::uint32_t>(text.size());
    return cell;
  }

  // Inline: a sheet's million cells pass through these while it is built.
  Cell(const Cell& other) : payload_(other.payload_), size_(other.size_), kind_(other.kind_), bits_(other.bits_) {
    if (other.owns_text()) own(other.kind_, other.text());
  }
  Cell(Cell&& other) noexcept : payload_(other.payload_), size_(other.size_), kind_(other.kind_), bits_(other.bits_) {
    other.bits_ = 0;
    other.kind_ = CellKind::empty;
  }
  Cell& operator=(const Cell& other);
  Cell& operator=(Cell&& other) noexcept {
    if (this != &other) {
      if (owns_text()) release();
      payload_ = other.payload_;
      size_ = other.size_;
      kind_ = other.kind_;
      bits_ = other.bits_;
      other.bits_ = 0;
      other.kind_ = CellKind::empty;
    }
    return *this;
  }
  ~Cell() {
    if (owns_text()) release();
  }

  CellKind kind() const { return kind_; }
  bool is_empty() const { return kind_ == CellKind::empty; }
  bool has_text() const { return (kTextKinds >> static_cast<unsigned>(kind_)) & 1u; }
  // The flag first: most cells own nothing and have no flag set.
  bool owns_text() const { return (bits_ & kOwned) && has_text(); }
  // Each value for its own kind only.
  std::int64_t integer() const { return payload_.integer; }
  double number() const { return payload_.number; }
  // The decimal places a number cell's format shows; none for any other cell
  // and for a format that fixes none.
  std::optional<unsigned> shown_places() const {
    if (kind_ != CellKind::number || size_ == 0) return std::nullopt;
    return size_ - 1;
  }
  bool boolean() const { return bits_ != 0; }
  CellError error() const { return static_cast<CellError>(bits_); }
  // The serial of a date_time cell; none for any other kind.
  std::optional<DateTimeSerial> date_time() const;
  // The text of a text, ISO date or ISO duration cell; empty for any other kind.
  std::string_view text() const {
    return has_text() ? std::string_view(payload_.text, size_) : std::string_view();
  }

  bool operator==(const Cell& other) const;

 private:
  static constexpr unsigned kTextKinds = (1u << static_cast<unsigned>(CellKind::text)) |
                                         (1u << static_cast<unsigned>(CellKind::iso_date_time)) |
                                         (1u << static_cast<unsigned>(CellKind::iso_duration));
  static constexpr std::uint8_t kOwned = 1;  // texts only
  static constexpr std::uint8_t kFrom1904 = 1, kDuration = 2;  // date-times only
  void own(CellKind kind, std::string_view text);
  void release();  // frees an owned text; callers check owns_text()

  union {
    std::int64_t integer;
    double number;
    const char* text;
  } payload_{.integer = 0};
  // Bytes of text (parts are capped far below 4 GiB); for a number, its
  // format's shown places + 1, or 0 for a format that fixes none.
  std::uint32_t size_ = 0;
  CellKind kind_ = CellKind::empty;
  std::uint8_t bits_ = 0;  // the boolean, the error code, or the flags above
};

// The bytes the cells of one or more sheets view, in blocks that never move.
class CellTexts;

struct CellPosition {
  std::uint32_t row = 0;
  std::uint32_t col = 0;
  bool operator==(const CellPosition&) const = default;
};

// A block of cells the file merges into one, corners inclusive: a person
// sees the value of its top-left cell across the whole block.
struct CellRange {
  CellPosition first;
  CellPosition last;
  bool operator==(const CellRange&) const = default;
};

struct Sheet {
  std::string name;
  // Hidden by the workbook (hidden or very hidden): no one looking at the
  // file sees it, so no statement is read from it.
  bool hidden = false;
  CellPosition start;  // top-left of the used range, 0-based
  CellPosition end;    // bottom-right, inclusive
  std::vector<Cell> cells;  // row-major; empty when no cell holds a value
  std::shared_ptr<const CellTexts> texts;  // what the cells' texts view
  // The merged blocks as the file declares them, in sheet positions (not
  // relative to the used range); they may reach beyond it.
  std::vector<CellRange> merged;

  // Cells per row: end column - start column + 1, or 0 for an empty sheet.
  std::size_t width() const { return cells.empty() ? 0 : std::size_t{end.col} - start.col + 1; }
  std::size_t row_count() const { return cells.empty() ? 0 : std::size_t{end.row} - start.row + 1; }
  // Row i of the used range (0 = its top row); i must be below row_count().
  std::span<const Cell> row(std::size_t i) const { return {cells.data() + i * width(), width()}; }
  // Every row from the top of the range.
  std::vector<std::span<const Cell>> rows() const {
    std::vector<std::span<const Cell>> out;
    out.reserve(row_count());
    for (std::size_t i = 0; i < row_count(); ++i) out.push_back(row(i));
    return out;
  }
};

struct Workbook {
  std::vector<Sheet> sheets;  // in the workbook's own order
};

// The merged blocks of a sheet that run down a column, for asking where the
// value a person sees in a cell stands: a name merged down the rows of its
// holder is printed once but belongs to each of them. Each question costs a
// search among the blocks, however many rows or blocks a file declares.
class MergedRows {
 public:
  explicit MergedRows(const Sheet& sheet);
  // The row of the used range (0 = its top row) whose cell in column
  // `column` of the range shows at row `row`: the top row of a merged block
  // that starts in that column within the range, above `row`, and reaches
  // down to it; else `row` itself. Of blocks that overlap, which no writer
  // makes, the one starting nearest above is asked.
  std::size_t shown_row(std::size_t row, std::size_t column) const;

 private:
  CellPosition start_, end_;
  std::vector<CellRange> blocks_;  // by column, then top row
};

// Opens bytes as xls, then xlsx, then xlsb, then ods, and reads every sheet
// whose cells can be read. Anything that opens as none of them, an encrypted
// workbook included, fails with "Failed to open workbook: Cannot detect file
// format". A workbook of a recognised kind that exceeds a size limit (cells of
// a sheet's range or of all ranges, bytes of cell text, the inflated size of a
// ZIP part) fails with a text naming the limit instead ("Failed to open
// workbook: sheet "S" has a used range of more than 2000000 cells"), so that
// memory stays bounded on hostile files. A looping compound-file chain is
// corruption, not a limit, and fails as an unknown format.
Result<Workbook, DecodeError> open_workbook(std::string_view bytes);

// The call's workbook, opened on first request; later requests get the same
// workbook or a copy of the same error.
Result<const Workbook*, DecodeError> cached_workbook(ParseContext& context);

// What a compound file or ZIP package holds, told by the names of its
// streams or parts alone, so that a refusal can say what a file is that the
// readers cannot open. `entries` counts the parts of an archive.
struct PackageLook {
  enum class Kind : std::uint8_t {
    none,           // no compound file or ZIP package
    xls,            // a Workbook or Book stream
    xlsx,
    xlsb,
    ods,
    locked,         // an office document encrypted whole (EncryptedPackage)
    word_document,  // doc or docx
    archive,        // a ZIP archive of other files
    other,          // a compound file of another kind
  };
  Kind kind = Kind::none;
  std::size_t entries = 0;
};
PackageLook look_inside_package(std::string_view bytes);

// The display text: integers and floats as plain decimals, never in exponent
// form; texts unchanged; "true"/"false"; "#N/A" and the other error codes;
// the empty text for an empty cell. A float shows as a spreadsheet shows it
// (float_text): the binary noise a formula leaves, as in a running balance
// summed down 200 rows, is not shown. A date-time shows its serial number by
// the float rule with no places fixed.
std::string cell_text(const Cell& cell);

// The float rule of cell_text: "NaN", "inf", "-inf"; a whole value as stored,
// without a point ("-0" for negative zero); a value within a few units in the
// last place of a whole number of hundredths, as those hundredths, when the
// format shows two places or more or fixes none; any other value rounded to
// 15 significant digits, the most a spreadsheet shows, and then, when the
// format fixes `places`, to those places, half away from zero. Trailing zeros
// of the fraction are dropped, so a value with no noise (0.1, 12.345, 99850.5)
// shows as stored.
std::string float_text(double value, std::optional<unsigned> places = std::nullopt);

// The decimal that parse_decimal_text makes of the cell's display text, read
// from the value itself where that is sure to agree: integer cells, zero,
// and finite number cells whose shown value lies within the decimal range
// and, when whole, below 2^40. None for any other cell (texts, dates, NaN,
// larger values): the caller reads those through their text, as before.
// Readers of long statements take their money this way rather than writing
// each figure out only to parse it back.
std::optional<Decimal> number_cell_decimal(const Cell& cell);

// Each cell's display text: unchanged, with U+0000 removed and then trimmed,
// or trimmed only (a NUL is not white space and stays).
std::vector<std::string> row_cell_texts(std::span<const Cell> row);
std::vector<std::string> row_cell_texts_clean(std::span<const Cell> row);
std::vector<std::string> row_cell_texts_trimmed(std::span<const Cell> row);
// The same texts written over `out`, one string per cell: a loop over rows
// that keeps one vector reuses its strings' storage row after row.
void row_cell_texts(std::span<const Cell> row, std::vector<std::string>& out);
void row_cell_texts_clean(std::span<const Cell> row, std::vector<std::string>& out);
void row_cell_texts_trimmed(std::span<const Cell> row, std::vector<std::string>& out);

// How far a row's display texts are cleaned: trimmed, or trimmed after
// U+0000 is removed (as row_cell_texts_trimmed and row_cell_texts_clean).
enum class TextGrade : std::uint8_t { trimmed, clean };

// The texts of one row at one grade as views, row after row. A text cell is
// viewed trimmed where it stands; only the cells that print something else
// (numbers, dates, for the clean grade a text holding U+0000) are written
// out, into strings kept for the next row, and only when their text is asked
// for: a long statement's rows read most of their figures as values and
// leave most of their cells alone, and writing every cell out was most of a
// row's cost. The views last until the next start or until the workbook goes.
class RowTexts {
 public:
  explicit RowTexts(TextGrade grade) : grade_(grade) {}
  // Makes `row` the row the calls below answer for; its cells must outlive it.
  void start(std::span<const Cell> row);
  std::size_t size() const { return row_.size(); }
  const Cell& cell(std::size_t i) const { return row_[i]; }
  // The text of cell `i` (below size()). Inline for a text already viewed:
  // walks ask for the same cell more than once.
  std::string_view operator[](std::size_t i) { return viewed_in_[i] == rows_started_ ? views_[i] : view(i); }
  // Every cell's text.
  std::span<const std::string_view> all();

 private:
  std::string_view view(std::size_t i);

  TextGrade grade_;
  std::span<const Cell> row_;
  std::vector<std::string> written_;
  std::vector<std::string_view> views_;
  // Per cell: the row for which views_ holds its text, rows counted from 1,
  // so that starting a row clears nothing.
  std::vector<std::uint32_t> viewed_in_;
  std::uint32_t rows_started_ = 0;
};

// The first `rows` rows of the sheet, one cleaned non-empty cell text per
// line (each followed by "\n"), upper-cased; the fingerprints search their
// headings in it.
std::string sheet_head_text(const Sheet& sheet, std::size_t rows);
// sheet_head_text of the first sheet that is not hidden; empty when there is
// none.
std::string workbook_head_text(const Workbook& workbook, std::size_t rows);

}  // namespace venra
