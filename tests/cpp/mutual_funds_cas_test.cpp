// The consolidated mutual-fund statement's stages on lines built glyph by
// glyph: scheme headings, the transaction table's columns, row
// classification, the unit-balance check and the walk over a statement.
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "base/numbers.hpp"
#include "mutual_funds/cas.hpp"
#include "case_names.hpp"

namespace venra {
namespace {

// Drives the consolidated account statement reader through lines laid out glyph by glyph: Cell
// runs become fixed-width glyphs (glyphs_of) and are grouped into one PlacedTextLine (line_of).
// row and table_heading put their cells at the same x positions, so the columns found from the
// heading split the rows. The heading, column, cell-splitting and classification tests each call
// one function. The transaction-block tests share a RowLevel and a warnings string that
// parse_transaction_block adds to across calls, and InvestorPan is fed folio_opens then
// first_scheme_opens for each folio, with finish last. The walk tests give parse_cas_lines pages
// of such lines, then read the account and the report's checks by position.
constexpr double kGlyphWidth = 5;

// Dereferences the parse result without a check, so it is given only literals that read as
// decimals; every expected figure in the file goes through it.
Decimal dec(std::string_view text) { return *parse_decimal_text(text); }

// A run of text starting at x; its characters become consecutive glyphs from there.
struct Cell {
  double x;
  std::string text;
};

// A glyph's text is a view; one byte of a cell's text lives here, for as long
// as the lines made of it.
std::string_view byte_text(char c) {
  // Built once, on the first call: one string holding each of the 256 byte values at its own
  // index, so a one-byte view into it outlives every line built from it.
  static const std::string bytes = [] {
    std::string all(256, '\0');
    for (int i = 0; i < 256; ++i) all[static_cast<std::size_t>(i)] = static_cast<char>(i);
    return all;
  }();
  // The cast to unsigned char keeps bytes above 127 at offsets 128 to 255 instead of a negative
  // offset.
  return std::string_view(bytes).substr(static_cast<unsigned char>(c), 1);
}

// A printed line: every character a glyph kGlyphWidth wide, blanks included.
std::vector<PositionedChar> glyphs_of(const std::vector<Cell>& cells, double y, double height = 10) {
  std::vector<PositionedChar> glyphs;
  for (const Cell& cell : cells) {
    for (std::size_t i = 0; i < cell.text.size(); ++i) {
      // Character i of a cell at x starts at x + 5i: "Amount" right-aligned at 340 starts at 310,
      // so its glyphs begin at 310, 315 and so on up to 335.
      double x = cell.x + kGlyphWidth * static_cast<double>(i);
      // Each glyph fills its 5-wide slot and the given height from y. Blanks inside a cell become
      // glyphs too, so a gap inside a cell is a blank glyph, while a gap between cells holds none.
      glyphs.push_back(PositionedChar{byte_text(cell.text[i]), x, y, x + kGlyphWidth, y + height, true});
    }
  }
  return glyphs;
}

PlacedTextLine line_of(const std::vector<Cell>& cells, double y = 100, double height = 10) {
  // Every glyph of one call shares y and height, so the grouping is expected to give back a single
  // line.
  auto lines = group_placed_text_lines(glyphs_of(cells, y, height), 2.0);
  // With no cells there are no glyphs and no line, and a default-constructed line is returned
  // instead of reading an empty vector.
  return lines.empty() ? PlacedTextLine{} : lines.front();
}

// One run at x = 40 and the default y of 100, for lines outside the table whose column positions
// do not matter.
PlacedTextLine text_line(std::string text) { return line_of({{40, std::move(text)}}); }

// A figure right-aligned on `right`.
Cell right(double right_edge, std::string text) {
  // Start is the right edge less 5 per character: right(395, "Units") starts at 370 and ends at
  // 395.
  return {right_edge - kGlyphWidth * static_cast<double>(text.size()), std::move(text)};
}

// The heading: Date 40-60, Transaction from 100, Amount ends at 340, Units
// at 395, Price at 455, then "Unit Balance".
PlacedTextLine table_heading() {
  // The right-aligned headings give Amount 310-340, Units 370-395 and Price 430-455; row puts its
  // figures on these same right edges, so they stand under them.
  return line_of({{40, "Date"}, {100, "Transaction"}, right(340, "Amount"), right(395, "Units"), right(455, "Price"),
                  {500, "Unit Balance"}});
}

PlacedTextLine row(std::string date, std::string description, std::string amount, std::string units,
                   std::string price = "", std::string balance = "") {
  std::vector<Cell> cells;
  // An empty field adds no cell, so the line has no glyphs there and the splitter finds that
  // column absent.
  if (!date.empty()) cells.push_back({40, date});
  if (!description.empty()) cells.push_back({100, description});
  if (!amount.empty()) cells.push_back(right(340, amount));
  if (!units.empty()) cells.push_back(right(395, units));
  if (!price.empty()) cells.push_back(right(455, price));
  // The balance ends at 555, inside the Unit Balance heading's span of 500 to 560.
  if (!balance.empty()) cells.push_back(right(555, balance));
  // Rows go through line_of at the same default y as the heading, so both share one layout.
  return line_of(cells);
}

// ---- Scheme header -----------------------------------------------------------

struct HeaderCase {
  const char* why;
  // The heading's printed lines, in order; an ISIN or nominee field may run from one line onto the
  // next.
  std::vector<std::string> lines;
  // Expected fields, nullopt where the heading must yield none.
  std::optional<std::string> isin, registrar, code, advisor;
  std::optional<std::vector<std::string>> nominees;
  // The expected scheme name after codes, fields and notes are cut and the words are recased.
  std::string name;
};

class SchemeHeader : public ::testing::TestWithParam<HeaderCase> {};

TEST_P(SchemeHeader, ReadsTheFieldsAndCleansTheName) {
  const HeaderCase& c = GetParam();
  // Folio and fund house are fixed, so each case varies only the heading lines.
  MutualFundHolding holding = parse_scheme_header("123/45", "Axis Mutual Fund", c.lines);
  // The scheme-level fields live under venra, so it must be present before they are read.
  ASSERT_TRUE(holding.venra);
  EXPECT_EQ(holding.isin, c.isin);
  EXPECT_EQ(holding.registrar, c.registrar);
  EXPECT_EQ(holding.schemeCode, c.code);
  EXPECT_EQ(holding.venra->advisor, c.advisor);
  EXPECT_EQ(holding.venra->nominees, c.nominees);
  EXPECT_EQ(holding.venra->schemeName, c.name);
}

using Names = std::vector<std::string>;

// Each case is named by its why text. The ISIN cases turn on length: INF209K01 plus BR9 from the
// next line makes the 12 characters of INF209K01BR9, while BR gives 11 and BR9Z gives 13, and
// neither of those is taken.
INSTANTIATE_TEST_SUITE_P(
    Cases, SchemeHeader,
    ::testing::Values(
        HeaderCase{"ISIN wrapped after the fragment; name cut at the holding-mode note",
                   {"B205RG-Aditya Birla Sun Life Liquid Fund - Growth (Non-Demat) - ISIN: INF209K01",
                    "BR9(Advisor: ARN-0001) Registrar : CAMS"},
                   "INF209K01BR9", "CAMS", "B205RG", "ARN-0001", std::nullopt,
                   "Aditya Birla Sun Life Liquid Fund - Growth"},
        HeaderCase{"a whole ISIN wins over a fragment elsewhere",
                   {"X1-Fund A - ISIN: INF20 and ISIN: INF209K01BR9"}, "INF209K01BR9", std::nullopt, "X1",
                   std::nullopt, std::nullopt, "Fund A - And Isin: Inf209k01br9"},
        HeaderCase{"a completion to 11 characters is no ISIN", {"X1-Fund ISIN: INF209K01", "BR("}, std::nullopt,
                   std::nullopt, "X1", std::nullopt, std::nullopt, "Fund Br"},
        HeaderCase{"a completion to 13 characters is no ISIN", {"X1-Fund ISIN: INF209K01", "BR9Z"}, std::nullopt,
                   std::nullopt, "X1", std::nullopt, std::nullopt, "Fund Br9z"},
        HeaderCase{"without a next line the rest is the next word of the text", {"X1-Fund ISIN: INF209K 01BR9 Growth"},
                   "INF209K01BR9", std::nullopt, "X1", std::nullopt, std::nullopt, "Fund 01br9 Growth"},
        HeaderCase{"the earlier registrar name wins", {"X1-Fund KARVY CAMS"}, std::nullopt, "KARVY", "X1",
                   std::nullopt, std::nullopt, "Fund Karvy Cams"},
        HeaderCase{"a registrar field", {"X1-Fund Registrar : KFINTECH"}, std::nullopt, "KFINTECH", "X1", std::nullopt,
                   std::nullopt, "Fund"},
        HeaderCase{"only the first nominee is read; every nominee field is cut",
                   {"X1-Fund Nominee 1: Priya Rao Nominee 2: Arjun Rao Nominee 3: Meena Rao"}, std::nullopt,
                   std::nullopt, "X1", std::nullopt, Names{"Priya Rao"}, "Fund"},
        HeaderCase{"without a holding-mode note nothing else cuts what the nominee fields leave",
                   {"HFCGR-HDFC FLEXI CAP FUND - REGULAR PLAN - GROWTH - ISIN: INF179K01608 Registrar : CAMS",
                    "Nominee 1: Jane Doe Nominee 2: John Roe"},
                   "INF179K01608", "CAMS", "HFCGR", std::nullopt, Names{"Jane Doe"},
                   "HDFC Flexi Cap Fund - Regular Plan - Growth"},
        HeaderCase{"initials, apostrophes and hyphens belong to the name and go with the cut",
                   {"X1-Fund Nominee 1: P. D'Souza-Rao Nominee 2: Dr. K. Rao Nominee 3: Mary-Ann O'Neil"},
                   std::nullopt, std::nullopt, "X1", std::nullopt, Names{"P. D'Souza-Rao"}, "Fund"},
        HeaderCase{"a nominee field stops at the next field's label",
                   {"X1-Fund Nominee 1: Jane Doe Registrar : CAMS Nominee 2: John Roe ISIN: INF179K01608"},
                   "INF179K01608", "CAMS", "X1", std::nullopt, std::nullopt, "Fund"},
        HeaderCase{"a character no name holds ends the field",
                   {"X1-Fund Nominee 1: Jane Doe * Growth"}, std::nullopt, std::nullopt, "X1", std::nullopt,
                   std::nullopt, "Fund * Growth"},
        HeaderCase{"an empty advisor is an empty text", {"X1-Fund (Advisor: )"}, std::nullopt, std::nullopt, "X1", "",
                   std::nullopt, "Fund"},
        HeaderCase{"the advisor pattern skips a registrar label and takes the name with it",
                   {"X1-Fund (Advisor: Registrar : CAMS)"}, std::nullopt, std::nullopt, "X1", "CAMS", std::nullopt,
                   "Fund"},
        HeaderCase{"pattern characters in the advisor's name are plain text; blanks before the bracket go with it",
                   {"X1-Fund (Advisor: ARN.1*+?  ) Growth"}, std::nullopt, std::nullopt, "X1", "ARN.1*+?",
                   std::nullopt, "Fund Growth"},
        HeaderCase{"only the advisor field is cut, not the same name printed before it",
                   {"X1-Fund ARN-7 (Advisor: ARN-7)"}, std::nullopt, std::nullopt, "X1", "ARN-7", std::nullopt,
                   "Fund Arn-7"},
        HeaderCase{"the name starts after the first printing of the code that a dash follows",
                   {"Note X1 here", "X1 - Fund"}, std::nullopt, std::nullopt, "X1", std::nullopt, std::nullopt,
                   "Fund"},
        HeaderCase{"a code of digits only does not count; the next line gives it",
                   {"12345 - Something", "AB12-SBI NIFTY ETF"}, std::nullopt, std::nullopt, "AB12", std::nullopt,
                   std::nullopt, "SBI NIFTY ETF"},
        HeaderCase{"capital words keep their punctuation; a leading bracket joins the core",
                   {"X1-ICICI PRUDENTIAL BLUECHIP FUND - IDCW, (IDCW) Plan -"}, std::nullopt, std::nullopt, "X1",
                   std::nullopt, std::nullopt, "ICICI Prudential Bluechip Fund - IDCW, (idcw) Plan"},
        HeaderCase{"a trailing comma goes, a closing bracket stays; former names go",
                   {"X1-Fund (Direct) (formerly Old Fund),"}, std::nullopt, std::nullopt, "X1", std::nullopt,
                   std::nullopt, "Fund (direct)"},
        HeaderCase{"a heading of only an ISIN has an empty name", {"ISIN: INF209K01BR9"}, "INF209K01BR9",
                   std::nullopt, std::nullopt, std::nullopt, std::nullopt, ""}),
    NamedBy<&HeaderCase::why>{});

// An empty fund house leaves amc unset, while an empty folio is still stored as an empty string.
// With no heading lines, venra is present and the name is empty.
TEST(SchemeHeaderInputs, AnEmptyFundHouseIsAbsentAndTheFolioIsCopiedEvenEmpty) {
  MutualFundHolding holding = parse_scheme_header("", "", {});
  EXPECT_FALSE(holding.amc);
  EXPECT_EQ(holding.folioNo, "");
  ASSERT_TRUE(holding.venra);
  EXPECT_EQ(holding.venra->schemeName, "");
  // A fund house that is not empty is stored as given.
  EXPECT_EQ(parse_scheme_header("9/1", "HDFC Mutual Fund", {}).amc, "HDFC Mutual Fund");
}

// ---- Columns -----------------------------------------------------------------

std::vector<std::pair<CasColumn, std::pair<double, double>>> spans(const std::vector<TransactionColumn>& columns) {
  std::vector<std::pair<CasColumn, std::pair<double, double>>> out;
  for (const auto& c : columns) out.push_back({c.name, {c.start, c.end}});
  return out;
}

TEST(TransactionColumns, HeadingEdgesPlaceTheColumns) {
  // The columns come from the heading line's glyph extents alone.
  auto columns = find_transaction_columns(table_heading());
  ASSERT_TRUE(columns);
  using C = CasColumn;
  // From table_heading, each figure column ends 3 past its heading's right edge (Amount 340 to
  // 343, Units 395 to 398, Price 455 to 458), and the next column starts there. Date starts 3
  // before its heading (40 to 37) and ends where Transaction starts (97).
  EXPECT_EQ(spans(*columns), (std::vector<std::pair<C, std::pair<double, double>>>{
                                 {C::Date, {37, 97}},
                                 {C::Transaction, {97, 275}},
                                 {C::Amount, {275, 343}},
                                 {C::Units, {343, 398}},
                                 {C::Price, {398, 458}},
                                 {C::Balance, {458, 1000}}}));

  // NAV stands in for Price; without either, Balance starts after Units.
  auto nav = find_transaction_columns(
      line_of({{40, "Date"}, {100, "Transaction"}, right(340, "Amount"), right(395, "Units"), right(465, "NAV"),
               {500, "Balance"}}));
  ASSERT_TRUE(nav);
  // NAV is right-aligned at 465, so the fifth column ends 3 past it, at 468.
  EXPECT_EQ(nav->at(4).end, 468);
  auto no_price = find_transaction_columns(
      line_of({{40, "Date"}, {100, "Transaction"}, right(340, "Amount"), right(395, "Units"), {500, "Balance"}}));
  // Without Price or NAV there are five columns, and Balance starts where Units ends, at 398.
  ASSERT_EQ(no_price->size(), 5u);
  EXPECT_EQ(no_price->back().name, CasColumn::Balance);
  EXPECT_EQ(no_price->back().start, 398);
  // Price printed before Units, as the other registrar does: each figure
  // column is placed under its own heading, in the order they stand.
  auto price_first = find_transaction_columns(line_of({{40, "Date"}, {100, "Transaction"}, right(340, "Amount"),
                                                       right(400, "Price"), right(470, "Units"),
                                                       {500, "Unit Balance"}}));
  ASSERT_TRUE(price_first);
  // Price right-aligned at 400 gives 343-403 and Units at 470 gives 403-473: the order follows the
  // heading, not a fixed sequence.
  EXPECT_EQ(spans(*price_first), (std::vector<std::pair<CasColumn, std::pair<double, double>>>{
                                     {CasColumn::Date, {37, 97}},
                                     {CasColumn::Transaction, {97, 275}},
                                     {CasColumn::Amount, {275, 343}},
                                     {CasColumn::Price, {343, 403}},
                                     {CasColumn::Units, {403, 473}},
                                     {CasColumn::Balance, {473, 1000}}}));
  // Price and NAV joined by a slash are one cell that is neither.
  auto slashed = find_transaction_columns(
      line_of({{40, "Date"}, {100, "Transaction"}, right(340, "Amount"), right(395, "Units"), {420, "Price/NAV"}}));
  // Four columns: the slashed cell adds no Price or NAV column.
  ASSERT_EQ(slashed->size(), 4u);
  // A heading printed twice: the right-hand one counts.
  auto twice = find_transaction_columns(
      line_of({{40, "Date"}, {100, "Transaction"}, right(300, "Amount"), right(340, "Amount"), right(395, "Units")}));
  // Amount is printed at 300 and at 340; the end of 343 is 3 past the right-hand copy.
  EXPECT_EQ(twice->at(2).end, 343);
  // A unit printed with its heading widens it: the figures stand under the whole heading.
  for (const PlacedTextLine& line :
       {line_of({{40, "Date"}, {100, "Transaction"}, right(340, "Amount (INR)"), right(395, "Units"),
                 right(455, "NAV (INR)")}),
        line_of({{40, "Date"}, {100, "Transaction"}, right(340, "Amount(INR)"), right(395, "Units"),
                 right(455, "NAV(INR)")})}) {
    auto units = find_transaction_columns(line);
    ASSERT_TRUE(units) << line.text;
    // "Amount (INR)" still ends at 340 and "NAV (INR)" at 455, so the ends are 343 and 458 with or
    // without a blank before the bracket.
    EXPECT_EQ(units->at(2).end, 343) << line.text;
    EXPECT_EQ(units->at(4).end, 458) << line.text;
  }
}

// Each line lacks something a heading needs: Details in place of Transaction, a Transaction split
// in two, no Amount, or no Units.
TEST(TransactionColumns, LinesThatAreNoHeading) {
  for (const PlacedTextLine& line : {
           line_of({{40, "Date"}, {100, "Details"}, right(340, "Amount"), right(395, "Units")}),
           // Taller glyphs: a gap of 3.5 splits the heading cell but puts no blank in the line's text.
           line_of({{40, "Date"}, {100, "Trans"}, {128.5, "action"}, right(340, "Amount"), right(395, "Units")}, 100, 16),
           line_of({{40, "Date"}, {100, "Transaction"}, right(395, "Units")}),
           line_of({{40, "Date"}, {100, "Transaction"}, right(340, "Amount")}),
       }) {
    // Each is refused outright; the line's text is printed on failure.
    EXPECT_FALSE(find_transaction_columns(line)) << line.text;
  }
}

TEST(TransactionColumns, GlyphsGoByTheirMidpoints) {
  // Two columns meet at 20, so a glyph whose midpoint is exactly 20 must fall to one of them.
  const std::vector<TransactionColumn> columns = {{CasColumn::Date, 10, 20}, {CasColumn::Transaction, 20, 30}};
  auto glyph = [](std::string_view text, double x0, double x1) { return PositionedChar{text, x0, 0, x1, 10, true}; };
  // Midpoints: a at 10 (Date's start), b at 20 (Transaction's start), c at 22.25, d at 23.45, e at
  // 24.8, the blank at 13, z at 6 and y at 31. z and y fall outside both columns and are dropped.
  RowCells cells = split_row_by_columns(
      {glyph("a", 8, 12), glyph("b", 18, 22), glyph("c", 22, 22.5), glyph("d", 22.9, 24), glyph("e", 24.6, 25),
       glyph(" ", 12, 14), glyph("z", 5, 7), glyph("y", 29, 33)},
      columns);
  // The blank at 12-14 lies in Date after a, yet the cell reads "a", with no trailing blank.
  EXPECT_EQ(cells.cell(CasColumn::Date), "a") << "a midpoint at the start belongs to the column";
  // c ends at 22.5 and d starts at 22.9, a gap of 0.4. d ends at 24 and e starts at 24.6, a gap of
  // 0.6, and only that gap yields a blank.
  EXPECT_EQ(cells.cell(CasColumn::Transaction), "bcd e") << "at the end: the next column; 0.4 apart join, 0.6 apart do not";
  // No Amount column was given, so that cell is absent rather than empty.
  EXPECT_FALSE(cells.cell(CasColumn::Amount));
  // A lone blank glyph makes no cell: Date is absent, not an empty string.
  EXPECT_TRUE(split_row_by_columns({glyph(" ", 12, 14)}, columns).cell(CasColumn::Date) == std::nullopt);
}

// ---- Rows --------------------------------------------------------------------

TEST(AmountCell, ReadsTheFirstTokenWithBracketsAsMinus) {
  EXPECT_EQ(parse_amount_cell("1,234.50"), dec("1234.50"));
  // A bracketed figure reads as negative, and the thousands comma is dropped.
  EXPECT_EQ(parse_amount_cell("(1,234.50)"), dec("-1234.50"));
  // Only the first token is read, so the trailing unit note is ignored.
  EXPECT_EQ(parse_amount_cell("12.5 (INR)"), dec("12.5"));
  // Empty or non-numeric text gives no value rather than zero.
  EXPECT_FALSE(parse_amount_cell(""));
  EXPECT_FALSE(parse_amount_cell("n/a"));
}

struct ClassCase {
  const char* description;
  // Units as text, or nullopt for rows that print none; the test turns them into a Decimal.
  std::optional<std::string> units;
  MutualFundTransactionCategory category;
  MutualFundTransactionType type;
  // The expected dividend rate per unit, nullopt when none should be read.
  std::optional<std::string> rate = std::nullopt;
};

class Classification : public ::testing::TestWithParam<ClassCase> {};

TEST_P(Classification, GivesCategoryAndDirection) {
  const ClassCase& c = GetParam();
  std::optional<Decimal> units;
  if (c.units) units = dec(*c.units);
  // The category and direction come from the lower-case description together with the units, as
  // the cases show.
  CasClassification got = classify_cas_transaction(c.description, units);
  EXPECT_EQ(got.category, c.category) << c.description;
  EXPECT_EQ(got.type, c.type) << c.description;
  std::optional<Decimal> rate;
  if (c.rate) rate = dec(*c.rate);
  EXPECT_EQ(got.dividend_rate, rate) << c.description;
}

using Cat = MutualFundTransactionCategory;
using Dir = MutualFundTransactionType;

// Cases worth noting: a purchase of 0 units is UNKNOWN with no direction, and IDCW reinvestment is
// a BUY even with negative units. A malformed rate such as 1.2.3 gives no rate, while the category
// still reads.
INSTANTIATE_TEST_SUITE_P(
    Cases, Classification,
    ::testing::Values(ClassCase{"purchase - instalment 3/12", "10.000", Cat::PURCHASE_SIP, Dir::BUY},
                      ClassCase{"purchase", "10.000", Cat::PURCHASE, Dir::BUY},
                      ClassCase{"systematic investment", "1", Cat::PURCHASE_SIP, Dir::BUY},
                      ClassCase{"sys. invest", "1", Cat::PURCHASE_SIP, Dir::BUY},
                      ClassCase{"redemption", "-5.000", Cat::REDEMPTION, Dir::SELL},
                      ClassCase{"switch out - merger", "-5", Cat::SWITCH_OUT_MERGER, Dir::SELL},
                      ClassCase{"switch in - merger", "5", Cat::SWITCH_IN_MERGER, Dir::BUY},
                      ClassCase{"systematic transfer plan", "5", Cat::SWITCH_IN, Dir::BUY},
                      ClassCase{"s t p out", "-5", Cat::SWITCH_OUT, Dir::SELL},
                      ClassCase{"gift received", "5", Cat::GIFT_IN, Dir::BUY},
                      ClassCase{"gift transfer", "-5", Cat::GIFT_OUT, Dir::SELL},
                      ClassCase{"segregated portfolio", "5", Cat::SEGREGATION, Dir::OTHERS},
                      ClassCase{"purchase reversal - payment not received", "-5", Cat::REVERSAL, Dir::SELL},
                      ClassCase{"idcw reinvestment @ rs.0.25 per unit", "-1", Cat::DIVIDEND_REINVEST, Dir::BUY, "0.25"},
                      ClassCase{"div. paid @ rs. 1.5", std::nullopt, Cat::DIVIDEND_PAYOUT, Dir::OTHERS, "1.5"},
                      ClassCase{"dividend @ rs. 1.2.3", std::nullopt, Cat::DIVIDEND_PAYOUT, Dir::OTHERS},
                      ClassCase{"stt paid", std::nullopt, Cat::STT_TAX, Dir::OTHERS},
                      ClassCase{"stamp duty", std::nullopt, Cat::STAMP_DUTY_TAX, Dir::OTHERS},
                      ClassCase{"tds deducted", std::nullopt, Cat::TDS_TAX, Dir::OTHERS},
                      ClassCase{"charges", std::nullopt, Cat::MISC, Dir::OTHERS},
                      ClassCase{"purchase", "0", Cat::UNKNOWN, Dir::OTHERS}),
    NamedBy<&ClassCase::description>{});

// A holding whose heading gives code X1, the name Axis Growth Fund and ISIN INF846K01164, which
// every error prefix and warning below repeats.
MutualFundHolding holding_with_opening(std::string_view opening) {
  MutualFundHolding holding = parse_scheme_header("123/45", "Axis Mutual Fund", {"X1-Axis Growth Fund ISIN: INF846K01164"});
  // The opening balance is where the block's running unit balance starts.
  holding.venra->openingBalance = dec(opening);
  return holding;
}

TEST(TransactionBlock, ReadsRowsTaxesAndWrappedLines) {
  auto columns = find_transaction_columns(table_heading());
  const std::vector<PlacedTextLine> lines = {
      text_line("Opening Unit Balance: 100.000"),
      row("01-Apr-2023", "Purchase", "1,000.00", "10.000", "100.0000", "110.000"),
      row("", "Online", "", ""),
      row("01-Apr-2023", "*** Stamp Duty ***", "0.05", ""),
      row("01-Apr-2023", "*** Stamp Duty ***", "-0.25", ""),
      row("01-Apr-2023", "*** STT Paid ***", "0.00", ""),
      row("", "*** Address Updated ***", "", ""),
      line_of({{200, "01-Apr-2023 to 31-Mar-2024"}}),
      line_of({{100, "Page 2 of 3"}}),
      line_of({{100, "Consolidated Account Statement"}}),
      row("01-Xyz-2023", "Redemption", "(500.00)", "(5.000)", "100.0000", "105.000"),
      row("02-Apr-2023", "Charges", "", ""),
      row("03-Apr-2023", "Div. Paid @ Rs. 1.5 per unit", "15.00", "", "", "105.000"),
      row("", "*** TDS on IDCW ***", "1.50", ""),
  };
  RowLevel level;
  std::string warnings;
  // The block is read against the heading's columns; the holding supplies the ISIN, folio and
  // opening balance of each transaction.
  auto result = parse_transaction_block(holding_with_opening("100.000"), lines, columns, level, warnings);
  ASSERT_TRUE(result.ok()) << result.error().text;
  EXPECT_EQ(warnings, "");
  const auto& txns = result->transactions;
  // Four transactions: the purchase, the redemption, the dividend payout and the TDS banner. The
  // wrapped Online line, the tax lines under the purchase, the Address Updated banner and the
  // period, page and title lines add none.
  ASSERT_EQ(txns.size(), 4u);
  EXPECT_EQ(txns[0].narration, "Purchase Online");
  EXPECT_EQ(txns[0].venra->fees, dec("0.25")) << "the second tax line replaces; a zero one changes nothing";
  EXPECT_EQ(txns[0].orderDate, (Date{2023, 4, 1}));
  EXPECT_EQ(txns[0].executionDate, txns[0].orderDate);
  EXPECT_EQ(txns[0].isin, "INF846K01164");
  EXPECT_EQ(txns[0].venra->folioNo, "123/45");
  EXPECT_EQ(txns[0].venra->transactionCategory, Cat::PURCHASE);
  EXPECT_FALSE(txns[1].orderDate) << "01-Xyz-2023 is a row but no date";
  // The bracketed (500.00) and (5.000) read as negatives.
  EXPECT_EQ(txns[1].amount, dec("-500.00"));
  EXPECT_EQ(txns[1].venra->units, dec("-5.000"));
  EXPECT_EQ(txns[1].closingUnits, dec("105.000"));
  EXPECT_EQ(txns[2].venra->transactionCategory, Cat::DIVIDEND_PAYOUT);
  // The dividend row prints no price, so nav is a default Decimal.
  EXPECT_EQ(txns[2].nav, Decimal());
  EXPECT_EQ(txns[3].narration, "*** TDS on IDCW ***") << "an undated tax banner with an amount is a charge of its own";
  EXPECT_EQ(txns[3].amount, dec("1.50"));
  EXPECT_EQ(txns[3].venra->transactionCategory, Cat::TDS_TAX);
  EXPECT_EQ(txns[3].orderDate, (Date{2023, 4, 3})) << "dated as the row above";
  // 100.000 + 10.000 - 5.000 = 105.000; the dividend row adds no units.
  EXPECT_EQ(result->running_balance, dec("105.000"));
  // Three rows print a balance and are checked: the purchase, the redemption and the dividend. The
  // tax banner is not checked.
  EXPECT_EQ(level.checked_rows, 3u);
  EXPECT_TRUE(level.passed);
}

TEST(TransactionBlock, ABalanceBreakIsRecordedAndReadingResyncs) {
  auto columns = find_transaction_columns(table_heading());
  RowLevel level;
  level.checked_rows = 7;  // rows of an earlier scheme
  const std::vector<PlacedTextLine> lines = {
      row("01-Apr-2023", "Purchase", "1,000.00", "10.000", "100.0000", "110.004"),
      row("02-Apr-2023", "Purchase", "1,000.00", "10.000", "100.0000", "120.014"),
      row("03-Apr-2023", "Purchase", "1,000.00", "10.000", "100.0000", "130.014"),
  };
  std::string warnings;
  // From an opening of 100.000, the first row adds up to 110.000 against a printed 110.004: 0.004
  // off, and passed. The second adds up to 120.000 against 120.014 and fails. The third then
  // starts from the printed 120.014 and matches 130.014.
  auto result = parse_transaction_block(holding_with_opening("100.000"), lines, columns, level, warnings);
  ASSERT_TRUE(result.ok());
  EXPECT_EQ(result->running_balance, dec("130.014")) << "carried from the printed balance";
  // The 100.000 opening plus 30.000 bought, unchanged by the resync.
  EXPECT_EQ(result->units_total, dec("130.000")) << "the rows' units alone";
  EXPECT_EQ(warnings,
            "WARNING: Row-by-row checksum mismatch in Axis Growth Fund. Computed 120.000, Printed 120.014. Resyncing.\n");
  // 7 earlier rows plus the 3 here.
  EXPECT_EQ(level.checked_rows, 10u);
  EXPECT_FALSE(level.passed);
  ASSERT_EQ(level.failed_rows.size(), 1u) << "0.004 is within the tolerance; the third row reads on from 120.014";
  const RowFailure& failure = level.failed_rows[0];
  // Indexes run across schemes: the 7 earlier rows plus this block's second row (index 1) give 8.
  EXPECT_EQ(failure.row_index, 8u);
  EXPECT_EQ(failure.narration, "Purchase");
  EXPECT_EQ(failure.expected_balance.to_string(), "120.000");
  EXPECT_EQ(failure.actual_balance.to_string(), "120.014");
  // The computed 120.000 less the printed 120.014.
  EXPECT_EQ(failure.delta.to_string(), "-0.014");
}

TEST(TransactionBlock, WithoutColumnsADatedRowIsAnError) {
  RowLevel level;
  std::string warnings;
  // Without columns, lines that are only an opening balance, a period or a page marker read
  // without error and yield no transaction.
  auto quiet = parse_transaction_block(holding_with_opening("0"),
                                       {text_line("Opening Unit Balance: 0"), text_line("01-Apr-2023 To 31-Mar-2024"),
                                        text_line("Page 2 of 3")},
                                       std::nullopt, level, warnings);
  ASSERT_TRUE(quiet.ok()) << "period and page lines need no columns";
  EXPECT_TRUE(quiet->transactions.empty());
  auto dated = parse_transaction_block(holding_with_opening("0"),
                                       {text_line("01-Apr-2023 Purchase 100.00 1.000"),
                                        text_line("02-Apr-2023 Purchase")},
                                       std::nullopt, level, warnings);
  // A dated line needs columns to split it, so the block fails at the first one and quotes it.
  ASSERT_FALSE(dated.ok());
  EXPECT_EQ(dated.error().text,
            "consolidated account statement, Axis Growth Fund (ISIN INF846K01164) in folio 123/45: a dated row that no "
            "column heading places in the line '01-Apr-2023 Purchase 100.00 1.000'");
  // The failed block leaves the shared checked-rows count at 0.
  EXPECT_EQ(level.checked_rows, 0u);
  // A tax banner with a figure also needs columns.
  auto tax = parse_transaction_block(holding_with_opening("0"), {text_line("*** Stamp Duty *** 0.25")}, std::nullopt,
                                     level, warnings);
  ASSERT_FALSE(tax.ok());
  EXPECT_NE(tax.error().text.find("a tax line that no column heading places"), std::string::npos);
}

// Figures that do not read, and figures on lines that are no row: each names its line.
struct RowFaultCase {
  // A line read after one valid purchase row.
  PlacedTextLine line;
  // The error text that follows the scheme prefix.
  std::string message;
};

class RowFaults : public ::testing::TestWithParam<RowFaultCase> {};

TEST_P(RowFaults, NameTheLine) {
  auto columns = find_transaction_columns(table_heading());
  RowLevel level;
  std::string warnings;
  // The first row balances (0 + 1.000 = the printed 1.000), so the error can come only from the
  // case's line.
  auto result = parse_transaction_block(holding_with_opening("0"),
                                        {row("01-Apr-2023", "Purchase", "100.00", "1.000", "100.0000", "1.000"),
                                         GetParam().line},
                                        columns, level, warnings);
  ASSERT_FALSE(result.ok());
  // Every case is a parse error whose text is the scheme prefix followed by the case's message.
  EXPECT_EQ(result.error().kind, ErrorKind::parse_error);
  const std::string scheme = "consolidated account statement, Axis Growth Fund (ISIN INF846K01164) in folio 123/45: ";
  EXPECT_EQ(result.error().text, scheme + GetParam().message);
}

// Misread zeros (the letter O) in a figure, figures with no description or no date, a bracketed
// tax, an unknown banner with an amount, and a known tax banner printing units in place of an
// amount.
INSTANTIATE_TEST_SUITE_P(
    Cases, RowFaults,
    ::testing::Values(
        RowFaultCase{row("02-Apr-2023", "Purchase", "5,0O0.00", "1.000", "100.0000", "2.000"),
                     "unreadable Amount '5,0O0.00' in the line '02-Apr-2023 Purchase 5,0O0.00 1.000 100.0000 2.000'"},
        RowFaultCase{row("02-Apr-2023", "Purchase", "100.00", "1.0OO", "", ""),
                     "unreadable Units '1.0OO' in the line '02-Apr-2023 Purchase 100.00 1.0OO'"},
        RowFaultCase{row("02-Apr-2023", "", "100.00", "1.000", "", ""),
                     "figures without a description in the line '02-Apr-2023 100.00 1.000'"},
        // Tax lines never print brackets for a sign: a bracketed figure does not read there.
        RowFaultCase{row("", "*** STT Paid ***", "(0.50)", ""),
                     "unreadable tax amount '(0.50)' in the line '*** STT Paid *** (0.50)'"},
        RowFaultCase{row("", "Purchase", "100.00", "1.000", "", ""),
                     "figures without a date in the line 'Purchase 100.00 1.000'"},
        RowFaultCase{row("", "*** Mismatch ***", "5.00", ""),
                     "figures on a line that is no row and no tax in the line '*** Mismatch *** 5.00'"},
        RowFaultCase{row("", "*** TDS ***", "", "1.000"),
                     "figures on a line that is no row and no tax in the line '*** TDS *** 1.000'"}),
    NamedBy<&RowFaultCase::message>{});

// An undated line whose figures are words of its own text goes on the
// narration above; one whose figure stands apart in a column is refused.
TEST(TransactionBlock, InformationLinesJoinTheNarrationAbove) {
  auto columns = find_transaction_columns(table_heading());
  RowLevel level;
  std::string warnings;
  const PlacedTextLine purchase = row("01-Apr-2023", "Purchase", "100.00", "1.000", "100.0000", "1.000");
  // Starting at 100, its 62 glyphs run to 410: 5,000.00 stays in the description column, while the
  // words from instalment on fall under Amount, Units and Price. It is still one run of words, not
  // figures.
  const PlacedTextLine information =
      line_of({{100, "*** SIP Registered 5,000.00 p.m. instalment 12/60 and more ***"}});
  // The banner follows a purchase row and is joined to that row's narration after a blank.
  auto read = parse_transaction_block(holding_with_opening("0"), {purchase, information}, columns, level, warnings);
  ASSERT_TRUE(read.ok());
  ASSERT_EQ(read.value().transactions.size(), 1u);
  EXPECT_EQ(read.value().transactions[0].narration,
            "Purchase *** SIP Registered 5,000.00 p.m. instalment 12/60 and more ***");

  // A banner whose figure stands in the description column is one too; one printing no figure belongs to no row.
  auto short_banner = parse_transaction_block(
      holding_with_opening("0"),
      {purchase, line_of({{100, "*** SIP Registered 500.00 ***"}}), line_of({{100, "*** Address Updated ***"}})},
      columns, level, warnings);
  // The 29-glyph short banner ends at 245, inside the description column; the Address Updated
  // line, which prints no figure, is joined to no row.
  ASSERT_TRUE(short_banner.ok());
  EXPECT_EQ(short_banner.value().transactions.at(0).narration, "Purchase *** SIP Registered 500.00 ***");
  // Above every row it goes on the first row's narration; in a scheme with no row it is named.
  auto above = parse_transaction_block(holding_with_opening("0"), {information, purchase}, columns, level, warnings);
  ASSERT_TRUE(above.ok());
  EXPECT_EQ(above.value().transactions.at(0).narration,
            "Purchase *** SIP Registered 5,000.00 p.m. instalment 12/60 and more ***");
  // With no row at all, the information line is an error.
  auto alone = parse_transaction_block(holding_with_opening("0"), {information}, columns, level, warnings);
  ASSERT_FALSE(alone.ok());
  EXPECT_NE(alone.error().text.find("an information line in a scheme with no row in the line '*** SIP Registered"),
            std::string::npos);
}

TEST(TransactionBlock, ATaxLineNeedsARowAbove) {
  auto columns = find_transaction_columns(table_heading());
  RowLevel level;
  std::string warnings;
  // Both tax banners fail the same way when no row comes before them.
  for (const char* tax : {"*** TDS on IDCW ***", "*** Stamp Duty ***"}) {
    auto result =
        parse_transaction_block(holding_with_opening("0"), {row("", tax, "12.50", "")}, columns, level, warnings);
    ASSERT_FALSE(result.ok());
    EXPECT_NE(result.error().text.find(std::string("a tax line with no row above it in the line '") + tax + " 12.50'"),
              std::string::npos);
  }
}

// Where a description runs long, its words stay whole on the description and
// the Amount column keeps the figure alone; the Amount column starts at 275.
struct WordPlacementCase {
  // Runs of text; the amount is right-aligned at 340 or placed at a given x.
  std::vector<Cell> cells;
  // The expected description and Amount texts.
  std::string description;
  std::string amount;
};

class WordPlacement : public ::testing::TestWithParam<WordPlacementCase> {};

TEST_P(WordPlacement, AWordStaysInTheColumnThatHoldsItsMiddle) {
  auto columns = find_transaction_columns(table_heading());
  // Only the heading's columns and the line's glyphs are used; no block is read.
  RowCells cells = split_row_by_columns(line_of(GetParam().cells).chars, *columns);
  EXPECT_EQ(cells.text(CasColumn::Transaction), GetParam().description);
  EXPECT_EQ(cells.text(CasColumn::Amount), GetParam().amount);
}

// In the first case, "SIP-12" spans 255-285 with its midpoint at 270, left of Amount's start at
// 275, so the whole word stays in the description although its 12 stands at 275-285. In the
// second, NACH spans 277-297, wholly inside the Amount column, yet it is expected on the
// description.
INSTANTIATE_TEST_SUITE_P(
    Cases, WordPlacement,
    ::testing::Values(
        // The last word crosses into the column by two glyphs: read glyph by glyph the amount was 12.
        WordPlacementCase{{{40, "01-Apr-2023"}, {100, "Purchase Systematic Investment SIP-12"}, right(340, "5,000.00")},
                          "Purchase Systematic Investment SIP-12", "5,000.00"},
        // A word standing wholly in the column, a word gap before the amount, was an unreadable amount.
        WordPlacementCase{{{40, "01-Apr-2023"}, {100, "Purchase SIP 4/12"}, {277, "NACH"}, right(340, "500.00")},
                          "Purchase SIP 4/12 NACH", "500.00"},
        // Two figures in the column are no amount: they stay together and do not read.
        WordPlacementCase{{{40, "01-Apr-2023"}, {100, "Purchase"}, {276, "100.00"}, right(340, "500.00")}, "Purchase",
                          "100.00 500.00"},
        // A lone word is the Amount cell, read or refused there.
        WordPlacementCase{{{40, "01-Apr-2023"}, {100, "Purchase"}, right(340, "5,0O0.00")}, "Purchase", "5,0O0.00"}),
    NamedBy<&WordPlacementCase::description>{});

TEST(TransactionBlock, RunningBalanceOverflowIsAnError) {
  auto columns = find_transaction_columns(table_heading());
  RowLevel level;
  std::string warnings;
  // Adding one purchased unit to this opening balance is expected to fail the block rather than
  // give a result.
  auto result = parse_transaction_block(holding_with_opening("79228162514264337593543950335"),
                                        {row("01-Apr-2023", "Purchase", "1.00", "1")},
                                        columns, level, warnings);
  EXPECT_FALSE(result.ok());
}

// ---- The walk ----------------------------------------------------------------

CasResult walk(std::vector<std::vector<PlacedTextLine>> pages, std::optional<std::string_view> filename = std::nullopt) {
  // The filename, when given, is passed on for the generated date.
  auto result = parse_cas_lines(std::move(pages), filename);
  EXPECT_TRUE(result.ok());
  return std::move(result).value();
}

TEST(CasWalk, InvestorBlockReadsLeftOfTheNoticeUntilTheMobile) {
  // The e-mail label opens the investor block: a name line and address lines follow, then contact
  // lines, until the mobile line closes it.
  auto account = walk({{
                           text_line("Consolidated Account Statement"),
                           text_line("Email Id: someone@example.in"),
                           // The name crosses x = 200 at word gaps; the notice stands a wide gap off.
                           line_of({{50, "VENKATASUBRAMANIAN RAMAKRISHNAN SUBRAHMANYAM"}, {300, "notice text"}}),
                           line_of({{200, "ONLY RIGHT"}}),
                           line_of({{154.9, "12 MG ROAD"}, {260, "X"}}),  // D stands at 199.9, X a wide gap off
                           text_line("Phone Off: 080-1234"),
                           // Contacts are no address lines, in whatever words they are labelled.
                           text_line("Phone Res: 02227891111"),
                           text_line("PHONE : 080-5678"),
                           text_line("E-mail: someone@example.in"),
                           text_line("Email: someone@example.in"),
                           text_line("Mobile No: 9800000001"),
                           text_line("Mobile: +919800000001"),
                           text_line("AFTER MOBILE"),
                       }})
                     .account;
  ASSERT_TRUE(account.profile);
  const MutualFundsHolder& holder = account.profile->holders.holder.at(0);
  // The name is kept whole although it runs past 200. ONLY RIGHT, starting at 200, gives no
  // address line, and X, a wide gap right of ROAD, is left out.
  EXPECT_EQ(holder.name, "VENKATASUBRAMANIAN RAMAKRISHNAN SUBRAHMANYAM");
  EXPECT_EQ(holder.address, "12 MG ROAD");
  // The mobile comes from the last Mobile: line, and AFTER MOBILE is not read into the address.
  EXPECT_EQ(holder.mobile, "+919800000001");
  // The block prints no PAN, so none is set.
  EXPECT_FALSE(holder.pan);

  auto early = walk({{text_line("Mobile: 98"), text_line("Email Id: x"), text_line("NAME")}}).account;
  EXPECT_FALSE(early.profile) << "a mobile before the e-mail label ends the block with no name";
}

TEST(CasWalk, InvestorWordsAreToldApartByTheirGaps) {
  auto account = walk({{
                           text_line("Email Id: x"),
                           line_of({{40, "JOHN"}, {65, "DOE"}, {300, "notice"}}),  // no blank glyphs
                           line_of({{40, "FLAT "}, {75, "12B"}}),                  // a blank glyph and a gap
                           line_of({{40, "MG"}, {52.5, "ROAD"}}),  // a serif blank's gap: a quarter of the height
                           text_line("Mobile: 1"),
                       }})
                     .account;
  ASSERT_TRUE(account.profile);
  // JOHN ends at 60 and DOE starts at 65: a gap of 5 with no blank glyph still separates the
  // words.
  EXPECT_EQ(account.profile->holders.holder.at(0).name, "JOHN DOE");
  // FLAT's own blank and the gap to 12B make one blank. MG ends at 50 and ROAD starts at 52.5, a
  // gap of 2.5, a quarter of the height of 10, which also splits words. Address lines are joined
  // with a newline.
  EXPECT_EQ(account.profile->holders.holder.at(0).address, "FLAT 12B\nMG ROAD");
}

// Whose folio is whose: a folio is the investor's when the line under its
// folio line is the investor's name; someone else's when another line stands
// above its scheme's coded heading; untold when its heading comes first or
// has no code, and then its PAN stands where no folio is told as the
// investor's.
struct FolioCase {
  std::vector<std::string> first_scheme_heading;  // none: the folio opens no scheme
  // The code the heading is expected to carry, nullopt when it has none.
  std::optional<std::string> scheme_code;
};

struct InvestorPanCase {
  std::vector<FolioCase> folios;  // their PANs are PAN0, PAN1, ... in order
  // The expected PAN of the investor, nullopt when no folio is the investor's.
  std::optional<std::string> pan;
  std::string_view why;
};

class InvestorPanOf : public ::testing::TestWithParam<InvestorPanCase> {};

TEST_P(InvestorPanOf, FoliosWhoseFirstHolderIsTheInvestor) {
  InvestorPan pans;
  // Each folio opens with PAN<i>. Only folios with heading lines report their first scheme, under
  // the investor name "Ananya  Rao" with its doubled blank.
  for (std::size_t folio = 0; folio < GetParam().folios.size(); ++folio) {
    pans.folio_opens("PAN" + std::to_string(folio));
    const FolioCase& printed = GetParam().folios[folio];
    if (printed.first_scheme_heading.empty()) continue;
    pans.first_scheme_opens("Ananya  Rao", printed.first_scheme_heading, printed.scheme_code);
  }
  // finish gives the chosen PAN once all folios are in.
  EXPECT_EQ(pans.finish(), GetParam().pan) << GetParam().why;
}

// Two lines stand above the coded heading and the first is another person's name, so this folio is
// someone else's.
const FolioCase kMinorsFolio{{"AARAV RAO", "Guardian: ANANYA RAO", "AX1-Axis Fund"}, "AX1"};
// The investor's name directly above the coded heading: the investor's own folio.
const FolioCase kInvestorsFolio{{"ANANYA RAO", "AX2 - Axis Liquid Fund"}, "AX2"};
// The coded heading comes first, so the holder is not told.
const FolioCase kUntoldFolio{{"AX3-Axis Small Cap Fund"}, "AX3"};

// A folio told as the investor's wins; failing that, the first untold folio's PAN; with only other
// people's folios, none. A folio that opens no scheme counts as untold.
INSTANTIATE_TEST_SUITE_P(
    Cases, InvestorPanOf,
    ::testing::Values(
        InvestorPanCase{{kMinorsFolio, kInvestorsFolio}, "PAN1", "the minor's folio listed first"},
        InvestorPanCase{{kMinorsFolio}, std::nullopt, "no folio of the investor's own"},
        InvestorPanCase{{kUntoldFolio, kUntoldFolio}, "PAN0", "no folio names its holder: the first PAN"},
        InvestorPanCase{{kMinorsFolio, kUntoldFolio, kInvestorsFolio}, "PAN2", "a told folio outweighs an untold one"},
        InvestorPanCase{{kMinorsFolio, kUntoldFolio}, "PAN1", "an untold folio may be the investor's"},
        InvestorPanCase{{FolioCase{{"AARAV RAO", "Axis Fund"}, std::nullopt}}, "PAN0",
                        "without a scheme code the name above cannot be told from the heading"},
        InvestorPanCase{{FolioCase{}, kMinorsFolio}, "PAN0", "a folio that opens no scheme tells no holder"},
        InvestorPanCase{{kMinorsFolio, FolioCase{{"ananya rao", "AX2-Axis Fund"}, "AX2"}}, "PAN1",
                        "the name in any case"},
        InvestorPanCase{{kMinorsFolio, FolioCase{{"Mrs. Ananya Rao", "AX2-Axis Fund"}, "AX2"}}, "PAN1",
                        "the name with a title"}),
    NamedBy<&InvestorPanCase::why>{});

// The folio's holder line names the investor however either printing
// punctuates, spaces or titles the name.
TEST(InvestorPanOfNamed, NamesCompareWithoutPunctuationSpacingOrTitles) {
  // The investor's name, the line printed above the second folio's heading, and whether that line
  // is to be told as the investor's.
  const std::vector<std::tuple<std::string_view, std::string, bool>> cases = {
      {"K. S. NARAYANAN", "K S NARAYANAN", true},
      {"K S NARAYANAN", "Mr. K.S. Narayanan", true},
      {"D'SOUZA ANIL", "DSOUZA ANIL", true},
      {"K. S. NARAYANAN", "K S NARAYAN", false},
  };
  for (const auto& [investor, holder_line, told] : cases) {
    InvestorPan pans;
    pans.folio_opens("PAN0");
    // The first folio always belongs to another holder, so the result is PAN1 when the names match
    // and none otherwise.
    pans.first_scheme_opens(investor, {"AARAV RAO", "AX1-Axis Fund"}, "AX1");  // someone else's
    pans.folio_opens("PAN1");
    pans.first_scheme_opens(investor, {holder_line, "AX2-Axis Fund"}, "AX2");
    EXPECT_EQ(pans.finish(), told ? std::optional<std::string>("PAN1") : std::nullopt)
        << investor << " / " << holder_line;
  }
}

TEST(CasWalk, FileNameDate) {
  // The stamp 01042024103000 reads as 01-04-2024 10:30:00, and the expected instant is that time
  // less 5 hours 30 minutes in UTC; no pages are needed.
  auto named = walk({}, "dir/CAS_01042024103000_1234.pdf").account;
  ASSERT_TRUE(named.venra->generatedDate);
  EXPECT_EQ(format_rfc3339(*named.venra->generatedDate), "2024-04-01T05:00:00Z");
  EXPECT_EQ(named.venra->generatedDateDerived, true);
  // Digits that make no valid date leave both the date and the derived flag unset.
  auto impossible = walk({}, "CAS_99999999999999.pdf").account;
  EXPECT_FALSE(impossible.venra->generatedDate);
  EXPECT_FALSE(impossible.venra->generatedDateDerived);
}

// Two fund houses, a summary, folios with and without KYC, a scheme that
// never closes, and closing lines in both orders.
std::vector<PlacedTextLine> statement_lines() {
  // Of the two period lines, the first printed is kept. The summary lists Zeta and Axis as fund
  // houses, plus a Bluechip Portfolio row that no check names. AX1 is broken by a repeated heading
  // and a folio continuation before it closes; AX2 prints market value before cost; AX3 is cut off
  // by the next folio; AX4's opening balance does not read.
  return {
      text_line("01-Oct-2024 To 31-Mar-2025"),
      text_line("02-Oct-2024 To 30-Mar-2025"),
      text_line("PORTFOLIO SUMMARY"),
      text_line("Mutual Fund Cost Value Market Value"),
      text_line("Zeta Mutual Fund 1,000.00 1,100.00"),
      text_line("Bluechip Portfolio 10.00 20.00"),
      text_line("Axis Mutual Fund 50,000.00 56,390.12"),
      text_line("Total 51,000.00 57,490.12"),
      table_heading(),
      text_line("Axis Mutual Fund"),
      text_line("Folio No: 111/1 PAN: ABCPR1234K KYC: OK PAN: OK"),
      text_line("AX1-Axis Growth Fund ISIN: INF846K01164"),
      text_line("Opening Unit Balance: 1,000.000"),
      row("01-Nov-2024", "Purchase", "1,000.00", "10.000", "100.0000", "1,010.000"),
      table_heading(),
      text_line("Folio No. continued"),
      text_line("Closing Unit Balance: 1,010.000 NAV on 31-Mar-2025: INR 55.8318 Total Cost Value: 49,999.00 "
                "Market Value on 31-Mar-2025: INR 56,390.12"),
      text_line("AX2-Axis Liquid Fund"),
      text_line("Opening Unit Balance: 5.000"),
      text_line("Closing Unit Balance: 5.000 Market Value on 31-Mar-2025: INR 10.00 Total Cost Value: 8.00"),
      text_line("Folio No: 222/2 PAN: ZZZZZ9999Z"),
      text_line("AX3-Axis Never Closed Fund"),
      text_line("Opening Unit Balance: 1.000"),
      row("01-Dec-2024", "Purchase", "10.00", "1.000", "10.0000", "2.000"),
      text_line("Folio No: 333/3"),
      table_heading(),
      text_line("AX4-Axis Small Cap Fund"),
      text_line("Opening Unit Balance: abc"),
      text_line("Closing Unit Balance: 2.000 Market Value as on 31-Mar-2025: INR 99.00"),
  };
}

TEST(CasWalk, FoliosSchemesAndClosingFigures) {
  CasResult result = walk({statement_lines()});
  const MutualFundsAccount& account = result.account;
  ASSERT_TRUE(account.summary);
  const auto& holdings = account.summary->investment.holdings.holding;
  ASSERT_EQ(holdings.size(), 3u) << "the scheme cut off by a folio line is lost";

  const MutualFundHolding& first = holdings[0];
  EXPECT_EQ(first.amc, "Axis Mutual Fund") << "the summary's fund-house rows do not set the fund house";
  EXPECT_EQ(first.folioNo, "111/1");
  // units and closingUnits both take the closing line's 1,010.000.
  EXPECT_EQ(first.units, dec("1010.000"));
  EXPECT_EQ(first.closingUnits, dec("1010.000"));
  EXPECT_EQ(first.nav, dec("55.8318"));
  EXPECT_EQ(first.rate, dec("55.8318"));
  EXPECT_EQ(first.venra->navDate, (Date{2025, 3, 31}));
  EXPECT_EQ(first.venra->totalInvested, dec("49999.00"));
  EXPECT_EQ(first.venra->currentValue, dec("56390.12"));
  // The 56,390.12 market value less the 49,999.00 cost.
  EXPECT_EQ(first.venra->unrealizedPl, dec("6391.12"));
  EXPECT_EQ(first.venra->openingBalance, dec("1000.000"));
  // The one purchase row of 10.000 units is the period's only buy.
  EXPECT_EQ(first.venra->periodBuyUnits, dec("10.000"));
  EXPECT_EQ(first.venra->periodBuyCount, 1u);
  EXPECT_EQ(first.venra->kyc, "OK");

  const MutualFundHolding& second = holdings[1];
  EXPECT_EQ(second.venra->schemeName, "Axis Liquid Fund") << "header lines restart after a closing line";
  EXPECT_EQ(second.venra->currentValue, dec("10.00"));
  EXPECT_EQ(second.venra->unrealizedPl, dec("2.00")) << "market value read before the cost value";
  EXPECT_EQ(second.venra->totalInvested, dec("8.00"));

  const MutualFundHolding& third = holdings[2];
  EXPECT_EQ(third.folioNo, "333/3");
  EXPECT_EQ(third.venra->kyc, "OK") << "a folio line without KYC keeps the earlier status";
  // "abc" does not read, so the opening balance is a default Decimal.
  EXPECT_EQ(third.venra->openingBalance, Decimal());
  EXPECT_FALSE(third.venra->currentValue) << "INR five tokens after Market is not read";
  EXPECT_FALSE(third.venra->totalInvested) << "a figure the closing line does not print is left out";
  EXPECT_EQ(third.venra->schemeName, "Axis Small Cap Fund") << "a heading row is no part of the header lines";

  ASSERT_TRUE(account.transactions);
  ASSERT_EQ(account.transactions->transaction.size(), 2u) << "the heading and folio lines inside a scheme are no rows";
  EXPECT_EQ(account.transactions->transaction[1].venra->folioNo, "222/2") << "a scheme cut off keeps its rows";
  // The first of the two period lines sets both dates.
  EXPECT_EQ(account.transactions->startDate, (Date{2024, 10, 1}));
  EXPECT_EQ(account.transactions->endDate, (Date{2025, 3, 31}));
  // 49,999.00 + 8.00 from the two schemes whose cost values were read.
  EXPECT_EQ(account.summary->investmentValue, dec("50007.00"));
  // No e-mail label, so no investor block and no profile.
  EXPECT_FALSE(account.profile);
  EXPECT_TRUE(result.holds_statement);
}

TEST(CasWalk, FundHouseChecksFollowTheSummary) {
  CasResult result = walk({statement_lines()});
  const auto& checks = result.report.summary_level.declared.checks;
  std::vector<std::string> names;
  for (const auto& check : checks) names.push_back(check.name);
  // Checks come scheme by scheme in reading order, then per fund house in the summary's order,
  // then the overall sums and the date check; Bluechip Portfolio gets none. A scheme with an ISIN
  // is named by it in lower case, others by their lower-cased, underscored names.
  EXPECT_EQ(names, (std::vector<std::string>{
                       "inf846k01164_closing_units_match", "inf846k01164_market_value_match",
                       "axis_liquid_fund_closing_units_match",
                       "axis_liquid_fund_closing_figures_printed", "axis_never_closed_fund_closing_units_match",
                       "axis_small_cap_fund_closing_units_match", "axis_small_cap_fund_closing_figures_printed",
                       "axis_mutual_fund_invested_match", "axis_mutual_fund_value_match",
                       "zeta_mutual_fund_invested_match", "overall_invested_match", "overall_value_match",
                       "txn_dates_in_period"}));
  EXPECT_TRUE(checks[0].passed);
  EXPECT_EQ(checks[0].note, "scheme: Axis Growth Fund (ISIN INF846K01164) in folio 111/1");
  EXPECT_TRUE(checks[1].passed) << "1,010.000 units at 55.8318 are the 56,390.12 printed";
  EXPECT_EQ(checks[1].note, checks[0].note);
  EXPECT_TRUE(checks[2].passed);
  // A closing figure no closing line prints is named, never taken for 0.
  EXPECT_FALSE(checks[3].passed);
  EXPECT_EQ(checks[3].note, "scheme: Axis Liquid Fund in folio 111/1 (the closing lines print no NAV)");
  // The scheme cut off by a folio line fails its check, which names it.
  EXPECT_FALSE(checks[4].passed);
  EXPECT_FALSE(checks[4].declared);
  EXPECT_EQ(checks[4].computed, dec("2.000"));
  EXPECT_EQ(checks[4].note, "scheme: Axis Never Closed Fund in folio 222/2 (no closing unit balance line)");
  EXPECT_FALSE(checks[5].passed) << "an opening balance that does not read leaves 0 against 2 closing units";
  EXPECT_EQ(checks[6].note,
            "scheme: Axis Small Cap Fund in folio 333/3 (the closing lines print no NAV, no Total Cost Value, no "
            "Market Value)");
  // Axis: 50,000.00 printed against 49,999.00 + 8.00 read.
  EXPECT_FALSE(checks[7].passed);
  // 50,000.00 printed less 50,007.00 read.
  EXPECT_EQ(checks[7].delta, dec("-7.00"));
  EXPECT_EQ(checks[7].note, "amc: Axis Mutual Fund");
  // Zeta has no scheme: 0 is computed, and the delta is the full 1,000.00 printed.
  EXPECT_EQ(checks[9].note, "amc: Zeta Mutual Fund (no parsed schemes found)");
  EXPECT_EQ(checks[9].delta, dec("1000.00"));
  EXPECT_EQ(checks[9].computed, Decimal());
  EXPECT_EQ(checks[10].computed, dec("50007.00")) << "the overall sums cover matched fund houses only";
  // Any failed check fails the whole report.
  EXPECT_EQ(result.report.overall, ValidationStatus::failed);
  EXPECT_TRUE(result.report.summary_level.derived.checks.empty());
}

// The closing line's units against the last row's printed balance, exactly;
// without one, against the balance the rows leave within the rounding of the
// closing figure's last place; a row whose printed balance broke the chain lets either the
// printed or the added-up balance stand.
// The heading, one folio and one scheme opened with `opening` units: what a
// scheme's closing line is read against.
std::vector<PlacedTextLine> one_open_scheme(std::string opening, std::vector<PlacedTextLine> after) {
  // A heading, folio 1/1 and scheme X1 with ISIN INF846K01164, so every check below is named
  // inf846k01164_ and so on.
  std::vector<PlacedTextLine> lines = {table_heading(), text_line("Folio No: 1/1"),
                                       text_line("X1-Axis Growth Fund ISIN: INF846K01164"),
                                       text_line("Opening Unit Balance: " + std::move(opening))};
  for (PlacedTextLine& line : after) lines.push_back(std::move(line));
  return lines;
}

// A line outside the tables that prints a figure is refused by name; a date
// with its time (a signature stamp's) is none, and the stamp is furniture.
TEST(CasWalk, ADateWithItsTimeIsNoFigureOfATable) {
  // The flag says whether the walk must fail: the three signature lines pass, and the fourth,
  // which also prints a fee of 12.50, fails.
  const std::vector<std::pair<std::string, bool>> cases = {
      {"Date: 2024.05.01 10:20:30 +05'30'", false},
      {"Signing time 01.05.2024 10:20 IST", false},
      {"Digitally signed by CAS SIGNING SERVICE", false},
      {"Signed 2024.05.01 10:20:30 for a fee of 12.50", true},
  };
  for (const auto& [printed, refused] : cases) {
    // The scheme is closed first, so the case's line stands outside any table.
    auto result = parse_cas_lines(
        {one_open_scheme("100.000", {text_line("Closing Unit Balance: 100.000 NAV on 31-Mar-2025: INR 10.0000 Total "
                                               "Cost Value: 1,000.00 Market Value on 31-Mar-2025: INR 1,000.00"),
                                     text_line(printed)})},
        std::nullopt);
    EXPECT_EQ(!result.ok(), refused) << printed;
  }
}

struct ClosingCase {
  // The balance printed on the second row; empty prints none.
  std::string last_printed_balance;
  std::string closing_units;
  bool passes;
};

class ClosingUnits : public ::testing::TestWithParam<ClosingCase> {};

TEST_P(ClosingUnits, MatchTheBalanceTheRowsLeave) {
  // The opening 100.000 plus 10.000 twice adds up to 120.000. The first row prints 110.000, so the
  // chain holds up to the second row.
  CasResult result = walk({one_open_scheme(
      "100.000",
      {row("01-Apr-2024", "Purchase", "100.00", "10.000", "10.0000", "110.000"),
       row("02-Apr-2024", "Purchase", "100.00", "10.000", "10.0000", GetParam().last_printed_balance),
       text_line("Closing Unit Balance: " + GetParam().closing_units +
                 " NAV on 31-Mar-2025: INR 10.0000 Total Cost Value: 200.00 Market Value on 31-Mar-2025: INR 1,200.00")})});
  const auto& checks = result.report.summary_level.declared.checks;
  ASSERT_EQ(checks.size(), 2u) << "the closing units, then the market value at them";
  EXPECT_EQ(checks[0].name, "inf846k01164_closing_units_match");
  EXPECT_EQ(checks[0].passed, GetParam().passes);
  // declared is the closing line's figure as printed.
  EXPECT_EQ(checks[0].declared, dec(GetParam().closing_units));
}

// A printed 120.000 must be matched exactly, so 120.001 fails. A printed 120.010 breaks the chain,
// so 120.010 and 120.000 both pass. With no printed balance, the closing figure is compared with
// 120.000 to its own last place: 120.00 passes, while 120.004 and 120.0004 do not.
INSTANTIATE_TEST_SUITE_P(Cases, ClosingUnits,
                         ::testing::Values(ClosingCase{"120.000", "120.000", true},
                                           // The last row prints the figure the closing line repeats.
                                           ClosingCase{"120.000", "120.001", false},
                                           ClosingCase{"120.000", "127.000", false},
                                           ClosingCase{"120.000", "120.010", false},
                                           ClosingCase{"120.010", "120.010", true},  // as printed
                                           ClosingCase{"120.010", "120.000", true},  // as added up
                                           ClosingCase{"", "120.000", true},
                                           ClosingCase{"", "113.000", false},
                                           // To the last place the closing line prints, however many: 0.004
                                           // is no rounding of three places.
                                           ClosingCase{"", "120.004", false},
                                           ClosingCase{"", "120.00", true},
                                           ClosingCase{"", "120.0004", false}),
    [](const auto& info) { return case_name(info.index, info.param.last_printed_balance + " then " + info.param.closing_units); });

// The market value the closing line prints against its closing units at its
// NAV, at the paisa it is printed to, within what the rounding of the three
// printed figures can hide or under a rupee; without a NAV or closing units
// there is nothing to compare. The difference is kept, passed or not.
struct MarketValueCase {
  std::string closing_line;
  std::optional<bool> passes;  // none: no check is built
  // The expected difference: the printed market value less units times NAV at the paisa.
  std::string_view delta;
  // The case's name and its failure text.
  std::string_view why;
};

class MarketValue : public ::testing::TestWithParam<MarketValueCase> {};

TEST_P(MarketValue, IsTheClosingUnitsAtTheNav) {
  // An opening of 1,010.000 and no rows, so the closing line alone sets the figures.
  CasResult result = walk({one_open_scheme("1,010.000", {text_line(GetParam().closing_line)})});
  std::optional<ValidationCheck> found;
  // The market value check is found by name, since its position moves when other checks are
  // absent.
  for (const ValidationCheck& check : result.report.summary_level.declared.checks) {
    if (check.name == "inf846k01164_market_value_match") found = check;
  }
  ASSERT_EQ(found.has_value(), GetParam().passes.has_value()) << GetParam().why;
  if (!found) return;
  EXPECT_EQ(found->passed, *GetParam().passes) << GetParam().why;
  EXPECT_EQ(found->delta, dec(GetParam().delta)) << GetParam().why;
}

// 1,010.000 x 55.8318 = 56,390.118, or 56,390.12 at the paisa. The rounding the printed places can
// hide is 1,010.000 x 0.00005 + 55.8318 x 0.0005 + 0.005, about 0.08, so 0.99 passes only under
// the rupee tolerance and 1.00 fails. At a NAV of 55.83 the bound is 1,000 x 0.005 + 55.83 x
// 0.0005 + 0.005, about 5.03, so 55,834.99 against 55,830.00 passes at 4.99.
INSTANTIATE_TEST_SUITE_P(
    Cases, MarketValue,
    ::testing::Values(
        MarketValueCase{"Closing Unit Balance: 1,010.000 NAV on 31-Mar-2025: INR 55.8318 Market Value on 31-Mar-2025: "
                        "INR 56,390.12", true, "0.00", "56,390.1180 to the paisa"},
        MarketValueCase{"Closing Unit Balance: 1,010.000 NAV on 31-Mar-2025: INR 55.8318 Market Value on 31-Mar-2025: "
                        "INR 56,391.11", true, "0.99", "99 paise off stays within the shared tolerance"},
        MarketValueCase{"Closing Unit Balance: 1,010.000 NAV on 31-Mar-2025: INR 55.8318 Market Value on 31-Mar-2025: "
                        "INR 57,390.12", false, "1000.00", "raised by 1,000.00"},
        MarketValueCase{"Closing Unit Balance: 1,010.000 NAV on 31-Mar-2025: INR 55.8318 Market Value on 31-Mar-2025: "
                        "INR 56,391.12", false, "1.00", "a rupee off is past both the tolerance and the rounding (0.08)"},
        // 45,262.055 x 0.00005 + 1,795.4324 x 0.0005 + 0.005 = 3.17 the printed places can hide.
        MarketValueCase{"Closing Unit Balance: 45,262.055 NAV on 31-Mar-2025: INR 1795.4324 Market Value on "
                        "31-Mar-2025: INR 8,12,64,962.26", true, "2.22", "a high NAV on a large balance"},
        MarketValueCase{"Closing Unit Balance: 45,262.055 NAV on 31-Mar-2025: INR 1795.4324 Market Value on "
                        "31-Mar-2025: INR 8,12,64,963.27", false, "3.23", "past what the rounding can hide"},
        MarketValueCase{"Closing Unit Balance: 1,000.000 NAV on 31-Mar-2025: INR 55.83 Market Value on "
                        "31-Mar-2025: INR 55,834.99", true, "4.99", "a NAV printed to the paisa hides half a paisa a unit"},
        MarketValueCase{"Closing Unit Balance: 1,010.000 Market Value on 31-Mar-2025: INR 56,390.12", std::nullopt, "",
                        "no NAV: the missing figure is named instead"},
        MarketValueCase{"Closing Unit Balance: 1,O10.000 NAV on 31-Mar-2025: INR 55.8318 Market Value on "
                        "31-Mar-2025: INR 56,390.12", std::nullopt, "", "closing units that do not read fail their own check"}),
    NamedBy<&MarketValueCase::why>{});

// A closing figure printed beside its label must read; one the line does not
// print at all is left out.
struct ClosingFigureCase {
  // A closing line whose figure may be misprinted.
  std::string closing_line;
  std::string unreadable;  // the error's text after the scheme, or empty when the line reads
};

class ClosingFigures : public ::testing::TestWithParam<ClosingFigureCase> {};

TEST_P(ClosingFigures, AMisprintedFigureIsNamed) {
  // An opening of 10.000 matches the closing units, so only the figures differ between cases.
  auto result = parse_cas_lines({one_open_scheme("10.000", {text_line(GetParam().closing_line)})}, std::nullopt);
  if (GetParam().unreadable.empty()) {
    ASSERT_TRUE(result.ok());
    const MutualFundHolding& holding = result.value().account.summary->investment.holdings.holding.at(0);
    // The last case prints the Total Cost Value label with no figure, so the total is left out.
    EXPECT_FALSE(holding.venra->totalInvested);
    return;
  }
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error().kind, ErrorKind::parse_error);
  // The error names the scheme, the figure and the whole closing line.
  EXPECT_EQ(result.error().text, "consolidated account statement, Axis Growth Fund (ISIN INF846K01164) in folio 1/1: " +
                                     GetParam().unreadable + " in the closing line '" + GetParam().closing_line + "'");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ClosingFigures,
    ::testing::Values(
        ClosingFigureCase{"Closing Unit Balance: 10.000 NAV on 31-Mar-2025: INR 1O.0000", "unreadable NAV '1O.0000'"},
        ClosingFigureCase{"Closing Unit Balance: 10.000 Total Cost Value: 1,0O0.00", "unreadable Total Cost Value '1,0O0.00'"},
        ClosingFigureCase{"Closing Unit Balance: 10.000 Market Value on 31-Mar-2025: INR 100.0O",
                          "unreadable Market Value '100.0O'"},
        ClosingFigureCase{"Closing Unit Balance: 10.000 Market Value on 31-Mar-2025: INR 100.00 Total Cost Value:", ""}),
    NamedBy<&ClosingFigureCase::closing_line>{});

// A scheme whose closing line is missing: the next scheme's heading closes it,
// each keeps its own rows, and the missing line fails a check naming the scheme.
TEST(CasWalk, ANewSchemeHeadingClosesASchemeWithoutItsClosingLine) {
  CasResult result = walk({{
      table_heading(),
      text_line("Axis Mutual Fund"),
      text_line("Folio No: 1/1"),
      text_line("X1-Axis Growth Fund ISIN: INF846K01164"),
      text_line("Opening Unit Balance: 0.000"),
      row("01-Apr-2024", "Switch In - From", "100.00", "10.000", "10.0000", "10.000"),
      row("", "Axis Liquid Fund", "", ""),
      text_line("Page 1 of 2"),
      text_line("X2-Axis Liquid Fund - Growth - ISIN: INF846K01CH7"),
      text_line("Registrar : KFINTECH"),
      text_line("Opening Unit Balance: 5.000"),
      row("02-Apr-2024", "Purchase", "100.00", "1.000", "100.0000", "6.000"),
      text_line("Closing Unit Balance: 6.000 NAV on 31-Mar-2025: INR 100.0000 Total Cost Value: 600.00 "
                "Market Value on 31-Mar-2025: INR 600.00"),
  }});
  const auto& holdings = result.account.summary->investment.holdings.holding;
  ASSERT_EQ(holdings.size(), 1u) << "the scheme without closing figures is not filed";
  EXPECT_EQ(holdings[0].isin, "INF846K01CH7");
  EXPECT_EQ(holdings[0].registrar, "KFINTECH");
  EXPECT_EQ(holdings[0].venra->schemeName, "Axis Liquid Fund - Growth");
  EXPECT_EQ(holdings[0].venra->openingBalance, dec("5.000"));
  const auto& rows = result.account.transactions->transaction;
  // X1's row with its wrapped narration line, then X2's row; the page marker and the heading lines
  // between them add none.
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].isin, "INF846K01164");
  EXPECT_EQ(rows[0].narration, "Switch In - From Axis Liquid Fund") << "the wrapped line stays with its row";
  EXPECT_EQ(rows[1].isin, "INF846K01CH7");
  const auto& checks = result.report.summary_level.declared.checks;
  // X1's closing units fail. X2's closing units (5.000 + 1.000 = 6.000) and market value (6.000 x
  // 100.0000 = 600.00) pass.
  ASSERT_EQ(checks.size(), 3u);
  EXPECT_FALSE(checks[0].passed);
  EXPECT_EQ(checks[0].name, "inf846k01164_closing_units_match");
  EXPECT_EQ(checks[0].note, "scheme: Axis Growth Fund (ISIN INF846K01164) in folio 1/1 (no closing unit balance line)");
  EXPECT_TRUE(checks[1].passed && checks[2].passed);
  // Both rows balance: 0 + 10.000 and 5.000 + 1.000 match their printed balances.
  EXPECT_TRUE(result.report.row_level.passed);
  EXPECT_EQ(result.report.overall, ValidationStatus::failed);
}

