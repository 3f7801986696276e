#include "models/report.hpp"

#include "models/writing.hpp"

namespace venra {
namespace {

Result<ValidationCheck> build_check(std::string name, CheckSource source, const Decimal& reference,
                                    const Decimal& computed, std::optional<std::string> note) {
  auto difference = reference.sub(computed);
  if (!difference.ok()) return ParseError::parse_error("check " + name + ": " + difference.error().text);
  const Decimal delta = difference.value();
  static const Decimal kTolerance = Decimal::from_int(1);
  ValidationCheck check;
  check.name = std::move(name);
  check.passed = delta.abs() < kTolerance;
  check.source = source;
  if (source == CheckSource::declared) check.declared = reference;
  check.computed = computed;
  if (!check.passed) check.delta = delta;
  check.note = std::move(note);
  return check;
}

bool all_passed(const std::vector<ValidationCheck>& checks) {
  for (const auto& check : checks) {
    if (!check.passed) return false;
  }
  return true;
}

JsonValue check_to_json(const ValidationCheck& check) {
  return ObjectWriter()
      .put("name", check.name)
      .put("passed", check.passed)
      .put("source", JsonValue(check_source_name(check.source)))
      .put_if("declared", check.declared)
      .put("computed", check.computed)
      .put_if("delta", check.delta)
      .put_if("note", check.note)
      .take();
}

JsonValue group_to_json(const CheckGroup& group) {
  JsonValue checks = JsonValue::array();
  for (const auto& check : group.checks) checks.push_back(check_to_json(check));
  return ObjectWriter().put("passed", group.passed).put("checks", std::move(checks)).take();
}

}  // namespace

std::string_view check_source_name(CheckSource source) {
  return source == CheckSource::declared ? "declared" : "derived";
}

std::string_view validation_status_name(ValidationStatus status) {
  switch (status) {
    case ValidationStatus::passed: return "passed";
    case ValidationStatus::warning: return "warning";
    case ValidationStatus::failed: return "failed";
  }
  throw InternalError("unknown validation status");
}

Result<ValidationCheck> declared_check(std::string name, const Decimal& declared, const Decimal& computed,
                                       std::optional<std::string> note) {
  return build_check(std::move(name), CheckSource::declared, declared, computed, std::move(note));
}

Result<ValidationCheck> derived_check(std::string name, const Decimal& reference, const Decimal& computed,
                                      std::optional<std::string> note) {
  return build_check(std::move(name), CheckSource::derived, reference, computed, std::move(note));
}

Status add_check(ValidationReport& report, Result<ValidationCheck> check) {
  if (!check.ok()) return std::move(check).error();
  report.summary_level.pending_checks.push_back(std::move(check).value());
  return {};
}

void finalize_validation_report(ValidationReport& report) {
  SummaryLevel& summary = report.summary_level;
  std::vector<ValidationCheck> pending = std::move(summary.pending_checks);
  summary.pending_checks.clear();
  for (auto& check : pending) {
    auto& group = check.source == CheckSource::declared ? summary.declared : summary.derived;
    group.checks.push_back(std::move(check));
  }
  summary.declared.passed = all_passed(summary.declared.checks);
  summary.derived.passed = all_passed(summary.derived.checks);
  summary.passed = summary.declared.passed && summary.derived.passed;
  if (!summary.declared.passed) {
    report.overall = ValidationStatus::failed;
  } else if (!summary.derived.passed || !report.row_level.passed) {
    report.overall = ValidationStatus::warning;
  } else {
    report.overall = ValidationStatus::passed;
  }
}

JsonValue validation_report_to_json(const ValidationReport& report) {
  JsonValue failures = JsonValue::array();
  for (const auto& failure : report.row_level.failed_rows) {
    failures.push_back(ObjectWriter()
                           .put("row_index", JsonValue(static_cast<std::uint64_t>(failure.row_index)))
                           .put("narration", failure.narration)
                           .put("expected_balance", JsonValue(failure.expected_balance.to_string()))
                           .put("actual_balance", JsonValue(failure.actual_balance.to_string()))
                           .put("delta", JsonValue(failure.delta.to_string()))
                           .take());
  }
  JsonValue row_level = ObjectWriter()
                            .put("passed", report.row_level.passed)
                            .put("checked_rows", JsonValue(static_cast<std::uint64_t>(report.row_level.checked_rows)))
                            .put("failed_rows", std::move(failures))
                            .take();
  JsonValue summary = ObjectWriter()
                          .put("passed", report.summary_level.passed)
                          .put("declared", group_to_json(report.summary_level.declared))
                          .put("derived", group_to_json(report.summary_level.derived))
                          .take();
  return ObjectWriter()
      .put("overall", JsonValue(validation_status_name(report.overall)))
      .put("row_level", std::move(row_level))
      .put("summary_level", std::move(summary))
      .take();
}

}  // namespace venra
