// The statement records of the five categories and what a reader hands back.
#pragma once

#include <cstdint>
#include <optional>
#include <variant>

#include "error/error.hpp"
#include "models/balance.hpp"
#include "models/card.hpp"
#include "models/deposit.hpp"
#include "models/equities.hpp"
#include "models/helpers.hpp"
#include "models/mutual_funds.hpp"
#include "models/rate_sheet.hpp"
#include "models/report.hpp"

namespace venra {

struct ParseInput;

using Statement = std::variant<DepositAccount, CreditCardAccount, MutualFundsAccount, EquitiesAccount>;
using ParsedDocument = std::variant<Statement, ReferenceRateSheet>;

struct ParserOutput {
  ParsedDocument document;
  ValidationReport report;
};

// What one reader returns: its category's record and its finished report.
template <class Document>
struct ReaderOutput {
  Document document;
  ValidationReport report;
};

// When the reader found no generated date and the caller gave the file's
// modified time (Unix seconds, UTC), that instant becomes "generatedDate" with
// "generatedDateDerived" true, creating the metadata block if need be. A
// timestamp beyond the calendar leaves the statement untouched.
void finalize_statement(Statement& statement, std::optional<std::int64_t> modified_timestamp);
void finalize_statement(Statement& statement, const ParseInput& input);

}  // namespace venra
