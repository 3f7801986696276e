// The output document of parse() and the written detection record.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/json.hpp"
#include "detect/detection.hpp"
#include "error/error.hpp"
#include "models/statement.hpp"

namespace venra {

struct ParseOutcome;

// The top-level document: "schema", "format", "category", "institution",
// "detection", "validation", "data". A rate sheet cannot be written in the
// rebit schema (schema_unsupported).
Result<JsonValue> build_output_document(ParseOutcome&& outcome, bool rebit);

// The "data" value of a statement in the chosen schema, its schema pass done.
JsonValue serialize_statement_data(const Statement& statement, bool rebit);

// Each account record written and passed through its schema's pass, with the
// date-only paths of its metadata (empty when it has none).
JsonValue deposit_statement_to_value(const DepositAccount& account, bool rebit, const std::vector<std::string>& paths);
JsonValue card_statement_to_value(const CreditCardAccount& account, bool rebit, const std::vector<std::string>& paths);
JsonValue mutual_funds_statement_to_value(const MutualFundsAccount& account, bool rebit,
                                          const std::vector<std::string>& paths);
JsonValue equities_statement_to_value(const EquitiesAccount& account, bool rebit,
                                      const std::vector<std::string>& paths);

// The rebit pass: every "venra" member removed at every depth, and a date-time
// string whose dotted path (array elements carry their array's path) is one
// of `paths` replaced by its India date "%Y-%m-%d".
void apply_date_only_paths(JsonValue& value, const std::vector<std::string>& paths, std::string_view prefix = {});

// The own-schema pass: every string that is exactly a "%Y-%m-%d" date becomes
// the Unix seconds of 00:00 India time on it, every RFC 3339 string the Unix
// seconds of its instant (fraction dropped). Other values stay.
void dates_to_timestamps(JsonValue& value);

// The detection record as detect() returns it and parse() nests it.
JsonValue serialize_detection(const DetectionRecord& record);

}  // namespace venra
