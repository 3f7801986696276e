// The consolidated mutual-fund account statement.
#pragma once

#include "detect/detection.hpp"
#include "models/statement.hpp"
#include "pipeline/context.hpp"

namespace venra {

Result<ReaderOutput<MutualFundsAccount>> parse_mutual_funds_cams(ParseContext& context, const ParseInput& input);
Fingerprint fingerprint_mutual_funds_cams(ParseContext& context);

}  // namespace venra
