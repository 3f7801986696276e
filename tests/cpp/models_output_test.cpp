/*
 * Tests how statement records, single values and whole output documents become JSON trees under
 * the none, own and rebit schemas. Each case builds a record in memory and writes it into a
 * JsonTreeSink through one of three helpers. It then inspects the tree with small lookups that
 * walk paths, list keys and read numbers or text. The own schema writes dates and date-times as
 * Unix seconds at India midnight and keeps the venra extensions. The rebit schema drops every
 * venra key and shortens only the date-times whose dotted path is listed in the record's
 * dateOnlyPaths. Later cases cover record-specific rules, packed decimals, rate sheets and
 * validation reports in the full document.
 */
#include <gtest/gtest.h>

#include "base/numbers.hpp"
#include "models/serializer.hpp"
#include "models/writing.hpp"
#include "pipeline/pipeline.hpp"
#include "case_names.hpp"

namespace venra {
namespace {

// Parses decimal text for the fixtures and throws with the offending text on failure, so a
// mistyped literal stops the test at once instead of writing an empty value.
Decimal D(std::string_view text) {
  auto value = parse_decimal_text(text);
  if (!value) throw std::invalid_argument(std::string(text));
  return *value;
}

// Reads an RFC 3339 literal into an instant; every call in this file passes a literal that parses.
UtcDateTime T(const char* rfc3339) { return *parse_rfc3339(rfc3339); }
// Builds a calendar date; month and day are narrowed to the 8-bit fields the Date type holds.
Date d(int y, int m, int day) { return Date{y, static_cast<std::uint8_t>(m), static_cast<std::uint8_t>(day)}; }

// A value or record written by `schema` into a tree.
template <class T>
JsonValue written(const T& value, Schema schema = Schema::none) {
  // The sink gathers the tree, DocumentOutput applies the schema's rules to each value it writes,
  // and take() hands the finished tree back; Schema::none is the default when no schema is given.
  JsonTreeSink sink;
  DocumentOutput out(sink, schema);
  write_value(out, value);
  return sink.take();
}

// Serializes only the data part of a statement; rebit true selects the rebit schema and false the
// own one.
JsonValue data_of(const Statement& statement, bool rebit) {
  JsonTreeSink sink;
  serialize_statement_data(statement, rebit, sink);
  return sink.take();
}

// Builds the whole output document; a failure from build_output_document comes back as the
// Result's error, which RateSheetCannotBeWrittenInRebit relies on.
Result<JsonValue> document_of(const ParseOutcome& outcome, bool rebit) {
  JsonTreeSink sink;
  VENRA_CHECK(build_output_document(outcome, rebit, sink));
  return sink.take();
}

// Walks a dotted path through objects; array steps are given as indices.
const JsonValue* at(const JsonValue& root, std::initializer_list<std::string_view> path) {
  const JsonValue* v = &root;
  for (std::string_view step : path) {
    if (v->is_array()) {
      // Array steps must be decimal text; std::stoul throws on anything else, while an index past
      // the end gives null like a missing key.
      std::size_t i = std::stoul(std::string(step));
      if (i >= v->as_array().size()) return nullptr;
      v = &v->as_array()[i];
    } else if (v->is_object()) {
      v = v->find(step);
      if (!v) return nullptr;
    } else {
      // A scalar cannot be stepped into, so any path that goes past a leaf yields null.
      return nullptr;
    }
  }
  return v;
}

// Returns the object's names in the order the object iterates them; the expected lists in this
// file are sorted, and AMY before ZED at 394 shows that order does not follow insertion.
std::vector<std::string> keys(const JsonValue& object) {
  std::vector<std::string> out;
  for (const auto& [k, v] : object.as_object()) out.push_back(k);
  return out;
}

// std::get throws when the value is not held as a double, so this also checks that a figure was
// written as a floating-point number.
double number(const JsonValue* v) {
  if (!v) throw std::runtime_error("missing");
  return std::get<double>(v->storage());
}
// Accepts either integer alternative, since a value may be held signed or unsigned; an unsigned
// value above the int64 range would wrap on the cast.
std::int64_t integer(const JsonValue* v) {
  if (!v) throw std::runtime_error("missing");
  if (auto* u = std::get_if<std::uint64_t>(&v->storage())) return static_cast<std::int64_t>(*u);
  return std::get<std::int64_t>(v->storage());
}
std::string text(const JsonValue* v) {
  if (!v) throw std::runtime_error("missing");
  return v->as_string();
}

// Searches depth first through object names, object members and array elements; used to prove that
// no venra key survives anywhere in a rebit tree.
bool has_key_anywhere(const JsonValue& v, std::string_view key) {
  if (v.is_object()) {
    for (const auto& [k, member] : v.as_object()) {
      if (k == key || has_key_anywhere(member, key)) return true;
    }
  }
  if (v.is_array()) {
    for (const auto& e : v.as_array()) {
      if (has_key_anywhere(e, key)) return true;
    }
  }
  return false;
}

struct DecimalCase {
  const char* text;
  double expected;
};

class DecimalWriting : public ::testing::TestWithParam<DecimalCase> {};

// A decimal keeps its scale in memory but is written as the nearest double, so "83.2500" and
// "1500.50" come out as 83.25 and 1500.5 with no trailing zeros.
TEST_P(DecimalWriting, BecomesTheNearestDouble) {
  JsonValue v = written(D(GetParam().text));
  ASSERT_TRUE(std::holds_alternative<double>(v.storage())) << "decimals are always written as doubles";
  EXPECT_EQ(std::get<double>(v.storage()), GetParam().expected) << GetParam().text;
}

INSTANTIATE_TEST_SUITE_P(Cases, DecimalWriting,
                         ::testing::Values(DecimalCase{"0.10", 0.1}, DecimalCase{"-1234.567", -1234.567},
                                           DecimalCase{"100", 100.0}, DecimalCase{"1500.50", 1500.5},
                                           DecimalCase{"83.2500", 83.25}, DecimalCase{"-0.01", -0.01}),
    NamedBy<&DecimalCase::text>{});

// ---- deposit ----

DepositAccount small_deposit() {
  // A full deposit that touches each extension; the masked number reappears as "50XXXXXXXX6789" at
  // 176.
  DepositAccount a;
  a.maskedAccNumber = mask_account_number("50100123456789");
  DepositHolder holder;
  holder.name = "ANIL KUMAR";
  holder.nominee = NomineeStatus::NOT_REGISTERED;
  holder.venra = DepositHolderExtension{"C123"};
  a.profile = DepositProfile{DepositHolders{DepositHoldersType::SINGLE, {holder}}};
  DepositSummary summary;
  summary.currentBalance = D("850.00");
  summary.venra = DepositSummaryExtension{D("1000.00"), std::nullopt};
  a.summary = summary;
  DepositTransactions txns;
  txns.startDate = d(2024, 1, 1);
  txns.endDate = d(2024, 1, 31);
  DepositTransaction t;
  t.type = TransactionType::DEBIT;
  t.amount = D("150.00");
  t.currentBalance = D("850.00");
  // ist_midnight stores the India midnight of 5 January, which is 2024-01-04T18:30:00Z.
  t.transactionTimestamp = ist_midnight(d(2024, 1, 5));
  t.valueDate = d(2024, 1, 5);
  // A narration that reads like a date, kept so later cases can show text is never converted.
  t.narration = "2024-01-05";
  txns.transaction.push_back(t);
  txns.venra = DepositTransactionsExtension{true};
  a.transactions = txns;
  DepositMetadata meta;
  meta.institutionName = "HDFC Bank";
  meta.generatedDate = T("2024-02-01T04:45:00Z");
  // Lists the timestamp path so that the rebit schema writes it as a plain date.
  meta.dateOnlyPaths = std::vector<std::string>{"transactions.transaction.transactionTimestamp"};
  a.venra = meta;
  return a;
}

// Even a default record writes its masked number as empty text, its type and a numeric version of
// 1.1; every optional part is left out.
TEST(DepositRecord, BareRecordHasOnlyItsThreeKeys) {
  JsonValue v = written(DepositAccount{});
  EXPECT_EQ(keys(v), (std::vector<std::string>{"maskedAccNumber", "type", "version"}));
  EXPECT_EQ(text(v.find("type")), "deposit");
  EXPECT_EQ(number(v.find("version")), 1.1);
  EXPECT_EQ(text(v.find("maskedAccNumber")), "");
}

TEST(DepositRecord, WritesRequiredPartsAndLeavesAbsentOnesOut) {
  DepositAccount a;
  // Only the optional wrappers that are set appear; within them, required fields are written at
  // their default values.
  DepositSummary summary;  // balance left at 0 is still written
  summary.pending = PendingAmount{std::nullopt, D("5")};
  a.summary = summary;
  a.transactions = DepositTransactions{};
  a.venra = DepositMetadata{};
  a.venra->generatedDateDerived = false;
  JsonValue v = written(a);
  EXPECT_EQ(keys(*v.find("summary")), (std::vector<std::string>{"currentBalance", "pending"}));
  EXPECT_EQ(keys(*at(v, {"summary", "pending"})), (std::vector<std::string>{"amount"}));
  // An empty transaction list is still written as an empty array, while the unset start and end
  // dates are left out.
  EXPECT_TRUE(at(v, {"transactions", "transaction"})->as_array().empty());
  EXPECT_EQ(keys(*at(v, {"transactions"})), (std::vector<std::string>{"transaction"}));
  EXPECT_EQ(*at(v, {"venra", "generatedDateDerived"}), JsonValue(false));
  EXPECT_EQ(keys(*v.find("venra")), (std::vector<std::string>{"generatedDateDerived"}));
}

// 1704393000 is 2024-01-04T18:30:00Z, the India midnight of 5 January; the startDate of 1 January
// is 1704047400, and 2024-02-01T04:45:00Z is 1706762700.
TEST(DepositRecord, OwnSchemaTurnsDatesIntoIndiaMidnightSeconds) {
  JsonValue v = data_of(Statement{small_deposit()}, false);
  EXPECT_EQ(text(v.find("maskedAccNumber")), "50XXXXXXXX6789");
  EXPECT_EQ(integer(at(v, {"transactions", "transaction", "0", "transactionTimestamp"})), 1704393000);
  EXPECT_EQ(integer(at(v, {"transactions", "transaction", "0", "valueDate"})), 1704393000);
  EXPECT_EQ(integer(at(v, {"transactions", "startDate"})), 1704047400);
  EXPECT_EQ(integer(at(v, {"venra", "generatedDate"})), 1706762700);
  // The own schema keeps the venra blocks, and the nominee enum is written with a hyphen, as
  // NOT-REGISTERED.
  EXPECT_EQ(*at(v, {"transactions", "venra", "reordered"}), JsonValue(true));
  EXPECT_EQ(text(at(v, {"profile", "holders", "holder", "0", "nominee"})), "NOT-REGISTERED");
  EXPECT_EQ(text(at(v, {"profile", "holders", "type"})), "SINGLE");
  EXPECT_EQ(text(at(v, {"profile", "holders", "holder", "0", "venra", "customerId"})), "C123");
  EXPECT_EQ(number(at(v, {"summary", "venra", "openingBalance"})), 1000.0);
  EXPECT_EQ(text(at(v, {"venra", "dateOnlyPaths", "0"})), "transactions.transaction.transactionTimestamp");
}

// Rebit removes every venra block, yet reads dateOnlyPaths from the venra metadata before removing
// it.
TEST(DepositRecord, RebitSchemaDropsExtensionsAndShortensListedDateTimes) {
  DepositAccount a = small_deposit();
  DepositTransaction unlisted_time = a.transactions->transaction[0];
  a.summary->balanceDateTime = T("2024-01-04T18:30:00Z");
  JsonValue v = data_of(Statement{a}, true);
  EXPECT_FALSE(has_key_anywhere(v, "venra"));
  // The listed timestamp 2024-01-04T18:30:00Z is shortened to its India date, one day later than
  // its UTC date.
  EXPECT_EQ(text(at(v, {"transactions", "transaction", "0", "transactionTimestamp"})), "2024-01-05");
  // Not listed: stays an RFC 3339 date-time; plain dates stay text.
  EXPECT_EQ(text(at(v, {"summary", "balanceDateTime"})), "2024-01-04T18:30:00Z");
  EXPECT_EQ(text(at(v, {"transactions", "startDate"})), "2024-01-01");
  // The version stays numeric under rebit as well.
  EXPECT_EQ(number(v.find("version")), 1.1);
}

// An instant whose seconds exceed the calendar is left out rather than written as some other date,
// so the venra object comes out empty.
TEST(DepositRecord, AnInstantBeyondTheCalendarIsLeftOutNotMadeUp) {
  DepositAccount a;
  a.venra = DepositMetadata{};
  a.venra->generatedDate = UtcDateTime{std::numeric_limits<std::int64_t>::max(), 0};
  JsonValue v = written(a);
  EXPECT_EQ(keys(*v.find("venra")), std::vector<std::string>{});
}

// ---- schema rules for dates and date-times ----

struct OwnDateCase {
  // Holds either a Date or a UtcDateTime, so one table can drive both kinds through the same test.
  std::variant<Date, UtcDateTime> value;
  JsonValue expected;
  // Used as the case name and printed when a case fails.
  const char* why;
};

class OwnSchemaDates : public ::testing::TestWithParam<OwnDateCase> {};

TEST_P(OwnSchemaDates, BecomeUnixSeconds) {
  // std::visit calls written with whichever alternative the case holds, always under the own
  // schema.
  JsonValue v = std::visit([](const auto& value) { return written(value, Schema::own); }, GetParam().value);
  EXPECT_EQ(v, GetParam().expected) << GetParam().why;
}

// The half-second cases show that seconds are floored: 0.5 s after the epoch gives 0, and 0.5 s
// before gives -1, not 0. A date whose India midnight the calendar cannot form is written as its
// date text, and an instant beyond the calendar is written as null.
INSTANTIATE_TEST_SUITE_P(
    Cases, OwnSchemaDates,
    ::testing::Values(OwnDateCase{d(2024, 1, 5), JsonValue(1704393000), "00:00 India time"},
                      OwnDateCase{T("2024-01-04T18:30:00Z"), JsonValue(1704393000), "the instant"},
                      OwnDateCase{T("2024-01-05T00:00:00+05:30"), JsonValue(1704393000), "whatever its offset"},
                      OwnDateCase{T("1970-01-01T00:00:00.5Z"), JsonValue(0), "fraction dropped"},
                      OwnDateCase{T("1969-12-31T23:59:59.5Z"), JsonValue(-1), "towards the past"},
                      OwnDateCase{d(1, 1, 1), JsonValue("0001-01-01"), "its midnight does not exist"},
                      OwnDateCase{UtcDateTime{std::numeric_limits<std::int64_t>::max(), 0}, JsonValue(),
                                  "beyond the calendar"}),
    NamedBy<&OwnDateCase::why>{});

// Every element of a list must match the same value written alone, under all three schemas.
TEST(Schemas, EachDateOfAListIsItsOwnWhetherItRepeatsOrNot) {
  // Rows repeat the date of the row before; a date after a repeat, one the
  // calendar cannot write and a return to an earlier one are each written
  // anew, as they are on their own.
  const std::vector<Date> dates{d(2024, 1, 5), d(2024, 1, 5), d(1, 1, 1),    d(1, 1, 1),
                                d(2024, 1, 6), d(2024, 1, 5), d(2025, 1, 5), d(2024, 2, 5)};
  const UtcDateTime beyond{std::numeric_limits<std::int64_t>::max(), 0};
  const std::vector<UtcDateTime> instants{T("2024-01-04T18:30:00Z"),   T("2024-01-04T18:30:00Z"), beyond, beyond,
                                          T("2024-01-05T18:30:00Z"),   T("2024-01-04T18:30:00Z"),
                                          T("2024-01-04T18:30:00.5Z"), T("2024-01-04T18:30:00Z")};
  // Each schema is run over the same dates and instants, so none of the three can carry state from
  // one element to the next.
  for (Schema schema : {Schema::none, Schema::own, Schema::rebit}) {
    const JsonValue v = written(dates, schema);
    for (std::size_t i = 0; i < dates.size(); ++i) EXPECT_EQ(v.as_array()[i], written(dates[i], schema)) << i;
    const JsonValue w = written(instants, schema);
    for (std::size_t i = 0; i < instants.size(); ++i) EXPECT_EQ(w.as_array()[i], written(instants[i], schema)) << i;
  }
  // Element 4 is 6 January, one day of 86400 seconds after 1704393000, which gives 1704479400.
  EXPECT_EQ(written(dates, Schema::own).as_array()[4], JsonValue(1704479400));
  // Without a schema an instant is written as RFC 3339 text in UTC with milliseconds, so the half
  // second appears as .500.
  EXPECT_EQ(written(instants, Schema::none).as_array()[6], JsonValue("2024-01-04T18:30:00.500Z"));

  // At a date-only path each instant is its own India date.
  CreditCardAccount a;
  a.transactions = CardTransactions{};
  // 2024-01-05T18:29:59Z is 23:59:59 on 5 January in India, and one second later is 6 January,
  // which marks where the date changes.
  const std::vector<std::pair<const char*, const char*>> rows{
      {"2024-01-04T18:30:00Z", "2024-01-05"}, {"2024-01-04T18:30:00Z", "2024-01-05"},
      {"2024-01-05T18:29:59Z", "2024-01-05"}, {"2024-01-05T18:30:00Z", "2024-01-06"},
      {"2024-01-04T18:30:00Z", "2024-01-05"}};
  // Each row gets a fresh transaction holding only txnDate, so the written row depends on nothing
  // else.
  for (const auto& [instant, date] : rows) {
    CardTransaction t;
    t.txnDate = T(instant);
    a.transactions->transaction.push_back(t);
  }
  a.venra = CardMetadata{};
  a.venra->dateOnlyPaths = std::vector<std::string>{"transactions.transaction.txnDate"};
  const JsonValue v = data_of(Statement{a}, true);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(text(at(v, {"transactions", "transaction", std::to_string(i), "txnDate"})), rows[i].second) << i;
  }
}

TEST(OwnSchema, TextsThatLookLikeDatesStayText) {
  // Only the places a record holds a date convert; a narration, reference,
  // name or printed key that reads like one is text like any other.
  DepositAccount a = small_deposit();
  // Date-like text put in fields that hold text, which must come out unchanged under the own
  // schema.
  a.transactions->transaction[0].reference = "24-4-1";
  a.transactions->transaction[0].txnId = "2024-01-04T18:30:00Z";
  a.profile->holders.holder[0].name = "2024-1-1";
  JsonValue v = data_of(Statement{a}, false);
  const JsonValue* row = at(v, {"transactions", "transaction", "0"});
  EXPECT_EQ(text(row->find("narration")), "2024-01-05");
  EXPECT_EQ(text(row->find("reference")), "24-4-1");
  EXPECT_EQ(text(row->find("txnId")), "2024-01-04T18:30:00Z");
  EXPECT_EQ(text(at(v, {"profile", "holders", "holder", "0", "name"})), "2024-1-1");
  // The real timestamp in the same row still converts, which shows the conversion follows the
  // field and not the look of its text.
  EXPECT_EQ(integer(row->find("transactionTimestamp")), 1704393000);

  CardSummaryExtension e;
  // A map key and a text field in the card extension that read like dates; both stay as written.
  e.ownerDebitBreakdown = {{"2024-1-1", 1.0}};
  e.cardProduct = "2024-01-05";
  CreditCardAccount card;
  card.summary = CardSummary{};
  card.summary->venra = e;
  JsonValue c = data_of(Statement{card}, false);
  EXPECT_EQ(text(at(c, {"summary", "venra", "cardProduct"})), "2024-01-05");
  EXPECT_EQ(number(at(c, {"summary", "venra", "ownerDebitBreakdown", "2024-1-1"})), 1.0);
}

TEST(RebitSchema, PathsReachArrayElementsAndMissOtherKeys) {
  CreditCardAccount a;
  CardTransactions txns;
  for (int i = 0; i < 2; ++i) {
    CardTransaction t;
    t.txnDate = T("2024-01-04T18:30:00Z");
    t.narration = "2024-01-04T18:30:00Z";
    // Extensions on both rows, which the rebit output must remove along with the rest.
    t.venra = CardTransactionExtension{"A", 1};
    txns.transaction.push_back(t);
  }
  a.transactions = txns;
  a.venra = CardMetadata{};
  a.venra->generatedDate = T("2024-01-04T18:30:00Z");
  // A listed path that reaches nothing is ignored rather than reported; the txnDate path reaches
  // every element of the transaction array.
  a.venra->dateOnlyPaths =
      std::vector<std::string>{"transactions.transaction.txnDate", "venra.generatedDate", "nowhere.at.all"};
  JsonValue v = data_of(Statement{a}, true);
  EXPECT_EQ(text(at(v, {"transactions", "transaction", "1", "txnDate"})), "2024-01-05");
  // A text is never a date-time, whatever it reads like.
  EXPECT_EQ(text(at(v, {"transactions", "transaction", "1", "narration"})), "2024-01-04T18:30:00Z");
  EXPECT_FALSE(has_key_anywhere(v, "venra"));
  // Only the whole path counts: not a part of it, a longer one, or its keys without their dots.
  a.venra->dateOnlyPaths =
      std::vector<std::string>{"transactions.transaction", "transactions.transaction.txnDate.",
                               "transactions.transaction.txnDateX", "transactions_transaction_txnDate",
                               "transaction.txnDate"};
  v = data_of(Statement{a}, true);
  EXPECT_EQ(text(at(v, {"transactions", "transaction", "1", "txnDate"})), "2024-01-04T18:30:00Z");
}

// ---- credit card ----

TEST(CardRecord, NullableRewardFieldsAndAlwaysWrittenCollections) {
  // A card built so the raw, own and rebit writings can be compared from one record.
  CreditCardAccount a;
  a.maskedAccNumber = "4375XXXXXXXX1234";
  CardHolder holder;
  holder.name = "A KUMAR";
  holder.nominee = NomineeStatus::NOT_REGISTERED;
  holder.cards = CardHolderCards{{Card{CardType::VISA, CardPrimary::NO, std::nullopt, "4375XXXXXXXX9999"}}};
  a.profile = CardProfile{CardHolders{{holder}}};
  CardSummary summary;
  summary.venra = CardSummaryExtension{};
  // A default reward summary shows which of its fields are written as null and which are left out.
  summary.venra->rewardPointsSummary = RewardPointsSummary{};
  summary.dueDate = d(2024, 2, 5);
  a.summary = summary;
  CardTransactions txns;
  CardTransaction t;
  t.txnType = TransactionType::CREDIT;
  t.txnDate = T("2024-01-04T18:30:00Z");
  t.amount = D("2500.00");
  t.narration = "PAYMENT";
  t.venra = CardTransactionExtension{"A KUMAR", 12};
  txns.transaction.push_back(t);
  txns.venra = CardTransactionsExtension{};
  a.transactions = txns;
  a.venra = CardMetadata{};
  a.venra->institutionName = "HDFC Bank";
  a.venra->dateOnlyPaths = std::vector<std::string>{"transactions.transaction.txnDate"};

  JsonValue raw = written(a);
  EXPECT_EQ(text(raw.find("type")), "credit_card");
  EXPECT_EQ(number(raw.find("version")), 1.1);
  const JsonValue* rewards = at(raw, {"summary", "venra", "rewardPointsSummary"});
  // Reward expiry fields are written as null when unset, while earnedUnaccounted is left out
  // altogether.
  EXPECT_TRUE(rewards->find("expiringIn30Days")->is_null());
  EXPECT_TRUE(rewards->find("expiringIn60Days")->is_null());
  EXPECT_EQ(rewards->find("earnedUnaccounted"), nullptr);
  // The owner breakdowns and the reward programs are written even when empty, as an empty object
  // or array.
  EXPECT_EQ(*at(raw, {"summary", "venra", "ownerCreditBreakdown"}), JsonValue::object());
  EXPECT_EQ(*at(raw, {"summary", "venra", "ownerDebitBreakdown"}), JsonValue::object());
  EXPECT_EQ(*at(raw, {"summary", "venra", "rewardPrograms"}), JsonValue::array());
  EXPECT_EQ(*at(raw, {"transactions", "venra"}), JsonValue::object());
  EXPECT_EQ(text(at(raw, {"profile", "holders", "holder", "0", "cards", "card", "0", "primary"})), "NO");
  EXPECT_EQ(text(at(raw, {"profile", "holders", "holder", "0", "cards", "card", "0", "cardType"})), "VISA");
  EXPECT_EQ(text(at(raw, {"profile", "holders", "holder", "0", "nominee"})), "NOT-REGISTERED");
  // Only the metadata fields that were set appear, so generatedDate is missing here.
  EXPECT_EQ(keys(*raw.find("venra")), (std::vector<std::string>{"dateOnlyPaths", "institutionName"}));

  JsonValue own = data_of(Statement{a}, false);
  EXPECT_EQ(integer(at(own, {"transactions", "transaction", "0", "txnDate"})), 1704393000);
  // Under the own schema the card's extensions stay, and its reward points come out as an integer.
  EXPECT_EQ(integer(at(own, {"transactions", "transaction", "0", "venra", "rewardPoints"})), 12);
  JsonValue rebit = data_of(Statement{a}, true);
  EXPECT_EQ(text(at(rebit, {"transactions", "transaction", "0", "txnDate"})), "2024-01-05");
  // A plain date stays as date text under rebit, whether or not its path is listed.
  EXPECT_EQ(text(at(rebit, {"summary", "dueDate"})), "2024-02-05");
  EXPECT_FALSE(has_key_anywhere(rebit, "venra"));
}

TEST(CardRecord, BareRecordAndBreakdownsByOwner) {
  EXPECT_EQ(keys(written(CreditCardAccount{})),
            (std::vector<std::string>{"maskedAccNumber", "type", "version"}));
  CardSummaryExtension e;
  // Inserted ZED before AMY, yet the keys come out as AMY and ZED.
  e.ownerDebitBreakdown = {{"ZED", 10.5}, {"AMY", 1.25}};
  CreditCardAccount a;
  a.summary = CardSummary{};
  a.summary->venra = e;
  JsonValue v = written(a);
  EXPECT_EQ(keys(*at(v, {"summary", "venra", "ownerDebitBreakdown"})), (std::vector<std::string>{"AMY", "ZED"}));
  EXPECT_EQ(number(at(v, {"summary", "venra", "ownerDebitBreakdown", "ZED"})), 10.5);
}

// ---- mutual funds ----

TEST(MutualFundsRecord, TextVersionAndAlwaysWrittenAccountTexts) {
  MutualFundsAccount a;  // as the reader starts it
  JsonValue bare = data_of(Statement{a}, false);
  // Unlike deposits and cards, linkedAccRef, maskedAccNumber and an empty venra object are written
  // even for a bare record.
  EXPECT_EQ(keys(bare), (std::vector<std::string>{"linkedAccRef", "maskedAccNumber", "type", "venra", "version"}));
  // The mutual funds version is written as text, while the other record kinds write a number.
  EXPECT_EQ(text(bare.find("version")), "1.1");
  EXPECT_EQ(text(bare.find("type")), "mutualfunds");
  EXPECT_EQ(*bare.find("venra"), JsonValue::object());

  MutualFundsHolder holder;
  holder.name = "A KUMAR";
  holder.nominee = MutualFundsNomineeStatus::NOT_REGISTERED;
  // The holders type is left unset and so is left out, leaving only the holder list at 428.
  a.profile = MutualFundsProfile{MutualFundsHolders{std::nullopt, {holder}}};
  a.summary = MutualFundsSummary{};
  MutualFundHolding holding;
  holding.nav = D("45.6789");
  holding.venra = MutualFundHoldingExtension{};
  holding.venra->navDate = d(2024, 3, 28);
  a.summary->investment.holdings.holding.push_back(holding);
  MutualFundTransaction t;
  t.amount = D("5000.00");
  t.type = MutualFundTransactionType::BUY;
  t.orderDate = d(2024, 1, 5);
  t.venra = MutualFundTransactionExtension{};
  t.venra->transactionCategory = MutualFundTransactionCategory::DIVIDEND_REINVEST;
  a.transactions = MutualFundTransactions{std::nullopt, std::nullopt, {t}};
  a.venra->generatedDate = T("2024-04-01T00:00:00Z");

  JsonValue own = data_of(Statement{a}, false);
  EXPECT_EQ(keys(*at(own, {"profile", "holders"})), (std::vector<std::string>{"holder"}));
  // This record's nominee enum is written with an underscore, unlike the hyphen in NomineeStatus.
  EXPECT_EQ(text(at(own, {"profile", "holders", "holder", "0", "nominee"})), "NOT_REGISTERED");
  const JsonValue* h = at(own, {"summary", "investment", "holdings", "holding", "0"});
  // Every unit and rate field of a holding is written even when unset.
  for (const char* key : {"units", "closingUnits", "lienUnits", "rate", "nav", "lockingUnits"}) {
    EXPECT_NE(h->find(key), nullptr) << key;
  }
  EXPECT_EQ(number(h->find("nav")), 45.6789);
  EXPECT_EQ(integer(at(*h, {"venra", "periodBuyCount"})), 0);
  // 28 March is 83 days after 5 January, so its India midnight is 1704393000 plus 83 times 86400,
  // which is 1711564200.
  EXPECT_EQ(integer(at(*h, {"venra", "navDate"})), 1711564200);
  EXPECT_EQ(text(at(own, {"transactions", "transaction", "0", "venra", "transactionCategory"})), "DIVIDEND_REINVEST");
  EXPECT_EQ(text(at(own, {"transactions", "transaction", "0", "type"})), "BUY");
  EXPECT_EQ(keys(*own.find("venra")), (std::vector<std::string>{"generatedDate"}));

  JsonValue rebit = data_of(Statement{a}, true);
  EXPECT_EQ(text(rebit.find("version")), "1.1");
  EXPECT_FALSE(has_key_anywhere(rebit, "venra"));
  EXPECT_EQ(text(at(rebit, {"transactions", "transaction", "0", "orderDate"})), "2024-01-05");
}

TEST(MutualFundsRecord, LastEnumerationTexts) {
  // The last member of each enumeration, which checks that its text is the full name.
  EXPECT_EQ(to_json(MutualFundTransactionCategory::UNKNOWN), "UNKNOWN");
  EXPECT_EQ(to_json(SchemeCategory::FOFS_OVERSEAS_OR_DOMESTIC), "FOFS_OVERSEAS_OR_DOMESTIC");
  EXPECT_EQ(to_json(SchemeCategory::GILT_FUND_WITH10_YEAR_CONSTANT_DURATION),
            "GILT_FUND_WITH10_YEAR_CONSTANT_DURATION");
  EXPECT_EQ(to_json(SchemeCategory::MIDCAP_FUND), "MIDCAP_FUND");
}

// ---- equities ----

TEST(EquitiesRecord, EmptyExtensionsAndRebitSpellings) {
  EquitiesAccount a;
  a.maskedAccNumber = "U1234567";
  EquitiesHolder holder;
  holder.name = "A KUMAR";
  holder.nominee = NomineeStatus::NOT_REGISTERED;
  // An extension that is set but empty is written as an empty object, while one that is unset is
  // left out.
  holder.venra = EquitiesExtension{};
  a.profile = EquitiesProfile{EquitiesHolders{{holder}}};
  a.summary = EquitiesSummary{};
  EquityHolding holding;
  holding.units = D("10");
  holding.venra = EquityHoldingExtension{};
  holding.venra->openingBalance = D("4");
  a.summary->investment.holdings.holding.push_back(holding);
  EquityTransaction t;
  t.txnId = "T1";
  t.type = EquityTransactionType::BUY;
  t.shareHolderEquityType = ShareHolderEquityType::PREFERED_STOCK;
  t.units = D("3");
  EquityTransactions txns;
  txns.startDate = d(2024, 1, 1);
  txns.endDate = d(2024, 3, 31);
  txns.transaction.push_back(t);
  a.transactions = txns;

  JsonValue own = data_of(Statement{a}, false);
  EXPECT_EQ(text(own.find("type")), "equities");
  EXPECT_EQ(number(own.find("version")), 1.1);
  EXPECT_EQ(own.find("linkedAccRef"), nullptr);
  EXPECT_EQ(*at(own, {"profile", "holders", "holder", "0", "venra"}), JsonValue::object());
  EXPECT_EQ(at(own, {"summary", "venra"}), nullptr);
  // A holding writes isin and issuerName as empty text when unset; transactions, by contrast,
  // leave unset fields out.
  EXPECT_EQ(text(at(own, {"summary", "investment", "holdings", "holding", "0", "isin"})), "");
  EXPECT_EQ(text(at(own, {"summary", "investment", "holdings", "holding", "0", "issuerName"})), "");
  EXPECT_EQ(text(at(own, {"profile", "holders", "holder", "0", "nominee"})), "NOT-REGISTERED");
  EXPECT_EQ(keys(*at(own, {"transactions", "transaction", "0"})),
            (std::vector<std::string>{"shareHolderEquityType", "txnId", "type", "units"}));
  // The spelling is written exactly as the enumerator is named.
  EXPECT_EQ(text(at(own, {"transactions", "transaction", "0", "shareHolderEquityType"})), "PREFERED_STOCK");
  EXPECT_EQ(integer(at(own, {"transactions", "startDate"})), 1704047400);  // 2023-12-31T18:30:00Z
  EXPECT_EQ(integer(at(own, {"transactions", "endDate"})), 1711823400);    // 2024-03-30T18:30:00Z
  EXPECT_EQ(to_json(ShareHolderEquityType::RETAINED_EARNING), "RETAINED_EARNING");

  JsonValue rebit = data_of(Statement{a}, true);
  EXPECT_FALSE(has_key_anywhere(rebit, "venra"));
  // Rebit removes the holding's venra block even though the own schema writes it.
  EXPECT_EQ(at(rebit, {"summary", "investment", "holdings", "holding", "0", "venra"}), nullptr);
}

// A decimal that round-trips through PackedDecimal must keep its mantissa, scale and sign.
// 4294967296 is 2^32, the first value that needs the second word, 18446744073709551616 is 2^64,
// which needs the third, and 79228162514264337593543950335 is 2^96 minus 1, the largest mantissa.
// The last two values use scale 28.
TEST(EquitiesRecord, PackedFiguresKeepEveryDigitScaleAndSign) {
  // Each of the mantissa's three 32-bit words, the largest scale and both signs.
  for (const char* text : {"0", "-1.50", "4294967296", "-18446744073709551616.0", "79228162514264337593543950335",
                           "-7.9228162514264337593543950335", "0.0000000000000000000000000001"}) {
    const Decimal original = D(text);
    const Decimal back = PackedDecimal(original).value();
    EXPECT_EQ(back.mantissa(), original.mantissa()) << text;
    EXPECT_EQ(back.scale(), original.scale()) << text;
    EXPECT_EQ(back.is_negative(), original.is_negative()) << text;
  }
}

TEST(EquitiesRecord, SharedTextsAndPackedFiguresAreWrittenAsTheyStand) {
  // One shared name placed in both rows; each row must still write the full text.
  const SharedText name{"ACME INC"};
  EquityTransaction first;
  first.companyName = name;
  first.rate = D("12.50");
  // A negative unit count keeps its sign through the packed form.
  first.units = D("-3");
  EquitiesAccount a;
  a.transactions = EquityTransactions{};
  a.transactions->transaction = {first, first};
  const JsonValue data = data_of(Statement{a}, false);
  for (const char* index : {"0", "1"}) {
    const JsonValue& own = *at(data, {"transactions", "transaction", index});
    EXPECT_EQ(text(own.find("companyName")), "ACME INC");
    EXPECT_EQ(number(own.find("rate")), 12.5);
    EXPECT_EQ(number(own.find("units")), -3.0);
    // isin and tradeValue were never set on a transaction, so both are left out.
    EXPECT_EQ(own.find("isin"), nullptr);
    EXPECT_EQ(own.find("tradeValue"), nullptr);
  }
}

// ---- the whole document ----

ParseOutcome outcome_of(FormatId format, ParsedDocument document, ValidationReport report = {}) {
  // A detection record that is stated rather than detected, for a pdf container, so that the
  // document content depends only on the format and the parsed result.
  DetectionRecord detection{format, Confidence::stated, Container::pdf, "caller-stated", std::nullopt, {}, {}};
  return ParseOutcome{detection, ParserOutput{std::move(document), std::move(report)}, format};
}

ReferenceRateSheet small_sheet() {
  // Two currencies, one with a single figure and one, at a unit of 100, with none; tt_sell is a
  // column that no currency fills.
  ReferenceRateSheet sheet;
  sheet.date = d(2024, 1, 2);
  sheet.publishedAt = ist_datetime(LocalDateTime{d(2024, 1, 2), 10, 15});
  sheet.columns = {"tt_buy", "tt_sell"};
  sheet.currencies.push_back(CurrencyRate{"USD", "US DOLLAR", 1, {{"tt_buy", D("83.2500")}}});
  sheet.currencies.push_back(CurrencyRate{"JPY", "JAPANESE YEN", 100, {}});
  return sheet;
}

TEST(OutputDocument, RateSheetInTheOwnSchema) {
  auto doc = document_of(outcome_of(FormatId::rt_sbi_forex_card, small_sheet()), false);
  ASSERT_TRUE(doc.ok());
  const JsonValue& v = doc.value();
  // A full document has these seven top-level keys; category, institution and schema follow from
  // the format and the schema flag.
  EXPECT_EQ(keys(v), (std::vector<std::string>{"category", "data", "detection", "format", "institution", "schema",
                                                "validation"}));
  EXPECT_EQ(text(v.find("category")), "reference_rates");
  EXPECT_EQ(text(v.find("institution")), "State Bank of India");
  EXPECT_EQ(text(v.find("schema")), "venra");
  const JsonValue& data = *v.find("data");
  // Under the own schema the sheet date becomes India midnight of 2 January, and the 10:15 India
  // publishing time becomes 04:45 UTC.
  EXPECT_EQ(integer(data.find("date")), 1704133800);         // 2024-01-01T18:30:00Z
  EXPECT_EQ(integer(data.find("publishedAt")), 1704170700);  // 2024-01-02T04:45:00Z
  // figuresMatchedByOrder is left out until it is set; once set it is written as true at 574.
  EXPECT_EQ(data.find("figuresMatchedByOrder"), nullptr);
  EXPECT_EQ(number(at(data, {"currencies", "0", "rates", "tt_buy"})), 83.25);
  EXPECT_EQ(integer(at(data, {"currencies", "1", "unit"})), 100);
  // A currency with no figures still writes an empty rates object.
  EXPECT_EQ(*at(data, {"currencies", "1", "rates"}), JsonValue::object());
  EXPECT_EQ(text(at(data, {"columns", "1"})), "tt_sell");

  ReferenceRateSheet by_order = small_sheet();
  by_order.figuresMatchedByOrder = true;
  by_order.publishedAt.reset();
  auto second = document_of(outcome_of(FormatId::rt_sbi_forex_card, by_order), false);
  EXPECT_EQ(*at(second.value(), {"data", "figuresMatchedByOrder"}), JsonValue(true));
  // Clearing publishedAt leaves the key out rather than writing null.
  EXPECT_EQ(at(second.value(), {"data", "publishedAt"}), nullptr);
}

// A rate sheet has no rebit form, so asking for one fails with schema_unsupported instead of
// writing a partial document.
TEST(OutputDocument, RateSheetCannotBeWrittenInRebit) {
  auto doc = document_of(outcome_of(FormatId::rt_sbi_forex_card, small_sheet()), true);
  ASSERT_FALSE(doc.ok());
  EXPECT_EQ(doc.error().kind, ErrorKind::schema_unsupported);
  EXPECT_EQ(error_message(doc.error()), "The rebit schema cannot represent a reference rate sheet");
}

TEST(OutputDocument, ValidationIsWrittenWithNumbersAndBalanceTexts) {
  ValidationReport report;
  // Declared 1000.00 against a computed 999.00; the written delta at 611 is declared minus
  // computed, which is 1.0.
  ASSERT_TRUE(add_check(report, declared_check("closing_balance_match", D("1000.00"), D("999.00"))).ok());
  // A derived check with an empty note, which is still written as an empty note at 615.
  ASSERT_TRUE(add_check(report, derived_check("computed_total", D("5"), D("5"), std::string())).ok());
  DepositTransaction atm;
  atm.type = TransactionType::DEBIT;
  atm.amount = D("200.00");
  atm.currentBalance = D("810.00");
  atm.narration = "ATM";
  // Opening 1000.00 less a 200.00 debit expects 800.00, but the row states 810.00, so the delta is
  // 800.00 minus 810.00, which is -10.00.
  report.row_level = check_balance_chain(D("1000.00"), std::vector<DepositTransaction>{atm}).value();
  // Finalizing fills in the overall result, which is failed because a check failed.
  finalize_validation_report(report);

  auto doc = document_of(outcome_of(FormatId::ba_hdfc, Statement{DepositAccount{}}, report), true);
  ASSERT_TRUE(doc.ok());
  const JsonValue& v = *doc.value().find("validation");
  EXPECT_EQ(text(v.find("overall")), "failed");
  EXPECT_EQ(text(at(doc.value(), {"category"})), "bank_account");
  EXPECT_EQ(text(at(doc.value(), {"schema"})), "rebit");
  const JsonValue* failure = at(v, {"row_level", "failed_rows", "0"});
  // Row-level balances are written as decimal text keeping two places, while summary-level figures
  // are written as numbers.
  EXPECT_EQ(text(failure->find("expected_balance")), "800.00");
  EXPECT_EQ(text(failure->find("actual_balance")), "810.00");
  EXPECT_EQ(text(failure->find("delta")), "-10.00");
  EXPECT_EQ(integer(failure->find("row_index")), 0);
  EXPECT_EQ(integer(at(v, {"row_level", "checked_rows"})), 1);
  const JsonValue* check = at(v, {"summary_level", "declared", "checks", "0"});
  // Declared checks carry declared and delta fields that derived checks lack, and derived checks
  // carry a note that declared ones lack.
  EXPECT_EQ(keys(*check), (std::vector<std::string>{"computed", "declared", "delta", "name", "passed", "source"}));
  EXPECT_EQ(number(check->find("delta")), 1.0);
  EXPECT_EQ(number(check->find("declared")), 1000.0);
  const JsonValue* derived = at(v, {"summary_level", "derived", "checks", "0"});
  EXPECT_EQ(keys(*derived), (std::vector<std::string>{"computed", "name", "note", "passed", "source"}));
  EXPECT_EQ(text(derived->find("note")), "");
  // No pending_checks key appears anywhere in this report's validation output.
  EXPECT_EQ(has_key_anywhere(v, "pending_checks"), false);
}

}  // namespace
}  // namespace venra
