// The rate table's column headings (TT BUY, TT SELL, ...) as keyed columns,
// each with the horizontal band in which its figures stand.
#pragma once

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

struct RateColumns {
  std::vector<RateColumn> columns;
  // False when the headings were read in drawing order because their
  // positions could not separate them; figures then go by order too.
  bool headings_positioned = true;
};

// The text's white-space runs collapsed to one blank, ends trimmed, upper-cased.
std::string normalise_text(std::string_view text);

// TT BUY (INR) -> tt_buy_inr: ASCII letters and digits kept (letters lower-
// cased), every run of anything else one "_", none at either end.
std::string heading_key(std::string_view text);

// Ends in "_buy" or "_sell" and has at most four "_"-separated parts.
bool is_rate_column_key(std::string_view key);

// The heading row anchored on the first word reading TT BUY: the words within
// 12 of its y_mid and starting at most 2 left of it, grouped by overlap into
// headings, left to right, with bands split halfway between neighbours. When
// a group does not read as one rate key, the headings are read instead in
// the order the page draws them. Fails with parse_error when there is no TT
// BUY heading, a key is printed twice, or the headings read neither way.
Result<RateColumns> read_rate_columns(const PageWords& words);

}  // namespace venra
