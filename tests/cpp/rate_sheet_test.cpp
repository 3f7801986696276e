#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "reference_rates/sbi_forex_card/columns.hpp"
#include "reference_rates/sbi_forex_card/per_hundred.hpp"
#include "reference_rates/sbi_forex_card/rows.hpp"
#include "reference_rates/sbi_forex_card/sheet_date.hpp"
#include "reference_rates/sbi_forex_card/words.hpp"

namespace venra {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Glyph texts are views: every caller passes a literal.
PositionedChar glyph(std::string_view text, double x0, double y0, double width = 5, double height = 8) {
  return PositionedChar{text, x0, y0, x0 + width, y0 + height, true};
}

std::vector<std::string> texts(const PageWords& words) {
  std::vector<std::string> out;
  for (const auto& word : words) out.push_back(word.text);
  return out;
}

PageWords merge(const std::vector<PositionedChar>& glyphs) {
  return merge_glyphs_into_words(glyphs, std::vector<bool>(glyphs.size(), false));
}

// A word on the page: text, left edge, y_mid; as wide as 5 per character.
PlacedWord word(std::string text, double x0, double y_mid, double width = -1) {
  const double w = width >= 0 ? width : 5.0 * text.size();
  return PlacedWord{std::move(text), x0, x0 + w, y_mid - 4, y_mid};
}

TEST(RateSheetWords, GlyphsMergeWithinGapOverlapAndDrift) {
  // Height 8: a gap of up to 2.0 joins, an overlap of up to 8 joins.
  EXPECT_EQ(texts(merge({glyph("1", 0, 100), glyph("0", 6, 100)})), (std::vector<std::string>{"10"}));
  EXPECT_EQ(texts(merge({glyph("1", 0, 100), glyph("0", 7.5, 100)})), (std::vector<std::string>{"1", "0"}));
  EXPECT_EQ(merge({glyph("a", 0, 100, 20), glyph("b", 13, 100)}).size(), 1u);
  EXPECT_EQ(merge({glyph("a", 0, 100, 20), glyph("b", 11, 100)}).size(), 2u);
  EXPECT_EQ(texts(merge({glyph("a", 0, 100), glyph(" ", 5, 100), glyph("b", 10, 100)})),
            (std::vector<std::string>{"a b"}));
  // A word runs left to right: a narrow glyph painted left of the one before starts its own.
  EXPECT_EQ(texts(merge({glyph("b", 5, 100, 2), glyph("a", 3, 100, 2)})), (std::vector<std::string>{"b", "a"}));
  // Drift is measured from the word's first glyph, not its last.
  EXPECT_EQ(texts(merge({glyph("a", 0, 100), glyph("b", 5, 101), glyph("c", 10, 102), glyph("d", 15, 103)})),
            (std::vector<std::string>{"abc", "d"}));
  EXPECT_EQ(merge({glyph("a", 0, 100), glyph("b", 5, 102.5)}).size(), 2u);

  // A rotated glyph ends the word and is dropped; a line start never continues one.
  auto rotated = glyph("x", 5, 100);
  rotated.upright = false;
  EXPECT_EQ(texts(merge({glyph("a", 0, 100), rotated, glyph("b", 10, 100)})), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(texts(merge_glyphs_into_words({glyph("a", 0, 100), glyph("b", 5, 100)}, {false, true})),
            (std::vector<std::string>{"a", "b"}));
  // Fewer flags than glyphs: the rest is not read. Not-a-number never joins.
  EXPECT_EQ(merge_glyphs_into_words({glyph("a", 0, 100), glyph("b", 5, 100)}, {false}).size(), 1u);
  EXPECT_EQ(merge({glyph("a", 0, 100), glyph("b", kNaN, 100)}).size(), 2u);

  // A figure set 2 after a code, or after a blank that fills the gap, is a cell of its own;
  // after other letters the gap stays inside the word.
  EXPECT_EQ(texts(merge({glyph("U", 0, 100), glyph("S", 5, 100), glyph("D", 10, 100), glyph("8", 17, 100)})),
            (std::vector<std::string>{"USD", "8"}));
  EXPECT_EQ(texts(merge({glyph("U", 0, 100), glyph("S", 5, 100), glyph("D", 10, 100), glyph(" ", 15, 100),
                         glyph("8", 17, 100)})),
            (std::vector<std::string>{"USD ", "8"}));
  EXPECT_EQ(texts(merge({glyph("A", 0, 100), glyph("T", 5, 100), glyph("8", 12, 100)})),
            (std::vector<std::string>{"AT8"}));

  const auto words = merge({glyph("a", 0, 100), glyph("b", 5, 101, 9)});
  EXPECT_DOUBLE_EQ(words[0].x1, 14);
  EXPECT_DOUBLE_EQ(words[0].y_mid, 104);
}

TEST(RateSheetWords, PageTextBreaksLinesOnEachStep) {
  EXPECT_EQ(page_text({}), "");
  EXPECT_EQ(page_text({word("c", 0, 103), word("a", 0, 100), word("b", 0, 101.5)}), "A B C");
  EXPECT_EQ(page_text({word("b", 0, 103), word("a", 0, 100)}), "A\nB");
  // Same line: by x0; upper-cased fully; a trailing space glyph doubles the blank.
  EXPECT_EQ(page_text({word("straße", 50, 100), word("dollar ", 0, 100)}), "DOLLAR  STRASSE");
}

PageWords head(std::vector<PlacedWord> words) { return words; }

TEST(RateSheetDate, ValueBesideLabel) {
  EXPECT_EQ(value_beside_label({word("DATE:03-04-2024", 0, 100)}, "DATE"), "03-04-2024");
  EXPECT_EQ(value_beside_label({word("Date", 0, 100), word("03-04-2024", 40, 101)}, "DATE"), "03-04-2024");
  // However the glyphs were grouped into words, the rest of the label's line is its value.
  EXPECT_EQ(value_beside_label({word("DATE", 0, 100), word(":", 30, 100), word("03-04-2024", 40, 100)}, "DATE"),
            "03-04-2024");
  EXPECT_EQ(value_beside_label({word("DATE:", 0, 100), word("03", 30, 100), word("-", 42, 100),
                                word("04-2024", 47, 101), word("TIME", 90, 100)}, "DATE"),
            "03 - 04-2024");
  EXPECT_EQ(value_beside_label({word("TIME", 0, 100), word(":", 30, 100), word("4:30", 40, 100), word("PM", 62, 100)},
                               "TIME"),
            "4:30 PM");
  // The next word on the following line is not beside it; a later label is tried.
  EXPECT_EQ(value_beside_label({word("DATE", 0, 100), word("x", 40, 102.5), word("DATE: 1/1/24", 0, 200)}, "DATE"),
            "1/1/24");
  // DATED is a label word too; only its first four characters are the label.
  EXPECT_EQ(value_beside_label({word("DATED 1/1/24", 0, 100)}, "DATE"), "D 1/1/24");
  EXPECT_EQ(value_beside_label({word("UPDATE 1/1/24", 0, 100)}, "DATE"), std::nullopt);
  // DATE and TIME drawn as one run: each label gives the text up to the other.
  const PageWords one_run = {word("DATE : 02/01/2024 TIME : 10:15:20 AM", 0, 100)};
  EXPECT_EQ(value_beside_label(one_run, "DATE"), "02/01/2024");
  EXPECT_EQ(value_beside_label(one_run, "TIME"), "10:15:20 AM");
  // Inside a run, a label stands only before a figure; a word beginning with it wins.
  EXPECT_EQ(value_beside_label({word("VALID FROM TIME TO TIME", 0, 50)}, "TIME"), std::nullopt);
  EXPECT_EQ(value_beside_label({word("AS AT TIME 9:00", 0, 50), word("TIME 10:15", 0, 100)}, "TIME"), "10:15");
}

TEST(RateSheetDate, TimeOfDay) {
  struct Case {
    const char* time;
    std::optional<int> seconds;
  };
  const Case cases[] = {
      {"9:30 PM", (21 * 60 + 30) * 60}, {"12:05 AM", 5 * 60}, {"12:05 PM", (12 * 60 + 5) * 60},
      {"10.30", (10 * 60 + 30) * 60}, {"09:30 A.M. IST", (9 * 60 + 30) * 60}, {"24:00", std::nullopt},
      {"10:75", std::nullopt}, {"1030", std::nullopt},
      // A 12-hour clock runs from 1 to 12: anything else before AM or PM is a misprint.
      {"25:00 PM", std::nullopt}, {"13:00 AM", std::nullopt}, {"0:30 AM", std::nullopt}, {"12:00 AM", 0},
      // Seconds stand between the minutes and the mark that settles the hour.
      {"03:40:30 PM", (15 * 60 + 40) * 60 + 30}, {"10.15.05", (10 * 60 + 15) * 60 + 5}, {"10:15:60", std::nullopt},
  };
  for (const auto& c : cases) {
    auto read = read_sheet_date({word("DATE 05/05/24", 0, 100), word(std::string("TIME ") + c.time, 0, 120)},
                                std::nullopt);
    ASSERT_TRUE(read.ok()) << c.time;
    EXPECT_EQ(read->date, (Date{2024, 5, 5}));
    if (c.seconds) {
      EXPECT_EQ(read->time_of_day, *c.seconds) << c.time;
    } else {
      EXPECT_EQ(read->time_of_day, std::nullopt) << c.time;
    }
  }
}

TEST(RateSheetDate, DateAndTimeDrawnAsWordsOfTheirOwn) {
  auto read = read_sheet_date({word("DATE", 0, 100), word(":", 30, 100), word("15", 40, 100), word("-", 52, 100),
                               word("04", 58, 100), word("-", 70, 100), word("2024", 76, 100), word("TIME", 120, 100),
                               word(":", 145, 100), word("4:30", 152, 100), word("PM", 175, 100)},
                              std::nullopt);
  ASSERT_TRUE(read.ok()) << read.error().text;
  EXPECT_EQ(read->date, (Date{2024, 4, 15}));
  EXPECT_EQ(read->time_of_day, (16 * 60 + 30) * 60);
  // What still does not read is named as it was read beside its label.
  auto letter_o = read_sheet_date({word("DATE", 0, 100), word(":", 30, 100), word("15-O4-2024", 40, 100)},
                                  std::nullopt);
  ASSERT_FALSE(letter_o.ok());
  EXPECT_EQ(letter_o.error().text, "SBI forex card rate sheet prints an unreadable date: '15-O4-2024'");
}

// A signature stamp's "Date:" above the sheet's own DATE line is passed over;
// the sheet's own date, ambiguous or unreadable, still fails as it did.
TEST(RateSheetDate, ALabelWhoseTextIsNoDateGivesWayToTheNext) {
  const PlacedWord stamp = word("Date: 2024.05.01 10:20:30 +05'30'", 400, 80);
  auto read = read_sheet_date({stamp, word("DATE : 02/01/2024", 400, 100)}, Date{2024, 1, 2});
  ASSERT_TRUE(read.ok()) << read.error().text;
  EXPECT_EQ(read->date, (Date{2024, 1, 2}));
  // A later label's date never stands for a date the sheet prints but that does not settle.
  auto ambiguous = read_sheet_date({stamp, word("DATE : 03/04/2024", 400, 100), word("DATE 05/05/24", 40, 300)},
                                   std::nullopt);
  ASSERT_FALSE(ambiguous.ok());
  EXPECT_EQ(ambiguous.error().text, "SBI forex card rate sheet prints '03/04/2024', which is 2024-04-03 or 2024-03-04 "
                                    "and nothing in the file says which");
  auto not_real = read_sheet_date({stamp, word("DATE : 31/02/2024", 400, 100), word("DATE 05/05/24", 40, 300)},
                                  std::nullopt);
  ASSERT_FALSE(not_real.ok());
  EXPECT_EQ(not_real.error().text, "SBI forex card rate sheet prints a date that is not a real day");
  // No label gives a date: each text is named.
  auto unreadable = read_sheet_date({stamp, word("DATE : 15-O4-2024", 400, 100)}, std::nullopt);
  ASSERT_FALSE(unreadable.ok());
  EXPECT_EQ(unreadable.error().text, "SBI forex card rate sheet prints an unreadable date: '2024.05.01 10:20:30 "
                                     "+05'30''; beside another DATE label: '15-O4-2024'");
}

// A later page's DATE tells another day's sheet, read either way round.
TEST(RateSheetDate, ALaterPageOfAnotherDay) {
  const Date second_january{2024, 1, 2};
  const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
      {"DATE : 02/01/2024", std::nullopt},    // the same day, repeated over a table that runs on
      {"DATE : 01/02/2024", std::nullopt},    // the same day, month first
      {"DATE : 02-JAN-2024", std::nullopt},
      {"DATE : 03/01/2024", "03/01/2024"},    // 3 January or 1 March: neither is page 1's day
      {"DATE : 15-04-2024", "15-04-2024"},
      {"DATE : 31/02/2024", std::nullopt},    // no day at all: nothing to tell
      {"DATE : 2024.05.01 10:20:30 +05'30'", std::nullopt},
  };
  for (const auto& [printed, other] : cases) {
    EXPECT_EQ(date_other_than({word(printed, 0, 100)}, second_january), other) << printed;
  }
  EXPECT_EQ(date_other_than({word("FOREX CARD RATES", 0, 80)}, second_january), std::nullopt);
}

// A month named settles which number is the day; a name that is no month does not read.
TEST(RateSheetDate, MonthsByName) {
  for (const char* printed : {"15-APR-2024", "15 Apr 2024", "April 15, 2024", "15-Apr-24 TIME", "15 April, 2024"}) {
    auto read = read_sheet_date({word(std::string("DATE ") + printed, 0, 100)}, Date{2024, 1, 1});
    ASSERT_TRUE(read.ok()) << printed << ": " << read.error().text;
    EXPECT_EQ(read->date, (Date{2024, 4, 15})) << printed;
  }
  for (const char* printed : {"15-APX-2024", "31 Feb 2024", "April 2024"}) {
    EXPECT_FALSE(read_sheet_date({word(std::string("DATE ") + printed, 0, 100)}, std::nullopt).ok()) << printed;
  }
}

TEST(RateSheetDate, DigitsOfOtherScriptsAreAnUnreadableDate) {
  auto read = read_sheet_date({word("DATE \xE0\xA5\xA6\xE0\xA5\xA9/04/2024", 0, 100)}, std::nullopt);  // Devanagari 03
  ASSERT_FALSE(read.ok());
  EXPECT_EQ(read.error().text,
            "SBI forex card rate sheet prints an unreadable date: '\xE0\xA5\xA6\xE0\xA5\xA9/04/2024'");
  EXPECT_FALSE(read_sheet_date({word("DATE 3/4/24/1", 0, 100)}, std::nullopt).ok());
  auto year_zero = read_sheet_date({word("DATE 13/01/0000", 0, 100)}, std::nullopt);
  ASSERT_FALSE(year_zero.ok());
  EXPECT_EQ(year_zero.error().text, "SBI forex card rate sheet prints a date that is not a real day");
}

std::set<std::string> per_hundred(const std::string& line) {
  auto codes = per_hundred_currencies({word(line, 0, 100)});
  EXPECT_TRUE(codes.ok()) << line;
  return codes.ok() ? *codes : std::set<std::string>{};
}

TEST(RateSheetPerHundred, CodesOfTheSentenceBeforeThePhrase) {
  EXPECT_EQ(per_hundred("RATES FOR (JPY) AND (KRW) ARE QUOTED IN TERMS OF 100 FC UNITS"),
            (std::set<std::string>{"JPY", "KRW"}));
  EXPECT_EQ(per_hundred("(USD) RATES. (JPY) QUOTED IN TERMS OF 100 FC UNITS"), (std::set<std::string>{"JPY"}));
  EXPECT_EQ(per_hundred("(jpy) quoted in terms of 100 fc units (KRW)"), (std::set<std::string>{"JPY"}));
  // Blanks inside a bracket do not hide its code; a word of two or four letters is none.
  EXPECT_EQ(per_hundred("( JPY) (KR) (KRWX) QUOTED IN TERMS OF 100 FC UNITS"), (std::set<std::string>{"JPY"}));
  // However the sentence lists them, every code it names is per hundred.
  for (const char* sentence : {"RATES FOR JPY, KRW AND IDR ARE QUOTED PER 100 UNITS",
                               "RATES FOR (JPY, KRW, IDR) ARE QUOTED IN TERMS OF 100 FC UNITS",
                               "RATES FOR JPY, KRW, IDR ETC. ARE QUOTED IN TERMS OF 100 FC UNITS",
                               "NOTE: ABOVE RS. 10 LAKH. RATES OF (JPY) AND KRW, IDR ARE QUOTED PER 100 FC UNITS",
                               "JPY/KRW/IDR QUOTED PER 100 UNITS"}) {
    EXPECT_EQ(per_hundred(sentence), (std::set<std::string>{"IDR", "JPY", "KRW"})) << sentence;
  }
  // Names instead of codes: which rows are per hundred cannot be told.
  for (const char* sentence : {"RATES FOR JAPANESE YEN ARE QUOTED PER 100 UNITS",
                               "CIRCULAR NO 12: RATES FOR JAPANESE YEN ARE QUOTED PER 100 UNITS",
                               "SOME RATES ARE QUOTED IN TERMS OF 100 FC UNITS"}) {
    auto untold = per_hundred_currencies({word(sentence, 0, 100)});
    ASSERT_FALSE(untold.ok()) << sentence;
    EXPECT_EQ(untold.error().text, std::string("SBI forex card rate sheet quotes some currencies per hundred units "
                                               "without codes that can be told: '") + sentence + "'");
  }
  // What the sentence says of each code: none per hundred, or some per unit and the others per hundred.
  for (const char* sentence : {"NONE ARE QUOTED IN TERMS OF 100 FC UNITS", "NO CURRENCY IS QUOTED PER 100 UNITS",
                               "1.25 NONE OF THE RATES ARE QUOTED IN TERMS OF 100 FC UNITS"}) {
    EXPECT_EQ(per_hundred(sentence), (std::set<std::string>{})) << sentence;
  }
  EXPECT_EQ(per_hundred("UNITED STATES DOLLAR (USD) AND OTHER RATES ARE PER UNIT, EXCEPT JAPANESE YEN (JPY) AND "
                        "KOREAN WON (KRW) WHICH ARE QUOTED IN TERMS OF 100 FC UNITS"),
            (std::set<std::string>{"JPY", "KRW"}));
  EXPECT_EQ(per_hundred("ALL RATES ARE PER UNIT EXCEPT JPY, KRW WHICH ARE QUOTED PER 100 UNITS"),
            (std::set<std::string>{"JPY", "KRW"}));
  // A note naming a code for another reason names nothing: a starred note on its own line, or a
  // bracket before the words that lead to the list (a note ending without a full stop).
  auto notes = per_hundred_currencies(
      {word("* CROSS CURRENCY SPENDS ON CARDS LOADED IN UNITED STATES DOLLAR (USD) ATTRACT A MARK UP", 0, 100),
       word("** JAPANESE YEN (JPY) AND KOREAN WON (KRW) ARE QUOTED IN TERMS OF 100 FC UNITS", 0, 112)});
  ASSERT_TRUE(notes.ok());
  EXPECT_EQ(*notes, (std::set<std::string>{"JPY", "KRW"}));
  for (const char* sentence :
       {"CARDS LOADED IN UNITED STATES DOLLAR (USD) ATTRACT A MARK UP RATES FOR JAPANESE YEN (JPY) AND KOREAN WON "
        "(KRW) ARE QUOTED IN TERMS OF 100 FC UNITS",
        // No bracket after the last word leading to a list: every bracket of the sentence, as before.
        "(JPY) AND (KRW) RATES FOR CARDS ARE QUOTED IN TERMS OF 100 FC UNITS",
        // A star inside a line marks no note.
        "RATES FOR (JPY)* AND (KRW)* ARE QUOTED IN TERMS OF 100 FC UNITS"}) {
    EXPECT_EQ(per_hundred(sentence), (std::set<std::string>{"JPY", "KRW"})) << sentence;
  }
  // A code called both per unit and per hundred cannot be told.
  const char* both = "(JPY) AND (USD) ARE PER UNIT, EXCEPT (JPY) WHICH IS QUOTED PER 100 UNITS";
  auto contradicts = per_hundred_currencies({word(both, 0, 100)});
  ASSERT_FALSE(contradicts.ok());
  EXPECT_EQ(contradicts.error().text, std::string("SBI forex card rate sheet quotes some currencies per hundred units "
                                                  "without codes that can be told: '") + both + "'");
  EXPECT_EQ(per_hundred("(JPY) QUOTED IN TERMS OF 100 FC UNITS. (KRW) QUOTED IN TERMS OF 100 FC UNITS"),
            (std::set<std::string>{"JPY"}));
  // Broken over two lines, the phrase is still found.
  auto wrapped = per_hundred_currencies({word("(THB) quoted in", 0, 100), word("terms of 100 FC units", 0, 120)});
  ASSERT_TRUE(wrapped.ok());
  EXPECT_EQ(*wrapped, (std::set<std::string>{"THB"}));
  auto size = per_hundred_currencies({word("(JPY) QUOTED IN TERMS OF 0100 FC UNITS", 0, 100)});
  ASSERT_FALSE(size.ok());
  EXPECT_EQ(size.error().text,
            "SBI forex card rate sheet quotes some currencies per 0100 units, which is not a size this reads");
}

// A table that runs on over pages may carry its note on the last one; the
// first page that states the phrase decides, and its size is still checked.
TEST(RateSheetPerHundred, FirstPageOfTheTableThatStatesThePhraseDecides) {
  const PageWords table{word("USD/INR 82.85", 0, 100)};
  const PageWords foot{word("(JPY) QUOTED IN TERMS OF 100 FC UNITS", 0, 100)};
  const PageWords thousand{word("(KRW) QUOTED IN TERMS OF 1000 FC UNITS", 0, 100)};
  auto later = per_hundred_currencies(std::vector<const PageWords*>{&table, &foot, &thousand});
  ASSERT_TRUE(later.ok());
  EXPECT_EQ(*later, (std::set<std::string>{"JPY"}));
  auto size = per_hundred_currencies(std::vector<const PageWords*>{&table, &thousand, &foot});
  ASSERT_FALSE(size.ok());
  EXPECT_EQ(size.error().text,
            "SBI forex card rate sheet quotes some currencies per 1000 units, which is not a size this reads");
  auto none = per_hundred_currencies(std::vector<const PageWords*>{&table, &table});
  ASSERT_FALSE(none.ok());
  EXPECT_EQ(none.error().text, "SBI forex card rate sheet does not say which currencies are quoted per hundred units");
}

// With no per-hundred phrase, a sentence saying every rate is per unit says
// it of every code; one that names an exception cannot be told.
TEST(RateSheetPerHundred, EveryRatePerUnit) {
  const PageWords table{word("USD/INR 82.85", 0, 100)};
  for (const char* sentence : {"ALL RATES ARE PER UNIT OF FOREIGN CURRENCY", "All the rates are quoted per unit.",
                               "1.50 ALL RATES ARE PER UNIT. PAGE 1 OF 100"}) {
    const PageWords note{word(sentence, 0, 100)};
    auto read = per_hundred_currencies(std::vector<const PageWords*>{&table, &note});
    ASSERT_TRUE(read.ok()) << sentence << ": " << read.error().text;
    EXPECT_TRUE(read->empty()) << sentence;
  }
  for (const char* sentence : {"ALL RATES ARE PER UNIT EXCEPT (JPY) WHICH IS PER 100 UNITS",
                               "ALL RATES ARE PER UNIT BUT YEN PER HUNDRED"}) {
    auto read = per_hundred_currencies({word(sentence, 0, 100)});
    ASSERT_FALSE(read.ok()) << sentence;
    EXPECT_EQ(read.error().text, std::string("SBI forex card rate sheet quotes some currencies per hundred units "
                                             "without codes that can be told: '") + sentence + "'");
  }
}

TEST(RateSheetColumns, KeysAndRateKeys) {
  EXPECT_EQ(heading_key("TT  BUY (INR)"), "tt_buy_inr");
  EXPECT_EQ(heading_key("--"), "");
  EXPECT_EQ(heading_key("Forex\xC3\xA9" "Card"), "forex_card");
  EXPECT_EQ(normalise_text("  tt\t buy "), "TT BUY");
  for (const char* key : {"tt_buy", "forex_card_buy", "cash_card_rate_sell", "tt_buy_tt_sell"}) {
    EXPECT_TRUE(is_rate_column_key(key)) << key;
  }
  for (const char* key : {"tt_buy_tt_sell_bill_buy", "buying", "sell", "buy", "tt_sel"}) {
    EXPECT_FALSE(is_rate_column_key(key)) << key;
  }
}

TEST(RateSheetColumns, HeadingBandAndBands) {
  const PageWords words = {
      word("CURRENCY", 20, 100),       // left of the anchor: never a column
      word("TT BUY", 100, 100, 30),
      word("TT SELL", 150, 112, 30),   // exactly 12 below: in the band
      word("BILL BUY", 200, 100, 30),
      word("NOTE", 98, 112.01),         // 12.01 away: out
      word("TT BUY", 300, 300),         // a second anchor text is an ordinary word
  };
  auto read = read_rate_columns(words);
  ASSERT_TRUE(read.ok()) << read.error().text;
  ASSERT_EQ(read->columns.size(), 3u);
  EXPECT_TRUE(read->headings_positioned);
  const double lowest = std::numeric_limits<double>::lowest(), highest = std::numeric_limits<double>::max();
  EXPECT_EQ(read->columns[0].key, "tt_buy");
  EXPECT_EQ(read->columns[0].band_left, lowest);
  EXPECT_EQ(read->columns[0].band_right, 140);
  EXPECT_EQ(read->columns[1].band_left, 140);
  EXPECT_EQ(read->columns[1].band_right, 190);
  EXPECT_EQ(read->columns[2].key, "bill_buy");
  EXPECT_EQ(read->columns[2].band_right, highest);

  auto empty = read_rate_columns({});
  ASSERT_FALSE(empty.ok());
  EXPECT_EQ(empty.error().text, "SBI forex card rate sheet has no TT BUY column heading");
  EXPECT_FALSE(read_rate_columns({word("TT", 0, 100), word("BUY", 20, 100)}).ok());
}

TEST(RateSheetColumns, MultiLineAndTouchingHeadings) {
  // CARD over RATE BUY: one column, top line first; a word starting 2 left
  // of the anchor still belongs to the headings.
  auto stacked = read_rate_columns({word("tt  buy", 100, 100, 30), word("RATE BUY", 148, 105, 40),
                                    word("CARD", 150, 95, 20), word("X", 98, 100, 3)});
  ASSERT_TRUE(stacked.ok()) << stacked.error().text;
  ASSERT_EQ(stacked->columns.size(), 2u);
  EXPECT_EQ(stacked->columns[0].key, "x_tt_buy");
  EXPECT_EQ(stacked->columns[1].key, "card_rate_buy");

  // Touching headings form one group: tt_buy_tt_sell is still a rate key.
  auto pair = read_rate_columns({word("TT BUY", 100, 100, 30), word("TT SELL", 130, 100, 30)});
  ASSERT_TRUE(pair.ok());
  EXPECT_TRUE(pair->headings_positioned);
  EXPECT_EQ(pair->columns.size(), 1u);
  EXPECT_EQ(pair->columns[0].key, "tt_buy_tt_sell");

  // Three touching: read in drawing order, all at the leftmost x0, bands open.
  PageWords three = {word("TT BUY", 100, 100, 30), word("BILL BUY", 160, 100, 30), word("TT SELL", 130, 100, 30)};
  auto ordered = read_rate_columns(three);
  ASSERT_TRUE(ordered.ok()) << ordered.error().text;
  EXPECT_FALSE(ordered->headings_positioned);
  ASSERT_EQ(ordered->columns.size(), 3u);
  EXPECT_EQ(ordered->columns[1].key, "bill_buy");
  for (const auto& column : ordered->columns) {
    EXPECT_EQ(column.x0, 100);
    EXPECT_EQ(column.band_left, std::numeric_limits<double>::lowest());
    EXPECT_EQ(column.band_right, std::numeric_limits<double>::max());
  }
  // A stray word left pending fails, naming the first unplaced key.
  three.push_back(word("RATES", 185, 100, 20));
  auto stray = read_rate_columns(three);
  ASSERT_FALSE(stray.ok());
  EXPECT_EQ(stray.error().text,
            "Could not place the column headings on this SBI forex card rate sheet; read "
            "'tt_buy_tt_sell_bill_buy_rates' as one heading");

  auto twice = read_rate_columns({word("TT BUY", 100, 100, 30), word("TT SELL", 150, 100, 30),
                                  word("OTHER", 200, 100, 20), word("TT SELL", 250, 100, 30)});
  ASSERT_FALSE(twice.ok());
  EXPECT_EQ(twice.error().text, "SBI forex card rate sheet prints the column 'tt_sell' twice");
}

// A first row set 9 under the headings: its figures are no headings, the
// lower line of a two-line heading 4 above it still is, and the CURRENCY
// heading beside them is no part of its name.
TEST(RateSheetColumns, FirstRowCloseUnderTheHeadings) {
  const PageWords words = {word("CURRENCY", 0, 100, 40), word("TT BUY", 100, 100, 30), word("TT", 150, 96, 30),
                           word("SELL", 150, 105, 30),   word("DOLLAR", 0, 109, 30),  word("USD/INR", 60, 109, 30),
                           word("82.85", 105, 109),      word("83.70", 155, 109)};
  auto table = read_rate_columns(words);
  ASSERT_TRUE(table.ok()) << table.error().text;
  ASSERT_EQ(table->columns.size(), 2u);
  EXPECT_TRUE(table->headings_positioned);
  auto rows = read_currency_rows(words, *table, {}, 1);
  ASSERT_TRUE(rows.ok()) << rows.error().text;
  ASSERT_EQ(rows->currencies.size(), 1u);
  EXPECT_EQ(rows->currencies[0].name, "DOLLAR");
  EXPECT_EQ(rows->currencies[0].rates.at("tt_sell").to_string(), "83.70");
}

// Columns at 100-130 and 150-180, bands split at 140, headed at y_mid 50.
RateColumns two_columns() {
  auto read = read_rate_columns({word("TT BUY", 100, 50, 30), word("TT SELL", 150, 50, 30)});
  return read.ok() ? *read : RateColumns{};
}

Result<CurrencyRows> rows_of(const PageWords& words, bool positioned = true, std::set<std::string> hundred = {}) {
  RateColumns table = two_columns();
  table.headings_positioned = positioned;
  table.codes = find_code_column(words, table_left_edge(table.columns), table.heading_bottom);
  return read_currency_rows(words, table, hundred, 1);
}

TEST(RateSheetRows, WordsJoinTheNearestRow) {
  const PageWords words = {
      word("UNITED STATES", 0, 100, 40),   word("DOLLAR", 42, 100, 20), word("USD/INR", 70, 100, 30),
      word("1,234.50 ", 105, 109),         word("83.45", 155, 91),      // exactly 9 away
      word("usd", 70, 200, 15),            word("2.00", 105, 200),      word("0.00", 155, 200),
      word("JPY", 70, 300, 15),            word("1", 88, 300, 5),       // 12 left of table_left: taken
      word("9", 87.5, 300, 5),                                          // 12.5 left: not
      word("2", 150, 300, 5),              word("83.4.5", 160, 300),    // two points: ignored
      word("EUR", 110, 300),                                            // bare code inside the table
  };
  auto read = rows_of(words, true, {"JPY"});
  ASSERT_TRUE(read.ok()) << read.error().text;
  ASSERT_EQ(read->currencies.size(), 3u);
  EXPECT_FALSE(read->figuresMatchedByOrder);
  const auto& usd = read->currencies[0];
  EXPECT_EQ(usd.name, "UNITED STATES DOLLAR");
  EXPECT_EQ(usd.rates.at("tt_buy").to_string(), "1234.50");
  EXPECT_EQ(usd.rates.at("tt_sell").to_string(), "83.45");
  const auto& lower = read->currencies[1];
  EXPECT_EQ(lower.currency, "USD");
  EXPECT_EQ(lower.name, "USD");  // nothing printed to its left
  EXPECT_EQ(lower.unit, 1u);
  EXPECT_EQ(lower.rates.size(), 1u) << "0.00 is no rate";
  EXPECT_EQ(read->currencies[2].unit, 100u);
  EXPECT_EQ(read->currencies[2].rates.at("tt_buy").to_string(), "1");

  // 9.5 under a row a figure joins no row, and the read names it.
  PageWords far = words;
  far.push_back(word("1.00", 105, 209.5));
  auto lost = rows_of(far, true, {"JPY"});
  ASSERT_FALSE(lost.ok());
  EXPECT_EQ(lost.error().text, "SBI forex card rate sheet prints figures in no currency row on page 1: '1.00'");
}

TEST(RateSheetRows, EquidistantWordJoinsTheUpperRow) {
  const PageWords words = {word("AAA", 0, 100, 15), word("BBB", 0, 110, 15), word("5", 110, 105),
                           word("6", 160, 100),    word("7", 110, 110),     word("8", 160, 110)};
  auto read = rows_of(words);
  ASSERT_TRUE(read.ok()) << read.error().text;
  EXPECT_EQ(read->currencies[0].rates.at("tt_buy").to_string(), "5") << "the upper row took the middle figure";
  EXPECT_EQ(read->currencies[1].rates.at("tt_buy").to_string(), "7");
  EXPECT_FALSE(read->figuresMatchedByOrder);
}

TEST(RateSheetRows, OrderMatchingAndItsFailure) {
  // Two figures under TT BUY in one row: both rows go by order.
  auto shifted = rows_of({word("AAA", 0, 100, 15), word("1", 105, 100), word("2", 115, 100),
                          word("BBB", 0, 120, 15), word("3", 105, 120), word("4", 155, 120)});
  ASSERT_TRUE(shifted.ok());
  EXPECT_TRUE(shifted->figuresMatchedByOrder);
  EXPECT_EQ(shifted->currencies[0].rates.at("tt_sell").to_string(), "2");

  // A figure more than there are columns fits neither way.
  auto extra = rows_of({word("AAA", 0, 100, 15), word("1", 105, 100), word("2", 115, 100), word("3", 155, 100)});
  ASSERT_FALSE(extra.ok());
  EXPECT_EQ(extra.error().text, "SBI forex card rate sheet prints 3 AAA figures across 2 columns");

  // Headings read in order: figures go in the page's drawing order, and a mark of a rate not
  // offered holds its cell; a row short of a cell cannot be placed.
  auto unpositioned = rows_of({word("AAA", 0, 100, 15), word("2", 155, 100), word("1", 105, 100)}, false);
  ASSERT_TRUE(unpositioned.ok());
  EXPECT_EQ(unpositioned->currencies[0].rates.at("tt_buy").to_string(), "2");
  auto marked = rows_of({word("AAA", 0, 100, 15), word("N.A.", 105, 100), word("1", 155, 100)}, false);
  ASSERT_TRUE(marked.ok()) << marked.error().text;
  EXPECT_EQ(marked->currencies[0].rates.size(), 1u);
  EXPECT_EQ(marked->currencies[0].rates.at("tt_sell").to_string(), "1");
  auto short_row = rows_of({word("AAA", 0, 100, 15), word("1", 155, 100)}, false);
  ASSERT_FALSE(short_row.ok());
  EXPECT_EQ(short_row.error().text, "SBI forex card rate sheet prints 1 AAA figures across 2 columns");

  auto none = rows_of({word("no codes here", 0, 100)});
  ASSERT_TRUE(none.ok());
  EXPECT_TRUE(none->currencies.empty());
}

// Names and notes set without blank glyphs leave three-letter words standing
// alone; only the one printed last before the figures, in the codes' column
// and below the headings, is a code.
TEST(RateSheetRows, BareCodesOnlyInTheCodeColumn) {
  const PageWords words = {
      word("CCY", 70, 50, 15),                                             // on the heading row
      word("UAE", 0, 100, 15),  word("DIRHAM", 20, 100, 30), word("AED", 70, 100, 15),
      word("22.50", 105, 100), word("22.85", 155, 100),
      word("JAPANESE", 0, 120, 40), word("YEN", 45, 120, 15), word("JPY", 70, 120, 15),
      word("55.80", 105, 120), word("56.45", 155, 120),
      word("KRW", 70, 140, 15), word("100", 87, 140, 10),                  // a unit figure between
      word("6.20", 105, 140), word("6.45", 155, 140),
      word("THB", 70, 155, 15), word("/INR", 86, 155, 20),                 // its pair set apart
      word("2.30", 105, 155), word("2.45", 155, 155),
      word("RATES", 0, 170, 25), word("FOR", 30, 170, 15), word("(JPY)", 50, 170, 20),
      word("ARE", 72, 170, 15),  word("QUOTED", 87.5, 170, 30),            // in the column, not last
      word("SBI", 0, 200, 15),                                             // alone, far from the column
  };
  auto read = rows_of(words);
  ASSERT_TRUE(read.ok()) << read.error().text;
  std::vector<std::string> found;
  for (const auto& rate : read->currencies) found.push_back(rate.currency + " " + rate.name);
  EXPECT_EQ(found, (std::vector<std::string>{"AED UAE DIRHAM", "JPY JAPANESE YEN", "KRW KRW", "THB THB"}));
  EXPECT_FALSE(read->figuresMatchedByOrder);
}

// Rates the card does not offer: a cell printed "-", "N.A." or left empty,
// or a row with no rate at all. The rate is absent; the row and the others
// read.
TEST(RateSheetRows, RatesNotOfferedAreAbsent) {
  auto read = rows_of({word("AAA", 0, 100, 15), word("1", 105, 100), word("-", 155, 100),
                       word("BBB", 0, 120, 15), word("n.a.", 105, 120, 15), word("2", 155, 120),
                       word("CCC", 0, 140, 15), word("3", 155, 140),
                       word("DDD", 0, 160, 15)});
  ASSERT_TRUE(read.ok()) << read.error().text;
  EXPECT_FALSE(read->figuresMatchedByOrder);
  std::vector<std::string> found;
  for (const auto& rate : read->currencies) {
    std::string rates;
    for (const auto& [key, value] : rate.rates) rates += " " + key + "=" + value.to_string();
    found.push_back(rate.currency + rates);
  }
  EXPECT_EQ(found, (std::vector<std::string>{"AAA tt_buy=1", "BBB tt_sell=2", "CCC tt_sell=3", "DDD"}));
}

// A note set word by word may end in three capitals that stand in the code
// column; with no figure and nothing in the table near it, that word ends a
// sentence. A row that prints only a dash is still a row, with no rate.
TEST(RateSheetRows, NoteEndingInTheCodeColumnIsNoRow) {
  PageWords words = {
      word("UAE", 0, 100, 15),  word("DIRHAM", 20, 100, 30), word("AED", 70, 100, 15),
      word("22.50", 105, 100), word("22.85", 155, 100),
      word("ALL", 0, 130, 15),  word("RATES", 20, 130, 25),  word("FOR", 50, 130, 15), word("USE", 70, 130, 15),
  };
  auto read = rows_of(words);
  ASSERT_TRUE(read.ok()) << read.error().text;
  ASSERT_EQ(read->currencies.size(), 1u);
  EXPECT_EQ(read->currencies[0].currency, "AED");
  words.push_back(word("EURO", 0, 160, 20));
  words.push_back(word("EUR", 70, 160, 15));
  words.push_back(word("-", 105, 160, 5));
  auto dashed = rows_of(words);
  ASSERT_TRUE(dashed.ok()) << dashed.error().text;
  ASSERT_EQ(dashed->currencies.size(), 2u);
  EXPECT_EQ(dashed->currencies[1].currency, "EUR");
  EXPECT_TRUE(dashed->currencies[1].rates.empty());
}

// A line that prints rates no row took fails the read by name; page numbers,
// notes and what stands above the headings are no rates.
TEST(RateSheetRows, RatesInNoRowAreNamed) {
  const PageWords usd = {word("USD", 70, 100, 15), word("1.10", 105, 100), word("2.20", 155, 100)};
  struct Case {
    const char* why;
    PageWords more;
    std::string error;  // empty: the read passes with USD alone
  };
  const std::vector<Case> cases = {
      {"a row whose code stands outside the codes' column",
       {word("EURO", 0, 120, 20), word("EUR", 40, 120, 15), word("3.30", 105, 120), word("4.40", 155, 120)},
       "SBI forex card rate sheet prints figures in no currency row on page 2: 'EURO EUR 3.30 4.40'"},
      {"such a row with a rate not offered: N.A. is no text",
       {word("EURO", 0, 120, 20), word("EUR", 40, 120, 15), word("N.A.", 105, 120), word("4.40", 155, 120)},
       "SBI forex card rate sheet prints figures in no currency row on page 2: 'EURO EUR N.A. 4.40'"},
      {"a row's figures set 10 under its code", {word("5.50", 105, 110), word("6.60", 155, 110)},
       "SBI forex card rate sheet prints figures in no currency row on page 2: '5.50 6.60'"},
      {"one lost figure is enough", {word("7.70", 155, 130)},
       "SBI forex card rate sheet prints figures in no currency row on page 2: '7.70'"},
      {"a page number", {word("-", 120, 300, 5), word("2", 130, 300, 5), word("-", 140, 300, 5)}, ""},
      {"a note with a fraction among its words",
       {word("MARKUP", 40, 140, 40), word("3.50", 95, 140), word("PER CENT", 120, 140, 40)}, ""},
      {"figures on the heading row and above it", {word("8.80", 105, 50), word("9.90", 105, 30)}, ""},
      {"figures between the code and the table", {word("100.0", 86, 130, 10)}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    PageWords words = usd;
    words.insert(words.end(), c.more.begin(), c.more.end());
    RateColumns table = two_columns();
    table.codes = {70, 85};
    auto read = read_currency_rows(words, table, {}, 2);
    if (c.error.empty()) {
      ASSERT_TRUE(read.ok()) << read.error().text;
      EXPECT_EQ(read->currencies.size(), 1u);
    } else {
      ASSERT_FALSE(read.ok());
      EXPECT_EQ(read.error().text, c.error);
    }
  }
}

TEST(RateSheetRows, SameCodeTwiceAndCodesThatAreNoNumber) {
  const PageWords twice_words = {word("AAA", 0, 100, 15), word("1", 105, 100),  word("2", 155, 100),
                                 word("AAA/INR", 0, 150), word("3", 105, 150), word("4", 155, 150),
                                 word("5", 105, kNaN)};
  auto twice = rows_of(twice_words);
  ASSERT_TRUE(twice.ok()) << twice.error().text;
  ASSERT_EQ(twice->currencies.size(), 2u);
  EXPECT_EQ(twice->currencies[1].currency, "AAA");
  EXPECT_EQ(twice->currencies[1].rates.at("tt_buy").to_string(), "3");

  // A code at no usable height is near nothing: its row stays empty, last.
  PageWords nan_code = twice_words;
  nan_code.push_back(word("CCC", 0, kNaN, 15));
  auto refused = rows_of(nan_code);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().text, "SBI forex card rate sheet prints 0 CCC figures across 2 columns");
}

}  // namespace
}  // namespace venra
