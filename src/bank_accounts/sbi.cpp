#include "bank_accounts/readers.hpp"

namespace venra {

// Not built yet: the format is known and detected by name only.
Result<ReaderOutput<DepositAccount>> parse_bank_account_sbi(ParseContext&, std::optional<std::string_view>) {
  return ParseError::unsupported("the ba-sbi reader is not part of this build yet");
}

Fingerprint fingerprint_bank_account_sbi(ParseContext&) { return Fingerprint::none(); }

}  // namespace venra
