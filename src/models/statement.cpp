/*
 * Fills a statement's generated date from the file's modified time when the reader left it empty,
 * and marks the date as derived.
 */
#include "models/statement.hpp"

#include "pipeline/context.hpp"

namespace venra {
namespace {

template <class Metadata>
void fill_generated_date(std::optional<Metadata>& metadata, const UtcDateTime& instant) {
  // A date the reader found is kept; otherwise an absent block is created first.
  if (metadata && metadata->generatedDate) return;
  if (!metadata) metadata.emplace();
  metadata->generatedDate = instant;
  metadata->generatedDateDerived = true;
}

}  // namespace

void finalize_statement(Statement& statement, std::optional<std::int64_t> modified_timestamp) {
  if (!modified_timestamp) return;
  auto instant = utc_from_unix_seconds(*modified_timestamp);
  if (!instant) return;
  std::visit([&](auto& account) { fill_generated_date(account.venra, *instant); }, statement);
}

void finalize_statement(Statement& statement, const ParseInput& input) {
  finalize_statement(statement, input.modified_timestamp);
}

}  // namespace venra
