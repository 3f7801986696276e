#include "reference_rates/readers.hpp"

namespace venra {

// Not built yet: the format is known and detected by name only.
Result<ReaderOutput<ReferenceRateSheet>> parse_reference_rates_sbi_forex_card(ParseContext&, const ParseInput&) {
  return ParseError::unsupported("the rt-sbi-forex-card reader is not part of this build yet");
}

Fingerprint fingerprint_reference_rates_sbi_forex_card(ParseContext&) { return Fingerprint::none(); }

}  // namespace venra
