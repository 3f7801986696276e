/*
 * Builds sheets from cell values under caps on cells and text bytes, maps number formats and error
 * codes to kinds, decodes UTF-16LE and Latin-1 text, and reads the parts of a zip package. A
 * SheetBuilder may first be given a declared box by expect, which opens a dense grid. Each value
 * then passes admit, which checks the caps and grows the used range, and place, which writes it
 * into the grid or into the placed list. finish reports the first cap that was passed, adds the
 * sheet to the workbook totals, and lays the cells out row by row over the used range. ZipPackage
 * opens an archive held in memory, refuses compression methods other than stored and deflated, and
 * reads parts in fixed pieces up to a byte cap; relationship targets are resolved against the
 * folder of their part.
 */
#include <zip.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <pugixml.hpp>
#include <utility>

#include "base/text.hpp"
#include "decode/workbook/readers.hpp"

namespace venra {

void SheetBuilder::expect(CellPosition first, CellPosition last, std::uint64_t input_bytes) {
  // A grid opens only once, before any value is placed or refused, and only for a box whose last
  // corner is not before its first.
  if (in_grid_ || !placed_.empty() || over_ != Over::none || last.row < first.row || last.col < first.col) return;
  // The area is computed in 64 bits. For example, rows 1 to 10 and columns 0 to 4 give 10 × 5 = 50
  // cells.
  const std::uint64_t area = (std::uint64_t{last.row} - first.row + 1) * (std::uint64_t{last.col} - first.col + 1);
  // Every cell record or element takes several bytes, empty ones included
  // only in dense sheets; a box beyond a cell per two bytes of input is not
  // trusted. A statement's sheet is sparse (a value in a third of its cells
  // at 14 bytes a record), and a grid costs 16 bytes a cell, so a file can
  // claim at most eight times its size this way. The box must also fit the
  // workbook's share left by earlier sheets: then no range inside it can go
  // over a cap, and values landing in it skip the range checks.
  if (area > input_bytes / 2 || earlier_.cells + area > earlier_.max_cells) return;
  // Every slot starts as a default cell; slots that no value reaches stay empty and are dropped by
  // leave_grid.
  grid_.resize(static_cast<std::size_t>(area));
  grid_first_ = first;
  grid_rows_ = last.row - first.row + 1;
  grid_width_ = last.col - first.col + 1;
  in_grid_ = true;
}

void SheetBuilder::leave_grid() {
  // Turns the grid into placed entries in row-major order. With a width of 5, index 12 goes to row
  // first+2, column first+2. Empty slots are skipped, and the grid's memory is freed.
  for (std::size_t i = 0; i < grid_.size(); ++i) {
    if (grid_[i].is_empty()) continue;
    placed_.push_back({static_cast<std::uint32_t>(grid_first_.row + i / grid_width_),
                       static_cast<std::uint32_t>(grid_first_.col + i % grid_width_), std::move(grid_[i])});
  }
  grid_.clear();
  grid_.shrink_to_fit();
  in_grid_ = false;
}

void SheetBuilder::refuse(Over why) {
  // Records the first cap that was passed and frees every cell. Once over_ is set, admit and
  // add_anywhere return false, and finish reports the reason.
  over_ = why;
  placed_.clear();
  placed_.shrink_to_fit();
  grid_.clear();
  grid_.shrink_to_fit();
}

std::string_view CellTexts::keep_elsewhere(std::string_view text) {
  // An empty text needs no room. A text longer than a quarter of a block gets an exact-size block
  // of its own.
  if (text.empty()) return {};
  if (text.size() > kBlockBytes / 4) {
    // A long text takes a block of its own and leaves the open block open.
    blocks_.push_back(std::make_unique_for_overwrite<char[]>(text.size()));
    std::memcpy(blocks_.back().get(), text.data(), text.size());
    return {blocks_.back().get(), text.size()};
  }
  // Any other text opens a fresh block, leaving the rest of the old one unused, and keep stores
  // the text there. The returned views stay valid because each block's bytes stay put when blocks_
  // grows.
  blocks_.push_back(std::make_unique_for_overwrite<char[]>(kBlockBytes));
  next_ = blocks_.back().get();
  room_ = kBlockBytes;
  return keep(text);
}

// Checks a value against the caps before it is placed.
bool SheetBuilder::admit(std::uint32_t row, std::uint32_t col, std::size_t text_bytes) {
  if (over_ != Over::none) return false;
  // The text cap is checked before the range, so a text over its cap fails even inside the current
  // range.
  if (text_bytes && !admit_text(text_bytes)) return false;
  // Inside the range so far, the range and so its caps stand as they are.
  if (row >= min_.row && row <= max_.row && col >= min_.col && col <= max_.col) return true;
  const CellPosition min{std::min(min_.row, row), std::min(min_.col, col)};
  const CellPosition max{std::max(max_.row, row), std::max(max_.col, col)};
  // The candidate range covers the old one and the new cell. Rows 2 to 4 and columns 1 to 3, with
  // a new cell at (10, 0), become rows 2 to 10 and columns 0 to 3, which is 9 × 4 = 36 cells.
  const std::uint64_t area = (std::uint64_t{max.row} - min.row + 1) * (std::uint64_t{max.col} - min.col + 1);
  // The sheet cap is tested before the workbook's share, so a range too large on its own reports
  // the sheet error.
  if (area > earlier_.max_cells) {
    refuse(Over::sheet_range);
    return false;
  }
  if (earlier_.cells + area > earlier_.max_cells) {
    refuse(Over::workbook_range);
    return false;
  }
  // The range grows only after both caps pass.
  min_ = min;
  max_ = max;
  return true;
}

void SheetBuilder::place(std::uint32_t row, std::uint32_t col, Cell&& cell) {
  if (in_grid_) {
    // The subtractions are unsigned, so a row or column before the grid's first wraps to a huge
    // value. One comparison therefore rejects both sides of the box.
    if (row - grid_first_.row < grid_rows_ && col - grid_first_.col < grid_width_) {
      grid_[std::size_t{row - grid_first_.row} * grid_width_ + (col - grid_first_.col)] = std::move(cell);
      return;
    }
    // A value outside the declared box moves every gridded value to the placed list, and all later
    // values go there too.
    leave_grid();
  }
  placed_.push_back({row, col, std::move(cell)});
}

bool SheetBuilder::add_anywhere(std::uint32_t row, std::uint32_t col, const Cell& cell) {
  if (over_ != Over::none) return false;
  // Empty cells count as added without widening the range.
  if (cell.is_empty()) return true;
  if (!admit(row, col, cell.kind() == CellKind::text ? cell.text().size() : 0)) return false;
  // A cell that owns its text is rebuilt as a view into this sheet's own text store, so the sheet
  // does not depend on the source cell's storage.
  place(row, col, cell.owns_text() ? Cell::viewing(cell.kind(), texts_->keep(cell.text())) : Cell(cell));
  return true;
}

bool SheetBuilder::add_text(std::uint32_t row, std::uint32_t col, std::string_view text) {
  // admit covers the refused state and both caps.
  if (!admit(row, col, text.size())) return false;
  place(row, col, Cell::viewing(CellKind::text, texts_->keep(text)));
  return true;
}

bool SheetBuilder::can_hold(CellPosition first, CellPosition last) const {
  const CellPosition min{std::min(min_.row, first.row), std::min(min_.col, first.col)};
  const CellPosition max{std::max(max_.row, last.row), std::max(max_.col, last.col)};
  const std::uint64_t area = (std::uint64_t{max.row} - min.row + 1) * (std::uint64_t{max.col} - min.col + 1);
  // Only the workbook share is tested. Because the earlier sheets' cells are never negative,
  // passing it also keeps the area within max_cells.
  return over_ == Over::none && earlier_.cells + area <= earlier_.max_cells;
}

KindError text_limit_error(std::string_view sheet_name, std::uint64_t max_text_bytes) {
  // The shift turns bytes into whole MiB, rounding down, so a cap just over 64 MiB reads as 64.
  return KindError::limit("Failed to open workbook: the texts of sheet \"" + std::string(sheet_name) +
                          "\" hold more than " + std::to_string(max_text_bytes >> 20) + " MiB");
}

KindError range_limit_error(std::string_view sheet_name, std::uint64_t max_cells) {
  return KindError::limit("Failed to open workbook: sheet \"" + std::string(sheet_name) +
                          "\" has a used range of more than " + std::to_string(max_cells) + " cells");
}

KindError shared_strings_limit_error(std::uint64_t max_items) {
  return KindError::limit("Failed to open workbook: its shared strings hold more than " + std::to_string(max_items) +
                          " items");
}

namespace {

KindError workbook_text_limit_error(std::uint64_t max_text_bytes) {
  return KindError::limit("Failed to open workbook: the texts of its sheets hold more than " +
                          std::to_string(max_text_bytes >> 20) + " MiB");
}

KindError workbook_range_limit_error(std::uint64_t max_cells) {
  return KindError::limit("Failed to open workbook: the used ranges of its sheets hold more than " +
                          std::to_string(max_cells) + " cells");
}

}  // namespace

KindResult<Sheet> SheetBuilder::finish(WorkbookTotals& totals) {
  // A cap passed while building takes priority over the totals check below.
  switch (over_) {
    case Over::sheet_text:
      return text_limit_error(name_, earlier_.max_text_bytes);
    case Over::sheet_range:
      return range_limit_error(name_, earlier_.max_cells);
    case Over::workbook_text:
      return workbook_text_limit_error(earlier_.max_text_bytes);
    case Over::workbook_range:
      return workbook_range_limit_error(earlier_.max_cells);
    case Over::none:
      break;
  }
  // The text total is raised and checked before the cells are counted. A sheet that fails here has
  // already added its bytes to the totals.
  totals.text_bytes += text_bytes_;
  if (totals.text_bytes > totals.max_text_bytes) return workbook_text_limit_error(totals.max_text_bytes);
  Sheet sheet;
  sheet.name = std::move(name_);
  sheet.texts = std::move(texts_);
  sheet.merged = std::move(merged_);
  // A sheet with no values keeps its name, texts and merges, but has no cells and the default
  // start and end.
  if (max_.row < min_.row) return sheet;  // no value was placed
  sheet.start = min_;
  sheet.end = max_;
  // For example, a used range from (2, 1) to (10, 3) is 3 wide and 9 high, so it adds 27 cells.
  const std::size_t width = std::size_t{max_.col} - min_.col + 1;
  const std::size_t height = std::size_t{max_.row} - min_.row + 1;
  totals.cells += width * height;
  if (totals.cells > totals.max_cells) return workbook_range_limit_error(totals.max_cells);
  if (in_grid_) {
    // Crop the declared box to the used range in place: every cell moves to
    // an index no greater than its own, so a forward walk never overwrites
    // a cell still to be moved. A range that fills the box moves nothing.
    for (std::size_t r = 0; r < height; ++r) {
      // This is row r's start in the declared box. With grid_first_ at (0, 0), grid_width_ 10 and
      // min_ at (2, 3), row r moves from (2+r)×10+3 to r×4.
      const std::size_t from =
          (min_.row - grid_first_.row + r) * std::size_t{grid_width_} + (min_.col - grid_first_.col);
      const std::size_t to = r * width;
      if (from == to) continue;
      std::move(grid_.begin() + from, grid_.begin() + from + width, grid_.begin() + to);
    }
    grid_.resize(width * height);
    // A box the values filled far less than declared gives its room back.
    if (grid_.size() < grid_.capacity() / 2) grid_.shrink_to_fit();
    sheet.cells = std::move(grid_);
    return sheet;
  }
  // For a sparse build, every placed value is written at its row-major index, and unplaced cells
  // stay default. A later value at the same position overwrites an earlier one.
  sheet.cells.resize(width * height);
  for (Placed& p : placed_) {
    sheet.cells[(std::size_t{p.row} - min_.row) * width + (p.col - min_.col)] = std::move(p.cell);
  }
  placed_.clear();
  placed_.shrink_to_fit();
  return sheet;
}

NumberFormat builtin_number_format(std::uint32_t id) {
  // 46 is tested first because the date range 45 to 47 below also holds it.
  if (id == 46) return {FormatKind::duration, std::nullopt};
  // 27-36, 50-58 and 71-81 are the East Asian and Thai locales' built-in dates.
  if ((id >= 14 && id <= 22) || (id >= 27 && id <= 36) || (id >= 45 && id <= 47) || (id >= 50 && id <= 58) ||
      (id >= 71 && id <= 81)) {
    return {FormatKind::date, std::nullopt};
  }
  switch (id) {
    // These ids show whole numbers.
    case 1: case 3: case 5: case 6: case 37: case 38: case 41: case 42: return {FormatKind::plain, 0u};
    // These ids show two decimal places.
    case 2: case 4: case 7: case 8: case 9: case 39: case 40: case 43: case 44: return {FormatKind::plain, 2u};
    // The percent sign scales the value by 100, so two shown decimals mean four decimal places of
    // the stored value.
    case 10: return {FormatKind::plain, 4u};  // "0.00%"
    default: return {};  // General, scientific, fractions, text
  }
}

namespace {

bool is_digit_placeholder(char c) { return c == '0' || c == '#' || c == '?'; }

}  // namespace

NumberFormat number_format_of_code(std::string_view code) {
  // The code is scanned once. A date letter in any section makes it a date, while placeholders,
  // the decimal point and percent signs count only in the first section. For example, "0.00%"
  // gives 2 places plus 2 for the percent, which is plain with 4 places.
  bool date = false;
  // What the first section, the one positive numbers take, shows.
  bool first_section = true, placeholders = false, after_point = false, fixes_none = false;
  unsigned places = 0, percent = 0;
  for (std::size_t i = 0; i < code.size(); ++i) {
    const char c = code[i];
    switch (c) {
      case '"': {
        const auto close = code.find('"', i + 1);
        // An unclosed quote ends the scan.
        if (close == std::string_view::npos) i = code.size();
        else i = close;
        break;
      }
      case '\\':
      case '_':
      case '*':
        ++i;  // the next character is literal (or a fill/spacing width)
        break;
      case '[': {
        const auto close = code.find(']', i + 1);
        if (close == std::string_view::npos) {
          i = code.size();
          break;
        }
        const std::string_view inside = code.substr(i + 1, close - i - 1);
        // [h], [mm], [ss]: elapsed time, the only bracket that is a token.
        if (!inside.empty()) {
          const char first = static_cast<char>(std::tolower(static_cast<unsigned char>(inside[0])));
          const bool elapsed = (first == 'h' || first == 'm' || first == 's') &&
                               std::all_of(inside.begin(), inside.end(), [first](char ch) {
                                 return std::tolower(static_cast<unsigned char>(ch)) == first;
                               });
          if (elapsed) return {FormatKind::duration, std::nullopt};
        }
        i = close;
        break;
      }
      case ';':
        first_section = false;
        break;
      default: {
        const char lower = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        switch (lower) {
          // These letters mark a date in any section, since this check comes before the
          // first-section test.
          case 'd': case 'm': case 'y': case 'h': case 's': date = true; break;
          default: break;
        }
        if (!first_section) break;
        if (is_digit_placeholder(c)) {
          placeholders = true;
          if (after_point) ++places;
        } else if (c == '.') {
          after_point = true;
        } else if (c == '%') {
          // Each percent sign shows the value times 100, which adds two places.
          percent += 2;
        } else if (c == '@' || c == '/' ||
                   (lower == 'e' && i + 1 < code.size() && (code[i + 1] == '+' || code[i + 1] == '-'))) {
          fixes_none = true;  // text, a fraction, or an exponent
        } else if (c == ',' && i > 0 && is_digit_placeholder(code[i - 1]) &&
                   (i + 1 == code.size() || !is_digit_placeholder(code[i + 1]))) {
          fixes_none = true;  // thousands scaled away: shows the number over 1000
        } else if (lower == 'g' && code.substr(i).size() >= 7) {
          std::string word(code.substr(i, 7));
          for (char& ch : word) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
          if (word == "general") {
            fixes_none = true;
            // The whole word is skipped, so its letters are not scanned again.
            i += 6;
          }
        }
      }
    }
  }
  // A date wins over every other finding. With no placeholders, or with text, a fraction, an
  // exponent, scaling or General, no fixed format is returned.
  if (date) return {FormatKind::date, std::nullopt};
  if (!placeholders || fixes_none) return {};
  return {FormatKind::plain, places + percent};
}

std::optional<CellError> error_from_text(std::string_view text) {
  static constexpr std::pair<std::string_view, CellError> kTexts[] = {
      {"#DIV/0!", CellError::div0}, {"#N/A", CellError::na},    {"#NAME?", CellError::name},
      {"#NULL!", CellError::null},  {"#NUM!", CellError::num},  {"#REF!", CellError::ref},
      {"#VALUE!", CellError::value}, {"#DATA!", CellError::data}, {"#GETTING_DATA", CellError::data},
  };
  // The match is exact and case-sensitive. Both #DATA! and #GETTING_DATA map to the data error.
  for (const auto& [spelling, error] : kTexts) {
    if (text == spelling) return error;
  }
  return std::nullopt;
}

std::optional<CellError> error_from_code(std::uint8_t code) {
  // These are error codes stored as one byte; any other value has no error.
  switch (code) {
    case 0x00: return CellError::null;
    case 0x07: return CellError::div0;
    case 0x0F: return CellError::value;
    case 0x17: return CellError::ref;
    case 0x1D: return CellError::name;
    case 0x24: return CellError::num;
    case 0x2A: return CellError::na;
    case 0x2B: return CellError::data;
    default: return std::nullopt;
  }
}

void append_utf16le(std::string& out, const unsigned char* data, std::size_t units) {
  for (std::size_t i = 0; i < units; ++i) {
    // units counts 16-bit units, so data must hold 2 × units bytes.
    char32_t u = data[2 * i] | (char32_t{data[2 * i + 1]} << 8);
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < units) {
      const char32_t low = data[2 * i + 2] | (char32_t{data[2 * i + 3]} << 8);
      // A high unit followed by a low one makes one code point. D83D with DE00 gives 0x10000 +
      // (0x3D << 10) + 0x200 = 0x1F600. Any other unit goes to append_utf8 as it stands.
      if (low >= 0xDC00 && low <= 0xDFFF) {
        append_utf8(out, 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00));
        ++i;
        continue;
      }
    }
    append_utf8(out, u);
  }
}

