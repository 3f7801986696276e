// The currencies a forex card rate sheet quotes per hundred units, named in
// the sentence that ends "QUOTED IN TERMS OF 100 FC UNITS" (or "QUOTED PER
// 100 UNITS"): "(JPY) AND (KRW)", "(JPY, KRW, IDR)", "JPY, KRW AND IDR ETC.".
#pragma once

#include <set>
#include <string>
#include <vector>

#include "error/error.hpp"
#include "reference_rates/sbi_forex_card/words.hpp"

namespace venra {

// The codes named by the sentence before the first such phrase of the page
// text (from just after its last full stop that ends a sentence, "ETC." and
// "RS." ending none): its list after "FOR" or "OF" up to "ARE", in brackets
// or not, or else every bracket that holds codes only. Fails with
// parse_error when the page has no such phrase, when it names another number
// of units than 100 (rates per 1000 units would be read as per 100), and when
// the sentence names no code that can be told, quoting it: a currency given
// unit 1 there would read a hundred times too large.
Result<std::set<std::string>> per_hundred_currencies(const PageWords& words);

// The same over the pages of a table that runs on: its note may stand at the
// foot of the last one. The first page that holds the phrase decides.
Result<std::set<std::string>> per_hundred_currencies(const std::vector<const PageWords*>& pages);

}  // namespace venra
