#include "models/serializer.hpp"

#include "pipeline/pipeline.hpp"
#include "registry/registry.hpp"

namespace venra {
namespace {

template <class Account>
std::vector<std::string> date_only_paths(const Account& account) {
  if (!account.venra || !account.venra->dateOnlyPaths) return {};
  return *account.venra->dateOnlyPaths;
}

JsonValue apply_schema(JsonValue data, const std::vector<std::string>& paths, bool rebit) {
  if (rebit) apply_date_only_paths(data, paths);
  else dates_to_timestamps(data);
  return data;
}

}  // namespace

JsonValue deposit_statement_to_value(const DepositAccount& account, bool rebit, const std::vector<std::string>& paths) {
  return apply_schema(deposit_account_to_json(account), paths, rebit);
}
JsonValue card_statement_to_value(const CreditCardAccount& account, bool rebit, const std::vector<std::string>& paths) {
  return apply_schema(credit_card_account_to_json(account), paths, rebit);
}
JsonValue mutual_funds_statement_to_value(const MutualFundsAccount& account, bool rebit,
                                          const std::vector<std::string>& paths) {
  return apply_schema(mutual_funds_account_to_json(account), paths, rebit);
}
JsonValue equities_statement_to_value(const EquitiesAccount& account, bool rebit,
                                      const std::vector<std::string>& paths) {
  return apply_schema(equities_account_to_json(account), paths, rebit);
}

JsonValue serialize_statement_data(const Statement& statement, bool rebit) {
  return std::visit(
      [&](const auto& account) -> JsonValue {
        using Account = std::decay_t<decltype(account)>;
        const std::vector<std::string> paths = date_only_paths(account);
        if constexpr (std::is_same_v<Account, DepositAccount>) {
          return deposit_statement_to_value(account, rebit, paths);
        } else if constexpr (std::is_same_v<Account, CreditCardAccount>) {
          return card_statement_to_value(account, rebit, paths);
        } else if constexpr (std::is_same_v<Account, MutualFundsAccount>) {
          return mutual_funds_statement_to_value(account, rebit, paths);
        } else {
          return equities_statement_to_value(account, rebit, paths);
        }
      },
      statement);
}

namespace {

// `path` is the dotted path of `value`, grown and cut back in place so that
// walking a long statement allocates no path per key.
void shorten_listed_date_times(JsonValue& value, const std::vector<std::string>& paths, std::string& path) {
  auto& storage = value.storage();
  if (auto* text = std::get_if<std::string>(&storage)) {
    bool listed = false;
    for (const auto& p : paths) listed = listed || p == path;
    if (!listed) return;
    auto instant = parse_rfc3339(*text);
    if (!instant) return;
    if (auto date = ist_local_date(*instant)) *text = format_date(*date);
    return;
  }
  if (auto* array = std::get_if<JsonArray>(&storage)) {
    for (auto& element : *array) shorten_listed_date_times(element, paths, path);
    return;
  }
  if (auto* object = std::get_if<JsonObject>(&storage)) {
    object->erase("venra");
    const std::size_t length = path.size();
    for (auto& [key, member] : *object) {
      if (length != 0) path += '.';
      path += key;
      shorten_listed_date_times(member, paths, path);
      path.resize(length);
    }
  }
}

}  // namespace

void apply_date_only_paths(JsonValue& value, const std::vector<std::string>& paths, std::string_view prefix) {
  std::string path(prefix);
  shorten_listed_date_times(value, paths, path);
}

void dates_to_timestamps(JsonValue& value) {
  auto& storage = value.storage();
  if (auto* text = std::get_if<std::string>(&storage)) {
    if (auto date = parse_date(*text, "%Y-%m-%d")) {
      // 00:00 India time on the first day of the calendar does not exist;
      // such a date stays text rather than turn into a made-up instant.
      if (auto midnight = ist_midnight(*date)) value = JsonValue(midnight->seconds);
      return;
    }
    if (auto instant = parse_rfc3339(*text)) value = JsonValue(instant->seconds);
    return;
  }
  if (auto* array = std::get_if<JsonArray>(&storage)) {
    for (auto& element : *array) dates_to_timestamps(element);
    return;
  }
  if (auto* object = std::get_if<JsonObject>(&storage)) {
    for (auto& [key, member] : *object) dates_to_timestamps(member);
  }
}

Result<JsonValue> build_output_document(ParseOutcome&& outcome, bool rebit) {
  JsonValue out = JsonValue::object();
  out.set("schema", rebit ? "rebit" : "venra");
  out.set("format", format_id_text(outcome.format));
  out.set("category", category_name(format_category(outcome.format)));
  out.set("institution", format_institution(outcome.format));
  out.set("detection", serialize_detection(outcome.detection));
  out.set("validation", validation_report_to_json(outcome.output.report));
  if (auto* sheet = std::get_if<ReferenceRateSheet>(&outcome.output.document)) {
    if (rebit) return ParseError::schema_unsupported("rebit", "reference rate sheet");
    JsonValue data = reference_rate_sheet_to_json(*sheet);
    dates_to_timestamps(data);
    out.set("data", std::move(data));
  } else {
    out.set("data", serialize_statement_data(std::get<Statement>(outcome.output.document), rebit));
  }
  return out;
}

}  // namespace venra