// A page turning inside a scheme's heading, and fund-house names that a
// wrapped narration prints inside a scheme.
TEST(CasWalk, HeadingsOverPageBreaksAndFundHousesInsideSchemes) {
  // Ten units at 10.0000 with a cost of 100.00 and no market value, reused to close three schemes.
  const std::string closing = "Closing Unit Balance: 10.000 NAV on 31-Mar-2025: INR 10.0000 Total Cost Value: 100.00";
  // AX1's heading is split by page furniture, HDFC Mutual Fund is printed as a narration line, and
  // AX3 never closes; then a real HDFC fund house follows with its folio.
  CasResult result = walk({{
      text_line("Axis Mutual Fund"),
      text_line("Folio No: 111/1"),
      text_line("AX1-Axis Bluechip Fund - Regular Growth - ISIN: INF846K01164"),
      text_line("Page 1 Of 3"),
      text_line("Consolidated Account Statement"),
      text_line("01-apr-2024 To 31-mar-2025"),
      table_heading(),
      text_line("Registrar : KFINTECH"),
      text_line("Opening Unit Balance: 0.000"),
      row("01-Nov-2024", "Switch In - From", "100.00", "10.000", "10.0000", "10.000"),
      row("", "HDFC Mutual Fund", "", ""),
      text_line(closing),
      text_line("AX2-Axis Liquid Fund"),
      text_line("Opening Unit Balance: 10.000"),
      text_line(closing),
      text_line("AX3-Axis Small Cap Fund"),
      text_line("Opening Unit Balance: 10.000"),  // never closed
      text_line("HDFC Mutual Fund"),
      text_line("Folio No: 222/2"),
      text_line("HF1-HDFC Flexi Cap Fund"),
      text_line("Opening Unit Balance: 10.000"),
      text_line(closing),
  }});
  const auto& holdings = result.account.summary->investment.holdings.holding;
  // AX1, AX2 and HF1 are filed; AX3 has no closing line.
  ASSERT_EQ(holdings.size(), 3u);
  EXPECT_EQ(holdings[0].venra->schemeName, "Axis Bluechip Fund - Regular Growth") << "no page furniture in the name";
  EXPECT_EQ(holdings[0].registrar, "KFINTECH") << "the heading goes on after the page furniture";
  EXPECT_EQ(holdings[1].amc, "Axis Mutual Fund") << "a narration naming a fund house does not move the scheme";
  EXPECT_EQ(result.account.transactions->transaction.at(0).narration, "Switch In - From HDFC Mutual Fund");
  EXPECT_EQ(holdings[2].amc, "HDFC Mutual Fund") << "after a scheme cut off, a fund house directly above a folio counts";
}

