#include "bank_accounts/readers.hpp"

namespace venra {

// Not built yet: the format is known and detected by name only.
Result<ReaderOutput<DepositAccount>> parse_bank_account_axis(ParseContext&, const ParseInput&) {
  return ParseError::unsupported("the ba-axis reader is not part of this build yet");
}

Fingerprint fingerprint_bank_account_axis(ParseContext&) { return Fingerprint::none(); }

}  // namespace venra
