// Bank account statements: one reader and one fingerprint per bank.
#pragma once

#include <optional>
#include <string_view>

#include "detect/detection.hpp"
#include "models/statement.hpp"
#include "pipeline/context.hpp"

namespace venra {

Result<ReaderOutput<DepositAccount>> parse_bank_account_hdfc(ParseContext& context, const ParseInput& input);
Result<ReaderOutput<DepositAccount>> parse_bank_account_icici(ParseContext& context, const ParseInput& input);
Result<ReaderOutput<DepositAccount>> parse_bank_account_sbi(ParseContext& context,
                                                            std::optional<std::string_view> filename);
Result<ReaderOutput<DepositAccount>> parse_bank_account_bob(ParseContext& context, const ParseInput& input);
Result<ReaderOutput<DepositAccount>> parse_bank_account_axis(ParseContext& context, const ParseInput& input);

Fingerprint fingerprint_bank_account_hdfc(ParseContext& context);
Fingerprint fingerprint_bank_account_icici(ParseContext& context);
Fingerprint fingerprint_bank_account_sbi(ParseContext& context);
Fingerprint fingerprint_bank_account_bob(ParseContext& context);
Fingerprint fingerprint_bank_account_axis(ParseContext& context);

}  // namespace venra
