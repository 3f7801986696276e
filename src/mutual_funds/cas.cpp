#include "mutual_funds/readers.hpp"

namespace venra {

// Not built yet: the format is known and detected by name only.
Result<ReaderOutput<MutualFundsAccount>> parse_mutual_funds_cams(ParseContext&, const ParseInput&) {
  return ParseError::unsupported("the mf-cams reader is not part of this build yet");
}

Fingerprint fingerprint_mutual_funds_cams(ParseContext&) { return Fingerprint::none(); }

}  // namespace venra
