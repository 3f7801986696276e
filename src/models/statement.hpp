// The statement records of the five categories and what a reader hands back.
// (Skeleton: the records are filled in with the model.)
#pragma once

#include <variant>

#include "error/error.hpp"

namespace venra {

struct ParseInput;

struct ValidationReport {};
struct DepositAccount {};
struct CreditCardAccount {};
struct MutualFundsAccount {};
struct EquitiesAccount {};
struct ReferenceRateSheet {};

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

// The generated date from the caller's modified timestamp when the reader
// found none.
void finalize_statement(Statement& statement, const ParseInput& input);

}  // namespace venra
