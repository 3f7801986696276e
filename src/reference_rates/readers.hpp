// The forex card rate sheet.
#pragma once

#include "detect/detection.hpp"
#include "models/statement.hpp"
#include "pipeline/context.hpp"

namespace venra {

// The sheet's date and its rates per currency and column. A PDF that is not
// the rate sheet is invalid_format; a sheet without its date, columns or rate
// table, or quoting in a unit size it does not know, is a parse_error.
Result<ReaderOutput<ReferenceRateSheet>> parse_reference_rates_sbi_forex_card(ParseContext& context,
                                                                              const ParseInput& input);
// How surely the call's file is the rate sheet; none when it does not open.
Fingerprint fingerprint_reference_rates_sbi_forex_card(ParseContext& context);

}  // namespace venra
