#include "models/serializer.hpp"

namespace venra {

JsonValue serialize_detection(const DetectionRecord& record) {
  JsonValue out = JsonValue::object();
  out.set("format", format_id_text(record.format));
  out.set("confidence", confidence_name(record.confidence));
  out.set("container", container_name(record.container));
  out.set("reason", record.reason);
  out.set("filename_hint", record.filename_hint ? JsonValue(format_id_text(*record.filename_hint)) : JsonValue());
  JsonValue candidates = JsonValue::array();
  for (const DetectionCandidate& candidate : record.candidates) {
    JsonValue c = JsonValue::object();
    c.set("format", format_id_text(candidate.format));
    c.set("strength", strength_name(candidate.strength));
    c.set("reason", candidate.reason);
    candidates.push_back(std::move(c));
  }
  out.set("candidates", std::move(candidates));
  JsonValue file = JsonValue::object();
  file.set("name", record.file.name ? JsonValue(*record.file.name) : JsonValue());
  file.set("size", JsonValue(static_cast<std::uint64_t>(record.file.size)));
  file.set("modified_timestamp",
           record.file.modified_timestamp ? JsonValue(static_cast<std::int64_t>(*record.file.modified_timestamp))
                                          : JsonValue());
  out.set("file", std::move(file));
  return out;
}

}  // namespace venra
