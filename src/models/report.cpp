/*
 * Builds checks that compare a reference figure with a computed one, collects them as pending, and
 * on finalizing files them into declared and derived groups and sets every pass flag and the
 * overall status. Readers build each check through declared_check, declared_units_check,
 * derived_check or closing_summary_missing, append it with add_check, and call
 * finalize_validation_report once at the end. The write_fields overloads then write the finished
 * report and leave the pending list out.
 */
#include "models/report.hpp"

#include "models/writing.hpp"

namespace venra {
namespace {

enum class Tolerance : std::uint8_t { money, none };

// The delta is reference minus computed. A money check passes when its magnitude is under 1:
// reference 100.50 against computed 99.75 gives 0.75 and passes. A units check needs a delta of
// exactly zero. A failed check keeps its delta, and only a declared check keeps its reference.
Result<ValidationCheck> build_check(std::string name, CheckSource source, const Decimal& reference,
                                    const Decimal& computed, std::optional<std::string> note,
                                    Tolerance tolerance = Tolerance::money) {
  auto difference = reference.sub(computed);
  // A subtraction outside the decimal range becomes a parse error that names the check, not a
  // failed check.
  if (!difference.ok()) return ParseError::parse_error("check " + name + ": " + difference.error().text);
  const Decimal delta = difference.value();
  static const Decimal kTolerance = Decimal::from_int(1);
  ValidationCheck check;
  check.name = std::move(name);
  check.passed = tolerance == Tolerance::none ? delta.is_zero() : delta.abs() < kTolerance;
  check.source = source;
  if (source == CheckSource::declared) check.declared = reference;
  check.computed = computed;
  if (!check.passed) check.delta = delta;
  check.note = std::move(note);
  return check;
}

// An empty list counts as passed, so a group with no checks cannot lower the status.
bool all_passed(const std::vector<ValidationCheck>& checks) {
  for (const auto& check : checks) {
    if (!check.passed) return false;
  }
  return true;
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
  // Reached only for a value outside the three enumerators.
  throw InternalError("unknown validation status");
}

Result<ValidationCheck> declared_check(std::string name, const Decimal& declared, const Decimal& computed,
                                       std::optional<std::string> note) {
  return build_check(std::move(name), CheckSource::declared, declared, computed, std::move(note));
}

Result<ValidationCheck> declared_units_check(std::string name, const Decimal& declared, const Decimal& computed,
                                             std::optional<std::string> note) {
  return build_check(std::move(name), CheckSource::declared, declared, computed, std::move(note), Tolerance::none);
}

Result<ValidationCheck> derived_check(std::string name, const Decimal& reference, const Decimal& computed,
                                      std::optional<std::string> note) {
  return build_check(std::move(name), CheckSource::derived, reference, computed, std::move(note));
}

Result<ValidationCheck> closing_summary_missing(std::string_view summary) {
  // Reference 1 against computed 0 gives a delta of 1, which is not under the tolerance, so this
  // check always fails; because it is derived, on its own it raises the status to warning.
  return derived_check("closing_summary_printed", Decimal::from_int(1), Decimal::from_int(0),
                       "no " + std::string(summary) +
                           " printed: the statement may be cut short, and rows after the last one read missing");
}

Status add_check(ValidationReport& report, Result<ValidationCheck> check) {
  // A builder's error is returned and nothing is appended.
  if (!check.ok()) return std::move(check).error();
  report.summary_level.pending_checks.push_back(std::move(check).value());
  return {};
}

void finalize_validation_report(ValidationReport& report) {
  SummaryLevel& summary = report.summary_level;
  std::vector<ValidationCheck> pending = std::move(summary.pending_checks);
  // A moved-from vector is valid but not guaranteed empty; clearing it makes it empty.
  summary.pending_checks.clear();
  for (auto& check : pending) {
    auto& group = check.source == CheckSource::declared ? summary.declared : summary.derived;
    group.checks.push_back(std::move(check));
  }
  summary.declared.passed = all_passed(summary.declared.checks);
  summary.derived.passed = all_passed(summary.derived.checks);
  summary.passed = summary.declared.passed && summary.derived.passed;
  // row_level.passed is only read here, so a reader must set it before finalizing.
  if (!summary.declared.passed) {
    report.overall = ValidationStatus::failed;
  } else if (!summary.derived.passed || !report.row_level.passed) {
    report.overall = ValidationStatus::warning;
  } else {
    report.overall = ValidationStatus::passed;
  }
}

void write_fields(ObjectWriter& out, const ValidationCheck& check) {
  out.put("name", check.name)
      .put("passed", check.passed)
      .put("source", check_source_name(check.source))
      .put_if("declared", check.declared)
      .put("computed", check.computed)
      .put_if("delta", check.delta)
      .put_if("note", check.note);
}

void write_fields(ObjectWriter& out, const CheckGroup& group) {
  out.put("passed", group.passed).put("checks", group.checks);
}

void write_fields(ObjectWriter& out, const RowFailure& failure) {
  // Balances are written as decimal text through to_string rather than as numbers like the check
  // figures, so they are not rounded to the nearest double.
  out.put("row_index", failure.row_index)
      .put("narration", failure.narration)
      .put("expected_balance", failure.expected_balance.to_string())
      .put("actual_balance", failure.actual_balance.to_string())
      .put("delta", failure.delta.to_string());
}

void write_fields(ObjectWriter& out, const RowLevel& rows) {
  out.put("passed", rows.passed).put("checked_rows", rows.checked_rows).put("failed_rows", rows.failed_rows);
}

// The pending checks are the finisher's working list and are never written.
void write_fields(ObjectWriter& out, const SummaryLevel& summary) {
  out.put("passed", summary.passed).put("declared", summary.declared).put("derived", summary.derived);
}

void write_fields(ObjectWriter& out, const ValidationReport& report) {
  out.put("overall", validation_status_name(report.overall))
      .put("row_level", report.row_level)
      .put("summary_level", report.summary_level);
}

}  // namespace venra
