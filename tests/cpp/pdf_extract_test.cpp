/*
 * Checks PDF text extraction from the glyph device up. PositionedTextDevice is fed glyphs by hand
 * through start_page, add_glyph, break_line, begin_word and finish_page. Its pages, line_starts
 * and frames are then compared with expected boxes, flags and drop decisions. The interpreter is
 * run over the constructs fixture and small in-memory documents, and its glyphs are compared with
 * tables, reference glyph files, encrypted and restructured copies, and across the order in which
 * page text and glyphs are requested. The page-tree walk, page-by-page handover and release,
 * extraction limits and randomly damaged inputs follow.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <fstream>
#include <limits>
#include <numeric>
#include <span>
#include <tuple>
#include <sstream>

#include "decode/pdf/lines.hpp"
#include "decode/pdf/qpdf.hpp"
#include "pdf_test_support.hpp"

namespace venra {
namespace {

using pdf_testing::open_fixture;

// ------------------------------------------------------------ the device

struct DeviceCase {
  // The glyph's rendering matrix in page space: a and d scale, b and c turn or shear, e and f
  // place the origin.
  Matrix matrix;
  PageFrame frame;
  // Expected box on the view, with y counted down from the frame's top.
  double x0, y0, x1, y1;
  bool upright;
  const char* why;
};

// A 10-unit glyph whose origin stands at (x, y) of the view of `frame`, upright there.
Matrix upright_on(const PageFrame& frame, double x, double y) {
  const Matrix v = frame.to_view();
  // The view only turns, mirrors and moves: its inverse is its transpose.
  const Matrix back{v.a, v.c, v.b, v.d, 0, 0};
  // The page-space point that the view maps to (x, y): undo the view's move, then its turn.
  const Matrix origin = Matrix{1, 0, 0, 1, x - v.e, y - v.f} * back;
  // A size-10 glyph upright in the view, whose y runs downward, carried back into page space.
  const Matrix glyph = Matrix{10, 0, 0, -10, 0, 0} * back;
  return {glyph.a, glyph.b, glyph.c, glyph.d, origin.e, origin.f};
}

TEST(PositionedTextDevice, PlacesGlyphsByTheirRenderingMatrix) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // A4 portrait, unturned. Worked first row: x0 is 72, x1 = 72 + 0.5 times 10 = 77 for the 0.5
  // advance at size 10, y0 = 842 - 700 = 142 and y1 = y0 + 10. The box at (36, 24) shifts both:
  // 108 - 36 = 72 and 866 - 724 = 142.
  const PageFrame a4{0, 0, 595, 842, 0};
  // In the turned rows the glyph is not upright on the view and its box shrinks to its origin, x1
  // = x0 and y1 = y0. A shear entry c of exactly 0.5 still counts as upright and 0.51 does not; a
  // NaN entry clears the flag, though both of those keep the size-10 box.
  const DeviceCase cases[] = {
      {{10, 0, 0, 10, 72, 700}, a4, 72, 142, 77, 152, true, "upright glyph"},
      {{10, 0, 0, 10, 108, 724}, {36, 24, 631, 866, 0}, 72, 142, 77, 152, true,
       "a box at (36, 24): positions from its corner"},
      {{0, 10, -10, 0, 72, 700}, a4, 72, 142, 72, 142, false, "rotated a quarter turn"},
      {{0, 10, -10, 0, 453, 72}, {0, 0, 842, 595, 1}, 72, 453, 77, 463, true,
       "turned with a page turned a quarter: upright on the view"},
      {{10, 0, 0, 10, 453, 72}, {0, 0, 842, 595, 1}, 72, 453, 72, 453, false,
       "set straight on a page shown turned"},
      {{-10, 0, 0, -10, 523, 142}, {0, 0, 595, 842, 2}, 72, 142, 77, 152, true, "a page shown upside down"},
      {{0, -10, 10, 0, 389, 523}, {0, 0, 842, 595, 3}, 72, 453, 77, 463, true, "a page turned three quarters"},
      {{10, 0, 0.5, 10, 72, 700}, a4, 72, 142, 77, 152, true, "shear of exactly 0.5"},
      {{10, 0, 0.51, 10, 72, 700}, a4, 72, 142, 77, 152, false, "shear past 0.5"},
      {{10, nan, 0, 10, 72, 700}, a4, 72, 142, 77, 152, false, "a matrix entry that is no number"},
  };
  for (const DeviceCase& c : cases) {
    PositionedTextDevice device;
    device.start_page(c.frame);
    device.add_glyph(c.matrix, 0.5, 0, 1, "A");
    // The page's own text stands upright on the view, so that it reads as shown.
    device.add_glyph(upright_on(c.frame, 300, 400), 0.5, 0, 1, "B");
    device.finish_page();
    // Only glyph 0, the one under test, is checked; B only shares its page.
    const PositionedChar& glyph = device.pages.at(0).at(0);
    EXPECT_DOUBLE_EQ(glyph.x0, c.x0) << c.why;
    EXPECT_DOUBLE_EQ(glyph.y0, c.y0) << c.why;
    EXPECT_DOUBLE_EQ(glyph.x1, c.x1) << c.why;
    EXPECT_DOUBLE_EQ(glyph.y1, c.y1) << c.why;
    EXPECT_EQ(glyph.upright, c.upright) << c.why;
    EXPECT_EQ(glyph.text, "A");
  }
}

struct ReadingWayCase {
  PageFrame frame;
  Matrix text;           // the page's three glyphs, each one 10 further along its baseline
  std::size_t notes;     // glyphs upright on the view as shown, far from the text
  int quarter_turns;     // of the view the page is read in
  double x0, y0;         // the text's first glyph there
  bool text_upright;
  const char* why;
};

TEST(PositionedTextDevice, ReadsAPageAlongTheWayMostOfItsTextRuns) {
  const PageFrame portrait{0, 0, 595, 842, 0};
  const PageFrame turned_portrait{0, 0, 595, 842, 1};
  // First row: a /Rotate 90 frame over content drawn for the unturned page is read at 0 quarter
  // turns, so the glyph lands where an unturned A4 page would put it, 72 across and 842 - 700 =
  // 142 down.
  const ReadingWayCase cases[] = {
      {turned_portrait, {10, 0, 0, 10, 72, 700}, 0, 0, 72, 142, true,
       "/Rotate 90 over content left as it was: read as the unturned page"},
      {turned_portrait, {10, 0, 0, 10, 72, 700}, 1, 0, 72, 142, true, "a note upright on screen beside it stays out"},
      {turned_portrait, {10, 0, 0, 10, 72, 700}, 2, 1, 700, 72, false, "with two notes it is no longer most of the text"},
      {portrait, {0, 10, -10, 0, 100, 72}, 0, 1, 72, 100, true, "text running up a page: turned a quarter on"},
      {portrait, {0, -10, 10, 0, 100, 772}, 0, 3, 70, 495, true, "text running down a page: turned a quarter back"},
      {portrait, {7.07, 7.07, -7.07, 7.07, 100, 100}, 0, 0, 100, 742, false, "a diagonal runs no way: read as shown"},
  };
  for (const ReadingWayCase& c : cases) {
    PositionedTextDevice device;
    device.start_page(c.frame);
    Matrix glyph = c.text;
    for (int i = 0; i < 3; ++i) {
      device.add_glyph(glyph, 1, 0, 1, "A");
      // Moving 1 unit in the glyph's own space, applied before its matrix, steps along its
      // baseline by its size: 10 units here, whichever way it runs.
      glyph = Matrix{1, 0, 0, 1, 1, 0} * glyph;
    }
    // Notes stand at (20, 20), (20, 40) and so on, on the view, away from the text, with half the
    // text glyphs' advance.
    for (std::size_t i = 0; i < c.notes; ++i) device.add_glyph(upright_on(c.frame, 20, 20 + 20.0 * i), 0.5, 0, 1, "n");
    device.finish_page();
    const std::vector<PositionedChar>& page = device.pages.at(0);
    // frames records the turn finally chosen, which can differ from the frame passed to
    // start_page.
    EXPECT_EQ(device.frames.at(0).quarter_turns, c.quarter_turns) << c.why;
    EXPECT_DOUBLE_EQ(page[0].x0, c.x0) << c.why;
    EXPECT_DOUBLE_EQ(page[0].y0, c.y0) << c.why;
    for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(page[i].upright, c.text_upright) << c.why;
    // A note upright on the view as shown stands across the way the page reads.
    for (std::size_t i = 3; i < page.size(); ++i) EXPECT_EQ(page[i].upright, c.quarter_turns == c.frame.quarter_turns) << c.why;
  }
}

TEST(PositionedTextDevice, FlagsTheFirstGlyphOfEachPageAndAfterEachLineEnd) {
  PositionedTextDevice device;
  auto at = [](double x, double y) { return Matrix{10, 0, 0, 10, x, y}; };
  device.start_page(PageFrame{0, 0, 100, 100, 0});
  device.add_glyph(at(0, 80), 0.5, 0, 1, "a");
  device.add_glyph(at(5, 80), 0.5, 0, 1, "b");
  device.break_line();
  // A second break with no glyph between them adds no extra start: only the glyph after them is
  // flagged.
  device.break_line();
  device.add_glyph(at(0, 60), 0.5, 0, 1, "c");
  device.add_glyph(at(5, 60), 0.5, 0, 1, "d");
  device.finish_page();
  device.start_page(PageFrame{0, 0, 100, 100, 0});  // the previous page ended without a line end
  // The first glyph of a page is flagged whether or not a break came before it.
  device.add_glyph(at(0, 80), 0.5, 0, 1, "e");
  device.finish_page();
  EXPECT_EQ(device.line_starts, (std::vector<std::vector<bool>>{{true, false, true, false}, {true}}));
}

// Where a second glyph is painted after the first, with which text, and how many of the two should
// remain.
struct RepaintCase {
  double second_x, second_y;
  const char* second_text;
  std::size_t kept;
  const char* why;
};

TEST(PositionedTextDevice, CountsAGlyphPaintedAgainOverItselfOnce) {
  // The first glyph: "l" at (100, 700), 10 high, 2.22 wide.
  const RepaintCase cases[] = {
      {100.35, 700.25, "l", 1, "painted again 0.35 right and 0.25 up: a faked bold face"},
      {100, 700, "l", 1, "painted again on the very spot"},
      {100, 701.5, "l", 2, "1.5 lower is another glyph"},
      {101, 700, "l", 2, "a unit along: text run into other text"},
      {102.22, 700, "l", 2, "the next letter of \"ll\""},
      {100.35, 700, "I", 2, "another letter over it"},
  };
  // Only a repaint of the same text within a fraction of a unit is dropped: 0.35 right and 0.25
  // up, or the very spot. 1.5 lower, a whole unit along, the next letter 2.22 on, or another
  // letter over it all stay.
  for (const RepaintCase& c : cases) {
    PositionedTextDevice device;
    device.start_page(PageFrame{0, 0, 600, 800, 0});
    device.begin_word();
    // The frame is 800 high, so page y 100 is view y 700, the first glyph's place; its box is
    // 0.222 times 10 = 2.22 wide.
    device.add_glyph({10, 0, 0, 10, 100, 100}, 0.222, 0, 1, "l");
    device.break_line();
    device.begin_word();
    // 800 - second_y turns the table's view y back into page y.
    device.add_glyph({10, 0, 0, 10, c.second_x, 800 - c.second_y}, 0.222, 0, 1, c.second_text);
    // A trailing x right after the second glyph, so that a dropped glyph's line start can be seen
    // passing on.
    device.add_glyph({10, 0, 0, 10, c.second_x + 2.22, 800 - c.second_y}, 0.5, 0, 1, "x");
    device.finish_page();
    // kept counts the l glyphs that remain; the + 1 is the x.
    EXPECT_EQ(device.pages.at(0).size(), c.kept + 1) << c.why;
    // The line start of a glyph dropped passes to the next one kept.
    EXPECT_EQ(device.line_starts.at(0), c.kept == 1 ? std::vector<bool>({true, true})
                                                    : std::vector<bool>({true, true, false}))
        << c.why;
  }
}

struct OverlayCase {
  const char* second_text;
  double second_x, second_size, second_width;
  bool dropped;
  const char* why;
};

TEST(PositionedTextDevice, DropsALineDrawnOverTheTextPaintedBeforeIt) {
  // The page's line: "BY TRANSFER-" at 8 units, each glyph 4.8 wide from x 100;
  // then, on a baseline half a unit off, a second line.
  const std::string first = "BY   TRANSFER-";
  // Worked: the blanks of BY run from 100 + 2 times 4.8 = 109.6 to 124, so Rs at 110 to 118 sits
  // inside them. REF begins at 162, just before the final hyphen at 162.4, and runs on past the
  // line's end.
  const OverlayCase cases[] = {
      {"salary?", 101, 10, 0.5, true, "a reader's note flattened over a narration"},
      {"salary 2?", 101, 10, 0.5, false, "a line showing a digit stays: no figure is lost"},
      {"Rs", 110, 8, 0.5, false, "a sign drawn over the blanks left for it"},
      {"REF", 162, 8, 0.5, false, "a cell's text run into the next one's start"},
      {"DRAFT", 101, 40, 0.5, false, "a mark five times the size is no line of it"},
      {"BY   TRANSFER-", 101.5, 8, 0.6, false, "the line drawn again 1.5 along covers its own letters, no other text"},
  };
  for (const OverlayCase& c : cases) {
    PositionedTextDevice device;
    device.start_page(PageFrame{0, 0, 600, 800, 0});
    // Fourteen glyphs of size 8 and advance 0.6, 4.8 apart from x 100, so the line ends at 100 +
    // 14 times 4.8 = 167.2.
    for (std::size_t i = 0; i < first.size(); ++i) {
      device.begin_word();
      device.add_glyph({8, 0, 0, 8, 100 + 4.8 * static_cast<double>(i), 700}, 0.6, 0, 1, first.substr(i, 1));
    }
    device.break_line();
    device.begin_word();
    const std::string second = c.second_text;
    // The second line sits half a unit above the first, its glyphs spaced width times size apart:
    // 5 at size 10 for the note, 4.8 for a line the size of the first.
    for (std::size_t i = 0; i < second.size(); ++i) {
      device.add_glyph({c.second_size, 0, 0, c.second_size,
                        c.second_x + c.second_width * c.second_size * static_cast<double>(i), 700.5},
                       c.second_width, 0, 1, second.substr(i, 1));
    }
    device.finish_page();
    std::string kept;
    for (const PositionedChar& glyph : device.pages.at(0)) kept += glyph.text;
    EXPECT_EQ(kept, c.dropped ? first : first + second) << c.why;
    // Line starts stay one per kept glyph whatever is dropped.
    EXPECT_EQ(device.line_starts.at(0).size(), kept.size()) << c.why;
  }
}

TEST(PositionedTextDevice, DropsNotesAndRepaintsWhateverOrderThePageIsPaintedIn) {
  // Twelve lines of letters; line 3 has its "I" painted twice, and a note is
  // drawn over line 5 after them. A page painted top down, one painted a few
  // lines out of turn and one painted bottom up are ordered along different
  // paths, and all must keep the same glyphs.
  constexpr int kLines = 12;
  auto line_text = [](int line) { return std::string("LINE ") + static_cast<char>('A' + line); };
  const std::vector<std::pair<std::vector<int>, const char*>> orders = {
      {{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, "top down"},
      {{9, 10, 11, 0, 1, 2, 3, 4, 5, 6, 7, 8}, "the last lines first"},
      {{11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0}, "bottom up, a run per line"},
  };
  for (const auto& [order, why] : orders) {
    PositionedTextDevice device;
    device.start_page(PageFrame{0, 0, 600, 800, 0});
    std::string expected;
    for (int line : order) {
      const std::string text = line_text(line);
      const double y = 700 - 20.0 * line;
      device.begin_word();
      for (std::size_t i = 0; i < text.size(); ++i) {
        device.add_glyph({8, 0, 0, 8, 100 + 4.8 * static_cast<double>(i), y}, 0.6, 0, 1, text.substr(i, 1));
        if (line == 3 && i == 1) device.add_glyph({8, 0, 0, 8, 100.3 + 4.8, y}, 0.6, 0, 1, "I");
      }
      device.break_line();
      // expected follows painting order, each line once, without the repeat or the note.
      expected += text;
    }
    device.begin_word();
    const std::string note = "salary?";
    for (std::size_t i = 0; i < note.size(); ++i) {
      device.add_glyph({10, 0, 0, 10, 101 + 5 * static_cast<double>(i), 700 - 20.0 * 5 + 0.5}, 0.5, 0, 1,
                       note.substr(i, 1));
    }
    device.finish_page();
    std::string kept;
    for (const PositionedChar& glyph : device.pages.at(0)) kept += glyph.text;
    EXPECT_EQ(kept, expected) << why;
  }
}

// ------------------------------------------------- the interpreter, page by page

struct GlyphCase {
  // page is 1-based as pages are numbered; index counts glyphs on that page from 0.
  std::size_t page, index;
  const char* text;
  double x0, y0, x1, y1;
  // line_start is compared with the extraction's line_starts at the same page and index.
  bool upright, line_start;
  const char* why;
};

// Opens and extracts the constructs fixture once for the whole suite; both pointers are static,
// shared by its tests, which only read them.
class ConstructsFixture : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // new and delete because the suite's set-up and tear-down are static, and the document must
    // outlive every test in between.
    document_ = new PdfDocument(open_fixture("constructs.pdf"));
    auto extraction = cached_pdf_extraction(*document_);
    ASSERT_TRUE(extraction.ok()) << extraction.error().text;
    // The pointer comes from cached_pdf_extraction on document_ and is read only while document_
    // exists, between set-up and tear-down.
    extraction_ = extraction.value();
  }
  static void TearDownTestSuite() { delete document_; }
  static PdfDocument* document_;
  static const PdfExtraction* extraction_;
};
PdfDocument* ConstructsFixture::document_ = nullptr;
const PdfExtraction* ConstructsFixture::extraction_ = nullptr;

TEST_F(ConstructsFixture, PlacesEveryConstructWhereItsOperatorsPutIt) {
  // Media boxes are 600 x 800 unless said otherwise; Helvetica 10 pt.
  const GlyphCase cases[] = {
      {1, 0, "H", 72, 100, 79.22, 110, true, true, "first glyph of a page"},
      {1, 5, "W", 72, 120, 81.44, 130, true, true, "Td down a line"},
      {1, 10, "T", 72, 134, 78.11, 144, true, true, "T* by the leading"},
      {1, 15, "F", 72, 148, 78.11, 158, true, true, "' moves to the next line"},
      {1, 21, "F", 72, 162, 78.11, 172, true, true, "\" moves to the next line"},
      {1, 22, "i", 79.11, 162, 81.33, 172, true, false, "\" set the character spacing"},
      {1, 26, "S", 172, 162, 178.67, 172, true, false, "Td along the same baseline continues the line"},
      {1, 30, "N", 72, 200, 79.22, 210, true, true, "a new text object lower down"},
      {2, 0, "A", 100, 200, 103.335, 210, true, true, "Tz 50 halves the advance"},
      {2, 1, " ", 103.335, 200, 108.335, 210, true, false, "a TJ gap of half the height: the blank it stands for"},
      {2, 2, "B", 108.335, 200, 111.67, 210, true, false, "TJ -1000 moves a font size, scaled"},
      {2, 3, "C", 100, 295, 103.61, 305, true, true, "Ts raises the glyph"},
      {2, 5, " ", 103.78, 395, 105.17, 405, true, false, "Tc after a glyph"},
      {2, 6, "b", 107.67, 395, 110.45, 405, true, false, "Tw after the space code"},
      // Tz 50, Tc 2 and Ts 5 are graphics state and still hold here.
      {2, 8, "q", 120, 493, 122.78, 503, true, false, "a baseline nudged by 2 of 10 stays on the line"},
      {2, 9, "r", 140, 501, 141.665, 511, true, true, "moved by 8 of 10: a new line"},
      {3, 0, "X", 40, 750, 53.34, 770, true, true, "Form XObject: its matrix, then cm"},
      {3, 1, "R", 300, 500, 300, 500, false, true, "rotated run"},
      {3, 2, "U", 312, 500, 312, 500, false, true, "rotated: Td across the writing direction"},
      {3, 3, "V", 312, 480, 312, 480, false, false, "rotated: Td along the writing direction"},
      {3, 4, "S", 300, 600, 306.67, 610, true, true, "shear 0.3 is upright"},
      {3, 5, "T", 300, 700, 306.11, 710, false, true, "shear 0.6 is not"},
      {4, 0, "M", 72, 200, 80.33, 210, true, true, "media box from y = 100: measured from its top"},
      {6, 0, "\xE2\x82\xB9", 50, 100, 55, 110, true, true, "Differences uniXXXX, own Widths"},
      {6, 1, "\xF0\x9F\x98\x80", 55, 100, 60.1, 110, true, false, "uXXXXX beyond the BMP"},
      {6, 2, "fi", 60.1, 100, 65.3, 110, true, false, "ligature name"},
      {6, 3, "a", 65.3, 100, 70.6, 110, true, false, "suffixed name"},
      {6, 4, "\xE2\x82\xAC", 70.6, 100, 76, 110, true, false, "Euro from the glyph list"},
      {6, 5, "Z", 76, 100, 78.5, 110, true, false, "outside Widths: MissingWidth; base encoding"},
      {6, 6, "H", 50, 150, 55, 160, true, true, "Identity-H, bfchar, W array form"},
      {6, 7, "\xE2\x82\xB9", 55, 150, 61, 160, true, false, "second entry of the W array"},
      {6, 8, "a", 61, 150, 68, 160, true, false, "bfrange with offset, W range form"},
      {6, 10, "c", 75, 150, 82, 160, true, false, "bfrange offset at its end"},
      {6, 11, "X", 82, 150, 89, 160, true, false, "bfrange with an array"},
      {6, 12, "\xF0\x9F\x98\x80", 89, 150, 96, 160, true, false, "array target with a surrogate pair"},
      {6, 13, "", 96, 150, 103, 160, true, false, "a code without text keeps its place"},
      {6, 14, "A", 50, 200, 60, 220, true, true, "Type 3 widths through FontMatrix"},
      {6, 15, "B", 60, 200, 76, 220, true, false, "Type 3 second glyph"},
      {6, 16, "A", 50, 250, 55, 260, true, true, "embedded CMap, one-byte code, DW"},
      {6, 17, "\xC3\xA9", 55, 250, 63, 260, true, false, "embedded CMap, two-byte code, W"},
      {6, 18, "B", 63, 250, 68, 260, true, false, "back to one byte"},
      {6, 19, "\xE4\xB8\x80", 295, 408.8, 305, 418.8, true, true, "Identity-V origin and advance"},
      {6, 20, "\xE4\xB8\x81", 295, 418.8, 305, 428.8, true, false, "vertical advance downwards"},
      {7, 0, "A", 50, 100, 56.67, 110, true, true, "inline image data is skipped"},
      {8, 0, "\xE2\x82\xAC", 50, 100, 56, 110, true, true, "encoding from the font program's clear text"},
      {8, 1, "\xC3\xA7", 56, 100, 60, 110, true, false, "second code of that encoding"},
      {8, 3, "\xE2\x80\x99", 53.89, 150, 57.22, 160, true, false, "StandardEncoding quoteright, Times-Bold metrics"},
      {8, 5, "\xE2\x80\x98", 65.55, 150, 68.88, 160, true, false, "StandardEncoding quoteleft"},
      {8, 6, "\xE4\xB8\xAD", 50, 200, 60, 210, true, true, "UCS-2 CMap codes are the text"},
      {9, 1, "\xC3\xA9", 56, 100, 62, 110, true, false, "symbolic TrueType: Macintosh map and post names"},
      {9, 2, "\xE2\x82\xAC", 50, 150, 55, 160, true, true, "bare CFF: the program's own encoding"},
      {9, 4, "A", 60, 150, 65, 160, true, false, "bare CFF: third code"},
      {10, 1, "\xC3\xA9", 56, 100, 62, 110, true, false, "composite TrueType, no ToUnicode, identity CIDs"},
      {10, 3, "\xC3\xA9", 56, 150, 62, 160, true, false, "composite TrueType through a CIDToGIDMap"},
  };
  // Worked row: H in Helvetica 10 is 7.22 wide, so from Td 72 700 on an 800-high box it spans 72
  // to 79.22 across and 800 - 700 = 100 to 110 down. Under Tz 50 the 6.67 of an A halves to 3.335.
  for (const GlyphCase& c : cases) {
    // Pages in the table are 1-based, the extraction's are 0-based.
    const auto& page = extraction_->pages.at(c.page - 1);
    // ASSERT so an index past the page's end stops the test before page[c.index] is read.
    ASSERT_LT(c.index, page.size()) << c.why;
    const PositionedChar& glyph = page[c.index];
    EXPECT_EQ(glyph.text, c.text) << c.why;
    // EXPECT_NEAR absorbs floating rounding of products such as 0.722 times 10.
    EXPECT_NEAR(glyph.x0, c.x0, 1e-6) << c.why;
    EXPECT_NEAR(glyph.y0, c.y0, 1e-6) << c.why;
    EXPECT_NEAR(glyph.x1, c.x1, 1e-6) << c.why;
    EXPECT_NEAR(glyph.y1, c.y1, 1e-6) << c.why;
    EXPECT_EQ(glyph.upright, c.upright) << c.why;
    EXPECT_EQ(extraction_->line_starts[c.page - 1][c.index], c.line_start) << c.why;
  }
}

TEST_F(ConstructsFixture, KeepsAnEmptyPlaceForAPageWithoutText) {
  // Ten pages: one without text still keeps its place, with empty glyph and line-start lists, so
  // indices stay aligned with page numbers.
  ASSERT_EQ(extraction_->pages.size(), 10u);
  ASSERT_EQ(extraction_->line_starts.size(), 10u);
  EXPECT_TRUE(extraction_->pages[4].empty());
  EXPECT_TRUE(extraction_->line_starts[4].empty());
  EXPECT_EQ(extraction_->pages[6].size(), 5u) << "no glyph from the inline image's data";
}

TEST_F(ConstructsFixture, RendersPageOneAsLinesOfText) {
  // Page 1's lines joined with line feeds; Fifth and Same share a line because the Td between them
  // stays on the baseline.
  EXPECT_EQ(cached_pdf_text(*document_), "Hello\nWorld\nThird\nFourth\nFifth Same\nNext words\n");
}

// ------------------------------------------------- marked-content replacements

// A one-page document drawing `content` in Helvetica 10 as /F1, with the
// given /Properties dictionary.
PdfDocument one_page(const std::string& content, const std::string& properties = "<< >>") {
  auto pdf = std::make_unique<QPDF>();
  pdf->emptyPDF();
  QPDFObjectHandle page = pdf->makeIndirectObject(QPDFObjectHandle::parse(
      "<< /Type /Page /MediaBox [0 0 200 200] /Resources << /Font << /F1 << /Type /Font /Subtype /Type1 "
      "/BaseFont /Helvetica >> >> /Properties " + properties + " >> >>"));
  // Rows give only the operators; the stream wraps them in a text object with font F1 at size 10
  // and an origin of (10, 100).
  page.replaceKey("/Contents", QPDFObjectHandle::newStream(pdf.get(), "BT /F1 10 Tf 10 100 Td " + content + " ET"));
  QPDFPageDocumentHelper(*pdf).addPage(QPDFPageObjectHelper(page), false);
  return PdfDocument(std::make_unique<std::string>(), std::move(pdf));
}

TEST(PdfMarkedContent, ReplacementTextGoesToTheFirstGlyphOfItsSequence) {
  struct Case {
    const char* content;
    const char* properties;
    std::vector<std::string> texts;
    const char* why;
  };
  // A replacement goes to the first glyph of its sequence and the rest read empty, the glyph count
  // unchanged. With nested replacements the outer one is used, and an empty one leaves every glyph
  // empty. A sequence without glyphs, stray EMC operators and a name that /Properties does not
  // hold change nothing.
  const Case cases[] = {
      {"/Span <</ActualText (fi)>> BDC (ab) Tj EMC (c) Tj", "<< >>", {"fi", "", "c"}, "inline properties"},
      {"/Span /P1 BDC [(a) -200 (b)] TJ EMC", "<< /P1 << /ActualText <FEFF0935093F> >> >>",
       {"\xE0\xA4\xB5\xE0\xA4\xBF", ""}, "named properties, UTF-16 text"},
      {"/Span <</ActualText (X)>> BDC /Span <</ActualText (Y)>> BDC (a) Tj EMC (b) Tj EMC", "<< >>", {"X", ""},
       "the outer sequence stands for the inner"},
      {"/Artifact BMC /P <</MCID 3 /Lang (hi)>> BDC (ab) Tj EMC EMC", "<< >>", {"a", "b"},
       "sequences without a replacement change nothing"},
      {"EMC /Span <</ActualText (Z)>> BDC EMC EMC (a) Tj /Span /Missing BDC (b) Tj EMC", "<< >>", {"a", "b"},
       "a replacement without glyphs, stray ends and unknown names"},
      {"/Span <</ActualText ()>> BDC (ab) Tj EMC", "<< >>", {"", ""}, "an empty replacement hides the glyphs"},
  };
  for (const Case& c : cases) {
    PdfDocument document = one_page(c.content, c.properties);
    auto extraction = cached_pdf_extraction(document);
    ASSERT_TRUE(extraction.ok()) << c.why;
    std::vector<std::string> texts;
    for (const PositionedChar& glyph : extraction.value()->pages.at(0)) texts.emplace_back(glyph.text);
    EXPECT_EQ(texts, c.texts) << c.why;
  }
}

TEST(PdfLineEnds, RaisedRunsAndTrailingNextLineOperators) {
  struct Case {
    const char* content;
    std::vector<bool> starts;
    const char* why;
  };
  const Case cases[] = {
      {"(a) Tj /F1 5.8 Tf 0 4 Td (2) Tj /F1 10 Tf 0 -4 Td (b) Tj 0 -12 Td (c) Tj", {true, false, false, true},
       "superscript raised by 4 of 5.8 and back, then a new line"},
      {"(a) Tj 0 6 Td (b) Tj", {true, true}, "the same size raised by more than half"},
      {"/F1 20 Tf (a) Tj /F1 8 Tf 0 -9 Td (b) Tj", {true, true}, "a smaller line close below a larger one"},
      {"(a) Tj /F1 5.8 Tf 0 -2 Td (2) Tj", {true, false}, "subscript"},
      {"12 TL (a) Tj T* (b) Tj", {true, true}, "T* then text"},
      {"(a) Tj T* ( b) Tj", {true, true, false}, "T* without leading still ends the line"},
      {"(a) Tj T* ET BT /F1 10 Tf 50 100 Td (b) Tj", {true, false}, "T*, then the next string along the baseline"},
      {"(a) Tj T* ET BT /F1 10 Tf 50 80 Td (b) Tj", {true, true}, "T*, then the next string lower down"},
  };
  for (const Case& c : cases) {
    PdfDocument document = one_page(c.content);
    auto extraction = cached_pdf_extraction(document);
    ASSERT_TRUE(extraction.ok()) << c.why;
    EXPECT_EQ(extraction.value()->line_starts.at(0), c.starts) << c.why;
  }
}

TEST(PdfWordGaps, AGapDrawnForABlankReadsAsOne) {
  // Helvetica 10 pt: "TT" is 12.22 wide, its blank 2.78.
  struct Case {
    const char* content;
    const char* glyphs;  // the page's glyph texts, in painting order
    const char* line;    // the text of its first line
    const char* why;
  };
  // Worked: TJ numbers are thousandths of the size. -278 at 10 pt moves 2.78, the blank's width,
  // and gets a blank glyph; -200 moves 2.0, under 10 / 4 = 2.5, and is no gap. -700 moves 7 and
  // gets no blank glyph, yet the line text still shows one. A positive number moves glyphs closer.
  // Next to a real blank glyph no extra one is made, and the line shows two blanks.
  const Case cases[] = {
      {"[(TT) -278 (BUY)] TJ", "TT BUY", "TT BUY", "a TJ offset of the blank's width"},
      {"[(TT) -600 (BUY)] TJ", "TT BUY", "TT BUY", "one as wide as a fixed-pitch blank"},
      {"[(TT) -700 (BUY)] TJ", "TTBUY", "TT BUY", "a wider gap sets cells apart and stays a gap"},
      {"[(TT) -200 (BUY)] TJ", "TTBUY", "TTBUY", "under a quarter of the height: no word gap"},
      {"[(A) 50 (V)] TJ", "AV", "AV", "a kerning pair moved closer"},
      {"(TT) Tj 15 0 Td (BUY) Tj", "TT BUY", "TT BUY", "the next word placed along the line"},
      {"(TT) Tj 15 -20 Td (BUY) Tj", "TTBUY", "TT", "the next word placed on another line"},
      {"[(TT ) -278 (BUY)] TJ", "TT BUY", "TT  BUY", "a gap after a blank glyph gets no glyph of its own"},
      {"[(TT) -278 ( BUY)] TJ", "TT BUY", "TT  BUY", "nor one before a blank glyph"},
  };
  for (const Case& c : cases) {
    PdfDocument document = one_page(c.content);
    auto extraction = cached_pdf_extraction(document);
    ASSERT_TRUE(extraction.ok()) << c.why;
    std::string glyphs;
    for (const PositionedChar& glyph : extraction.value()->pages.at(0)) glyphs += glyph.text;
    EXPECT_EQ(glyphs, c.glyphs) << c.why;
    EXPECT_EQ(group_text_lines(extraction.value()->pages.at(0), 2.0).at(0).text, c.line) << c.why;
  }
}

// ------------------------------------------------ against an independent reader

// Every glyph that the reference extractor reports must stand in ours, with
// the same text, at the same origin.
struct Disputed {
  // page is 1-based as in the reference file; x and y are in the reference's own coordinates.
  std::size_t page;
  double x, y;
};

// `disputed` lists reference glyphs where the reference is wrong.
void expect_reference_agreement(const std::string& pdf_name, const std::string& reference_name,
                                std::vector<Disputed> disputed = {}) {
  PdfDocument document = open_fixture(pdf_name);
  auto extraction = cached_pdf_extraction(document);
  ASSERT_TRUE(extraction.ok()) << extraction.error().text;
  // Reference lines are tab-separated: page, text, x, y.
  std::ifstream in(std::string(VENRA_FIXTURES_DIR) + "/pdf/" + reference_name);
  std::string line;
  std::vector<std::vector<bool>> used;
  // One flag per extracted glyph, so each of ours can match at most one reference glyph.
  for (const auto& page : extraction.value()->pages) used.emplace_back(page.size(), false);
  const std::vector<PageFrame> frames = pdf_testing::page_frames(document);
  std::size_t checked = 0;
  // Each reference line is one glyph. A reference glyph not found among ours fails the test, but
  // glyphs of ours that the reference lacks are not checked.
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string page_text, text, x_text, y_text;
    std::getline(fields, page_text, '\t');
    std::getline(fields, text, '\t');
    std::getline(fields, x_text, '\t');
    std::getline(fields, y_text, '\t');
    const std::size_t page = std::stoul(page_text) - 1;
    const double x = std::stod(x_text), y = std::stod(y_text);
    bool skip = false;
    // Disputed entries are matched by exact equality on the parsed coordinates, so they must be
    // written as the file writes them.
    for (const Disputed& d : disputed) skip = skip || (d.page == page + 1 && d.x == x && d.y == y);
    if (skip) continue;
    const auto& glyphs = extraction.value()->pages.at(page);
    bool found = false;
    for (std::size_t i = 0; i < glyphs.size() && !found; ++i) {
      // Our boxes are on the view; as_drawn carries the origin back to the page as drawn before
      // comparing within 0.01.
      const auto [drawn_x, drawn_y] = pdf_testing::as_drawn(frames.at(page), glyphs[i].x0, glyphs[i].y0);
      if (used[page][i] || std::abs(drawn_x - x) > 0.01 || std::abs(drawn_y - y) > 0.01) continue;
      if (glyphs[i].text != text) continue;
      used[page][i] = found = true;
    }
    EXPECT_TRUE(found) << pdf_name << " page " << page + 1 << ": '" << text << "' at " << x << ", " << y;
    ++checked;
  }
  // A reference file that cannot be read or holds no lines would otherwise pass unnoticed.
  EXPECT_GT(checked, 0u);
}

TEST(PdfReferenceAgreement, ProducerDocumentGlyphsMatch) {
  // pdfium rounds fractional widths to whole units, so only pdfminer can
  // check the embedded TrueType line to the hundredth.
  expect_reference_agreement("statement.pdf", "statement.pdfminer.tsv");
}

TEST(PdfReferenceAgreement, HandWrittenConstructGlyphsMatch) {
  // pdfium spells the glyph named f_i as "C", gives a code without any text
  // map a control character and ignores an encoding that only the font
  // program holds or that a composite TrueType font's program alone tells;
  // pdfminer leaves " on the old line, so its file is not used here.
  expect_reference_agreement("constructs.pdf", "constructs.pdfium.tsv",
                             {{6, 60.1, 100}, {6, 96, 150}, {8, 50, 100}, {8, 56, 100}, {10, 50, 100},
                              {10, 56, 100}, {10, 50, 150}, {10, 56, 150}});
}

// Encrypted copies and copies restructured with object streams or a damaged cross-reference table
// must give the plain statement's glyphs: same count, text and x0.
TEST(PdfReferenceAgreement, LockedAndRestructuredCopiesExtractAlike) {
  PdfDocument plain = open_fixture("statement.pdf");
  const PdfExtraction& expected = *cached_pdf_extraction(plain).value();
  const std::pair<const char*, std::optional<std::string_view>> copies[] = {
      {"enc-rc4-40.pdf", "user-pw"},  {"enc-rc4-128.pdf", "user-pw"}, {"enc-aes-128.pdf", "user-pw"},
      {"enc-aes-256.pdf", "user-pw"}, {"objstreams.pdf", std::nullopt}, {"damaged-xref.pdf", std::nullopt},
  };
  for (const auto& [name, password] : copies) {
    PdfDocument copy = open_fixture(name, password);
    auto extraction = cached_pdf_extraction(copy);
    ASSERT_TRUE(extraction.ok()) << name;
    ASSERT_EQ(extraction.value()->pages.size(), expected.pages.size()) << name;
    for (std::size_t p = 0; p < expected.pages.size(); ++p) {
      ASSERT_EQ(extraction.value()->pages[p].size(), expected.pages[p].size()) << name;
      for (std::size_t i = 0; i < expected.pages[p].size(); ++i) {
        EXPECT_EQ(extraction.value()->pages[p][i].text, expected.pages[p][i].text) << name;
        // x0 is compared with EXPECT_EQ, so positions must match bit for bit, not within a
        // tolerance.
        EXPECT_EQ(extraction.value()->pages[p][i].x0, expected.pages[p][i].x0) << name;
      }
    }
  }
}

// ------------------------------------------------- page 1, read for two views

// The glyphs, line starts and page-1 text of a document, asked for in either
// order: page 1 is interpreted once for both, so the second must get what
// it would have got alone.
struct Views {
  // Per page, each glyph's text, x0, y0, x1, y1 and upright flag, copied so two documents can be
  // compared afterwards.
  std::vector<std::vector<std::tuple<std::string, double, double, double, double, bool>>> glyphs;
  std::vector<std::vector<bool>> line_starts;
  std::string text;
  // Empty on success; on failure the glyph and line-start lists are left empty.
  std::string error;
};

Views read_views(PdfDocument& document, bool text_first) {
  Views views;
  // text_first decides whether page-1 text or the whole extraction is asked for first; the other
  // follows on the same document.
  if (text_first) views.text = cached_pdf_text(document);
  auto extraction = cached_pdf_extraction(document);
  if (!text_first) views.text = cached_pdf_text(document);
  if (!extraction.ok()) {
    views.error = extraction.error().text;
    return views;
  }
  for (const auto& page : extraction.value()->pages) {
    auto& out = views.glyphs.emplace_back();
    for (const PositionedChar& g : page) out.emplace_back(std::string(g.text), g.x0, g.y0, g.x1, g.y1, g.upright);
  }
  views.line_starts = extraction.value()->line_starts;
  return views;
}

// Two pages in Helvetica 10 as /F1; page 2 draws the form /X0, which (with
// the page's resources, having none of its own) draws itself when `cycle`.
PdfDocument two_pages(bool cycle) {
  auto pdf = std::make_unique<QPDF>();
  pdf->emptyPDF();
  // The form has no /Resources of its own; with cycle its content is /X0 Do, which the page
  // resources resolve to the form itself.
  QPDFObjectHandle form = pdf->makeIndirectObject(QPDFObjectHandle::newStream(pdf.get(), cycle ? "/X0 Do" : ""));
  form.getDict().replaceKey("/Subtype", QPDFObjectHandle::newName("/Form"));
  QPDFObjectHandle resources = QPDFObjectHandle::parse(
      "<< /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >> >>");
  // One resources dictionary serves both pages, so page 1 also names X0 though only page 2 draws
  // it.
  resources.replaceKey("/XObject", QPDFObjectHandle::newDictionary({{"/X0", form}}));
  for (const char* content : {"BT /F1 10 Tf 10 100 Td (One) Tj ET", "BT /F1 10 Tf 10 100 Td (Two) Tj ET /X0 Do"}) {
    QPDFObjectHandle page = pdf->makeIndirectObject(
        QPDFObjectHandle::parse("<< /Type /Page /MediaBox [0 0 200 200] >>"));
    page.replaceKey("/Resources", resources);
    page.replaceKey("/Contents", QPDFObjectHandle::newStream(pdf.get(), content));
    QPDFPageDocumentHelper(*pdf).addPage(QPDFPageObjectHelper(page), false);
  }
  return PdfDocument(std::make_unique<std::string>(), std::move(pdf));
}

TEST(PdfPageOne, TextAndGlyphsAreTheSameInEitherOrder) {
  // Each fixture is opened twice so the two orders start from separate, empty caches; form-cycle
  // fails, so its error text must match too.
  for (const char* name : {"constructs.pdf", "statement.pdf", "producer-styles.pdf", "form-cycle.pdf"}) {
    PdfDocument glyphs_first = open_fixture(name);
    PdfDocument text_first = open_fixture(name);
    const Views expected = read_views(glyphs_first, false);
    const Views got = read_views(text_first, true);
    EXPECT_EQ(got.glyphs, expected.glyphs) << name;
    EXPECT_EQ(got.line_starts, expected.line_starts) << name;
    EXPECT_EQ(got.text, expected.text) << name;
    EXPECT_EQ(got.error, expected.error) << name;
  }
}

TEST(PdfPageOne, KeepsItsTextWhenALaterPageFails) {
  for (const bool text_first : {true, false}) {
    // The error names page 2, while the text still holds page 1's line, in either order.
    PdfDocument document = two_pages(true);
    const Views views = read_views(document, text_first);
    EXPECT_EQ(views.error, "Extraction failed: page 2: a Form XObject draws itself") << text_first;
    EXPECT_EQ(views.text, "One\n") << text_first;
  }
  // Without the cycle both pages are read, so computing page-1 text first does not end the walk
  // there.
  PdfDocument whole = two_pages(false);
  const Views views = read_views(whole, true);
  ASSERT_EQ(views.glyphs.size(), 2u);
  EXPECT_EQ(std::get<0>(views.glyphs[1].at(0)), "T") << "the walk goes on from page 2";
}

// ------------------------------------------------------------ the page tree

// A document of the given objects (object 1 the catalog, 2 the tree's root),
// with pages 10, 11 and 12 drawing "A", "B" and "C" in Helvetica as /F1,
// which only the root's resources name; `parents` are the pages' /Parent
// objects. The cross-reference table is left to the loader's repair.
PdfDocument page_tree(const std::vector<std::string>& objects, std::array<int, 3> parents = {2, 2, 2}) {
  std::string bytes = "%PDF-1.4\n";
  auto add = [&](int number, const std::string& body) {
    bytes += std::to_string(number) + " 0 obj\n" + body + "\nendobj\n";
  };
  // Objects are numbered from 1 in the order given; 9 is the font, 10 to 12 the pages and 20 to 22
  // their content streams.
  for (std::size_t i = 0; i < objects.size(); ++i) add(static_cast<int>(i) + 1, objects[i]);
  add(9, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
  for (int page = 0; page < 3; ++page) {
    const std::string content = std::string("BT /F1 10 Tf 10 100 Td (") + static_cast<char>('A' + page) + ") Tj ET";
    add(10 + page, "<< /Type /Page /Parent " + std::to_string(parents[page]) + " 0 R /Contents " +
                       std::to_string(20 + page) + " 0 R >>");
    // /Length matches the content exactly, so each stream reads back whole.
    add(20 + page, "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream");
  }
  bytes += "trailer << /Root 1 0 R >>\n%%EOF\n";
  auto opened = open_pdf(bytes, std::nullopt);
  // Throws so a document that fails to load stops the test with the loader's text.
  if (!opened.ok()) throw std::runtime_error(opened.error().text);
  return std::move(opened).value();
}

TEST(PdfPageTree, EachPlaceTheTreeListsIsAPage) {
  const std::string catalog = "<< /Type /Catalog /Pages 2 0 R >>";
  const std::string resources = " /Resources << /Font << /F1 9 0 R >> >>";
  struct Case {
    std::vector<std::string> objects;
    std::string texts;  // each page's text, a page to a line
    const char* why;
  };
  // The second row nests node 3 inside the root: 3 lists pages 10 and 11, then the root lists 12.
  // Kids that are null, numbers or strings are skipped, and a catalog without /Pages gives no
  // pages.
  const Case cases[] = {
      {{catalog, "<< /Type /Pages /Kids [10 0 R 10 0 R 11 0 R 10 0 R] /Count 4" + resources + " >>"},
       "A\nA\nB\nA\n", "a page listed again is read again at that place, as a viewer shows it"},
      {{catalog, "<< /Type /Pages /Kids [3 0 R 12 0 R] /Count 3" + resources + " >>",
        "<< /Type /Pages /Parent 2 0 R /Kids [10 0 R 11 0 R] /Count 2 >>"},
       "A\nB\nC\n", "pages in the order of the tree, through its nodes"},
      {{catalog, "<< /Type /Pages /Kids [null 10 0 R 7 (x) 11 0 R] /Count 2" + resources + " >>"},
       "A\nB\n", "a kid that is no dictionary is no page"},
      {{"<< /Type /Catalog /Pages 11 0 R >>", "<< /Type /Pages /Kids [10 0 R 11 0 R] /Count 2" + resources + " >>"},
       "A\nB\n", "a catalog naming the first page instead of the root"},
      {{"<< /Type /Catalog >>", "<< /Type /Pages /Kids [10 0 R] /Count 1" + resources + " >>"}, "",
       "a catalog naming no tree has no pages"},
  };
  for (const Case& c : cases) {
    PdfDocument document = page_tree(c.objects);
    PositionedTextDevice device;
    // extract_text drives the device directly, without the document's cache.
    ASSERT_TRUE(extract_text(document.pdf(), device).ok()) << c.why;
    std::string texts;
    for (const auto& page : device.pages) {
      for (const PositionedChar& glyph : page) texts += glyph.text;
      // A line feed closes each page, empty or not, so the number of pages shows in the text.
      texts += "\n";
    }
    EXPECT_EQ(texts, c.texts) << c.why;
  }
}

// Above it by /Parent, as viewers look: a page listed under one node while
// naming another as its parent (page 1 here) takes that other's entries.
TEST(PdfPageTree, APageInheritsFromTheNearestNodeAboveItThatSetsAnEntry) {
  PdfDocument document = page_tree({
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R 12 0 R] /Count 3 /MediaBox [0 0 300 400] /Rotate 90 "
      "/Resources << /Font << /F1 9 0 R >> >> >>",
      "<< /Type /Pages /Parent 2 0 R /Kids [10 0 R 11 0 R 11 0 R] /Count 3 /MediaBox [0 0 500 600] /Rotate 0 >>",
  }, {2, 3, 2});
  // The frames the walk hands over, before any reader turns a page to its text.
  struct Frames final : TextDevice {
    // Only start_page is overridden, recording each frame as the walk hands it over.
    void start_page(const PageFrame& frame) override { frames.push_back(frame); }
    std::vector<PageFrame> frames;
  } device;
  ASSERT_TRUE(extract_text(document.pdf(), device).ok());
  const std::vector<PageFrame>& frames = device.frames;
  ASSERT_EQ(frames.size(), 4u);
  // Worked: root 2 sets 300 wide and /Rotate 90, node 3 sets 500 and 0. Page 10 is listed under 3
  // but names 2, so it takes 300 and one quarter turn. Page 11, listed twice under 3 and naming 3,
  // takes 500 and 0 both times. Page 12 takes the root's.
  const std::pair<double, int> expected[] = {{300, 1}, {500, 0}, {500, 0}, {300, 1}};
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(frames[i].urx, expected[i].first) << "page " << i + 1;
    EXPECT_EQ(frames[i].quarter_turns, expected[i].second) << "page " << i + 1;
  }
}

TEST(PdfPageTree, ANodeListedTwiceIsRefused) {
  PdfDocument document = page_tree({
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R 3 0 R] /Count 4 >>",
      "<< /Type /Pages /Parent 2 0 R /Kids [10 0 R 11 0 R] /Count 2 >>",
  });
  PositionedTextDevice device;
  auto walked = extract_text(document.pdf(), device);
  ASSERT_FALSE(walked.ok());
  // Unlike a page listed twice, a node listed twice fails the whole walk.
  EXPECT_EQ(walked.error().text, "the page tree lists one of its nodes twice");
}

// A standard font without widths of its own: codes left as the base encoding
// has them read that encoding's names; codes renamed by Differences read
// their new names, for the text and for the standard width alike.
TEST(PdfSimpleFont, RenamedCodesReadTheirOwnNamesInAStandardFont) {
  struct Case {
    const char* encoding;
    const char* shown;
    std::vector<std::string> texts;
    std::vector<double> advances;  // at 10 pt
    const char* why;
  };
  // Widths at 10 pt: A is 6.67. Differences [66 /Euro /W] renames codes 66 and 67, the letters B
  // and C, so they read and measure as the new names, 5.56 and 9.44, while D keeps its own 7.22.
  const Case cases[] = {
      {"/WinAnsiEncoding", "(A\200) Tj", {"A", "\xE2\x82\xAC"}, {6.67, 5.56}, "the base encoding alone"},
      {"<< /BaseEncoding /WinAnsiEncoding /Differences [66 /Euro /W] >>", "(ABCD) Tj",
       {"A", "\xE2\x82\xAC", "W", "D"}, {6.67, 5.56, 9.44, 7.22}, "renamed codes among kept ones"},
      {"<< /Differences [65 /B] >>", "(AB) Tj", {"B", "B"}, {6.67, 6.67}, "renamed over the standard encoding"},
  };
  for (const Case& c : cases) {
    auto pdf = std::make_unique<QPDF>();
    pdf->emptyPDF();
    QPDFObjectHandle page = pdf->makeIndirectObject(QPDFObjectHandle::parse(
        std::string("<< /Type /Page /MediaBox [0 0 200 200] /Resources << /Font << /F1 << /Type /Font /Subtype "
                    "/Type1 /BaseFont /Helvetica /Encoding ") + c.encoding + " >> >> >> >>"));
    page.replaceKey("/Contents",
                    QPDFObjectHandle::newStream(pdf.get(), std::string("BT /F1 10 Tf 10 100 Td ") + c.shown + " ET"));
    QPDFPageDocumentHelper(*pdf).addPage(QPDFPageObjectHelper(page), false);
    PdfDocument document(std::make_unique<std::string>(), std::move(pdf));
    const auto& glyphs = cached_pdf_extraction(document).value()->pages.at(0);
    ASSERT_EQ(glyphs.size(), c.texts.size()) << c.why;
    for (std::size_t i = 0; i < glyphs.size(); ++i) {
      EXPECT_EQ(glyphs[i].text, c.texts[i]) << c.why << " " << i;
      // The advance is read as the box's width, x1 - x0.
      EXPECT_NEAR(glyphs[i].x1 - glyphs[i].x0, c.advances[i], 1e-9) << c.why << " " << i;
    }
  }
}

// ------------------------------------------------------------ limits

TEST(PdfExtraction, ReleasedPageLeavesItsLinesReadable) {
  PdfDocument document = open_fixture("statement.pdf");
  PdfExtraction& extraction = *cached_pdf_extraction(document).value();
  const std::vector<TextLine> lines = group_text_lines(extraction.pages.at(0), 2.0);
  extraction.release_page(0);
  EXPECT_TRUE(extraction.pages[0].empty());
  EXPECT_TRUE(extraction.line_starts[0].empty());
  EXPECT_FALSE(extraction.pages[1].empty());
  // The glyphs in the lines still read their texts from the extraction.
  std::string first;
  for (const PositionedChar& glyph : lines.at(0).chars) first += glyph.text;
  EXPECT_EQ(first, "STATE BANK OF NOWHERE");
}

TEST(PdfExtraction, PagesHandedOverOneByOneMatchTheWholeExtraction) {
  PdfDocument whole = open_fixture("constructs.pdf");
  const PdfExtraction& expected = *cached_pdf_extraction(whole).value();
  PdfDocument document = open_fixture("constructs.pdf");
  // A fresh extraction filled page by page, apart from the document's cache, which must stay
  // unbuilt.
  PdfExtraction extraction;
  std::vector<std::size_t> handed;
  std::vector<PositionedChar> kept;  // outlive their released pages, as a reader's rows do
  // The callback receives each page index once, in order, after that page is extracted. It
  // compares the page with the whole run, keeps a copy of its last glyph, then releases the page.
  auto extracted = extract_pdf_pages(document, extraction, [&](std::size_t page) {
    handed.push_back(page);
    const std::vector<PositionedChar>& glyphs = extraction.pages.at(page);
    ASSERT_EQ(glyphs.size(), expected.pages.at(page).size()) << page;
    for (std::size_t i = 0; i < glyphs.size(); ++i) {
      EXPECT_EQ(glyphs[i].text, expected.pages[page][i].text);
      EXPECT_EQ(glyphs[i].x0, expected.pages[page][i].x0);
      EXPECT_EQ(glyphs[i].y0, expected.pages[page][i].y0);
      EXPECT_EQ(glyphs[i].upright, expected.pages[page][i].upright);
    }
    EXPECT_EQ(extraction.line_starts.at(page), expected.line_starts.at(page));
    // The copied glyph is read again after its page is released; its text must still match.
    if (!glyphs.empty()) kept.push_back(glyphs.back());
    extraction.release_page(page);
  });
  ASSERT_TRUE(extracted.ok()) << extracted.error().text;
  // Every index from 0, the empty page included, must have been handed over.
  std::vector<std::size_t> every_page(expected.pages.size());
  std::iota(every_page.begin(), every_page.end(), std::size_t{0});
  EXPECT_EQ(handed, every_page);
  std::string kept_text, expected_text;
  for (const PositionedChar& glyph : kept) kept_text += glyph.text;
  for (const auto& page : expected.pages) {
    if (!page.empty()) expected_text += page.back().text;
  }
  EXPECT_EQ(kept_text, expected_text);
  // The page-by-page run leaves the document's own cached extraction unbuilt.
  EXPECT_FALSE(document.extraction_view.is_built());
}

TEST(PdfExtraction, PagesBeforeAnUnreadablePageAreHandedOverAndTheWholeFails) {
  // A fixture whose third page draws a form that draws itself, opened with its user password.
  auto opened = open_pdf(pdf_testing::fixture_bytes("../mutual_funds/cas_unreadable_last_page.pdf"), "Cas@2025");
  ASSERT_TRUE(opened.ok());
  PdfExtraction extraction;
  std::vector<std::size_t> handed;
  auto extracted = extract_pdf_pages(opened.value(), extraction, [&](std::size_t page) { handed.push_back(page); });
  ASSERT_FALSE(extracted.ok());
  EXPECT_EQ(extracted.error().tag, DecodeError::Tag::unreadable);
  EXPECT_EQ(extracted.error().text, "Extraction failed: page 3: a Form XObject draws itself");
  // Pages 1 and 2 were handed over before page 3 failed the whole call.
  EXPECT_EQ(handed, (std::vector<std::size_t>{0, 1}));
}

TEST(PdfExtractionLimits, HostileStructuresFailTheWholeExtraction) {
  struct Case {
    const char* file;
    const char* message;
  };
  // form-cycle draws a form within itself and forms-deep nests forms past 12 levels; both end as
  // unreadable, with the page named.
  const Case cases[] = {
      {"form-cycle.pdf", "Extraction failed: page 1: a Form XObject draws itself"},
      {"forms-deep.pdf", "Extraction failed: page 1: Form XObjects nest deeper than 12 levels"},
  };
  for (const Case& c : cases) {
    PdfDocument document = open_fixture(c.file);
    auto extraction = cached_pdf_extraction(document);
    ASSERT_FALSE(extraction.ok()) << c.file;
    EXPECT_EQ(extraction.error().tag, DecodeError::Tag::unreadable);
    EXPECT_EQ(extraction.error().text, c.message);
    // The failure is kept; the page text of the same page is simply empty.
    EXPECT_EQ(cached_pdf_extraction(document).error().text, c.message);
    EXPECT_EQ(cached_pdf_text(document), "");
  }
}

struct LimitCase {
  ExtractionLimits limits;
  const char* message;
};

// Runs extract_text once per case, on a fresh device with that case's limits; these texts carry no
// Extraction failed: prefix, unlike those of the cached path.
void expect_each_refused(PdfDocument& document, std::span<const LimitCase> cases) {
  for (const LimitCase& c : cases) {
    PositionedTextDevice device;
    auto walked = extract_text(document.pdf(), device, c.limits);
    ASSERT_FALSE(walked.ok()) << c.message;
    EXPECT_EQ(walked.error().text, c.message);
  }
}

TEST(PdfExtractionLimits, CapsOperatorsDecodedBytesAndGlyphs) {
  PdfDocument document = open_fixture("statement.pdf");
  // Each ExtractionLimits starts from its defaults with one field lowered, so each case tightens a
  // single limit.
  ExtractionLimits operators, all_operators, bytes, glyphs, page_glyphs, pages;
  operators.max_operators_per_page = 100;
  all_operators.max_operators = 300;
  bytes.max_decoded_bytes = 1000;
  glyphs.max_glyphs = 2000;
  page_glyphs.max_glyphs_per_page = 500;
  pages.max_pages = 1;
  // The document-wide glyph cap is first passed on page 2; the other caps already on page 1.
  const LimitCase cases[] = {
      {operators, "page 1: a page has more than 100 operators"},
      {all_operators, "page 1: the document has more than 300 operators"},
      {bytes, "page 1: decoded stream data exceeds the document limit"},
      {glyphs, "page 2: the document shows more than 2000 glyphs"},
      {page_glyphs, "page 1: a page shows more than 500 glyphs"},
      // Counted before any page is loaded or read.
      {pages, "the document has more than 1 pages"},
  };
  expect_each_refused(document, cases);
}

// Pages drawing one content stream read alike, and its bytes count at every
// page that draws it, however it is decoded.
TEST(PdfExtractionLimits, CountsAContentStreamAtEveryPageSharingIt) {
  auto pdf = std::make_unique<QPDF>();
  pdf->emptyPDF();
  const std::string content = "BT /F1 10 Tf 10 100 Td (Shared) Tj ET";
  // One stream object set as /Contents of all three pages.
  QPDFObjectHandle stream = QPDFObjectHandle::newStream(pdf.get(), content);
  for (int i = 0; i < 3; ++i) {
    QPDFObjectHandle page = pdf->makeIndirectObject(QPDFObjectHandle::parse(
        "<< /Type /Page /MediaBox [0 0 200 200] /Resources << /Font << /F1 << /Type /Font /Subtype /Type1 "
        "/BaseFont /Helvetica >> >> >> >>"));
    page.replaceKey("/Contents", stream);
    QPDFPageDocumentHelper(*pdf).addPage(QPDFPageObjectHelper(page), false);
  }
  PdfDocument document(std::make_unique<std::string>(), std::move(pdf));
  PositionedTextDevice device;
  ASSERT_TRUE(extract_text(document.pdf(), device).ok());
  ASSERT_EQ(device.pages.size(), 3u);
  for (const auto& page : device.pages) {
    std::string text;
    for (const PositionedChar& glyph : page) text += glyph.text;
    EXPECT_EQ(text, "Shared");
  }
  ExtractionLimits two_pages_of_bytes;
  // Worked: the content is 37 bytes, so the cap is 75; two pages use 74, and the third pushes the
  // total to 111.
  two_pages_of_bytes.max_decoded_bytes = 2 * content.size() + 1;
  const LimitCase cases[] = {{two_pages_of_bytes, "page 3: decoded stream data exceeds the document limit"}};
  expect_each_refused(document, cases);
}

// Texts a glyph is given count whichever way they come: a replacement text
// once for every sequence that gives it, a glyph's text once for every glyph.
TEST(PdfExtractionLimits, CapsTheBytesOfGlyphAndReplacementTexts) {
  // 300,000 bytes times 4 sequences is 1,200,000, past 1 MiB (1,048,576) once counted per
  // sequence. With one glyph per sequence carrying that text, the glyph texts reach the same
  // total.
  const std::string replacement(300'000, 'X');
  const std::string four_sequences = [&] {
    std::string content;
    // Each sequence draws one glyph A under the replacement named P1.
    for (int i = 0; i < 4; ++i) content += "/Span /P1 BDC (A) Tj EMC ";
    return content;
  }();
  PdfDocument document = one_page(four_sequences, "<< /P1 << /ActualText (" + replacement + ") >> >>");
  ExtractionLimits replacements, glyph_texts;
  replacements.max_replacement_text_bytes = 1 << 20;
  glyph_texts.max_glyph_text_bytes = 1 << 20;
  const LimitCase cases[] = {
      {replacements, "page 1: the document's replacement texts hold more than 1 MiB"},
      {glyph_texts, "page 1: the document's glyphs hold more than 1 MiB of text"},
  };
  expect_each_refused(document, cases);
  PositionedTextDevice device;
  EXPECT_TRUE(extract_text(document.pdf(), device).ok()) << "1.2 MB of each is well under the caps";
}

}  // namespace
}  // namespace venra

namespace venra {
namespace {

// Damaged copies of the fixtures must open or fail, and extract or fail,
// with a value every time; the sanitizer build watches the rest.
TEST(PdfHostile, DamagedCopiesEndInAValueOrAnError) {
  // A fixed-seed linear congruential generator, so every run damages the same bytes; the low 8
  // bits of the state are shifted away.
  std::uint32_t seed = 12345;
  auto next = [&] {
    seed = seed * 1664525u + 1013904223u;
    return seed >> 8;
  };
  for (const char* name : {"constructs.pdf", "statement.pdf", "producer-styles.pdf", "producer-shows.pdf"}) {
    const std::string original = pdf_testing::fixture_bytes(name);
    // 60 rounds per fixture, 240 damaged copies in all.
    for (int round = 0; round < 60; ++round) {
      std::string bytes = original;
      if (round % 3 == 0) {
        // Every third round cuts the file to a random shorter length, possibly zero; the others
        // overwrite 1 to 16 random bytes of a full copy with random values.
        bytes.resize(next() % bytes.size());
      } else {
        for (int k = 0, flips = 1 + static_cast<int>(next() % 16); k < flips; ++k) {
          bytes[next() % bytes.size()] = static_cast<char>(next() & 0xFF);
        }
      }
      auto opened = open_pdf(bytes, std::nullopt);
      // A damaged copy may fail to open; only those that open are extracted.
      if (!opened.ok()) continue;
      auto extraction = cached_pdf_extraction(opened.value());
      if (extraction.ok()) {
        // On success, pages and line_starts must stay parallel.
        EXPECT_EQ(extraction.value()->pages.size(), extraction.value()->line_starts.size());
      } else {
        // A failed extraction reports through the cached path, whose texts begin with the
        // Extraction failed: prefix.
        EXPECT_TRUE(extraction.error().text.starts_with("Extraction failed: "));
      }
      (void)cached_pdf_text(opened.value());
    }
  }
}

}  // namespace
}  // namespace venra