void append_latin1(std::string& out, const unsigned char* data, std::size_t count) {
  std::size_t i = 0;
  while (i < count) {
    // The run of bytes that ascii_length reports is appended unchanged.
    const std::size_t ascii = i + ascii_length(data + i, count - i);
    out.append(reinterpret_cast<const char*>(data + i), ascii - i);
    if (ascii == count) break;
    // Any other byte is a Latin-1 code point equal to its value, written out as UTF-8.
    append_utf8(out, data[ascii]);
    i = ascii + 1;
  }
}

struct ZipPackage::Impl {
  zip_t* archive = nullptr;
  // The caps hold their floors until open sets them from the input size.
  std::uint64_t max_part_bytes = kPartBytes.floor;
  std::uint64_t max_tree_part_bytes = kTreePartBytes.floor;
  ~Impl() {
    // The archive is discarded, never written back.
    if (archive) zip_discard(archive);
  }
};

ZipPackage::ZipPackage(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
ZipPackage::ZipPackage(ZipPackage&&) noexcept = default;
ZipPackage& ZipPackage::operator=(ZipPackage&&) noexcept = default;
ZipPackage::~ZipPackage() = default;

KindResult<std::optional<ZipPackage>> ZipPackage::open(std::string_view bytes) {
  // Input too short or without the zip signature gives an empty optional, not an error.
  if (bytes.size() < 4 || bytes.substr(0, 2) != "PK") return std::optional<ZipPackage>{};
  zip_error_t error;
  zip_error_init(&error);
  // The buffer source does not copy or free the bytes, so they must outlive the package.
  zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
  if (!source) {
    zip_error_fini(&error);
    return std::optional<ZipPackage>{};
  }
  zip_t* archive = zip_open_from_source(source, ZIP_RDONLY, &error);
  zip_error_fini(&error);
  if (!archive) {
    // On failure the source still belongs to this code; on success the archive owns it.
    zip_source_free(source);
    return std::optional<ZipPackage>{};
  }
  auto impl = std::make_unique<Impl>();
  impl->archive = archive;
  impl->max_part_bytes = kPartBytes.for_input(bytes.size());
  // The cap for tree parts never exceeds the cap for other parts.
  impl->max_tree_part_bytes = std::min(kTreePartBytes.for_input(bytes.size()), impl->max_part_bytes);
  // Spreadsheet writers store or deflate their parts. Any other method is
  // refused before a byte is inflated: bzip2 and its kin spend seconds on a
  // few kilobytes built to expand, before the size cap could stop them.
  const zip_int64_t entries = zip_get_num_entries(archive, 0);
  for (zip_int64_t i = 0; i < entries; ++i) {
    zip_stat_t stat;
    zip_stat_init(&stat);
    // Entries whose stat fails or reports no method are not judged here.
    if (zip_stat_index(archive, static_cast<zip_uint64_t>(i), 0, &stat) != 0 || !(stat.valid & ZIP_STAT_COMP_METHOD)) {
      continue;
    }
    if (stat.comp_method == ZIP_CM_STORE || stat.comp_method == ZIP_CM_DEFLATE) continue;
    // An entry without a name is called by its index, as "#" followed by the number.
    const std::string name = (stat.valid & ZIP_STAT_NAME) && stat.name ? stat.name : "#" + std::to_string(i);
    return KindError::limit("Failed to open workbook: part \"" + name + "\" is compressed by method " +
                            std::to_string(stat.comp_method) + ", which no spreadsheet writer uses");
  }
  return std::optional<ZipPackage>(ZipPackage(std::move(impl)));
}

bool ZipPackage::has(std::string_view name) const {
  // Lookup ignores case.
  return zip_name_locate(impl_->archive, std::string(name).c_str(), ZIP_FL_NOCASE) >= 0;
}

std::vector<std::string> ZipPackage::names(std::size_t most) const {
  std::vector<std::string> out;
  const zip_int64_t entries = zip_get_num_entries(impl_->archive, 0);
  // At most `most` names are returned, and entries with no name are skipped.
  for (zip_int64_t i = 0; i < entries && out.size() < most; ++i) {
    if (const char* name = zip_get_name(impl_->archive, static_cast<zip_uint64_t>(i), 0)) out.emplace_back(name);
  }
  return out;
}

namespace {

// What read() of a whole part has always asked of the library at a time: a
// part read in pieces asks the same, so that where a damaged stream or the
// cap stops it cannot depend on how a reader takes it in.
constexpr std::size_t kInflatePiece = 1 << 16;

KindError part_limit_error(std::string_view name, std::uint64_t max_bytes) {
  return KindError::limit("Failed to open workbook: part \"" + std::string(name) + "\" inflates to more than " +
                          std::to_string(max_bytes >> 20) + " MiB");
}

}  // namespace

std::optional<ZipPackage::Part> ZipPackage::open_part(std::string_view name) const {
  return open_part(name, impl_->max_part_bytes);
}

std::optional<ZipPackage::Part> ZipPackage::open_part(std::string_view name, std::uint64_t max_bytes) const {
  const zip_int64_t index = zip_name_locate(impl_->archive, std::string(name).c_str(), ZIP_FL_NOCASE);
  if (index < 0) return std::nullopt;
  zip_stat_t stat;
  zip_stat_init(&stat);
  std::uint64_t declared = 0;
  if (zip_stat_index(impl_->archive, static_cast<zip_uint64_t>(index), 0, &stat) == 0 &&
      (stat.valid & ZIP_STAT_SIZE)) {
    // The declared size is clamped to the cap and stays 0 when unknown; it is only a hint.
    declared = std::min<std::uint64_t>(stat.size, max_bytes);
  }
  zip_file_t* file = zip_fopen_index(impl_->archive, static_cast<zip_uint64_t>(index), 0);
  if (!file) return std::nullopt;
  return Part(file, std::string(name), max_bytes, declared);
}

void ZipPackage::Part::Close::operator()(void* file) const { zip_fclose(static_cast<zip_file_t*>(file)); }

std::size_t ZipPackage::Part::read(char* out, std::size_t room) {
  std::size_t filled = 0;
  // Reads in pieces of at most kInflatePiece until room is full or the part ends. Once end_ is set
  // the file is closed, and later calls read nothing.
  while (end_ == End::open && filled < room) {
    const std::size_t want = std::min(room - filled, kInflatePiece);
    const zip_int64_t n = zip_fread(static_cast<zip_file_t*>(file_.get()), out + filled, want);
    // A piece that would pass the cap ends the read. With a cap of 100, a first piece of 64 is
    // kept, and a second of 64 (128 in total) sets over_limit.
    if (n > 0 && read_bytes_ + static_cast<std::uint64_t>(n) <= max_bytes_) {
      read_bytes_ += static_cast<std::uint64_t>(n);
      filled += static_cast<std::size_t>(n);
      continue;
    }
    // A return of zero is the end of the part, a negative one is damage, and a positive one here
    // has passed the cap.
    end_ = n == 0 ? End::whole : n < 0 ? End::damaged : End::over_limit;
    file_.reset();
  }
  // Bytes before a damaged piece or the cap are no document to go on with.
  return end_ == End::damaged || end_ == End::over_limit ? 0 : filled;
}

KindResult<bool> ZipPackage::Part::finish() {
  char scratch[kInflatePiece];
  // Drains whatever is left, to learn how the part ends.
  while (read(scratch, sizeof scratch) != 0) {
  }
  switch (end_) {
    case End::over_limit:
      return part_limit_error(name_, max_bytes_);
    case End::damaged:
      return false;
    case End::open:
    case End::whole:
      break;
  }
  return true;
}

KindResult<std::optional<std::string>> ZipPackage::read(std::string_view name) const {
  return read(name, impl_->max_part_bytes);
}

KindResult<std::optional<std::string>> ZipPackage::read_for_tree(std::string_view name) const {
  return read(name, impl_->max_tree_part_bytes);
}

KindResult<std::optional<std::string>> ZipPackage::read(std::string_view name, std::uint64_t max_bytes) const {
  // A missing part gives an empty optional.
  auto part = open_part(name, max_bytes);
  if (!part) return std::optional<std::string>{};
  std::string out;
  // The declared size only sizes the first allocation, which the system
  // backs with memory only where it is written; it is not trusted. A part
  // read whole then grows without copying itself over.
  out.reserve(static_cast<std::size_t>(part->declared_bytes()));
  char buffer[kInflatePiece];
  while (const std::size_t n = part->read(buffer, sizeof buffer)) out.append(buffer, n);
  VENRA_TRY(const bool whole, part->finish());
  // A damaged part also gives an empty optional, while one over the cap gives the limit error
  // through VENRA_TRY.
  if (!whole) return std::optional<std::string>{};
  return std::optional<std::string>{std::move(out)};
}

std::string resolve_part(std::string_view base_part, std::string_view target) {
  std::vector<std::string_view> segments;
  std::string joined;
  // A leading slash makes the target relative to the package root; any other target is joined to
  // the base part's folder.
  if (!target.empty() && target.front() == '/') {
    joined = std::string(target.substr(1));
  } else {
    const auto slash = base_part.rfind('/');
    joined = std::string(slash == std::string_view::npos ? std::string_view{} : base_part.substr(0, slash + 1));
    joined += target;
  }
  std::string_view rest = joined;
  while (!rest.empty()) {
    const auto slash = rest.find('/');
    const std::string_view segment = rest.substr(0, slash);
    rest = slash == std::string_view::npos ? std::string_view{} : rest.substr(slash + 1);
    // Empty and "." segments are dropped. ".." removes the last segment but never goes above the
    // root. For example, "xl/workbook.xml" with "../docProps/app.xml" gives "docProps/app.xml".
    if (segment.empty() || segment == ".") continue;
    if (segment == "..") {
      if (!segments.empty()) segments.pop_back();
      continue;
    }
    segments.push_back(segment);
  }
  std::string out;
  for (const auto& segment : segments) {
    if (!out.empty()) out.push_back('/');
    out += segment;
  }
  return out;
}

std::vector<Relationship> part_relationships(const ZipPackage& package, std::string_view part) {
  const auto slash = part.rfind('/');
  const std::string folder(slash == std::string_view::npos ? std::string_view{} : part.substr(0, slash + 1));
  const std::string file(slash == std::string_view::npos ? part : part.substr(slash + 1));
  // The part "" reads "_rels/.rels", the package's own relationships. Tree parts use the smaller
  // tree cap.
  auto data = package.read_for_tree(folder + "_rels/" + file + ".rels");
  std::vector<Relationship> out;
  // A missing, damaged, oversized or unparsable relationships part gives an empty list.
  if (!data.ok() || !data.value()) return out;
  pugi::xml_document doc;
  if (!doc.load_buffer(data.value()->data(), data.value()->size())) return out;
  for (pugi::xml_node rel : doc.document_element().children()) {
    // Elements are matched by local name, so a namespace prefix does not matter. External targets
    // are skipped because they name no part.
    if (local_name(rel.name()) != "Relationship") continue;
    if (std::string_view(rel.attribute("TargetMode").value()) == "External") continue;
    out.push_back({rel.attribute("Id").value(), rel.attribute("Type").value(),
                   resolve_part(part, rel.attribute("Target").value())});
  }
  return out;
}

std::optional<std::string> main_document_part(const ZipPackage& package) {
  for (const Relationship& rel : part_relationships(package, "")) {
    // The first package relationship whose type ends in "/officeDocument" names the main part.
    if (rel.type.ends_with("/officeDocument")) return rel.target;
  }
  return std::nullopt;
}

}  // namespace venra
