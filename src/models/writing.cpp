#include "models/writing.hpp"

namespace venra {

DocumentOutput::DocumentOutput(ValueSink& sink, Schema schema, const std::vector<std::string>* date_only_paths)
    : sink_(sink),
      schema_(schema),
      date_only_paths_(date_only_paths),
      // Paths are only ever compared under the rebit schema; every other
      // document skips keeping them.
      tracks_paths_(schema == Schema::rebit && date_only_paths != nullptr && !date_only_paths->empty()) {}

bool DocumentOutput::at_date_only_path() const {
  if (!tracks_paths_) return false;
  // Compares each listed path with the keys joined by dots (none before the
  // first key, nor after an empty start), piece by piece.
  const auto is_path = [this](std::string_view listed) {
    std::size_t at = 0;
    for (std::size_t i = 0; i < path_.size(); ++i) {
      if (at != 0) {
        if (at == listed.size() || listed[at] != '.') return false;
        ++at;
      }
      if (listed.substr(at, path_[i].size()) != path_[i]) return false;
      at += path_[i].size();
    }
    return at == listed.size();
  };
  for (const std::string& listed : *date_only_paths_) {
    if (is_path(listed)) return true;
  }
  return false;
}

std::optional<std::int64_t> DocumentOutput::ist_midnight_seconds(const Date& date) {
  return midnight_.get(date, [](const Date& d) -> std::optional<std::int64_t> {
    const auto midnight = ist_midnight(d);
    if (!midnight) return std::nullopt;
    return midnight->seconds;
  });
}

const std::string& DocumentOutput::date_text(const Date& date) { return date_text_.get(date, format_date); }

const std::optional<std::string>& DocumentOutput::rfc3339_text(const UtcDateTime& instant) {
  return rfc3339_.get(instant, format_rfc3339);
}

const std::optional<std::string>& DocumentOutput::ist_date_text(const UtcDateTime& instant) {
  return ist_date_text_.get(instant, [](const UtcDateTime& i) -> std::optional<std::string> {
    const auto date = ist_local_date(i);
    if (!date) return std::nullopt;
    return format_date(*date);
  });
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
    if (auto midnight = out.ist_midnight_seconds(date)) {
      out.sink().integer(*midnight);
      return;
    }
  }
  out.sink().text(out.date_text(date));
}

void write_date_time(DocumentOutput& out, const UtcDateTime& instant) {
  if (out.schema() == Schema::own) {
    if (writable(instant)) out.sink().integer(instant.seconds);
    else out.sink().null();
    return;
  }
  const std::optional<std::string>& text = out.rfc3339_text(instant);
  if (!text) {
    out.sink().null();
    return;
  }
  if (out.at_date_only_path()) {
    if (const std::optional<std::string>& date = out.ist_date_text(instant)) {
      out.sink().text(*date);
      return;
    }
  }
  out.sink().text(*text);
}

}  // namespace venra
