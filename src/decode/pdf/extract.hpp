// Positioned text extraction: our own content-stream interpreter over qpdf's
// object model. It walks pages, runs the text operators with their fonts, and
// reports every glyph with its rendering matrix to a TextDevice.
#pragma once

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/size_bound.hpp"
#include "error/error.hpp"

class QPDF;

namespace venra {

// A 2-D affine transform [a b c d e f]: (x, y) -> (a·x + c·y + e, b·x + d·y + f).
struct Matrix {
  double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;
  // This transform followed by `then`.
  Matrix operator*(const Matrix& then) const {
    return {a * then.a + b * then.c,         a * then.b + b * then.d,
            c * then.a + d * then.c,         c * then.b + d * then.d,
            e * then.a + f * then.c + then.e, e * then.b + f * then.d + then.f};
  }
};

// What a viewer shows of a page: the visible box (the CropBox cut to the
// MediaBox, corners in either order put right) and the page's /Rotate, in
// quarter turns clockwise. Glyphs are placed as they stand on that view, so
// a page whose box does not start at (0, 0), or that is stored turned with
// its text turned to match, reads as the page a person sees. Where most of
// a page's text runs down or up that view instead (a page turned in a
// viewer and saved, its content left as it was), the page is read as a
// person turning their head reads it: the view is turned a quarter more so
// that that text stands upright.
struct PageFrame {
  double llx = 0, lly = 0, urx = 612, ury = 792;
  int quarter_turns = 0;  // 0 to 3

  // Default user space to the view: x from the visible box's left edge, y
  // down from its top edge, both as the page is shown turned. On an
  // unturned page whose box starts at (0, 0) it is [1 0 0 -1 0 ury], so
  // positions there are what they always were.
  Matrix to_view() const;
};

// Receiver of the extractor's events. Every event has a do-nothing default.
class TextDevice {
 public:
  virtual ~TextDevice() = default;
  virtual void start_page(const PageFrame& frame) {}
  // `matrix` maps text space to page space (horizontal scaling, rise, text
  // matrix, CTM; without the font size); `width` is the advance per unit
  // font size.
  virtual void add_glyph(const Matrix& matrix, double width, double char_spacing, double font_size,
                         std::string_view text) {}
  // The end of a line in the document's own text flow. Raised by ' and "
  // always; by T* when text is next shown on the line it moved to (not when
  // Td, TD, Tm or BT places the text first: producers that end every string
  // with T* then decide by that placement); and by the first text shown
  // after Td, TD, Tm, BT or cm when the line then stands on another baseline
  // than the previous one: further across the writing direction than half
  // the font's height on the page (for a move upwards, the larger of the two
  // heights, so that a smaller raised superscript stays on its line). A move
  // along the same baseline, such as a table cell or a word set apart,
  // continues the line, and so does a baseline nudged by less.
  virtual void break_line() {}
  // Around the glyphs of one text-showing run: the string of Tj, ' or ",
  // or one string of a TJ array.
  virtual void begin_word() {}
  virtual void end_word() {}
  virtual void finish_page() {}
};

// Why an extraction stopped, in words for the user.
struct ExtractionFailure {
  std::string text;
};

// Bounds that keep a hostile document from exhausting time or memory; a bound
// reached fails the extraction. The per-page bounds hold any page to a fraction
// of a second. The counts that a long statement reaches over its pages follow
// the size of its file (for_file): an honest page takes well over a kilobyte
// of file, its content compressed; its operators come to about one a byte
// and its glyphs to one (a string a cell) to three (a string a line), and
// its streams decode to under ten times their bytes. So a merchant's year
// of 200,000 rows (some 7,400 pages in 14 MB) stays well below its bounds,
// while a file that repeats a small page or form makes no more pages,
// glyphs or operators than an honest file of its size could, and costs
// about what such a file does: a glyph costs a reader several times an
// operator. Any file may reach the floors, which take about
// a second and a few hundred megabytes; the ceilings stand far above any
// statement.
struct ExtractionLimits {
  static constexpr std::size_t kMib = std::size_t{1} << 20;
  static constexpr SizeBound kPages{10'000, kMib / 256, 100'000};
  static constexpr SizeBound kOperators{16'000'000, 8 * kMib, 512'000'000};
  static constexpr SizeBound kGlyphs{5'000'000, 3 * kMib, 512'000'000};
  static constexpr SizeBound kDecodedBytes{128 * kMib, 16 * kMib, 4096 * kMib};
  static constexpr SizeBound kGlyphTextBytes{64 * kMib, 8 * kMib, 2048 * kMib};

