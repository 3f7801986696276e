// The output document of parse() and the written detection record, written
// straight into a ValueSink.
#pragma once

#include "base/json.hpp"
#include "detect/detection.hpp"
#include "error/error.hpp"
#include "models/statement.hpp"

namespace venra {

struct ParseOutcome;
class ObjectWriter;

// Writes the top-level document: "schema", "format", "category",
// "institution", "detection", "validation", "data". "data" is written by the
// chosen schema; the other members by none. A rate sheet cannot be written
// in the rebit schema: schema_unsupported, and nothing reaches the sink.
Status build_output_document(const ParseOutcome& outcome, bool rebit, ValueSink& sink);

// Writes the "data" value of a statement in the chosen schema, with the
// date-only paths of its metadata (none when it has no metadata block or
// the block has no list).
void serialize_statement_data(const Statement& statement, bool rebit, ValueSink& sink);

// Writes the detection record as detect() returns it and parse() nests it.
void serialize_detection(const DetectionRecord& record, ValueSink& sink);
void write_fields(ObjectWriter& out, const DetectionRecord& record);

}  // namespace venra
