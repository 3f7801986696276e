/*
 * Checks how positioned glyphs become text lines and words. group_text_lines and
 * group_placed_text_lines gather glyphs whose y0 stays within a tolerance of a line's running
 * mean, emit lines top first and order each line by x0. They spell a blank where a gap reaches
 * about a quarter of the next glyph's height. line_words and join_glyph_words split a line into
 * placed words, keep_upright_chars drops rotated glyphs, and insertion_sort_by_x orders glyph
 * pointers stably, even when a value is no number.
 */
#include <gtest/gtest.h>

#include <limits>

#include "decode/pdf/lines.hpp"

namespace venra {
namespace {

// Glyph texts are views: every caller passes a literal.
PositionedChar glyph(std::string_view text, double x0, double y0, double width = 5, double height = 10) {
  // Glyphs are upright, five wide and ten tall unless told otherwise, so a glyph at x0 10 ends at
  // 15.
  return PositionedChar{text, x0, y0, x0 + width, y0 + height, true};
}

std::vector<std::string> texts(const std::vector<TextLine>& lines) {
  std::vector<std::string> out;
  for (const auto& line : lines) out.push_back(line.text);
  return out;
}

TEST(TextLineGrouping, GathersByRunningMeanAndEmitsTopLineFirst) {
  EXPECT_TRUE(group_text_lines({}, 2.0).empty());

  // 100, 101.9 and 102.5 join (the mean reaches 100.95 before the third);
  // 103.5 is more than 2.0 from the mean of about 101.47.
  const std::vector<PositionedChar> glyphs = {glyph("d", 30, 103.5), glyph("c", 20, 102.5), glyph("b", 10, 101.9),
                                              glyph("a", 0, 100)};
  const auto placed = group_placed_text_lines(glyphs, 2.0);
  ASSERT_EQ(placed.size(), 2u);
  EXPECT_EQ(placed[0].text, "a b c");
  EXPECT_NEAR(placed[0].y, (100 + 101.9 + 102.5) / 3, 1e-9);
  EXPECT_EQ(placed[1].text, "d");
  EXPECT_DOUBLE_EQ(placed[1].y, 103.5) << "a single glyph's line sits at its y0";

  // Exactly the tolerance away from the mean still joins.
  EXPECT_EQ(group_text_lines({glyph("a", 0, 100), glyph("b", 5, 102)}, 2.0).size(), 1u);
  // Two lines close together merge, their glyphs interleaved by x0.
  EXPECT_EQ(texts(group_text_lines({glyph("1", 0, 100), glyph("3", 10, 100), glyph("2", 5, 101.5)}, 2.0)),
            std::vector<std::string>{"123"});
  // A line of blanks stays, with an empty text.
  EXPECT_EQ(texts(group_text_lines({glyph("a", 0, 100), glyph(" ", 0, 200), glyph(" ", 5, 200)}, 2.0)),
            (std::vector<std::string>{"a", ""}));
}

TEST(TextLineGrouping, SpellsGapsAgainstTheHeightOfTheGlyphAfterThem) {
  struct Case {
    double b_x0, b_height;
    const char* text;
    const char* why;
  };
  const Case cases[] = {
      {18.6, 10, "A B", "a gap over a quarter of B's height"},
      {18.5, 10, "A B", "a gap of a quarter: a serif blank's width"},
      {18.46, 10, "A B", "a hair short of a quarter, as a producer rounds"},
      {18.4, 10, "AB", "a gap short of a quarter"},
      {18.6, 12, "AB", "a taller B raises the threshold to 3"},
      {12, 10, "AB", "overlapping glyphs"},
  };
  for (const Case& c : cases) {
    // A is six wide from x0 10, so its right edge is 16 and the gap is B's x0 minus 16: 18.6 gives
    // 2.6 against a quarter of 10, which is 2.5, while 18.4 gives 2.4.
    const auto lines = group_text_lines({glyph("A", 10, 100, 6), glyph("B", c.b_x0, 100, 5, c.b_height)}, 2.0);
    ASSERT_EQ(lines.size(), 1u) << c.why;
    EXPECT_EQ(lines[0].text, c.text) << c.why;
  }
}

TEST(TextLineGrouping, OrdersEachLineLeftToRightAndKeepsEveryGlyph) {
  // Painted right to left, and the bold effect paints "b" twice.
  const auto lines = group_text_lines(
      {glyph("c", 10, 100), glyph("b", 5, 100), glyph("b", 5, 100), glyph("a", 0, 100), glyph(" ", 20, 100)}, 2.0);
  ASSERT_EQ(lines.size(), 1u);
  // The trailing blank glyph adds nothing to the text, yet chars keeps all five glyphs, the
  // doubled b included, with a first.
  EXPECT_EQ(lines[0].text, "abbc");
  ASSERT_EQ(lines[0].chars.size(), 5u);
  EXPECT_EQ(lines[0].chars.front().text, "a");
}

TEST(TextLineGrouping, ValuesThatAreNoNumberNeitherCrashNorJoin) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const auto lines = group_text_lines({glyph("a", 0, 100), glyph("x", 3, nan), glyph("b", nan, 100)}, 2.0);
  std::size_t total = 0;
  for (const auto& line : lines) total += line.chars.size();
  EXPECT_EQ(total, 3u);
  for (const auto& line : lines) {
    for (const auto& c : line.chars) {
      if (c.text == "x") {
        EXPECT_EQ(line.chars.size(), 1u) << "a y0 that is no number joins no line";
      }
    }
  }
  // An x0 that is no number compares equal to every other, which no
  // sorted-order shortcut may take for sorted: the merges decide, the same
  // every time.
  const auto merged = group_text_lines({glyph("a", 10, 100), glyph("b", nan, 100), glyph("c", 0, 100)}, 2.0);
  ASSERT_EQ(merged.size(), 1u);
  std::string order;
  for (const auto& c : merged[0].chars) order += c.text;
  // An insertion sort would stop c behind b, since 0 < NaN is false, and give abc. The expected
  // cab is the order the line grouping settles on for this input.
  EXPECT_EQ(order, "cab");
}

TEST(LineWords, AreTheLinesPiecesWithTheirPlaces) {
  struct Case {
    std::vector<PositionedChar> glyphs;
    std::vector<std::string> words;
    const char* why;
  };
  // A ends at 15, so B at 17.6 leaves a gap of 2.6, over a quarter of its height of 10, while B at
  // 15 leaves none. The glyph "a b" is 15 wide and ends at 25, where c starts, so its inner blank
  // parts a from bc.
  const Case cases[] = {
      {{glyph("1", 10, 0), glyph(".", 15, 0), glyph(" ", 20, 0), glyph("C", 25, 0), glyph("R", 30, 0)},
       {"1.", "CR"},
       "a blank glyph parts words"},
      {{glyph("A", 10, 0), glyph("B", 17.6, 0)}, {"A", "B"}, "a gap as wide as a blank parts them too"},
      {{glyph("A", 10, 0), glyph("B", 15, 0)}, {"AB"}, "touching glyphs make one word"},
      {{glyph("a b", 10, 0, 15), glyph("c", 25, 0)}, {"a", "bc"}, "a blank inside a glyph's text"},
      {{glyph(" ", 10, 0), glyph(" ", 15, 0)}, {}, "blanks alone make no word"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> words;
    for (const LineWord& word : line_words(c.glyphs)) words.push_back(word.text);
    EXPECT_EQ(words, c.words) << c.why;
    // The words are the pieces of the line's text.
    std::string joined;
    // The expected words joined by single blanks must equal join_glyph_words' text, so a line's
    // words and its text agree piece for piece.
    for (const std::string& word : c.words) joined += (joined.empty() ? "" : " ") + word;
    EXPECT_EQ(join_glyph_words(c.glyphs), joined) << c.why;
  }
  // B is eight wide from 14, overlaps A and ends at 22, so A and B form one word spanning 10 to
  // 22. C at 40 stands alone, from 40 to 45.
  const auto words = line_words(std::vector<PositionedChar>{glyph("A", 10, 0), glyph("B", 14, 0, 8), glyph("C", 40, 0)});
  ASSERT_EQ(words.size(), 2u);
  EXPECT_EQ((std::pair{words[0].x0, words[0].x1}), (std::pair{10.0, 22.0}));
  EXPECT_EQ((std::pair{words[1].x0, words[1].x1}), (std::pair{40.0, 45.0}));
}

TEST(UprightGlyphs, RotatedGlyphsAreDropped) {
  std::vector<PositionedChar> glyphs = {glyph("a", 10, 0), glyph("b", 15, 0)};
  glyphs[0].upright = false;
  // Only b keeps its upright flag, so it alone survives.
  auto kept = keep_upright_chars(glyphs);
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(kept[0].text, "b");
}

TEST(InsertionSortByX, IsStableAndMovesOnlyOnStrictlyLess) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  std::vector<PositionedChar> items = {glyph("30", 30, 0), glyph("10a", 10, 0), glyph("20", 20, 0),
                                       glyph("10b", 10, 0)};
  std::vector<PositionedChar*> refs;
  for (auto& item : items) refs.push_back(&item);
  // The two glyphs at x0 10 keep their input order, 10a before 10b.
  insertion_sort_by_x(refs);
  std::vector<std::string> order;
  for (auto* ref : refs) order.push_back(std::string(ref->text));
  EXPECT_EQ(order, (std::vector<std::string>{"10a", "10b", "20", "30"}));
  EXPECT_EQ(items[0].text, "30") << "the items themselves stay where they are";

  std::vector<PositionedChar> with_nan = {glyph("n", nan, 0), glyph("5", 5, 0)};
  std::vector<PositionedChar*> nan_refs = {&with_nan[0], &with_nan[1]};
  // 5 < NaN is false, so the glyph at 5 never moves ahead of n.
  insertion_sort_by_x(nan_refs);
  EXPECT_EQ(nan_refs[0]->text, "n") << "no number: the input order stands";
}

}  // namespace
}  // namespace venra
