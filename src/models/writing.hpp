// How records are written: field by field into a ValueSink, with the chosen
// schema's rules for dates and extensions applied to each value as it is
// written, so no tree is built, walked and freed on the way to the caller.
// Shared by the record writers.
#pragma once

#include <cmath>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "base/dates.hpp"
#include "base/decimal.hpp"
#include "base/json.hpp"
#include "base/last_answer.hpp"

namespace venra {

// The rules a document is written by. A date or date-time is converted only
// where a record holds one, never because a text looks like one.
enum class Schema : std::uint8_t {
  // No schema pass (the validation report, the detection record): a `Date`
  // is "%Y-%m-%d" text, a `UtcDateTime` RFC 3339 text in UTC with "Z".
  none,
  // The own schema: a date is the Unix seconds of 00:00 India time on it,
  // a date-time the Unix seconds of its instant (fraction dropped).
  own,
  // The rebit schema: every "venra" member left out at every depth; a
  // date-time whose dotted path (array elements carry their array's path) is
  // one of the date-only paths is written as its India date "%Y-%m-%d".
  rebit,
};

// One document on its way to a sink: the schema, and for the rebit schema
// the date-only paths and the dotted path of the member being written.
class DocumentOutput {
 public:
  // `date_only_paths` must outlive the output.
  DocumentOutput(ValueSink& sink, Schema schema, const std::vector<std::string>* date_only_paths = nullptr);

  ValueSink& sink() { return sink_; }
  Schema schema() const { return schema_; }

  // True for a member the schema leaves out.
  bool leaves_out(std::string_view key) const { return schema_ == Schema::rebit && key == "venra"; }
  // Writes the key of a member and steps into it; the mark steps out again.
  std::size_t enter(std::string_view key, bool fixed) {
    sink_.key(key, fixed);
    if (!tracks_paths_) return 0;
    path_.push_back(key);
    return path_.size() - 1;
  }
  void leave(std::size_t mark) {
    if (tracks_paths_) path_.resize(mark);
  }
  bool at_date_only_path() const;

  // A date or instant as the schemas write it. A statement lists its rows by
  // date, so row after row asks for the date just asked for: each answer is
  // kept until a different date or instant is asked for.
  // The seconds of 00:00 India time on `date` (none before the calendar's
  // first such instant).
  std::optional<std::int64_t> ist_midnight_seconds(const Date& date);
  // "%Y-%m-%d".
  const std::string& date_text(const Date& date);
  // RFC 3339 in UTC; none for an instant the calendar cannot write.
  const std::optional<std::string>& rfc3339_text(const UtcDateTime& instant);
  // The India date of the instant as "%Y-%m-%d"; none when it has none.
  const std::optional<std::string>& ist_date_text(const UtcDateTime& instant);

 private:
  ValueSink& sink_;
  Schema schema_;
  const std::vector<std::string>* date_only_paths_;
  bool tracks_paths_;
  // The keys of the members being written, outermost first: a path is only
  // compared at a date-time, so it is not spelt out for every member.
  std::vector<std::string_view> path_;
  LastAnswer<Date, std::optional<std::int64_t>> midnight_;
  LastAnswer<Date, std::string> date_text_;
  LastAnswer<UtcDateTime, std::optional<std::string>> rfc3339_;
  LastAnswer<UtcDateTime, std::optional<std::string>> ist_date_text_;
};

// A field name spelt in this program: a string literal, so that a sink may
// make it once and reuse it for every record.
class Key {
 public:
  template <std::size_t N>
  consteval Key(const char (&text)[N]) : text_(text, N - 1) {}  // NOLINT
  std::string_view text() const { return text_; }

 private:
  std::string_view text_;
};

// True when the instant has an RFC 3339 form (its date lies in the calendar).
bool writable(const UtcDateTime& instant);
void write_date(DocumentOutput& out, const Date& date);
// Null for an instant that is not writable.
void write_date_time(DocumentOutput& out, const UtcDateTime& instant);
// A double as a number; null when it is not finite. A decimal is written as
// the nearest double by the output's rule.
inline void write_number(DocumentOutput& out, double value) {
  if (std::isfinite(value)) out.sink().number(value);
  else out.sink().null();
}

class ObjectWriter;

template <class T>
struct is_optional : std::false_type {};
template <class T>
struct is_optional<std::optional<T>> : std::true_type {};
template <class T>
struct is_vector : std::false_type {};
template <class T>
struct is_vector<std::vector<T>> : std::true_type {};
template <class T>
struct is_text_map : std::false_type {};
template <class V>
struct is_text_map<std::map<std::string, V>> : std::true_type {};

// Writes one value: a scalar, text, a date by the schema, an enumeration by
// its to_json name, an optional (null when absent), a list, a map by its
// printed keys, or a record as an object through its write_fields overload.
template <class T>
void write_value(DocumentOutput& out, const T& value);

// The members of one object the sink has open. `put` writes a key always;
// `put_if` leaves the key out when the value is absent, so the record writers
// read like the field tables they follow.
class ObjectWriter {
 public:
  explicit ObjectWriter(DocumentOutput& out) : out_(out) {}

