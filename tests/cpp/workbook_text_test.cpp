#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <limits>
#include <optional>

#include "base/numbers.hpp"
#include "decode/workbook/readers.hpp"
#include "decode/workbook/workbook.hpp"
#include "pipeline/context.hpp"
#include "case_names.hpp"

namespace venra {
namespace {

struct TextCase {
  Cell cell;
  std::string text;
  const char* why;
};

class CellTextCase : public ::testing::TestWithParam<TextCase> {};

TEST_P(CellTextCase, ShowsTheDisplayText) { EXPECT_EQ(cell_text(GetParam().cell), GetParam().text) << GetParam().why; }

INSTANTIATE_TEST_SUITE_P(
    Table, CellTextCase,
    ::testing::Values(
        TextCase{Cell(std::int64_t{-5}), "-5", "integer with sign"},
        TextCase{Cell(25000.0), "25000", "whole float has no point"},
        TextCase{Cell(1234.56), "1234.56", "shortest round trip"},
        TextCase{Cell(0.1), "0.1", "not 0.1000000000000000055"},
        TextCase{Cell(-0.0), "-0", "negative zero keeps its sign"},
        TextCase{Cell(1e21), "1000000000000000000000", "no exponent for large values"},
        TextCase{Cell(1.5e-7), "0.00000015", "no exponent for small values"},
        TextCase{Cell(-1.2345e-5), "-0.000012345", "negative small"},
        TextCase{Cell(187.01), "187.01", "amount in hundredths"},
        TextCase{Cell(-0.05), "-0.05", "negative hundredths below one"},
        TextCase{Cell(99850.5), "99850.5", "a trailing zero is dropped"},
        TextCase{Cell(1e6), "1000000", "whole amount"},
        TextCase{Cell(0.1 + 0.2), "0.3", "a sum's binary noise shows as the hundredths the sheet shows"},
        TextCase{Cell(92069.26000000001), "92069.26", "a formula's balance, one unit off"},
        TextCase{Cell(285200.20999999996), "285200.21", "noise below the figure"},
        TextCase{Cell(-7515.049999999999), "-7515.05", "noise on a negative figure"},
        TextCase{Cell(0.30000000000000165), "0.300000000000002", "further off than noise: 15 significant digits"},
        TextCase{Cell(2.0 / 3.0), "0.666666666666667", "no more digits than a sheet shows"},
        // A running balance summed down 200 rows drifts tens of units from
        // its figure; the format's two places show the figure.
        TextCase{Cell::shown(92069.66 + 60 * 1.4551915228366852e-11, 2u), "92069.66", "drift under a two-place format"},
        TextCase{Cell::shown(1234.5600000001, 2u), "1234.56", "noise past the hundredths rounds to the places"},
        TextCase{Cell::shown(85000.000001, 0u), "85000", "noise rounds away under a format of no places"},
        TextCase{Cell::shown(1234.5599999999, 2u), "1234.56", "noise below the figure rounds up to it"},
        // Rounding that would move the figure by 0.00001 or more hides digits
        // the cell holds: they are kept.
        TextCase{Cell::shown(85000.35, 0u), "85000.35", "paise under \"#,##0\""},
        TextCase{Cell::shown(0.4, 0u), "0.4", "paise below a rupee under \"#,##0\""},
        TextCase{Cell::shown(12.34, 1u), "12.34", "paise under \"#,##0.0\""},
        TextCase{Cell::shown(123456789.125, 2u), "123456789.125", "a third place under a two-place format"},
        TextCase{Cell::shown(1.00001, 0u), "1.00001", "a move of exactly 0.00001 is no noise"},
        TextCase{Cell::shown(-0.000001, 2u), "0", "a figure rounded away has no sign"},
        TextCase{Cell::shown(0.1, 2u), "0.1", "no noise: as stored, without padding zeros"},
        TextCase{Cell::shown(0.125, 4u), "0.125", "a percentage's places"},
        TextCase{Cell(12.345), "12.345", "thousandths are no noise"},
        TextCase{Cell(1099511627776.25), "1099511627776.25", "beyond the hundredths range"},
        TextCase{Cell(std::numeric_limits<double>::quiet_NaN()), "NaN", "not-a-number"},
        TextCase{Cell(-std::numeric_limits<double>::infinity()), "-inf", "negative infinity"},
        TextCase{Cell(DateTimeSerial{45292, DateSystem::from_1900, false}), "45292", "a date shows its serial"},
        TextCase{Cell(DateTimeSerial{45292.75, DateSystem::from_1904, false}), "45292.75", "date with time"},
        TextCase{Cell(true), "true", "boolean"},
        TextCase{Cell(CellError::na), "#N/A", "error code"},
        TextCase{Cell(CellError::div0), "#DIV/0!", "error code"},
        TextCase{Cell(IsoDuration{"PT12H30M00S"}), "PT12H30M00S", "ISO texts unchanged"},
        TextCase{Cell(), "", "empty"}),
    NamedBy<&TextCase::why>{});

// The shortest fixed-notation round trip is the display text of any float
// that needs no exponent; amounts take a quicker road, which must agree.
// Every amount up to 3000.00, then random hundredths up to 2^44 (past the
// quick range) and thousandths, which are no amounts.
std::vector<double> amount_like_values() {
  std::vector<double> values;
  for (std::int64_t cents = 0; cents <= 300000; ++cents) values.push_back(static_cast<double>(cents) / 100.0);
  std::uint64_t state = 0x9e3779b97f4a7c15u;
  for (int i = 0; i < 200000; ++i) {
    state = state * 6364136223846793005u + 1442695040888963407u;
    const auto cents = static_cast<std::int64_t>(state >> 20);
    values.push_back(static_cast<double>(cents) / 100.0);
    values.push_back(static_cast<double>(cents % 1000000) / 1000.0);
  }
  return values;
}

TEST(FloatText, AmountsAgreeWithTheShortestRoundTrip) {
  const auto shortest = [](double value) {
    char buffer[512];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    return std::string(buffer, result.ptr);
  };
  for (const double value : amount_like_values()) {
    ASSERT_EQ(float_text(value), shortest(value)) << value;
    ASSERT_EQ(float_text(-value), shortest(-value)) << value;
  }
}

// Readers take a number cell's money from its value where they can; that road
// must give the decimal the text road gives, digit for digit and place for
// place (a figure's scale shows in the output), and leave every cell it is
// not sure of to the text road.
TEST(NumberCellDecimal, AgreesWithParsingTheDisplayText) {
  std::vector<Cell> cells;
  for (const double value : amount_like_values()) cells.emplace_back(value);
  cells.push_back(Cell::shown(123456789.125, 2u));
  cells.push_back(Cell::shown(12.5, 0u));
  cells.push_back(Cell::shown(85000.35, 0u));
  cells.push_back(Cell::shown(1234.5600000001, 2u));
  cells.push_back(Cell::shown(-0.000001, 2u));
  cells.push_back(Cell::shown(92069.66 + 60 * 1.4551915228366852e-11, 2u));
  for (const double odd : {-0.0, 0.1 + 0.2, 0.30000000000000165, 2.0 / 3.0, 92069.26000000001, 285200.20999999996, 1e-7, 0.005, 1099511627775.99, 1099511627776.0, 9007199254740993.0,
                           1e21, 1e30, 1e300, 5e-324, std::numeric_limits<double>::quiet_NaN(),
                           std::numeric_limits<double>::infinity()}) {
    cells.emplace_back(odd);
  }
  for (const std::int64_t whole : {std::numeric_limits<std::int64_t>::min(), std::int64_t{-1}, std::int64_t{0},
                                   std::int64_t{1234567890123}, std::numeric_limits<std::int64_t>::max()}) {
    cells.emplace_back(whole);
  }
  std::size_t taken = 0;
  const auto negated = [](const Cell& cell) {
    if (cell.kind() == CellKind::number) return Cell::shown(-cell.number(), cell.shown_places());
    return cell.integer() == std::numeric_limits<std::int64_t>::min() ? cell : Cell(-cell.integer());
  };
  for (const Cell& base : cells) {
    for (const Cell& cell : {base, negated(base)}) {
      const auto by_text = parse_decimal_text(cell_text(cell));
      const auto by_value = number_cell_decimal(cell);
      if (!by_value) continue;
      ++taken;
      ASSERT_TRUE(by_text) << cell_text(cell);
      ASSERT_EQ(by_value->mantissa(), by_text->mantissa()) << cell_text(cell);
      ASSERT_EQ(by_value->scale(), by_text->scale()) << cell_text(cell);
      ASSERT_EQ(by_value->is_negative(), by_text->is_negative()) << cell_text(cell);
    }
  }
  EXPECT_GT(taken, cells.size());  // the amounts do take the quick road
}

TEST(NumberCellDecimal, LeavesTheRestToTheText) {
  struct Case {
    Cell cell;
    const char* why;
  };
  const Case cases[] = {
      {Cell(1099511627776.0), "whole beyond the hundredths range"},
      {Cell(1e30), "beyond the decimal range: an unreadable amount, as before"},
      {Cell(std::numeric_limits<double>::quiet_NaN()), "NaN"},
      {Cell(-std::numeric_limits<double>::infinity()), "infinity"},
      {Cell(DateTimeSerial{45292, DateSystem::from_1900, false}), "a date prints its serial"},
      {Cell(std::string("1,250.00")), "a text"},
      {Cell(true), "a boolean"},
      {Cell(), "an empty cell"},
  };
  for (const auto& c : cases) EXPECT_EQ(number_cell_decimal(c.cell), std::nullopt) << c.why;
}

Cell text(std::string value) { return Cell(std::move(value)); }

TEST(RowTexts, ThreeCleaningGrades) {
  const std::vector<Cell> row{text(std::string(" Balance\0", 9)), text("\u00a0Dr\u2003"), Cell(12.5)};
  EXPECT_EQ(row_cell_texts(row), (std::vector<std::string>{std::string(" Balance\0", 9), "\u00a0Dr\u2003", "12.5"}));
  EXPECT_EQ(row_cell_texts_trimmed(row), (std::vector<std::string>{std::string("Balance\0", 8), "Dr", "12.5"}));
  EXPECT_EQ(row_cell_texts_clean(row), (std::vector<std::string>{"Balance", "Dr", "12.5"}));
}

// A reader refills one vector row after row: whatever the cell below a long
// text holds (nothing, a number, an ISO text with blanks), the refilled text
// must be what a fresh vector gets.
TEST(RowTexts, RefillingLeavesNothingOfThePreviousRow) {
  const std::vector<Cell> first{text("  a long narration past the small-string buffer  "), text("x"), text("y"),
                                text("z")};
  const std::vector<Cell> second{Cell(), Cell(-0.0), Cell(IsoDateTime{" 2024-01-05\u00a0"}), Cell(CellError::na)};
  using Fill = void (*)(std::span<const Cell>, std::vector<std::string>&);
  using Fresh = std::vector<std::string> (*)(std::span<const Cell>);
  const std::pair<Fill, Fresh> grades[] = {{&row_cell_texts, &row_cell_texts},
                                           {&row_cell_texts_trimmed, &row_cell_texts_trimmed},
                                           {&row_cell_texts_clean, &row_cell_texts_clean}};
  for (const auto& [fill, fresh] : grades) {
    std::vector<std::string> texts;
    fill(first, texts);
    fill(second, texts);
    EXPECT_EQ(texts, fresh(second));
  }
  std::vector<std::string> texts;
  row_cell_texts_clean(first, texts);
  row_cell_texts_clean(second, texts);
  EXPECT_EQ(texts, (std::vector<std::string>{"", "-0", "2024-01-05", "#N/A"}));
  RowTexts views(TextGrade::clean);
  views.start(first);
  views.all();
  views.start(second);
  const auto viewed = views.all();
  EXPECT_EQ(std::vector<std::string>(viewed.begin(), viewed.end()), texts);
  const std::vector<Cell> nul{text(std::string(" Dr\0", 4))};
  views.start(nul);
  EXPECT_EQ(views.all().front(), "Dr");
}

// Texts are written only when asked for, so a cell asked for alone, after
// another row filled the same slot, must read as the whole row would, at
// either grade.
TEST(RowTexts, TextsAskedForOneAtATime) {
  const std::vector<Cell> first{text("  narration  "), Cell(1234.5), text(std::string(" a\0b ", 5))};
  const std::vector<Cell> second{Cell(-0.0), text(std::string(" x\0", 3)), Cell(CellError::na),
                                 Cell(IsoDateTime{" 2024-01-05 "})};
  using Fresh = std::vector<std::string> (*)(std::span<const Cell>);
  for (const auto& [grade, fresh] : {std::pair<TextGrade, Fresh>{TextGrade::clean, &row_cell_texts_clean},
                                     std::pair<TextGrade, Fresh>{TextGrade::trimmed, &row_cell_texts_trimmed}}) {
    RowTexts views(grade);
    views.start(first);
    EXPECT_EQ(views[1], "1234.5");
    EXPECT_EQ(views[2], fresh(first)[2]);
    views.start(second);
    EXPECT_EQ(views[2], "#N/A");
    EXPECT_EQ(views[0], "-0");
    EXPECT_EQ(views[1], fresh(second)[1]);
    const auto all = views.all();
    EXPECT_EQ(std::vector<std::string>(all.begin(), all.end()), fresh(second));
    views.start(first);  // a narrower row after a wider one
    const auto again = views.all();
    EXPECT_EQ(std::vector<std::string>(again.begin(), again.end()), fresh(first));
  }
}

TEST(HeadText, OneUpperCasedLinePerNonemptyCell) {
  EXPECT_EQ(workbook_head_text(Workbook{}, 40), "");
  Workbook empty_sheet{{Sheet{"S", {}, {}, {}}}};
  EXPECT_EQ(workbook_head_text(empty_sheet, 40), "");

  SheetBuilder builder("S");
  builder.add(0, 0, text("Statement of account"));
  builder.add(0, 2, text("stra\u00dfe"));
  builder.add(2, 1, Cell(std::int64_t{7}));
  builder.add(3, 0, text("beyond the head"));
  WorkbookTotals total;
  auto sheet = builder.finish(total);
  ASSERT_TRUE(sheet.ok());
  const Workbook workbook{{std::move(sheet).value()}};
  EXPECT_EQ(workbook_head_text(workbook, 3), "STATEMENT OF ACCOUNT\nSTRASSE\n7\n");
  EXPECT_EQ(workbook_head_text(workbook, 1), "STATEMENT OF ACCOUNT\nSTRASSE\n");
}

TEST(SheetBuilderRange, BoundingBoxOfValuesWithBlankRowsKept) {
  SheetBuilder builder("S");
  builder.add(5, 3, Cell());  // formatting only
  builder.add(2, 4, Cell(1.0));
  builder.add(4, 2, text("x"));
  WorkbookTotals total;
  auto sheet = builder.finish(total);
  ASSERT_TRUE(sheet.ok());
  EXPECT_EQ(sheet->start, (CellPosition{2, 2}));
  EXPECT_EQ(sheet->end, (CellPosition{4, 4}));
  ASSERT_EQ(sheet->row_count(), 3u);
  EXPECT_TRUE(sheet->row(1)[0].is_empty());
  EXPECT_EQ(cell_text(sheet->row(0)[2]), "1");
  EXPECT_EQ(cell_text(sheet->row(2)[0]), "x");
  EXPECT_EQ(sheet->rows().size(), 3u);
}

// A declared box is only a hint: values beyond it, and a box larger than the
// used range, must give the same sheet as no hint at all.
TEST(SheetBuilderRange, DeclaredBoxDoesNotChangeTheSheet) {
  struct Case {
    CellPosition first, last;
    const char* why;
  };
  for (const Case& hint : {Case{{0, 0}, {9, 9}, "box wider than the values: cropped in place"},
                           Case{{2, 2}, {3, 3}, "a value outside the box: collected instead"},
                           Case{{0, 0}, {999, 999}, "box too large for the input: ignored"}}) {
    SheetBuilder builder("S");
    builder.expect(hint.first, hint.last, 4096);
    builder.add(2, 3, text("a"));
    builder.add(3, 2, Cell(2.0));
    builder.add(2, 3, text("b"));  // a later value for the same cell wins
    builder.add(5, 4, Cell(true));
    WorkbookTotals total;
    auto sheet = builder.finish(total);
    ASSERT_TRUE(sheet.ok()) << hint.why;
    EXPECT_EQ(sheet->start, (CellPosition{2, 2})) << hint.why;
    EXPECT_EQ(sheet->end, (CellPosition{5, 4})) << hint.why;
    std::vector<std::string> texts;
    for (const auto& row : sheet->rows()) {
      for (const std::string& t : row_cell_texts(row)) texts.push_back(t);
    }
    EXPECT_EQ(texts, (std::vector<std::string>{"", "b", "", "2", "", "", "", "", "", "", "", "true"})) << hint.why;
  }
}

TEST(SheetBuilderRange, RangeBeyondTheCapIsRefused) {
  SheetBuilder builder("Huge");
  EXPECT_TRUE(builder.add(0, 0, Cell(1.0)));
  EXPECT_FALSE(builder.add(1'000'000, 16'000, Cell(1.0)));
  WorkbookTotals total;
  auto sheet = builder.finish(total);
  ASSERT_FALSE(sheet.ok());
  EXPECT_TRUE(sheet.error().over_limit);
}

// The workbook's caps bind while a later sheet is read, before its cells are
// all held next to the earlier sheets', and as much when the sheet declares
// a box its values fall in as when they are collected one by one.
TEST(SheetBuilderRange, EarlierSheetsLeaveTheirShareOfTheWorkbookCaps) {
  struct Case {
    WorkbookTotals earlier;
    Cell second_value;
    const char* message;
  };
  const Case cases[] = {
      {{kWorkbookCells.floor - 1, 0}, Cell(2.0),
       "Failed to open workbook: the used ranges of its sheets hold more than 2000000 cells"},
      {{0, kWorkbookTextBytes.floor - 1}, Cell(std::string("ab")),
       "Failed to open workbook: the texts of its sheets hold more than 128 MiB"},
      {{0, kWorkbookTextBytes.floor - 1}, Cell::viewing(CellKind::text, "ab"),
       "Failed to open workbook: the texts of its sheets hold more than 128 MiB"},
  };
  for (const Case& c : cases) {
    for (const bool boxed : {false, true}) {
      SCOPED_TRACE(boxed ? "in a declared box" : "no box declared");
      SheetBuilder builder("Later", c.earlier);
      if (boxed) builder.expect({0, 0}, {1, 1}, 4096);
      EXPECT_TRUE(builder.add(0, 0, Cell(1.0))) << c.message;
      EXPECT_FALSE(builder.add(0, 1, c.second_value)) << c.message;
      WorkbookTotals totals = c.earlier;
      auto sheet = builder.finish(totals);
      ASSERT_FALSE(sheet.ok()) << c.message;
      EXPECT_TRUE(sheet.error().over_limit);
      EXPECT_EQ(sheet.error().text, c.message);
    }
  }
}

// A sheet's cells view texts in a store that the sheet shares: the texts must
// survive the builder, copies of the sheet, and the original's end, whether a
// text sits in a shared block or takes a block of its own.
TEST(SheetTexts, OutliveTheBuilderAndTheOriginalSheet) {
  const std::string long_text(40'000, 'x');
  std::optional<Sheet> copy;
  {
    SheetBuilder builder("S");
    Cell owned(std::string("short"));
    builder.add(0, 0, owned);
    builder.add_text(0, 1, long_text);
    builder.add_text(1, 0, "");  // an empty text is a value
    builder.add(1, 1, Cell(IsoDateTime{"2024-04-01"}));
    WorkbookTotals total;
    auto sheet = builder.finish(total);
    ASSERT_TRUE(sheet.ok());
    copy = sheet.value();
  }
  const Sheet moved = std::move(*copy);
  copy.reset();
  ASSERT_EQ(moved.row_count(), 2u);
  EXPECT_EQ(moved.row(0)[0].text(), "short");
  EXPECT_EQ(moved.row(0)[1].text(), long_text);
  EXPECT_EQ(moved.row(1)[0].kind(), CellKind::text);
  EXPECT_EQ(moved.row(1)[1].kind(), CellKind::iso_date_time);
  EXPECT_EQ(moved.row(1)[1].text(), "2024-04-01");
}

// A cell on its own owns its text: copies are equal and independent.
TEST(SheetTexts, AStandaloneCellOwnsItsText) {
  std::optional<Cell> original(Cell(std::string("Opening Balance")));
  Cell copy = *original;
  Cell assigned(1.0);
  assigned = copy;
  original.reset();
  EXPECT_EQ(copy, Cell(std::string_view("Opening Balance")));
  EXPECT_EQ(assigned.text(), "Opening Balance");
  EXPECT_NE(Cell(DateTimeSerial{1, DateSystem::from_1904, false}), Cell(DateTimeSerial{1, DateSystem::from_1900, false}));
  EXPECT_EQ(Cell(DateTimeSerial{1, DateSystem::from_1904, true}).date_time(),
            (DateTimeSerial{1, DateSystem::from_1904, true}));
}

struct FormatCase {
  const char* code;
  FormatKind kind;
  std::optional<unsigned> places;  // shown by a plain format; none where it fixes none
};

class FormatCodeCase : public ::testing::TestWithParam<FormatCase> {};

TEST_P(FormatCodeCase, KindAndShownPlaces) {
  const NumberFormat format = number_format_of_code(GetParam().code);
  EXPECT_EQ(format.kind, GetParam().kind) << GetParam().code;
  EXPECT_EQ(format.places, GetParam().places) << GetParam().code;
}

INSTANTIATE_TEST_SUITE_P(
    Table, FormatCodeCase,
    ::testing::Values(FormatCase{"dd/mm/yyyy", FormatKind::date, {}}, FormatCase{"[$-409]d-mmm-yy;@", FormatKind::date, {}},
                      FormatCase{"hh:mm AM/PM", FormatKind::date, {}}, FormatCase{"[h]:mm:ss", FormatKind::duration, {}},
                      FormatCase{"[mm]:ss", FormatKind::duration, {}}, FormatCase{"General", FormatKind::plain, {}},
                      FormatCase{"#,##0.00 \"Dr\"", FormatKind::plain, 2u},
                      FormatCase{"[Red]#,##0.00", FormatKind::plain, 2u}, FormatCase{"0.00\\d", FormatKind::plain, 2u},
                      // An exponent, a fraction or text fixes no places; nor do thousands scaled away.
                      FormatCase{"0.00E+00", FormatKind::plain, {}}, FormatCase{"# ?/?", FormatKind::plain, {}},
                      FormatCase{"@", FormatKind::plain, {}}, FormatCase{"#,##0,", FormatKind::plain, {}},
                      // The first section decides; the sections after it are for negatives and zero.
                      FormatCase{"_(* #,##0_);_(* (#,##0);_(* \"-\"_);_(@_)", FormatKind::plain, 0u},
                      FormatCase{"#,##0.00;[Red]-#,##0.000", FormatKind::plain, 2u},
                      FormatCase{"[$\u20b9-4009] #,##0.000", FormatKind::plain, 3u},
                      // A percentage shows the number times 100.
                      FormatCase{"0.0%", FormatKind::plain, 3u}, FormatCase{"0", FormatKind::plain, 0u}),
    NamedBy<&FormatCase::code>{});

TEST(OpenWorkbook, NonWorkbooksFailWithOneText) {
  for (const std::string& bytes : {std::string("random bytes that are no workbook"), std::string("%PDF-1.4\n%\xe2\xe3"),
                                   std::string("PK\x03\x04garbage", 10), std::string()}) {
    auto opened = open_workbook(bytes);
    ASSERT_FALSE(opened.ok());
    EXPECT_EQ(opened.error().tag, DecodeError::Tag::not_this_kind);
    EXPECT_EQ(opened.error().text, "Failed to open workbook: Cannot detect file format");
  }
}

TEST(CachedWorkbook, BuiltOnceAndErrorKept) {
  ParseContext context("not a workbook", std::nullopt, Container::unknown);
  auto first = cached_workbook(context);
  auto second = cached_workbook(context);
  ASSERT_FALSE(first.ok());
  ASSERT_FALSE(second.ok());
  EXPECT_EQ(second.error().text, first.error().text);
  EXPECT_TRUE(context.workbook_view.is_built());
}

}  // namespace
}  // namespace venra
