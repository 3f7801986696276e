// The currencies a forex card rate sheet quotes per hundred units, named in
// parentheses in the sentence that ends "QUOTED IN TERMS OF 100 FC UNITS".
#pragma once

#include <set>
#include <string>
#include <vector>

#include "error/error.hpp"
#include "reference_rates/sbi_forex_card/words.hpp"

namespace venra {

// The codes, "(JPY)", of the sentence before the first such phrase of the
// page text (from just after its last full stop). Possibly empty. Fails with
// parse_error when the page has no such phrase, or when it names another
// number of units than 100: rates per 1000 units would be read as per 100.
Result<std::set<std::string>> per_hundred_currencies(const PageWords& words);

// The same over the pages of a table that runs on: its note may stand at the
// foot of the last one. The first page that holds the phrase decides.
Result<std::set<std::string>> per_hundred_currencies(const std::vector<const PageWords*>& pages);

}  // namespace venra
