/*
 * Checks TableHeadings against heading rows: it finds each column wherever the row starts and in
 * any order, refuses a row that lacks a needed heading, and lets a title run on past its own
 * words. The table's error message names the statement and the row it was given.
 */
#include "statements/column_headings.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace venra {
namespace {

// Indices into Places::at, in the order the headings are handed to the table.
enum Column : std::size_t { kDate, kNarration, kReference, kWithdrawal, kBalance };

const TableHeadings& headings() {
  // Reference, with its variant "Ref No.", is the heading a row may lack: the third case finds no
  // column for it and still succeeds.
  static const TableHeadings table({{"Date"}, {"Narration"}, {"Chq./Ref.No.", {"Ref No."}, false},
                                    {"Withdrawal Amt."}, {"Closing Balance"}},
                                   2);
  return table;
}

Result<TableHeadings::Places> places_of(const std::vector<std::string>& row) {
  // 17 is the row number that the error messages name.
  return headings().places("Test statement", 17, row.size(), [&](std::size_t i) { return std::string_view(row[i]); });
}

bool heads(const std::vector<std::string>& row) {
  return headings().heads(row.size(), [&](std::size_t i) { return std::string_view(row[i]); });
}

TEST(TableHeadings, PlacesColumnsWhereverTheRowStartsAndInAnyOrder) {
  const struct {
    std::vector<std::string> row;
    std::vector<std::optional<std::size_t>> expected;  // date, narration, reference, withdrawal, balance
    const char* why;
  } cases[] = {
      {{"Date", "Narration", "Chq./Ref.No.", "Withdrawal Amt.", "Closing Balance"}, {0, 1, 2, 3, 4}, "as printed"},
      {{"", "Date", "Narration", "Chq./Ref.No.", "Withdrawal Amt.", "Closing Balance"}, {1, 2, 3, 4, 5},
       "one column right of a title"},
      {{"Closing Balance", "Withdrawal Amt", "Value Dt", "NARRATION", " date "}, {4, 3, std::nullopt, 1, 0},
       "any order, case and stop; an unknown column passed over, an optional one absent"},
      {{"Date", "Narration", "Ref No.", "Withdrawal  Amt.", "Closing Balance (INR)"}, {0, 1, 2, 3, 4},
       "a variant, doubled blanks and a bracketed unit"},
  };
  for (const auto& c : cases) {
    // Every row here must first count as a heading before its columns are placed.
    EXPECT_TRUE(heads(c.row)) << c.why;
    auto found = places_of(c.row);
    ASSERT_TRUE(found.ok()) << c.why;
    EXPECT_EQ(found.value().at, c.expected) << c.why;
  }
}

TEST(TableHeadings, RowWithoutAnAnchorIsNoHeading) {
  // The first row lacks "Narration"; the second is a data row, not headings.
  EXPECT_FALSE(heads({"Date", "Particulars", "Withdrawal Amt.", "Closing Balance"}));
  EXPECT_FALSE(heads({"01/04/24", "UPI-RAVI", "250.00", "9750.00"}));
}

TEST(TableHeadings, MissingNeededHeadingNamesTheRowAndTheHeading) {
  auto found = places_of({"Date", "Narration", "Withdrawal Amt.", "Remarks"});
  ASSERT_FALSE(found.ok());
  // The message names the missing heading as the table prints it, not as the row misspells or
  // omits it.
  EXPECT_EQ(found.error().text, "Test statement row 17: the table heading has no 'Closing Balance' column");
}

TEST(TableHeadings, TitleThatGoesOn) {
  // With the last flag set, a cell may start with the title or its variant and go on. "Debit Amt"
  // fails because it does not begin with either.
  static const TableHeadings table({{"Amt", {"Amount"}, true, true}}, 1);
  const auto reads = [&](std::string_view cell) { return table.reads_as(cell, 0); };
  EXPECT_TRUE(reads("Amt (in Rs.)"));
  EXPECT_TRUE(reads("AMOUNT DUE"));
  EXPECT_FALSE(reads("Debit Amt"));
}

}  // namespace
}  // namespace venra
