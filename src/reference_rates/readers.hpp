// The forex card rate sheet.
#pragma once

#include "detect/detection.hpp"
#include "models/statement.hpp"
#include "pipeline/context.hpp"

namespace venra {

Result<ReaderOutput<ReferenceRateSheet>> parse_reference_rates_sbi_forex_card(ParseContext& context,
                                                                              const ParseInput& input);
Fingerprint fingerprint_reference_rates_sbi_forex_card(ParseContext& context);

}  // namespace venra
