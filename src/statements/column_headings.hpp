// How a workbook statement's table is found by the headings it prints: a
// heading row is known by its headings wherever it starts, and each column
// the reader reads is placed by the heading that names it, in whatever order
// the columns stand. A reader never holds column positions of its own.
#pragma once

#include <array>
#include <cstddef>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "error/error.hpp"

namespace venra {

// A heading as a person reads it, for matching against a lower-case key: ASCII
// letters lowered, bracketed units dropped ("Amount (Rs.)", "Amt (in Rs.)"),
// no blanks around "/" ("Debit / Credit" is "debit/credit"), and every other
// run of white space one blank.
std::string heading_as_read(std::string_view text);

// One column a reader reads, named by the heading the statement prints over
// it and by the other printings of that heading that exports use.
struct ColumnHeading {
  std::string_view printed;                  // as the statement prints it; named when missing
  std::array<std::string_view, 2> also{};    // other printings read as the same heading
  bool needed = true;                        // a heading row without it is refused
  // The printed title may go on after these words ("Amt (in Rs.)" for
  // "Amt", "Primary / Addon Customer Name" for "Primary / Addon").
  bool title_goes_on = false;
};

// The columns of one table, each found by its heading. Built once per reader
// (the keys are worked out at construction); the first `anchors` headings are
// the ones whose presence makes a row the table's heading row.
class TableHeadings {
 public:
  TableHeadings(std::initializer_list<ColumnHeading> columns, std::size_t anchors);

  // Where each column stands in a heading row, in the order the headings were
  // given: none for an optional heading the row does not print.
  struct Places {
    std::vector<std::optional<std::size_t>> at;
    std::size_t row_number = 0;  // of the heading row, as the spreadsheet numbers it
    // The place of a column whose heading is needed (always found).
    std::size_t operator[](std::size_t column) const { return *at[column]; }
    std::optional<std::size_t> optional(std::size_t column) const { return at[column]; }
    // One past the rightmost column placed: rows narrower hold none of the table's cells.
    std::size_t width() const { return width_; }
    // The leftmost column placed: where the table, and the page's lines around it, start.
    std::size_t first() const { return first_; }

   private:
    friend class TableHeadings;
    std::size_t width_ = 0;
    std::size_t first_ = 0;
  };

  // Whether the cell reads as heading `column`.
  bool reads_as(std::string_view cell, std::size_t column) const;

  // Whether the row is the table's heading row: every anchor heading stands in
  // it, in any cell. `text_at(i)` gives cell i's text for i below `width`.
  template <class TextAt>
  bool heads(std::size_t width, TextAt&& text_at) const {
    for (std::size_t anchor = 0; anchor < anchors_; ++anchor) {
      bool found = false;
      for (std::size_t i = 0; i < width && !found; ++i) found = reads_as(text_at(i), anchor);
      if (!found) return false;
    }
    return true;
  }

  // When the row is the table's heading row, its places go into `columns`
  // and the answer is true; any other row answers false and leaves `columns`
  // as it was. A heading row without a needed heading is places()'s error.
  template <class TextAt>
  Result<bool> take_places(std::optional<Places>& columns, std::string_view statement, std::size_t row_number,
                           std::size_t width, TextAt&& text_at) const {
    if (!heads(width, text_at)) return false;
    VENRA_TRY(columns, places(statement, row_number, width, text_at));
    return true;
  }

  // The places of the columns in a heading row (one that `heads`). A column
  // the reader does not know is passed over; a needed heading the row does not
  // print is the parse_error naming the statement, the heading row and the
  // missing heading. When a heading stands twice, the leftmost counts.
  template <class TextAt>
  Result<Places> places(std::string_view statement, std::size_t row_number, std::size_t width,
                        TextAt&& text_at) const {
    Places found;
    found.row_number = row_number;
    found.at.assign(keys_.size(), std::nullopt);
    for (std::size_t i = 0; i < width; ++i) {
      const std::string_view text = text_at(i);
      if (text.empty()) continue;
      for (std::size_t column = 0; column < keys_.size(); ++column) {
        if (!found.at[column] && reads_as(text, column)) {
          found.at[column] = i;
          break;
        }
      }
    }
    for (std::size_t column = 0; column < keys_.size(); ++column) {
      if (!found.at[column] && columns_[column].needed) {
        return missing_heading(statement, row_number, columns_[column].printed);
      }
    }
    settle(found);
    return found;
  }

 private:
  // Works out the placed columns' span once, for the rows that ask it.
  static void settle(Places& places);
  static ParseError missing_heading(std::string_view statement, std::size_t row_number, std::string_view heading);

  std::vector<ColumnHeading> columns_;
  std::vector<std::vector<std::string>> keys_;  // per column: its printings as read
  std::size_t anchors_;
};

}  // namespace venra
