// The output document of parse() and the written detection record.
#pragma once

#include "base/json.hpp"
#include "detect/detection.hpp"
#include "error/error.hpp"

namespace venra {

struct ParseOutcome;

// The top-level document: "schema", "format", "category", "institution",
// "detection", "validation", "data". A rate sheet cannot be written in the
// rebit schema (schema_unsupported).
Result<JsonValue> build_output_document(ParseOutcome&& outcome, bool rebit);

// The detection record as detect() returns it and parse() nests it.
JsonValue serialize_detection(const DetectionRecord& record);

}  // namespace venra
