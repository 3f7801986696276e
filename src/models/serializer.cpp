#include "models/serializer.hpp"

#include "pipeline/pipeline.hpp"

namespace venra {

Result<JsonValue> build_output_document(ParseOutcome&& outcome, bool rebit) {
  if (rebit && std::holds_alternative<ReferenceRateSheet>(outcome.output.document)) {
    return ParseError::schema_unsupported("rebit", "reference rate sheet");
  }
  // Skeleton: the records' written form lands with the model.
  JsonValue out = JsonValue::object();
  out.set("schema", rebit ? "rebit" : "venra");
  out.set("format", format_id_text(outcome.format));
  out.set("detection", serialize_detection(outcome.detection));
  return out;
}

}  // namespace venra
