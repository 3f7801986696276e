// Page furniture: a line a statement prints with the same text at the same
// place on every page (a notice at the foot, a title at the head). It is no
// part of any row, and a reader that meets it where rows run passes it over.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "decode/pdf/extract.hpp"

namespace venra {

// Learns a document's pages in order, each as the lines its text flow draws
// (a line start to the next), and marks the glyphs of a page's furniture
// lines (PositionedChar::furniture) once the pages after it that decide are
// in. A line is furniture when
// - it prints no figure with a decimal fraction: a line printing an amount,
//   units or a rate is a row, or a figure that a reader must read or name;
// - it stands above or below every line of its page that prints such a
//   figure, away from the rows, and its text stands once on the page: a
//   text printed again down one page is a table's own (a narration's
//   recurring second line);
// - it stands at that place, with that text, on every page from the second
//   on that is known when its page is marked (up to kPagesAhead after it),
//   and on three pages at least, page 1 counted when it prints it too: a row
//   that two pages happen to hold at one place stays a row.
class PageFurniture {
 public:
  // How many pages after a page decide its furniture: mark a page once that
  // many more are added, or the document has ended.
  static constexpr std::size_t kPagesAhead = 2;

  // Learns the next page of the document.
  void add_page(const std::vector<PositionedChar>& glyphs, const std::vector<bool>& line_starts);

  // Marks the furniture glyphs of page `page` (0-based, added before) as far
  // as the pages added so far show them. Each page is marked once.
  void mark(std::size_t page, std::vector<PositionedChar>& glyphs, const std::vector<bool>& line_starts);

 private:
  std::size_t pages_ = 0;
  // Per page, one entry a flow line: the line's text and place, or 0 where
  // the line can be no furniture. Emptied once the page is marked.
  std::vector<std::vector<std::uint64_t>> lines_;
  std::vector<std::uint64_t> first_page_;   // page 1's candidates, sorted
  std::vector<std::uint64_t> every_later_;  // on every page from the second on, sorted
  // Room reused from page to page: a document may hold many small pages.
  struct FlowLine {
    std::uint64_t text;  // a hash of its glyphs' texts
    std::uint64_t place;
    double y;
    bool prints;  // something other than blanks
    bool figure;  // a figure with a decimal fraction
  };
  std::vector<FlowLine> found_;
  std::vector<std::uint64_t> texts_, candidates_, kept_;
};

}  // namespace venra
