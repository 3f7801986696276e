/*
 * Writes the top-level output document and its parts into a ValueSink: the envelope members with
 * no schema pass, the statement or rate sheet under "data" in the chosen schema, and the detection
 * record on its own. Each part opens its own DocumentOutput over the same sink, so schema rules
 * apply only to the value that output writes.
 */
#include "models/serializer.hpp"

#include "models/writing.hpp"
#include "pipeline/pipeline.hpp"
#include "registry/registry.hpp"

namespace venra {
namespace {

template <class Account>
const std::vector<std::string>* date_only_paths(const Account& account) {
  // Null unless the account has a venra block that holds a date-only list.
  if (!account.venra || !account.venra->dateOnlyPaths) return nullptr;
  return &*account.venra->dateOnlyPaths;
}

}  // namespace

void serialize_statement_data(const Statement& statement, bool rebit, ValueSink& sink) {
  std::visit(
      [&](const auto& account) {
        DocumentOutput out(sink, rebit ? Schema::rebit : Schema::own, date_only_paths(account));
        write_value(out, account);
      },
      statement);
}

void serialize_detection(const DetectionRecord& record, ValueSink& sink) {
  DocumentOutput out(sink, Schema::none);
  write_value(out, record);
}

Status build_output_document(const ParseOutcome& outcome, bool rebit, ValueSink& sink) {
  const auto* sheet = std::get_if<ReferenceRateSheet>(&outcome.output.document);
  // Checked before anything is written, so a refused sheet leaves the sink untouched.
  if (sheet && rebit) return ParseError::schema_unsupported("rebit", "reference rate sheet");
  DocumentOutput out(sink, Schema::none);
  sink.begin_object();
  ObjectWriter document(out);
  document.put("schema", rebit ? "rebit" : "venra")
      .put("format", format_id_text(outcome.format))
      .put("category", category_name(format_category(outcome.format)))
      .put("institution", format_institution(outcome.format))
      .put("detection", outcome.detection)
      .put("validation", outcome.output.report)
      .put_written("data", [&] {
        if (sheet) {
          DocumentOutput data(sink, Schema::own);
          write_value(data, *sheet);
        } else {
          serialize_statement_data(std::get<Statement>(outcome.output.document), rebit, sink);
        }
      });
  sink.end_object();
  return {};
}

}  // namespace venra
