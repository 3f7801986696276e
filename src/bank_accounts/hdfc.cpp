#include "bank_accounts/readers.hpp"

namespace venra {

// Not built yet: the format is known and detected by name only.
Result<ReaderOutput<DepositAccount>> parse_bank_account_hdfc(ParseContext&, const ParseInput&) {
  return ParseError::unsupported("the ba-hdfc reader is not part of this build yet");
}

Fingerprint fingerprint_bank_account_hdfc(ParseContext&) { return Fingerprint::none(); }

}  // namespace venra