TEST(CasLabels, MatchInAnyCaseAndSpacingAroundTheColon) {
  for (const char* line : {"Closing Unit Balance: 1.000", "closing unit balance :1.000", "CLOSING UNIT BALANCE  :  1.000",
                           "Closing Unit Balance:1.000"}) {
    // The label matches in any case and with any blanks around the colon, and the text after it is
    // returned.
    EXPECT_EQ(after_label(line, "closing unit balance"), "1.000") << line;
  }
  for (const char* line : {"Closing Unit Balance 1.000", "Closing Units Balance: 1.000", "Unit Balance: 1.000"}) {
    // A missing colon, a different word or a partial label gives nothing.
    EXPECT_FALSE(after_label(line, "closing unit balance")) << line;
  }
}

// Cost and market value wrapped onto the line under the closing line are
// read from there; a figure no closing line prints is left out and named.
TEST(CasWalk, ClosingFiguresOnTheLineBelow) {
  const std::string closing = "Closing Unit Balance : 10.000 NAV on 31-Mar-2025 : INR 10.0000";
  // The X1 closing line comes first, then page furniture and a heading, then the wrapped cost and
  // market line. X2 then closes with the same short line, and nothing follows it.
  CasResult result = walk({one_open_scheme("10.000", {text_line(closing), text_line("Page 1 of 2"),
                                                      text_line("Consolidated Account Statement"), table_heading(),
                                                      text_line("Total Cost Value : 90.00 Market Value on "
                                                                "31-Mar-2025 : INR 100.00"),
                                                      text_line("X2-Axis Liquid Fund"),
                                                      text_line("Opening Unit Balance: 10.000"),
                                                      text_line(closing)})});
  const auto& holdings = result.account.summary->investment.holdings.holding;
  ASSERT_EQ(holdings.size(), 2u);
  EXPECT_EQ(holdings[0].venra->totalInvested, dec("90.00"));
  EXPECT_EQ(holdings[0].venra->currentValue, dec("100.00"));
  // 100.00 - 90.00.
  EXPECT_EQ(holdings[0].venra->unrealizedPl, dec("10.00"));
  EXPECT_EQ(holdings[0].nav, dec("10.0000"));
  EXPECT_EQ(holdings[1].venra->schemeName, "Axis Liquid Fund") << "the figures line is no part of the next heading";
  EXPECT_FALSE(holdings[1].venra->totalInvested);
  EXPECT_FALSE(holdings[1].venra->currentValue);
  EXPECT_FALSE(holdings[1].venra->unrealizedPl);
  const auto& checks = result.report.summary_level.declared.checks;
  // X1's closing units and market value (10.000 x 10.0000 = 100.00), then X2's closing units and
  // its missing figures.
  ASSERT_EQ(checks.size(), 4u);
  EXPECT_EQ(checks[1].name, "inf846k01164_market_value_match") << "built once the wrapped figures are in";
  EXPECT_TRUE(checks[0].passed && checks[1].passed && checks[2].passed);
  EXPECT_EQ(checks[3].name, "axis_liquid_fund_closing_figures_printed");
  EXPECT_FALSE(checks[3].passed);
  EXPECT_EQ(checks[3].note,
            "scheme: Axis Liquid Fund in folio 1/1 (the closing lines print no Total Cost Value, no Market Value)");
}

