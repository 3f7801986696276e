#include "credit_cards/readers.hpp"

namespace venra {

// Not built yet: the format is known and detected by name only.
Result<ReaderOutput<CreditCardAccount>> parse_credit_card_icici(ParseContext&, const ParseInput&) {
  return ParseError::unsupported("the cc-icici reader is not part of this build yet");
}

Fingerprint fingerprint_credit_card_icici(ParseContext&) { return Fingerprint::none(); }

}  // namespace venra
