// The consolidated mutual-fund account statement.
#pragma once

#include "detect/detection.hpp"
#include "models/statement.hpp"
#include "pipeline/context.hpp"

namespace venra {

// The statement's investor, folios, holdings and transactions as one record,
// with the checks of each fund house's stated totals; the file name may give
// the generation date. A PDF that is not such a statement is invalid_format;
// unreadable figures or rows, or a PDF that does not open, a parse_error.
Result<ReaderOutput<MutualFundsAccount>> parse_mutual_funds_cams(ParseContext& context, const ParseInput& input);
// How surely the call's PDF is such a statement, from its first page; none when
// it does not open.
Fingerprint fingerprint_mutual_funds_cams(ParseContext& context);

}  // namespace venra