// A folio line that repeats the open folio under the same fund house goes on
// with it; the same number after another fund house's name is a new folio.
TEST(CasWalk, AFolioBannerRepeatedOnAContinuationPageContinuesIt) {
  const std::string closing = "Closing Unit Balance: 2.000 NAV on 31-Mar-2025: INR 10.0000 Total Cost Value: 20.00 "
                              "Market Value on 31-Mar-2025: INR 20.00";
  // Page one opens folio 10007010 / 11 under Axis. Page two repeats it as 10007010/11 (contd.),
  // and the scheme goes on and closes at 2.000. The same number under HDFC then opens a second
  // folio.
  CasResult result = walk({{table_heading(), text_line("Axis Mutual Fund"), text_line("Folio No: 10007010 / 11"),
                            text_line("X1-Axis Growth Fund"), text_line("Opening Unit Balance: 0.000"),
                            row("01-Apr-2024", "Purchase", "10.00", "1.000", "10.0000", "1.000")},
                           {text_line("Folio No: 10007010/11 (contd.)"), table_heading(),
                            row("02-Apr-2024", "Purchase", "10.00", "1.000", "10.0000", "2.000"), text_line(closing),
                            text_line("HDFC Mutual Fund"), text_line("Folio No: 10007010 / 11"),
                            text_line("H1-HDFC Liquid Fund"), text_line("Opening Unit Balance: 2.000"),
                            text_line(closing)}});
  const auto& holdings = result.account.summary->investment.holdings.holding;
  ASSERT_EQ(holdings.size(), 2u);
  EXPECT_EQ(holdings[0].folioNo, "10007010 / 11") << "the number as printed";
  // 0 + 1.000, then + 1.000: both rows fall on one scheme across the page.
  EXPECT_EQ(result.account.transactions->transaction.size(), 2u);
  EXPECT_EQ(holdings[1].amc, "HDFC Mutual Fund");
  EXPECT_EQ(holdings[1].venra->schemeName, "HDFC Liquid Fund");
  // Every check passes: X1 and H1 each close at 2.000 units worth 20.00.
  EXPECT_EQ(result.report.overall, ValidationStatus::passed);

  // A part set off by blanks starts with a digit: a dash before the next field is no part of the number.
  CasResult dashed = walk({{text_line("Folio No: 555 - PAN: ABCPR1234K"), text_line("X1-Axis Growth Fund"),
                            text_line("Opening Unit Balance: 2.000"), text_line(closing)}});
  // The folio stops before " - PAN", giving 555.
  EXPECT_EQ(dashed.account.summary->investment.holdings.holding.at(0).folioNo, "555");
}

