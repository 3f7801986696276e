/*
 * Checks which lines PageFurniture marks as furniture across a document. page_of turns each
 * printed line into five-unit glyphs with line-start flags. marked feeds the pages to add_page in
 * order, calls mark on a page only once kPagesAhead later pages are in, and reads the marks back
 * line by line. The cases vary how many pages repeat a title and notice, where those lines stand,
 * and what their text holds.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "decode/pdf/furniture.hpp"

namespace venra {
namespace {

struct PrintedLine {
  std::string text;
  double y;  // down from the page's top; every line starts at x 40
};

struct Page {
  std::vector<PositionedChar> glyphs;
  // Parallel to glyphs: true only on the first glyph of each printed line.
  std::vector<bool> line_starts;
};

// One glyph a character, each line one line of the text flow. The texts stay
// in `lines`, which the glyphs view.
Page page_of(const std::vector<PrintedLine>& lines) {
  Page page;
  for (const PrintedLine& line : lines) {
    for (std::size_t i = 0; i < line.text.size(); ++i) {
      // Glyph i of a line spans x 40+5i to 45+5i and y to y+8, so a 20-character line ends at x
      // 140.
      const double x = 40 + 5.0 * static_cast<double>(i);
      page.glyphs.push_back({std::string_view(line.text).substr(i, 1), x, line.y, x + 5, line.y + 8, true, false});
      page.line_starts.push_back(i == 0);
    }
  }
  return page;
}

// Which lines of each page are marked furniture when the pages are handed
// over as extraction hands them: each once the pages ahead are in.
std::vector<std::vector<bool>> marked(const std::vector<std::vector<PrintedLine>>& document) {
  std::vector<Page> pages;
  for (const auto& lines : document) pages.push_back(page_of(lines));
  PageFurniture furniture;
  std::size_t next = 0;
  for (std::size_t added = 0; added < pages.size(); ++added) {
    furniture.add_page(pages[added].glyphs, pages[added].line_starts);
    // A page is marked only once kPagesAhead pages after it have been added, so the last pages
    // wait for the loop below.
    while (next + PageFurniture::kPagesAhead <= added) {
      furniture.mark(next, pages[next].glyphs, pages[next].line_starts);
      ++next;
    }
  }
  // Pages with fewer than kPagesAhead pages after them are marked once every page is in, as at the
  // end of a document.
  for (; next < pages.size(); ++next) furniture.mark(next, pages[next].glyphs, pages[next].line_starts);
  std::vector<std::vector<bool>> result;
  for (std::size_t p = 0; p < pages.size(); ++p) {
    result.emplace_back();
    std::size_t glyph = 0;
    for (const PrintedLine& line : document[p]) {
      // A line's mark is read from its first glyph, and the check below requires every glyph of
      // that line to carry the same mark.
      result.back().push_back(pages[p].glyphs[glyph].furniture);
      for (std::size_t i = 0; i < line.text.size(); ++i) EXPECT_EQ(pages[p].glyphs[glyph + i].furniture, result.back().back());
      glyph += line.text.size();
    }
  }
  return result;
}

const std::string kNotice = "Please report any discrepancy within 30 days";
const std::string kTitle = "Statement of account";

// A page of rows: a title, two rows printing amounts, a notice at the foot.
std::vector<PrintedLine> rows_page(const std::string& first_row, double notice_y = 800) {
  // The two rows at y 100 and 111 carry amounts, and the notice sits at 800 unless moved, so a
  // notice_y of 105 puts it between the rows.
  return {{kTitle, 50}, {first_row, 100}, {"20-Apr-2024 Purchase 2,000.00", 111}, {kNotice, notice_y}};
}

struct FurnitureCase {
  std::vector<std::vector<PrintedLine>> document;
  std::vector<std::vector<bool>> furniture;
  const char* why;
};

TEST(PageFurniture, MarksALinePrintedAlikeAtOnePlaceOnEveryPage) {
  const std::string row = "05-Apr-2024 SIP Purchase 1,000.00";
  // Each expectation holds one flag per printed line in page order, so a rows_page page reads
  // title, row, row, notice.
  const FurnitureCase cases[] = {
      {{rows_page(row), rows_page(row), rows_page(row)},
       {{true, false, false, true}, {true, false, false, true}, {true, false, false, true}},
       "title and notice on three pages; rows printing amounts stay rows however alike"},
      {{rows_page(row), rows_page(row)}, {{false, false, false, false}, {false, false, false, false}},
       "two pages are not enough to tell furniture from a row's line"},
      {{{{"Holder block", 50}, {row, 100}}, rows_page(row), rows_page(row), rows_page(row)},
       {{false, false}, {true, false, false, true}, {true, false, false, true}, {true, false, false, true}},
       "every page but the first"},
      {{rows_page(row), rows_page(row), rows_page(row), rows_page(row), rows_page(row, 790)},
       {{true, false, false, true},
        {true, false, false, true},
        {true, false, false, false},
        {true, false, false, false},
        {true, false, false, false}},
       "a page printing it elsewhere ends it for the pages it decides: those up to two before it"},
      {{rows_page(row), rows_page(row), rows_page(row, 105)},
       {{true, false, false, false}, {true, false, false, false}, {true, false, false, false}},
       "a line between a page's rows is a row's, not furniture"},
      {{{{kTitle, 50}, {row, 100}, {kNotice, 200}, {"20-Apr-2024 Purchase 2,000.00", 300}, {kNotice, 800}},
        {{kTitle, 50}, {row, 100}, {kNotice, 200}, {"20-Apr-2024 Purchase 2,000.00", 300}, {kNotice, 800}},
        {{kTitle, 50}, {row, 100}, {kNotice, 200}, {"20-Apr-2024 Purchase 2,000.00", 300}, {kNotice, 800}}},
       {{true, false, false, false, false}, {true, false, false, false, false}, {true, false, false, false, false}},
       "a text printed twice on a page is a table's"},
      {{{{"Closing balance 1,234.50", 820}}, {{"Closing balance 1,234.50", 820}}, {{"Closing balance 1,234.50", 820}}},
       {{false}, {false}, {false}},
       "a line printing a figure is read, never furniture"},
  };
  for (const FurnitureCase& c : cases) EXPECT_EQ(marked(c.document), c.furniture) << c.why;
}

}  // namespace
}  // namespace venra
