// The rate table's column headings (TT BUY, TT SELL, ...) as keyed columns,
// each with the horizontal band in which its figures stand.
#pragma once

#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "error/error.hpp"
#include "reference_rates/sbi_forex_card/words.hpp"

namespace venra {

struct RateColumn {
  std::string key;   // tt_buy
  double x0 = 0;     // the heading's left edge
  double x1 = 0;     // the heading's right edge
  double band_left;  // inclusive; the lowest finite double when open
  double band_right; // exclusive; the highest finite double when open
};

// The column in which the currency codes stand, left of the rate columns;
// x0 > x1 when the page shows none.
struct CodeColumn {
  double x0 = std::numeric_limits<double>::max();
  double x1 = std::numeric_limits<double>::lowest();
};

struct RateColumns {
  std::vector<RateColumn> columns;
  // False when the headings were read in drawing order because their
  // positions could not separate them; figures then go by order too.
  bool headings_positioned = true;
  // The heading row's y_mid extent, 2.0 added either side: its words (the
  // CURRENCY heading too) are no part of a row, and a bare code stands below
  // it. top > bottom on a page that carries rows under no heading row.
  double heading_top = std::numeric_limits<double>::max();
  double heading_bottom = std::numeric_limits<double>::lowest();
  CodeColumn codes;
};

// The text's white-space runs collapsed to one blank, ends trimmed, upper-cased.
std::string normalise_text(std::string_view text);

// TT BUY (INR) -> tt_buy_inr: ASCII letters and digits kept (letters lower-
// cased), every run of anything else one "_", none at either end.
std::string heading_key(std::string_view text);

// Ends in "_buy" or "_sell" and has at most four "_"-separated parts.
bool is_rate_column_key(std::string_view key);

// True when some word of the page reads TT BUY: the page prints a heading row
// of its own.
bool prints_rate_headings(const PageWords& words);

// The heading row anchored on the first word reading TT BUY: the words within
// 12 of its y_mid, starting at most 2 left of it and holding a letter, grouped
// by overlap into headings, left to right, with bands split halfway between
// neighbours. The window stops above the line of the first currency row
// below the anchor, so that a row set close under the headings keeps its
// figures. When a group does not read as one rate key, the headings are read
// instead in the order the page draws them. Fails with parse_error when there
// is no TT BUY heading, a key is printed twice, or the headings read neither
// way.
Result<RateColumns> read_rate_columns(const PageWords& words);

}  // namespace venra
