/*
 * Writes the format-detection result: the chosen format, its confidence and container, a reason,
 * the format the filename hints at, the candidates with their strength, and the file's name, size
 * and modified time. Each enumeration becomes text through its name function.
 */
#include "models/serializer.hpp"

#include "models/writing.hpp"

namespace venra {
namespace {

// An absent hint stays absent. The record writes it with put, so its key is kept either way.
std::optional<std::string_view> format_text(const std::optional<FormatId>& format) {
  if (!format) return std::nullopt;
  return format_id_text(*format);
}

}  // namespace

void write_fields(ObjectWriter& out, const DetectionCandidate& candidate) {
  out.put("format", format_id_text(candidate.format))
      .put("strength", strength_name(candidate.strength))
      .put("reason", candidate.reason);
}

void write_fields(ObjectWriter& out, const FileInfo& file) {
  out.put("name", file.name).put("size", file.size).put("modified_timestamp", file.modified_timestamp);
}

void write_fields(ObjectWriter& out, const DetectionRecord& record) {
  out.put("format", format_id_text(record.format))
      .put("confidence", confidence_name(record.confidence))
      .put("container", container_name(record.container))
      .put("reason", record.reason)
      .put("filename_hint", format_text(record.filename_hint))
      .put("candidates", record.candidates)
      .put("file", record.file);
}

}  // namespace venra