  template <class T>
  ObjectWriter& put(Key key, const T& value) {
    return member(key.text(), true, value);
  }
  template <class T>
  ObjectWriter& put_if(Key key, const std::optional<T>& value) {
    if (value) put(key, *value);
    return *this;
  }
  // An instant the calendar cannot write is left out rather than made up.
  ObjectWriter& put_if(Key key, const std::optional<UtcDateTime>& value) {
    if (value && writable(*value)) put(key, *value);
    return *this;
  }
  // A member whose value `write` writes itself, by rules of its own (the
  // "data" of a document, written by its schema).
  template <class Write>
  ObjectWriter& put_written(Key key, Write&& write) {
    if (out_.leaves_out(key.text())) return *this;
    const std::size_t mark = out_.enter(key.text(), true);
    write();
    out_.leave(mark);
    return *this;
  }
  // A member whose name the statement prints (a card owner, a rate column).
  template <class T>
  ObjectWriter& put_printed(std::string_view key, const T& value) {
    return member(key, false, value);
  }

 private:
  template <class T>
  ObjectWriter& member(std::string_view key, bool fixed, const T& value) {
    if (out_.leaves_out(key)) return *this;
    const std::size_t mark = out_.enter(key, fixed);
    write_value(out_, value);
    out_.leave(mark);
    return *this;
  }

  DocumentOutput& out_;
};

template <class T>
void write_value(DocumentOutput& out, const T& value) {
  ValueSink& sink = out.sink();
  if constexpr (std::is_same_v<T, bool>) {
    sink.boolean(value);
  } else if constexpr (std::is_integral_v<T> && std::is_signed_v<T>) {
    sink.integer(value);
  } else if constexpr (std::is_integral_v<T>) {
    sink.unsigned_integer(value);
  } else if constexpr (std::is_floating_point_v<T>) {
    write_number(out, value);
  } else if constexpr (std::is_same_v<T, Decimal>) {
    write_number(out, value.to_double());
  } else if constexpr (std::is_same_v<T, Date>) {
    write_date(out, value);
  } else if constexpr (std::is_same_v<T, UtcDateTime>) {
    write_date_time(out, value);
  } else if constexpr (std::is_convertible_v<const T&, std::string_view>) {
    sink.text(std::string_view(value));
  } else if constexpr (std::is_enum_v<T>) {
    sink.name(to_json(value));
  } else if constexpr (is_optional<T>::value) {
    if (value) write_value(out, *value);
    else sink.null();
  } else if constexpr (is_vector<T>::value) {
    sink.begin_array();
    for (const auto& element : value) write_value(out, element);
    sink.end_array();
  } else if constexpr (is_text_map<T>::value) {
    sink.begin_object();
    ObjectWriter members(out);
    for (const auto& [key, member] : value) members.put_printed(key, member);
    sink.end_object();
  } else {
    sink.begin_object();
    ObjectWriter members(out);
    write_fields(members, value);
    sink.end_object();
  }
}

// The envelope every account record shares: its type, masked number and
// version, the linked reference (the mutual-fund record always writes its
// own; the others leave it out when absent), then the profile, summary,
// transactions and extension, each left out when absent.
template <class Account>
void write_account_fields(ObjectWriter& out, const Account& account) {
  out.put("type", account.type).put("maskedAccNumber", account.maskedAccNumber).put("version", account.version);
  if constexpr (std::is_same_v<std::remove_cvref_t<decltype(account.linkedAccRef)>, std::string>) {
    out.put("linkedAccRef", account.linkedAccRef);
  } else {
    out.put_if("linkedAccRef", account.linkedAccRef);
  }
  out.put_if("profile", account.profile)
      .put_if("summary", account.summary)
      .put_if("transactions", account.transactions)
      .put_if("venra", account.venra);
}

}  // namespace venra
