#include "models/writing.hpp"

#include <cmath>

namespace venra {

DocumentOutput::DocumentOutput(ValueSink& sink, Schema schema, const std::vector<std::string>* date_only_paths)
    : sink_(sink),
      schema_(schema),
      date_only_paths_(date_only_paths),
      // Paths are only ever compared under the rebit schema; every other
      // document skips the cost of spelling them.
      tracks_paths_(schema == Schema::rebit && date_only_paths != nullptr && !date_only_paths->empty()) {}

std::size_t DocumentOutput::enter(std::string_view key, bool fixed) {
  sink_.key(key, fixed);
  if (!tracks_paths_) return 0;
  const std::size_t mark = path_.size();
  if (mark != 0) path_ += '.';
  path_ += key;
  return mark;
}

bool DocumentOutput::at_date_only_path() const {
  if (!tracks_paths_) return false;
  for (const std::string& listed : *date_only_paths_) {
    if (listed == path_) return true;
  }
  return false;
}

// Asked for every date-time written, so it checks the range the calendar
// covers rather than spell the date out.
bool writable(const UtcDateTime& instant) {
  return instant.nanoseconds <= 999'999'999 && utc_from_unix_seconds(instant.seconds).has_value();
}

void write_date(DocumentOutput& out, const Date& date) {
  if (out.schema() == Schema::own) {
    // 00:00 India time on the first day of the calendar does not exist;
    // such a date stays text rather than turn into a made-up instant.
    if (auto midnight = ist_midnight(date)) {
      out.sink().integer(midnight->seconds);
      return;
    }
  }
  out.sink().text(format_date(date));
}

void write_date_time(DocumentOutput& out, const UtcDateTime& instant) {
  if (out.schema() == Schema::own) {
    if (writable(instant)) out.sink().integer(instant.seconds);
    else out.sink().null();
    return;
  }
  auto text = format_rfc3339(instant);
  if (!text) {
    out.sink().null();
    return;
  }
  if (out.at_date_only_path()) {
    if (auto date = ist_local_date(instant)) {
      out.sink().text(format_date(*date));
      return;
    }
  }
  out.sink().text(*text);
}

void write_number(DocumentOutput& out, double value) {
  if (std::isfinite(value)) out.sink().number(value);
  else out.sink().null();
}

}  // namespace venra
