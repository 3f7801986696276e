// Bank account statements: one reader and one fingerprint per bank.
#pragma once

#include <optional>
#include <string_view>

#include "detect/detection.hpp"
#include "models/statement.hpp"
#include "pipeline/context.hpp"

namespace venra {

// Each reads its bank's statement from the call's cached workbook or PDF
// (the workbook readers take the file name for a generation date it may
// carry) into one account record and the report of its balance checks. A file
// that is not that bank's statement is refused as invalid_format; a statement
// whose rows cannot be read whole is a parse_error; a container that does not
// open passes its view's error on.
Result<ReaderOutput<DepositAccount>> parse_bank_account_hdfc(ParseContext& context, const ParseInput& input);
Result<ReaderOutput<DepositAccount>> parse_bank_account_icici(ParseContext& context, const ParseInput& input);
Result<ReaderOutput<DepositAccount>> parse_bank_account_sbi(ParseContext& context,
                                                            std::optional<std::string_view> filename);
Result<ReaderOutput<DepositAccount>> parse_bank_account_bob(ParseContext& context, const ParseInput& input);
Result<ReaderOutput<DepositAccount>> parse_bank_account_axis(ParseContext& context, const ParseInput& input);

// How surely the call's file is that bank's statement, judged from its first
// rows or page; none when it does not open. Cheap, so detection asks every bank.
Fingerprint fingerprint_bank_account_hdfc(ParseContext& context);
Fingerprint fingerprint_bank_account_icici(ParseContext& context);
Fingerprint fingerprint_bank_account_sbi(ParseContext& context);
Fingerprint fingerprint_bank_account_bob(ParseContext& context);
Fingerprint fingerprint_bank_account_axis(ParseContext& context);

}  // namespace venra
