// The statement's times: printed in New York time, with or without an
// EDT/EST suffix, and written out in UTC.
#include "intl_stocks/ibkr/statement.hpp"

namespace venra::ibkr {

std::optional<std::string> utc_text(UtcDateTime instant) {
  auto written = format_rfc3339(instant);
  if (!written || !written->ends_with('Z')) return std::nullopt;
  written->pop_back();
  return *written + "+00:00";
}

TimeText read_ibkr_time(std::string_view text) {
  const std::string remainder = remove_all(remove_all(text, " EDT"), " EST");
  if (auto local = parse_local_datetime(remainder, "%Y-%m-%d, %H:%M:%S")) {
    const ZoneInstants instants = us_eastern_to_utc(*local);
    if (instants.count == 0) return {std::string(text), std::nullopt};
    // The repeated hour at the end of daylight time is read as daylight time.
    auto written = utc_text(instants.earlier);
    if (!written) return {std::string(text), std::nullopt};
    return {std::move(*written), instants.earlier};
  }
  for (std::string_view pattern : {"%B %d, %Y", "%Y-%m-%d"}) {
    if (auto date = parse_date(remainder, pattern)) return {format_date(*date), std::nullopt};
  }
  return {std::string(text), std::nullopt};
}

namespace {

std::string normalize_ibkr_date_text(std::string_view text) { return read_ibkr_time(text).text; }

}  // namespace

std::optional<UtcDateTime> ibkr_datetime(std::string_view text) {
  return parse_rfc3339(normalize_ibkr_date_text(text));
}

std::optional<Date> new_york_date(UtcDateTime instant) {
  // Four hours behind UTC in daylight time, five in standard time: the wall
  // time that maps back to this instant is the one New York showed.
  constexpr std::int64_t kHour = 3600;
  for (const std::int64_t behind : {4 * kHour, 5 * kHour}) {
    const auto wall = utc_to_local(UtcDateTime{instant.seconds - behind, instant.nanoseconds});
    if (!wall) continue;
    const ZoneInstants back = us_eastern_to_utc(*wall);
    if ((back.count >= 1 && back.earlier == instant) || (back.count == 2 && back.later == instant)) return wall->date;
  }
  return std::nullopt;
}

std::optional<Date> ibkr_date(std::string_view text) {
  const std::string normalized = normalize_ibkr_date_text(text);
  constexpr std::size_t kDateBytes = 10;
  if (normalized.size() < kDateBytes) return std::nullopt;
  // Ten bytes that end inside a character are no date.
  if (normalized.size() > kDateBytes && (static_cast<unsigned char>(normalized[kDateBytes]) & 0xC0) == 0x80) {
    return std::nullopt;
  }
  return parse_date(std::string_view(normalized).substr(0, kDateBytes), "%Y-%m-%d");
}

std::optional<UtcDateTime> trade_instant(std::string_view normalized) {
  if (auto instant = parse_rfc3339(normalized)) return instant;
  auto date = parse_date(normalized, "%Y-%m-%d");
  if (!date) return std::nullopt;
  const ZoneInstants midnight = us_eastern_to_utc(LocalDateTime{*date});
  if (midnight.count == 0) return std::nullopt;
  return midnight.earlier;
}

}  // namespace venra::ibkr
