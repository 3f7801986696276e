// Name, address and account-number helpers the readers share.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "models/deposit.hpp"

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

// The text, or none when it is empty: a label printed without a value leaves
// its field absent in the record rather than "".
std::optional<std::string> unless_empty(std::string_view text);

// Appends `path` to a record's date-only paths unless the list holds it
// already: several rows may each find a field printed without a time.
void add_date_only_path(std::vector<std::string>& paths, std::string_view path);

// The address lines a statement prints one under another as the single text of
// a holder's address, `separator` between them; a separator follows only text
// already written, so empty leading lines leave none behind. None without lines,
// so that an unprinted address stays absent rather than empty.
std::optional<std::string> join_address_lines(std::span<const std::string> lines, std::string_view separator);

// The names a joint-holder line prints after its label ("PRIYA SHARMA, ARJUN
// SHARMA"), in the order printed: split at its commas, each without its title
// and with its white space collapsed. A "-", "NA", "Not Available" or nothing
// names no one.
std::vector<std::string> joint_holder_names(std::string_view value);

// The holders of a deposit account: the first holder, with the details the
// statement prints for them, then each joint holder by name alone, since a
// statement prints the address and contacts of the first holder only. JOINT
// when the statement names a joint holder.
DepositHolders deposit_holders(DepositHolder first, std::span<const std::string> joint_names);

}  // namespace venra