  std::size_t max_pages = kPages.floor;
  std::size_t max_decoded_bytes = kDecodedBytes.floor;  // all streams of one walk together
  std::size_t max_stream_bytes = 32 * kMib;              // one stream
  std::size_t max_operators_per_page = 2'000'000;
  std::size_t max_operators = kOperators.floor;  // one walk: many pages repeating a heavy form
  std::size_t max_glyphs_per_page = 500'000;     // 28 MB of glyphs, grouped into lines
  std::size_t max_glyphs = kGlyphs.floor;        // one walk
  std::size_t max_glyph_text_bytes = kGlyphTextBytes.floor;  // one walk: their texts
  // One walk: /ActualText, counted at every sequence that gives it.
  std::size_t max_replacement_text_bytes = 32 * kMib;
  int max_form_depth = 12;

  // The limits of a document whose file holds `file_bytes`: the walk's
  // pages, operators, glyphs, decoded bytes and glyph texts grown from the
  // floors to what that many bytes could honestly hold.
  static ExtractionLimits for_file(std::size_t file_bytes);
};

// Runs every page through the interpreter, in page order. Fails with a text
// when the page tree or a page cannot be interpreted, or a limit is reached;
// the device may then hold partial results.
Result<void, ExtractionFailure> extract_text(QPDF& pdf, TextDevice& device, const ExtractionLimits& limits = {});

// A walk over one document's pages with one interpreter, a page at a time,
// each into the device its caller gives: fonts and forms are loaded once for
// the walk, and the limits count the walk's pages together. Pages run in
// order 0, 1, 2... into any devices see what one extract_text walk would
// show them, so a document whose first page is read early for one purpose
// reads the rest later without reading that page again.
class PageWalk {
 public:
  // Reads the page tree: its pages in order, a page that the tree lists at
  // several places once at each of them (the same page, never a copy), each
  // with what it inherits from the nodes above it. Its cost follows the
  // objects the file holds. Fails as extract_text does when it cannot be
  // read, holds more than the limit's pages or nodes, or lists a node twice.
  static Result<std::unique_ptr<PageWalk>, ExtractionFailure> start(QPDF& pdf, const ExtractionLimits& limits = {});
  ~PageWalk();
  PageWalk(const PageWalk&) = delete;
  PageWalk& operator=(const PageWalk&) = delete;

  std::size_t page_count() const;
  // Runs page `index` (0-based) into `device`. Fails with "page N: ..."
  // when the page cannot be interpreted or a limit is reached.
  Result<void, ExtractionFailure> run_page(std::size_t index, TextDevice& device);

 private:
  struct State;
  explicit PageWalk(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

// The texts of one page's glyphs, kept together: a glyph's text is a view
// into this store (or into static storage for a single ASCII byte), so a
// glyph is a small record that copies without allocating. Views stay valid
// for as long as the store lives, moves included.
class GlyphTextStore {
 public:
  std::string_view keep(std::string_view text) {
    // The common glyph, a single ASCII byte, takes no room in the store.
    if (text.size() == 1 && static_cast<unsigned char>(text[0]) < kAsciiBytes.size()) {
      return std::string_view(&kAsciiBytes[static_cast<unsigned char>(text[0])], 1);
    }
    return copy(text);
  }

 private:
  static constexpr std::array<char, 128> kAsciiBytes = [] {
    std::array<char, 128> bytes{};
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i);
    return bytes;
  }();

  std::string_view copy(std::string_view text);

  std::vector<std::unique_ptr<char[]>> blocks_;
  std::size_t used_ = 0;      // in the last block
  std::size_t capacity_ = 0;  // of the last block
};

// One glyph on the page as it is shown (PageFrame), turned to the direction
// most of the page's text runs in: in page units, x from the visible box's
// left edge and y down from its top edge; upright when it stands neither
// turned nor noticeably sheared on that view (a watermark or a note turned
// along the margin does not). A glyph standing across the way the page reads
// has no extent there: x1 and y1 are its x0 and y0 give or take its shear.
// `text` views storage that the glyph does not own: the extraction's text
// store for extracted glyphs; whoever makes a glyph otherwise keeps its text
// alive while the glyph is used.
struct PositionedChar {
  std::string_view text;
  double x0 = 0;
  double y0 = 0;
  double x1 = 0;  // x0 + advance
  double y1 = 0;  // y0 + height
  bool upright = true;
  // Part of a line printed alike at one place on every page (PageFurniture).
  bool furniture = false;
};

// The positioned glyphs of a document, per page in painting order, with a
// flag per glyph that is true where the document's text flow starts a line.
// Glyphs of page furniture are marked (PageFurniture) by extract_pdf_pages.
// A glyph painted again over itself stands once, a line of text drawn over
// most of another text painted before it (a reader's note flattened into the
// page) is left out unless it shows a digit, and a word gap that the writer
// drew without a blank glyph (a TJ offset, the next word placed along the
// line) holds a blank glyph that fills it, so a page reads the same however
// its writer drew what it shows and whatever was drawn over it. Readers make lines of them with
// group_text_lines, which orders them as placed, whatever the painting order.
struct PdfExtraction {
  std::vector<std::vector<PositionedChar>> pages;
  std::vector<std::vector<bool>> line_starts;
  std::vector<GlyphTextStore> texts;  // per page; the glyphs' texts

