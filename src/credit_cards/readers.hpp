// Credit card statements: one reader and one fingerprint per issuer.
#pragma once

#include "detect/detection.hpp"
#include "models/statement.hpp"
#include "pipeline/context.hpp"

namespace venra {

Result<ReaderOutput<CreditCardAccount>> parse_credit_card_hdfc(ParseContext& context, const ParseInput& input);
Result<ReaderOutput<CreditCardAccount>> parse_credit_card_icici(ParseContext& context, const ParseInput& input);
Result<ReaderOutput<CreditCardAccount>> parse_credit_card_axis(ParseContext& context, const ParseInput& input);

Fingerprint fingerprint_credit_card_hdfc(ParseContext& context);
Fingerprint fingerprint_credit_card_icici(ParseContext& context);
Fingerprint fingerprint_credit_card_axis(ParseContext& context);

}  // namespace venra
