// Credit card statements: one reader and one fingerprint per issuer.
#pragma once

#include "detect/detection.hpp"
#include "models/statement.hpp"
#include "pipeline/context.hpp"

namespace venra {

// Each reads its issuer's card statement (workbook, or for ICICI also the
// CSV download) into one card record and the report of its checks; the file
// name may give the generation date. A file that is not that issuer's
// statement is refused as invalid_format, unreadable rows as parse_error, and
// a container that does not open passes its view's error on.
Result<ReaderOutput<CreditCardAccount>> parse_credit_card_hdfc(ParseContext& context, const ParseInput& input);
Result<ReaderOutput<CreditCardAccount>> parse_credit_card_icici(ParseContext& context, const ParseInput& input);
Result<ReaderOutput<CreditCardAccount>> parse_credit_card_axis(ParseContext& context, const ParseInput& input);

// How surely the call's file is that issuer's statement, judged from its head
// rows; none when it does not open.
Fingerprint fingerprint_credit_card_hdfc(ParseContext& context);
Fingerprint fingerprint_credit_card_icici(ParseContext& context);
Fingerprint fingerprint_credit_card_axis(ParseContext& context);

}  // namespace venra
