// Name and account-number helpers the readers share.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace venra {

// The name without its leading title (MR, MRS, MS, MISS, M/S, DR, SHRI, SMT,
// PROF; ASCII case ignored, an optional "." after it) and with its white
// space collapsed; the empty text for a bare title. None when the name does
// not begin with a title followed by white space or the end ("MRSMITH",
// "MR.SMITH", "DRAVID K").
std::optional<std::string> strip_honorific(std::string_view name);

// The trimmed account number as its first two and last four characters with
// one "X" for each character between; six characters or fewer come back as
// they are. Counts characters, not bytes, so a multi-byte character is never
// cut in half.
std::string mask_account_number(std::string_view number);

}  // namespace venra