  // Frees the glyphs and flags of page `page` (its list becomes empty) once a
  // reader has taken what it needs from them; their texts stay, so copies of
  // the glyphs (lines, words) remain valid. A large document then never holds
  // its glyphs twice.
  void release_page(std::size_t page);

  // The most lines (or words) a reader makes of one document's glyphs: each
  // costs a reader far more than a glyph, and a page of glyphs each on a
  // line of its own would make millions. A real statement makes a line of
  // every 30 bytes of its file or more; extract_pdf_pages sets the bound for
  // the document's file (kTextLines), and any document may make 500,000.
  static constexpr SizeBound kTextLines{500'000, (std::size_t{1} << 20) / 8, 20'000'000};
  std::size_t max_text_lines = kTextLines.floor;

  // Counts `count` more lines made of the glyphs; fails with unreadable
  // "Extraction failed: the document has more than N lines of text" once the
  // count passes max_text_lines.
  Result<void, DecodeError> count_text_lines(std::size_t count);
  std::size_t text_lines = 0;
};

// Gathers PositionedChar records page by page.
class PositionedTextDevice final : public TextDevice {
 public:
  void start_page(const PageFrame& frame) override;
  void add_glyph(const Matrix& matrix, double width, double char_spacing, double font_size,
                 std::string_view text) override;
  void break_line() override { pending_line_start = true; }
  void begin_word() override { current_run_starts.push_back(current_glyphs.size()); }
  // Drops each glyph painted again over itself (same text, nearly the same
  // place and size: a faked bold face), and each line of the page's flow
  // drawn over another text (PdfExtraction), before the page is kept.
  void finish_page() override;

  std::vector<std::vector<PositionedChar>> pages;
  std::vector<std::vector<bool>> line_starts;
  std::vector<GlyphTextStore> texts;
  // Each page's view as it is read: its frame, turned a quarter where the
  // page reads along text that runs down or up the view as shown.
  std::vector<PageFrame> frames;
  std::vector<PositionedChar> current_glyphs;
  std::vector<std::size_t> current_line_starts;  // indices into current_glyphs
  std::vector<std::size_t> current_run_starts;   // where each text-showing run began
  GlyphTextStore current_texts;
  std::size_t previous_page_glyphs = 0;
  PageFrame frame;
  Matrix view;         // the page's PageFrame::to_view
  bool turned = false;  // the page is shown turned
  bool pending_line_start = true;

  // A glyph that does not stand upright on the view, as it was painted, so
  // that it can be placed again should the page read along it.
  struct TurnedGlyph {
    std::size_t index;  // into current_glyphs
    Matrix matrix;
    double width;
    double font_size;
  };
  std::vector<TurnedGlyph> turned_glyphs;

 private:
  // The glyph as it stands on the current view, and whether it stands
  // upright there.
  PositionedChar placed(const Matrix& m, double width, double size, std::string_view text) const;
  void read_along_its_text();
};

inline PositionedChar PositionedTextDevice::placed(const Matrix& m, double width, double size,
                                                   std::string_view text) const {
  const double x0 = m.e * view.a + m.f * view.c + view.e;
  const double y0 = m.e * view.b + m.f * view.d + view.f;
  // On a turned page the glyph is measured as it stands on the view; on
  // any other the view only mirrors it, which the magnitudes ignore.
  const Matrix shape = turned ? m * view : m;
  // Written so that a value that is not a number makes the glyph not upright.
  const bool upright = std::abs(shape.b) <= 0.5 && std::abs(shape.c) <= 0.5;
  return {text, x0, y0, x0 + std::abs(size * (width * shape.a)), y0 + std::abs(size * shape.d), upright, false};
}

// Here rather than in the .cpp so that a device that hands its glyphs on to
// this one makes one call a glyph, not two.
inline void PositionedTextDevice::add_glyph(const Matrix& m, double width, double, double size,
                                            std::string_view text) {
  if (pending_line_start) {
    current_line_starts.push_back(current_glyphs.size());
    pending_line_start = false;
  }
  current_glyphs.push_back(placed(m, width, size, current_texts.keep(text)));
  if (!current_glyphs.back().upright) turned_glyphs.push_back({current_glyphs.size() - 1, m, width, size});
}

}  // namespace venra
