#include "bank_accounts/readers.hpp"

namespace venra {

// Not built yet: the format is known and detected by name only.
Result<ReaderOutput<DepositAccount>> parse_bank_account_icici(ParseContext&, const ParseInput&) {
  return ParseError::unsupported("the ba-icici reader is not part of this build yet");
}

Fingerprint fingerprint_bank_account_icici(ParseContext&) { return Fingerprint::none(); }

}  // namespace venra
