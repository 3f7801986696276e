// The validation report: how a parsed statement compares with the figures it
// prints. Every reader fills one, appends its checks in the order they are to
// appear and finishes it with finalize_validation_report as its last step.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/decimal.hpp"
#include "error/error.hpp"

namespace venra {

class ObjectWriter;

enum class CheckSource : std::uint8_t {
  declared,  // the reference figure is printed on the statement
  derived,   // the reference figure is itself computed by the reader
};

enum class ValidationStatus : std::uint8_t { passed, warning, failed };

// The names the validation report writes ("derived", "passed").
std::string_view check_source_name(CheckSource source);
std::string_view validation_status_name(ValidationStatus status);

struct ValidationCheck {
  std::string name;
  bool passed = false;
  CheckSource source = CheckSource::declared;
  std::optional<Decimal> declared;  // absent in a derived check
  Decimal computed;
  std::optional<Decimal> delta;     // reference minus computed
  std::optional<std::string> note;
};

struct RowFailure {
  std::uint64_t row_index = 0;
  std::string narration;
  Decimal expected_balance;
  Decimal actual_balance;
  Decimal delta;  // expected minus actual
};

struct RowLevel {
  bool passed = true;
  std::uint64_t checked_rows = 0;
  std::vector<RowFailure> failed_rows;
};

struct CheckGroup {
  bool passed = true;
  std::vector<ValidationCheck> checks;
};

struct SummaryLevel {
  bool passed = true;
  CheckGroup declared;
  CheckGroup derived;
  std::vector<ValidationCheck> pending_checks;  // filed by the finisher, never written
};

// A default-constructed report is the one every reader starts from: nothing
// checked, everything passed.
struct ValidationReport {
  ValidationStatus overall = ValidationStatus::passed;
  RowLevel row_level;
  SummaryLevel summary_level;
};

// A figure printed on the statement against the reader's own. Passes when
// |declared - computed| < 1.0; the delta is kept only when it fails. Only a
// difference beyond the decimal range is an error (parse_error).
Result<ValidationCheck> declared_check(std::string name, const Decimal& declared, const Decimal& computed,
                                       std::optional<std::string> note = std::nullopt);
// As declared_check for a count of units (shares held, shares traded): these
// the statement prints to the last place, and sums of them are exact, so the
// two pass only when they are equal at the finest place either prints, never
// within the money tolerance.
Result<ValidationCheck> declared_units_check(std::string name, const Decimal& declared, const Decimal& computed,
                                             std::optional<std::string> note = std::nullopt);
// As declared_check for a reference the reader computed itself; the
// reference is compared but not kept.
Result<ValidationCheck> derived_check(std::string name, const Decimal& reference, const Decimal& computed,
                                      std::optional<std::string> note = std::nullopt);

// "closing_summary_printed", failed: the statement lacks the closing summary
// its statements print (`summary` names it, "the summary row"), so rows after
// the last one read may be missing; a derived check, so the report reads at
// most "warning".
Result<ValidationCheck> closing_summary_missing(std::string_view summary);

// Appends a built check to the report's pending checks, or passes the
// builder's error on: `VENRA_CHECK(add_check(report, declared_check(...)))`.
Status add_check(ValidationReport& report, Result<ValidationCheck> check);

// Files the pending checks into their groups and sets every passed flag and
// the overall status: failed on a failed declared check, warning on a failed
// derived check or running balance, passed otherwise. Call once, last.
void finalize_validation_report(ValidationReport& report);

// Writes the report under "validation": check figures as numbers, row
// failure balances as decimal text.
void write_fields(ObjectWriter& out, const ValidationReport& report);

}  // namespace venra