TEST(CasWalk, ASchemeOpenAtTheEndFails) {
  // The scheme never closes, and nothing is filed.
  CasResult result = walk({{text_line("Folio No: 1/1"), text_line("X1-Axis Fund"), text_line("Opening Unit Balance: 1")}});
  // No holding is filed, so there is no summary.
  EXPECT_FALSE(result.account.summary);
  const auto& checks = result.report.summary_level.declared.checks;
  ASSERT_EQ(checks.size(), 1u);
  EXPECT_EQ(checks[0].note, "scheme: Axis Fund in folio 1/1 (no closing unit balance line)");
  EXPECT_EQ(result.report.overall, ValidationStatus::failed);
}

struct BoundaryCase {
  // The cost value the closing line prints, checked against the summary's 50,000.00.
  std::string cost;
  bool passes;
};

class SummaryTolerance : public ::testing::TestWithParam<BoundaryCase> {};

TEST_P(SummaryTolerance, ADifferenceOfOneRupeeStillMatches) {
  CasResult result = walk({{
      text_line("PORTFOLIO SUMMARY"),
      text_line("Axis Mutual Fund 50,000.00 10.00"),
      text_line("Total 50,000.00"),
      text_line("Axis Mutual Fund"),
      text_line("Folio No: 1/1"),
      text_line("Opening Unit Balance: 1"),
      text_line("Closing Unit Balance: 1 NAV on 31-Mar-2025: INR 10.0000 Total Cost Value: " + GetParam().cost +
                " Market Value: INR 10.00"),
  }});
  const auto& checks = result.report.summary_level.declared.checks;
  ASSERT_EQ(checks.size(), 4u) << "the scheme's closing units and market value, then the fund house's two: a "
                                  "two-token total row stores no total";
  EXPECT_EQ(checks[2].name, "axis_mutual_fund_invested_match");
  EXPECT_EQ(checks[2].passed, GetParam().passes);
  EXPECT_TRUE(checks[2].delta.has_value()) << "the difference stays on passed checks";
}

// 49,999.00 is 1.00 short of 50,000.00 and passes; 49,998.99 is 1.01 short and fails.
INSTANTIATE_TEST_SUITE_P(Cases, SummaryTolerance,
                         ::testing::Values(BoundaryCase{"49,999.00", true}, BoundaryCase{"49,998.99", false}),
    NamedBy<&BoundaryCase::cost>{});

TEST(CasWalk, NothingReadGivesTheBareRecord) {
  // An empty first page, then a second page holding only a period line.
  CasResult result = walk({{}, {text_line("01-Apr-2024 to 31-Mar-2025")}});
  EXPECT_FALSE(result.account.profile);
  EXPECT_FALSE(result.account.summary);
  EXPECT_FALSE(result.account.transactions) << "a period alone makes no transactions block";
  EXPECT_TRUE(result.report.summary_level.declared.checks.empty());
  // With no checks, the report passes.
  EXPECT_EQ(result.report.overall, ValidationStatus::passed);
  EXPECT_FALSE(result.holds_statement) << "the entry refuses such a document rather than pass an empty record";
}

}  // namespace
}  // namespace venra
