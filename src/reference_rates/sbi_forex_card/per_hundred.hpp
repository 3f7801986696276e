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
// "RS." ending none, or from its last note starred at a line's start, as notes
// ending without a full stop are set): its list after "FOR", "OF" or "EXCEPT"
// up to "ARE" or "WHICH", in brackets or not, or else every bracket after
// those words that holds codes only (every such bracket of the sentence when
// none follows them): a code bracketed before them is named for another reason.
// Codes the sentence calls "PER UNIT" before that ("USD AND OTHER RATES ARE
// PER UNIT, EXCEPT (JPY) ...") are none of them. A sentence saying none are
// so quoted ("NONE ARE QUOTED IN TERMS OF 100 FC UNITS") gives no code; so
// does a page with no such phrase that says every rate is per unit ("ALL
// RATES ARE PER UNIT OF FOREIGN CURRENCY"). Fails with parse_error when the
// page says neither, when it names another number of units than 100 (rates
// per 1000 units would be read as per 100), and, quoting the sentence, when
// what it says of some code cannot be told: no code named, a code called
// both per unit and per hundred, or an all-per-unit sentence naming an
// exception. A currency given unit 1 there would read a hundred times too
// large.
Result<std::set<std::string>> per_hundred_currencies(const PageWords& words);

// The same over the pages of a table that runs on: its note may stand at the
// foot of the last one. The first page that holds the phrase decides.
Result<std::set<std::string>> per_hundred_currencies(const std::vector<const PageWords*>& pages);

}  // namespace venra
