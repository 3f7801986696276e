// ICICI Bank credit card statements, in the two shapes the issuer hands out.
//
// The CSV export: a preamble ("Customer Name:", "Address:", the quoted
// "Accountno:" label), then the seven-column header "Date | Sr.No. |
// Transaction Details | Reward Point Header | Intl.Amount | Amount(in Rs) |
// BillingAmountSign", then the table, in which a one-field record such as
// "4000 XXXX XXXX 0001" names the card of the rows under it. The same export
// can cover a date range instead of one statement; its dates read "05-Jan-24"
// and it is refused, since it cannot be reconciled with any statement. The
// export prints no totals, so nothing is checked. A spreadsheet program that
// opens the export and saves it as a workbook keeps its columns and rows on
// one sheet; that sheet is read by the same rules, a date the program turned
// into a date cell read as the day it holds.
//
// The workbook: a form on a grid of four sheet columns per field, each row
// holding up to two label/value pairs (a label, its value four columns on),
// then a table opened by "Transaction Date | Details | Amount | Reward
// Points" with the date, description, amount ("1,234.00 Dr.") and reward
// points under those headings.
#include <array>
#include <cstdio>
#include <optional>
#include <span>
#include <string>
#include <unordered_set>
#include <vector>

#include "base/csv.hpp"
#include "base/numbers.hpp"
#include "base/text.hpp"
#include "credit_cards/card_common.hpp"
#include "credit_cards/readers.hpp"
#include "statements/workbook_reading.hpp"
#include "decode/workbook/workbook.hpp"
#include "models/balance.hpp"
#include "models/helpers.hpp"
#include "models/period.hpp"

namespace venra {
namespace {

constexpr std::string_view kInstitution = "ICICI Bank";

// Points print as a count, grouped with commas once they pass a thousand
// ("1,250"), in both shapes.
std::optional<std::int32_t> reward_points(std::string_view text) { return parse_int_without_commas(text); }

// ---- CSV export ------------------------------------------------------------

// The table's columns, by the header record that names them ("Date,Sr.No.,
// Transaction Details,Reward Point Header,Intl.Amount,Amount(in Rs),
// BillingAmountSign"); a header naming the date, the details and the amount
// opens the table. Intl.Amount is not read.
enum CsvField : std::size_t { kDate, kDetails, kAmount, kSerial, kReward, kSign };
const TableHeadings& csv_headings() {
  static const TableHeadings headings({{"Date"}, {"Transaction Details"}, {"Amount(in Rs)"},
                                       {"Sr.No.", {}, false}, {"Reward Point Header", {}, false},
                                       {"BillingAmountSign"}},
                                      3);
  return headings;
}

// Where the header placed the table's fields, and how many fields it has.
struct CsvTable {
  TableHeadings::Places at;
  std::size_t width = 0;
};

enum class CsvRowKind { statement_row, date_range_row, other };

constexpr std::string_view kCsvName = "ICICI card CSV";
constexpr std::string_view kAccountLabel = "Accountno:";

// What the export is called in a message, and what one of its records is:
// a line of the text, or a row of the sheet it was saved as.
struct ExportPlace {
  std::string_view name;
  std::string_view record;
};
constexpr ExportPlace kCsvText{kCsvName, "line"};
constexpr ExportPlace kCsvSheet{"ICICI card CSV saved as a workbook", "row"};

CsvReader read_csv_records(std::string_view text) { return CsvReader(text, kCsvName); }

// The records of the CSV text, one a line.
class TextRecords {
 public:
  explicit TextRecords(std::string_view text) : reader_(read_csv_records(text)) {}
  Result<const CsvRecord*> next() { return reader_.next(); }
  std::size_t number() const { return reader_.line(); }
  std::size_t most_records_left() const { return reader_.most_records_left(); }
  bool ran_to_end() const { return reader_.ran_to_end(); }
  static constexpr const ExportPlace& place() { return kCsvText; }

 private:
  CsvReader reader_;
};

// The rows of the sheet the export was saved as, each as the record its line
// was: every cell's display text, a date cell as the day it holds in the
// export's own dd/mm/yyyy. Every row is as wide as the sheet, as a re-saved
// export's records are padded to the table's width.
class SheetRecords {
 public:
  explicit SheetRecords(const Sheet& sheet) : sheet_(sheet) {}
  Result<const CsvRecord*> next() {
    if (next_ >= sheet_.row_count()) return static_cast<const CsvRecord*>(nullptr);
    number_ = sheet_row_number(sheet_, next_);
    const auto row = sheet_.row(next_++);
    record_.resize(row.size());
    for (std::size_t i = 0; i < row.size(); ++i) {
      if (const auto day = date_of_date_cell(row[i])) {
        char text[24];
        std::snprintf(text, sizeof text, "%02u/%02u/%04d", unsigned{day->day}, unsigned{day->month}, day->year);
        record_[i] = text;
      } else {
        record_[i] = cell_text(row[i]);
      }
    }
    return &record_;
  }
  std::size_t number() const { return number_; }
  std::size_t most_records_left() const { return sheet_.row_count() - next_; }
  // A row of a sheet is whole as the program saved it.
  static constexpr bool ran_to_end() { return false; }
  static constexpr const ExportPlace& place() { return kCsvSheet; }

 private:
  const Sheet& sheet_;
  std::size_t next_ = 0;
  std::size_t number_ = 0;
  CsvRecord record_;
};

// The fields a record prints, empty ones past the table's width left out:
// some exports end every record with a comma, an empty last field that
// stands for nothing.
std::size_t fields_of(const CsvRecord& record, std::size_t table_width) {
  std::size_t width = record.size();
  while (width > table_width && record[width - 1].empty()) --width;
  return width;
}

// The table a header record opens; none for any other record. A header that
// names the table but leaves out a field the reader needs is its error.
Result<std::optional<CsvTable>> csv_table_of(const CsvRecord& record, std::size_t line, const ExportPlace& place) {
  const auto text_at = [&](std::size_t i) { return std::string_view(record[i]); };
  if (!csv_headings().heads(record.size(), text_at)) return std::optional<CsvTable>{};
  VENRA_TRY(TableHeadings::Places at, csv_headings().places(place.name, line, record.size(), text_at));
  std::size_t width = record.size();
  while (width > at.width() && record[width - 1].empty()) --width;
  return std::optional<CsvTable>{CsvTable{std::move(at), width}};
}

// A field of a record, empty when the record stops short of it.
std::string_view field(const CsvRecord& record, std::size_t column) {
  return column < record.size() ? std::string_view(record[column]) : std::string_view();
}

std::optional<Date> statement_row_date(std::string_view text) { return parse_date(text, "%d/%m/%Y"); }

CsvRowKind csv_row_kind(const CsvRecord& record, const CsvTable& table) {
  if (fields_of(record, table.width) != table.width) return CsvRowKind::other;
  const std::string_view sign = field(record, table.at[kSign]);
  const std::string_view date = field(record, table.at[kDate]);
  if (statement_row_date(date) && (sign.empty() || sign == "CR" || sign == "DR")) return CsvRowKind::statement_row;
  if (parse_date(date, "%d-%b-%y")) return CsvRowKind::date_range_row;
  return CsvRowKind::other;
}

// The header may stand anywhere; a file without one is no export of this
// issuer, however it is laid out.
template <class Records>
Result<bool> has_csv_header(Records records) {
  for (;;) {
    VENRA_TRY(const CsvRecord* record, records.next());
    if (!record) return false;
    VENRA_TRY(const std::optional<CsvTable> table, csv_table_of(*record, records.number(), records.place()));
    if (table) return true;
  }
}

bool is_blank_record(const CsvRecord& record) {
  for (const auto& field : record) {
    if (!field.empty()) return false;
  }
  return true;
}

// Masked card numbers are written in groups ("4000 XXXX XXXX 0001", also
// with lower-case x's); the number itself is the digits and x's without the
// blanks, kept as printed.
std::optional<std::string> card_number_of(std::string_view field) {
  std::string number = remove_white_space(field);
  const auto is_mask = [](char c) { return c == 'X' || c == 'x'; };
  if (number.size() < 12 || std::none_of(number.begin(), number.end(), is_mask)) return std::nullopt;
  for (char c : number) {
    if (!is_mask(c) && (c < '0' || c > '9')) return std::nullopt;
  }
  return number;
}

// Refused rows are named by their line, since the export has no totals that
// would show the user what went missing.
std::string at_line(std::size_t line, const ExportPlace& place) {
  return std::string(place.name) + " at " + std::string(place.record) + " " + std::to_string(line);
}

// Which field of a table record kept it from being a statement row, for the
// message that refuses it: a user with a re-saved or hand-edited export needs
// to know what to mend.
std::string unreadable_row(const CsvRecord& record, const CsvTable& table, std::size_t line, const ExportPlace& place) {
  std::string why;
  const std::size_t fields = fields_of(record, table.width);
  if (fields != table.width) {
    why = std::to_string(fields) + " fields where the table has " + std::to_string(table.width);
  } else if (!statement_row_date(field(record, table.at[kDate]))) {
    why = "date '" + std::string(field(record, table.at[kDate])) + "' does not read";
  } else {
    why = "sign '" + std::string(field(record, table.at[kSign])) + "' is not CR, DR or empty";
  }
  return "unreadable transaction row in " + at_line(line, place) + ": " + why;
}

// A statement row below the record that ended the table would otherwise be
// lost without a word.
ParseError row_after_table(const CsvRecord& record, const CsvTable& table, std::size_t line,
                           const ExportPlace& place) {
  return ParseError::parse_error("transaction row dated '" + std::string(field(record, table.at[kDate])) +
                                 "' after the end of the table in " + at_line(line, place));
}

// A record that opens with a day, as the table's rows do, is a row of the
// statement whatever its width: a field lost or added on the way does not
// make it a footer that may end the table.
bool opens_with_row_date(const CsvRecord& record, const CsvTable& table) {
  const std::string_view date = field(record, table.at[kDate]);
  return record.size() > 1 && (statement_row_date(date) || parse_date(date, "%d-%b-%y"));
}

// The last record of a download that stopped early runs to the end of the
// text, narrower than the table, and starts as a row or a card line does (a
// date or a card number cut short: "04/03/202"). Taken for a footer it would
// end the table, and the rows the file lost would go unnoticed. A footer
// whose final line break was left off starts with no digit.
bool cut_short(const CsvRecord& record, std::size_t width, const CsvTable& table, bool ran_to_end) {
  if (!ran_to_end || width >= table.width) return false;
  const std::string_view first = trim(record[0]);
  return !first.empty() && first.front() >= '0' && first.front() <= '9';
}

ParseError cut_short_row(const CsvRecord& record, std::size_t width, const CsvTable& table, std::size_t line,
                         const ExportPlace& place) {
  return ParseError::parse_error(at_line(line, place) + " ends the file inside a record ('" + record[0] + "', " +
                                 std::to_string(width) + (width == 1 ? " field" : " fields") +
                                 " where the table has " + std::to_string(table.width) +
                                 "): the file was cut short, and the rows after it are missing; download it again");
}

// A spreadsheet program that saves the export again pads every record with
// empty fields to the table's width; a card-number record or a footer means
// the same without them. A record that prints a day or an amount keeps its
// width, since its empty last field may be a debit's sign.
std::size_t printed_width(const CsvRecord& record, const CsvTable& table) {
  std::size_t width = record.size();
  while (width > 1 && record[width - 1].empty()) --width;
  if (width > table.at[kAmount] || opens_with_row_date(record, table)) return fields_of(record, table.width);
  return width;
}

CardType card_type_of(std::string_view number) {
  if (number.starts_with('4')) return CardType::VISA;
  if (number.starts_with('5')) return CardType::MASTER_CARD;
  return CardType::OTHERS;
}

// The export's records, from the CSV text or from the sheet it was saved as.
template <class Records>
Result<ReaderOutput<CreditCardAccount>> read_icici_export(Records records) {
  const ExportPlace& place = records.place();
  VENRA_TRY(const bool has_header, has_csv_header(records));
  if (!has_header) return ParseError::invalid_format("not an ICICI credit card CSV: no transaction table");

  std::string holder_name;
  std::optional<std::string> address;
  std::optional<CsvTable> table;  // once the header opens it
  std::vector<std::string> cards;
  // A hostile export can list thousands of distinct card numbers; a linear search
  // for repeats would make that quadratic.
  std::unordered_set<std::string> seen_cards;
  // An export may name a card again further down (a page break repeats its heading);
  // the rows under it are that card's, not the last new card's.
  std::optional<std::string> current_card;
  bool table_ended = false;
  std::vector<CardTransaction> transactions;
  transactions.reserve(records.most_records_left());
  for (;;) {
    VENRA_TRY(const CsvRecord* next, records.next());
    if (!next) break;
    const CsvRecord& record = *next;
    if (is_blank_record(record)) continue;
    if (table_ended) {
      if (opens_with_row_date(record, *table)) return row_after_table(record, *table, records.number(), place);
      continue;
    }
    if (!table) {
      const std::string_view value = record.size() > 1 ? std::string_view(record[1]) : std::string_view();
      if (record[0] == "Customer Name:") {
        holder_name = strip_honorific(value).value_or(collapse_whitespace(value));
      } else if (record[0] == "Address:") {
        if (auto joined = collapse_whitespace(value); !joined.empty()) address = std::move(joined);
      } else {
        VENRA_TRY(table, csv_table_of(record, records.number(), place));
      }
      continue;
    }
    const std::size_t width = printed_width(record, *table);
    if (cut_short(record, width, *table, records.ran_to_end())) {
      return cut_short_row(record, width, *table, records.number(), place);
    }
    if (width == 1) {
      if (auto number = card_number_of(record[0])) {
        if (seen_cards.insert(*number).second) cards.push_back(*number);
        current_card = std::move(*number);
        continue;
      }
    }
    if (width < table->width) {
      if (opens_with_row_date(record, *table)) {
        return ParseError::parse_error(unreadable_row(record, *table, records.number(), place));
      }
      table_ended = true;
      continue;
    }
    switch (csv_row_kind(record, *table)) {
      case CsvRowKind::other:
        return ParseError::parse_error(unreadable_row(record, *table, records.number(), place));
      case CsvRowKind::date_range_row:
        return ParseError::unsupported(
            "this ICICI card CSV covers a date range rather than one statement; download each monthly statement "
            "instead");
      case CsvRowKind::statement_row: break;
    }
    const TableHeadings::Places& at = table->at;
    const std::string_view amount_text = field(record, at[kAmount]);
    if (amount_text.empty()) {
      return ParseError::parse_error("missing amount in " + at_line(records.number(), place));
    }
    auto amount = parse_decimal_without_commas(amount_text);
    if (!amount) {
      return ParseError::parse_error("unreadable amount in " + at_line(records.number(), place) + ": '" +
                                     std::string(amount_text) + "'");
    }
    const Date date = *statement_row_date(field(record, at[kDate]));
    CardTransaction transaction;
    if (const auto serial = at.optional(kSerial); serial && !field(record, *serial).empty()) {
      transaction.txnId = std::string(field(record, *serial));
    }
    transaction.txnType = field(record, at[kSign]) == "CR" ? TransactionType::CREDIT : TransactionType::DEBIT;
    transaction.txnDate = ist_midnight(date);
    transaction.amount = amount->abs();
    transaction.valueDate = date;
    transaction.narration = std::string(field(record, at[kDetails]));
    transaction.maskedCardNumber = current_card;
    const auto reward = at.optional(kReward);
    transaction.venra =
        CardTransactionExtension{holder_name, reward ? reward_points(field(record, *reward)) : std::nullopt};
    transactions.push_back(std::move(transaction));
  }

  insertion_sort_by_txn_date(transactions);
  VENRA_TRY(const Decimal credits, sum_card_amounts(transactions, TransactionType::CREDIT));
  VENRA_TRY(const Decimal debits, sum_card_amounts(transactions, TransactionType::DEBIT));
  // Points wrap like the issuer's own 32-bit counters rather than fail the call.
  std::uint32_t rewards = 0;
  for (const auto& transaction : transactions) {
    if (transaction.venra && transaction.venra->rewardPoints) {
      rewards += static_cast<std::uint32_t>(*transaction.venra->rewardPoints);
    }
  }

  CreditCardAccount account;
  if (!cards.empty()) account.maskedAccNumber = cards.front();
  CardHolder holder;
  holder.name = holder_name;
  holder.address = address;
  if (!cards.empty()) {
    CardHolderCards held;
    for (std::size_t i = 0; i < cards.size(); ++i) {
      held.card.push_back(Card{card_type_of(cards[i]), i == 0 ? CardPrimary::YES : CardPrimary::NO, std::nullopt,
                               cards[i]});
    }
    holder.cards = std::move(held);
  }
  account.profile = CardProfile{CardHolders{{std::move(holder)}}};

  CardSummaryExtension extension;
  extension.paymentCredit = credits;
  extension.purchasesDebits = debits;
  if (!transactions.empty()) {
    extension.ownerCreditBreakdown[holder_name] = credits.to_double();
    extension.ownerDebitBreakdown[holder_name] = debits.to_double();
  }
  RewardPointsSummary points;
  points.earned = static_cast<std::int32_t>(rewards);
  points.defaultRewards = static_cast<std::int32_t>(rewards);
  extension.rewardPointsSummary = points;
  CardSummary summary;
  summary.venra = std::move(extension);
  account.summary = std::move(summary);

  CardTransactions block;
  if (!transactions.empty()) {
    block.startDate = transactions.front().valueDate;
    block.endDate = transactions.back().valueDate;
  }
  block.venra = CardTransactionsExtension{true, true};
  block.transaction = std::move(transactions);
  account.transactions = std::move(block);

  CardMetadata metadata;
  metadata.institutionName = std::string(kInstitution);
  metadata.dateOnlyPaths = std::vector<std::string>{std::string(kCardTxnDatePath), std::string(kCardValueDatePath)};
  account.venra = std::move(metadata);

  ValidationReport report;
  finalize_validation_report(report);
  return ReaderOutput<CreditCardAccount>{std::move(account), std::move(report)};
}

Result<ReaderOutput<CreditCardAccount>> parse_icici_csv(ParseContext& context) {
  std::string_view text = context.bytes;
  // A spreadsheet program that saves the export again may write it in a
  // Windows code page: the user is told where, so as to save it as UTF-8.
  if (auto fault = utf8_error_with_line(text)) {
    return ParseError::invalid_format("Invalid UTF-8: " + *fault + "; save the file as UTF-8 text");
  }
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  return read_icici_export(TextRecords(text));
}

// How surely the records are this issuer's export of one statement: the
// "Accountno:" label and the header, then the first real transaction row,
// which tells a statement from a date-range export. `reasons`, the strong
// and the weak reason, are texts that outlive the call (the fingerprint views them).
template <class Records>
Fingerprint export_fingerprint(Records records, std::pair<std::string_view, std::string_view> reasons) {
  // A record that does not read (a quote left open where a hint is cut
  // short) only ends the look.
  const auto next = [&]() -> const CsvRecord* {
    auto record = records.next();
    return record.ok() ? *record : nullptr;
  };
  // The export quotes the label; a spreadsheet that saves it again quotes
  // only where a field needs it. Either way the field reads "Accountno:".
  bool account_label = false;
  std::optional<CsvTable> table;
  const CsvRecord* record = next();
  while (record) {
    auto header = csv_table_of(*record, records.number(), records.place());
    if (!header.ok()) return Fingerprint::none();
    table = std::move(header.value());
    if (table) break;
    account_label = account_label || std::find(record->begin(), record->end(), kAccountLabel) != record->end();
    record = next();
  }
  if (!table || !account_label) return Fingerprint::none();
  // Unlike the reader, look past short and malformed records.
  while ((record = next())) {
    switch (csv_row_kind(*record, *table)) {
      case CsvRowKind::statement_row: return Fingerprint::strong(reasons.first);
      case CsvRowKind::date_range_row: return Fingerprint::none();
      case CsvRowKind::other: break;
    }
  }
  return Fingerprint::weak(reasons.second);
}

Fingerprint fingerprint_icici_csv(ParseContext& context) {
  const std::string_view hint = hint_text(context);
  // Most text files are nothing of the kind: a plain search sends them away
  // before any record is split.
  if (hint.find("Accountno:") == std::string_view::npos) return Fingerprint::none();
  return export_fingerprint(TextRecords(hint), {"icici-card-csv", "icici-card-csv-header"});
}

// The headings by which a sheet holding the CSV export is known.
Fingerprint csv_sheet_headings(std::string_view head) {
  if (head.find("ACCOUNTNO:") != std::string_view::npos && head.find("BILLINGAMOUNTSIGN") != std::string_view::npos) {
    return Fingerprint::strong("icici-card-csv-sheet");
  }
  return Fingerprint::none();
}

// ---- workbook ----------------------------------------------------------------

// The form's fields sit on a grid of four sheet columns each, from the
// row's first printed cell: a label, its value four columns on, and the
// next label four columns further.
constexpr std::size_t kGridStep = 4;

// The transaction table's columns, by the headings it prints; "Transaction
// Date" makes a row its heading.
enum TableColumn : std::size_t { kTxnDate, kTableDetails, kTableAmount, kTableRewards };
const TableHeadings& table_headings() {
  static const TableHeadings headings(
      {{"Transaction Date"}, {"Details"}, {"Amount"}, {"Reward Points", {}, false}}, 1);
  return headings;
}

std::optional<Date> parse_day_first_date(std::string_view text) {
  std::string normalized = normalize_date_text(text);
  if (auto t = normalized.find('T'); t != std::string::npos) normalized.resize(t);
  return parse_date(normalized, "%Y-%m-%d");
}

std::optional<std::uint32_t> parse_u32(std::string_view text) {
  if (text.empty() || text.size() > 10) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
  }
  if (value > 0xFFFFFFFFu) return std::nullopt;
  return static_cast<std::uint32_t>(value);
}

std::uint32_t month_of(std::string_view text) {
  static constexpr std::array<std::string_view, 12> kMonths = {"jan", "feb", "mar", "apr", "may", "jun",
                                                                "jul", "aug", "sep", "oct", "nov", "dec"};
  const bool digits = std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
  if (digits) return parse_u32(text).value_or(0);
  const std::string lower = to_lower(text);
  for (std::size_t i = 0; i < kMonths.size(); ++i) {
    if (lower == kMonths[i]) return static_cast<std::uint32_t>(i + 1);
  }
  return 0;
}

// A table date is either a full day-first date or a day and month only,
// which belongs to the twelve months ending with the statement date.
std::optional<UtcDateTime> table_date(std::string_view text, const std::optional<Date>& statement_date) {
  if (auto date = parse_day_first_date(text)) return ist_midnight(*date);
  if (!statement_date) return std::nullopt;
  const char separator = text.find('/') != std::string_view::npos ? '/' : '-';
  const auto split = text.find(separator);
  if (split == std::string_view::npos || text.find(separator, split + 1) != std::string_view::npos) {
    return std::nullopt;
  }
  const std::uint32_t day = parse_u32(trim(text.substr(0, split))).value_or(0);
  const std::uint32_t month = month_of(trim(text.substr(split + 1)));
  if (day == 0 || month == 0) return std::nullopt;
  return ist_date_for_day_month(*statement_date, day, month);
}

struct WorkbookState {
  std::optional<Date> statement_date;
  std::optional<Date> due_date;
  std::string holder_name;
  // Zero when the statement does not print them; absent when it prints one
  // that does not read (named in the report instead).
  std::optional<Decimal> opening = Decimal{};
  std::optional<Decimal> credits = Decimal{};
  std::optional<Decimal> debits = Decimal{};
  std::optional<Decimal> total_due;
  std::optional<Decimal> minimum_due;
  std::optional<Decimal> credit_limit;
  std::optional<Decimal> available_credit;
  std::optional<Decimal> cash_limit;
  std::optional<Date> period_start;
  std::optional<Date> period_end;
  bool period_split = false;
  bool in_table = false;
  std::optional<TableHeadings::Places> columns;  // from the heading row
  // Whether any label of the form was met; a sheet with none is some other
  // workbook, not an empty statement.
  bool recognised = false;
  std::vector<CardTransaction> transactions;
  std::vector<std::string> date_only_paths;
  std::uint32_t rewards = 0;  // wraps as a 32-bit counter
  std::map<std::string, double> owner_credits;
  std::map<std::string, double> owner_debits;
  UnreadFigures figures;
  // The first dated row with an amount met before the table, reported once
  // the sheet shows itself this issuer's statement. The form above the
  // table prints labels in the date cell, so such a row is no form row.
  std::optional<ParseError> row_outside_table;
};

void read_pair(WorkbookState& state, std::string_view label_cell, std::string_view value_cell,
               const Cell& value_date_cell) {
  const std::string_view label = trim(label_cell);
  const std::string_view value = trim(value_cell);
  const auto date = [&] {
    auto date = date_of_date_cell(value_date_cell);
    return date ? date : parse_day_first_date(value);
  };
  // Figures may carry "INR", also after the number; names and dates keep
  // their text whole, or a holder such as "NAVINRAJ" would lose part of the name.
  const std::string figure = remove_all(value_cell, "INR");
  const auto amount = [&] { return state.figures.read(label, figure, value_cell); };
  // A total printed blank counts as zero, as one not printed at all does.
  const auto amount_or_zero = [&] {
    auto value = amount();
    if (!value && !state.figures.unread(label)) value = Decimal{};
    return value;
  };
  // A figure's label is read as a person reads it, in any case and spacing:
  // one left unknown would leave the figure, and the check on it, out
  // unnamed. Names and dates keep their labels as the issuer prints them.
  const std::string key = label.size() <= 64 ? heading_as_read(label) : std::string();
  if (label == "Statement Date") {
    state.statement_date = date();
  } else if (label == "Card Holder Name") {
    state.holder_name = std::string(value);
  } else if (key == "previous balance") {
    state.opening = amount_or_zero();
  } else if (key == "payments and other credits") {
    state.credits = amount_or_zero();
  } else if (key == "purchases and other charges") {
    state.debits = amount_or_zero();
  } else if (key == "total amount due") {
    state.total_due = amount_or_zero();
  } else if (key == "minimum amount due") {
    state.minimum_due = amount_or_zero();
  } else if (key == "total credit limit") {
    state.credit_limit = amount();
  } else if (key == "available credit limit") {
    state.available_credit = amount();
  } else if (key == "total cash limit") {
    state.cash_limit = amount();
  } else if (label == "Payment Due Date") {
    state.due_date = date();
  } else if (label == "Statement Period") {
    if (auto to = value.find(" TO "); to != std::string_view::npos) {
      state.period_start = parse_day_first_date(value.substr(0, to));
      state.period_end = parse_day_first_date(value.substr(to + 4));
      state.period_split = true;
    }
  } else {
    return;
  }
  state.recognised = true;
}

constexpr std::string_view kWorkbookStatement = "ICICI card statement";

// An amount cell as the table prints it ("1,234.00 Dr.", "INR 500.00 Cr."):
// the figure left once the markers go, and whether it is a credit.
struct TableAmount {
  std::string figure;
  bool credit = false;
};

TableAmount table_amount(std::string_view amount_text) {
  // "DDr.r." keeps one "Dr." and so reads as no amount: each label goes in one pass.
  std::string figure = remove_all(remove_all(remove_all(amount_text, "Dr."), "Cr."), "INR");
  return TableAmount{std::string(trim(figure)), amount_text.ends_with("Cr.")};
}

std::optional<UtcDateTime> row_date(const WorkbookState& state, const Cell& date_cell, std::string_view first) {
  if (auto cell_date = date_of_date_cell(date_cell)) return ist_midnight(*cell_date);
  if (first.empty()) return std::nullopt;
  return table_date(first, state.statement_date);
}

// A row of the table ends as a transaction; as furniture when it prints no
// day and no amount cell, or when its date cell is a label ("Total") beside
// its figure; or as an error naming the row when its day does not read
// beside a printed amount cell (even one of only "Cr."), or its amount does
// not read beside a day.
Status read_table_row(WorkbookState& state, std::span<const Cell> row, const std::vector<std::string>& cells,
                      std::size_t row_number) {
  const TableHeadings::Places& at = *state.columns;
  const auto cell = [&](std::size_t index) {
    return index < cells.size() ? trim(cells[index]) : std::string_view();
  };
  const std::string_view first = cell(at[kTxnDate]);
  // The heading again, as a later page prints it.
  if (table_headings().reads_as(first, kTxnDate)) return {};

  const std::string_view amount_text = cell(at[kTableAmount]);
  const TableAmount printed = table_amount(amount_text);
  const bool credit = printed.credit;
  const std::string_view figure_text = printed.figure;
  const std::optional<UtcDateTime> date = at[kTxnDate] < row.size() ? row_date(state, row[at[kTxnDate]], first)
                                                                     : std::nullopt;
  if (!date) {
    if (amount_text.empty() || is_label_without_digits(first)) return {};
    return unreadable_transaction_date(kWorkbookStatement, row_number, first);
  }
  Decimal amount;
  if (!figure_text.empty()) {
    auto read = parse_decimal_without_commas(figure_text);
    if (!read) return unreadable_amount(kWorkbookStatement, row_number, amount_text);
    amount = read->abs();
  }

  CardTransaction transaction;
  transaction.narration = std::string(cell(at[kTableDetails]));
  transaction.txnType = credit ? TransactionType::CREDIT : TransactionType::DEBIT;
  transaction.amount = amount;
  std::optional<std::int32_t> reward;
  if (const auto rewards = at.optional(kTableRewards)) reward = reward_points(cell(*rewards));
  transaction.txnDate = date;
  transaction.valueDate = ist_local_date(*date);
  if (std::find(state.date_only_paths.begin(), state.date_only_paths.end(), kCardTxnDatePath) ==
      state.date_only_paths.end()) {
    state.date_only_paths.emplace_back(kCardTxnDatePath);
    state.date_only_paths.emplace_back(kCardValueDatePath);
  }
  transaction.venra = CardTransactionExtension{state.holder_name, reward};
  auto& owners = transaction.txnType == TransactionType::CREDIT ? state.owner_credits : state.owner_debits;
  owners[state.holder_name] += transaction.amount.to_double();
  if (reward) state.rewards += static_cast<std::uint32_t>(*reward);
  state.transactions.push_back(std::move(transaction));
  return {};
}

void settle_period(WorkbookState& state, CardTransactions& block) {
  block.startDate = state.period_start;
  block.endDate = state.period_end;
  std::optional<bool> start_derived;
  std::optional<bool> end_derived;
  if (state.period_start && state.period_end) {
    start_derived = end_derived = false;
  } else if (state.statement_date) {
    block.startDate = period_start_before(*state.statement_date);
    block.endDate = state.statement_date;
    start_derived = end_derived = true;
  } else if (!state.transactions.empty()) {
    const auto local_date = [](const CardTransaction& t) -> std::optional<Date> {
      return t.txnDate ? ist_local_date(*t.txnDate) : std::nullopt;
    };
    if (!block.startDate) {
      block.startDate = local_date(state.transactions.front());
      start_derived = true;
    }
    if (!block.endDate) {
      block.endDate = local_date(state.transactions.back());
      end_derived = true;
    }
  }
  if (state.period_split) {
    if (!start_derived) start_derived = false;
    if (!end_derived) end_derived = false;
  }
  block.venra = CardTransactionsExtension{start_derived, end_derived};
}

// A total that was printed but did not read is absent, and the checks it
// would feed are left to the report's note on it.
void check_workbook(const WorkbookState& state, ValidationReport& report) {
  if (state.total_due && state.opening && state.credits && state.debits) {
    auto grown = state.opening->add(*state.debits);
    auto closing = grown.ok() ? grown.value().sub(*state.credits) : grown;
    if (closing.ok()) add_check_if_built(report, declared_check("closing_balance_match", *state.total_due, closing.value()));
  }
  const auto& rows = state.transactions;
  if (state.credits) {
    add_check_if_built(report, declared_check("txn_credits_match", *state.credits,
                                              decimal_or_zero(sum_credit_amounts(rows))));
  }
  if (state.debits) {
    add_check_if_built(report, declared_check("txn_debits_match", *state.debits,
                                              decimal_or_zero(sum_debit_amounts(rows))));
  }
  if (state.credits) {
    add_check_if_built(report, declared_check("owner_credits_match", *state.credits,
                                              decimal_or_zero(sum_breakdown(state.owner_credits))));
  }
  if (state.debits) {
    add_check_if_built(report, declared_check("owner_debits_match", *state.debits,
                                              decimal_or_zero(sum_breakdown(state.owner_debits))));
  }
  if (auto period = StatementPeriod::card_period(state.period_start, state.period_end)) {
    add_check_if_built(report, txn_dates_in_period_check(rows, *period));
  } else if (state.statement_date) {
    add_check_if_built(report,
                       txn_dates_in_period_check(rows, StatementPeriod::up_to_statement_date(*state.statement_date)));
  }
  state.figures.add_check(report);
}

// Before the table opens, a row with a day in the date cell and an amount in
// the amount cell, or in any later cell when the columns stand otherwise, is
// a transaction under a heading that was not known.
void note_row_before_table(WorkbookState& state, std::span<const Cell> row, const std::vector<std::string>& cells,
                           std::size_t lead, std::size_t row_number) {
  if (state.row_outside_table || cells.size() <= lead) return;
  const std::string_view first = trim(cells[lead]);
  const std::size_t amount_cell = lead + 2 * kGridStep;
  std::optional<std::string_view> amount_text;
  if (amount_cell < cells.size()) {
    const TableAmount printed = table_amount(trim(cells[amount_cell]));
    if (!printed.figure.empty() && parse_decimal_without_commas(printed.figure)) amount_text = trim(cells[amount_cell]);
  }
  if (!amount_text) amount_text = row_amount_from(cells, lead + 1);
  if (!amount_text || !row_date(state, row[lead], first)) return;
  const auto cell_date = date_of_date_cell(row[lead]);
  state.row_outside_table = row_outside_table(
      kWorkbookStatement, row_number, cell_date ? format_date(*cell_date) : std::string(first), *amount_text);
}

// The headings by which this statement's sheet is known, and how surely.
Fingerprint icici_card_headings(std::string_view head) {
  const auto has = [&](std::string_view needle) { return head.find(needle) != std::string::npos; };
  // Only labels that this issuer alone prints count: other issuers print
  // "Payment Due Date" too, and their narrations may name this bank.
  const bool own_labels = has("CARD HOLDER NAME") || has("TOTAL CREDIT LIMIT");
  if (own_labels && has("ICICI BANK")) return Fingerprint::strong("icici-card-summary");
  if (own_labels) return Fingerprint::weak("icici-card-fields");
  return Fingerprint::none();
}

Result<ReaderOutput<CreditCardAccount>> parse_credit_card_icici_workbook(ParseContext& context,
                                                                         std::optional<std::string_view> filename) {
  VENRA_TRY(const Sheet* sheet, statement_sheet(context, kCardHeadRows, icici_card_headings));
  WorkbookState state;
  CreditCardAccount account;
  CardMetadata metadata;
  metadata.institutionName = std::string(kInstitution);
  if (auto generated = generated_date_from_filename(filename)) {
    metadata.generatedDate = generated;
    metadata.generatedDateDerived = true;
    state.date_only_paths.emplace_back(kCardGeneratedDatePath);
  }

  // Above the table a row is read for its two label/value pairs, and one
  // that prints a day and an amount is noted, to be refused: it is a table
  // row under a heading that was not known. In the table, read_table_row
  // ends each row in its outcome.
  std::vector<std::string> cells;
  for (std::size_t index = 0; index < sheet->row_count(); ++index) {
    const auto row = sheet->row(index);
    row_cell_texts(row, cells);
    if (state.in_table) {
      VENRA_CHECK(read_table_row(state, row, cells, sheet_row_number(*sheet, index)));
      continue;
    }
    const std::size_t row_number = sheet_row_number(*sheet, index);
    const auto text_at = [&](std::size_t i) { return trim(cells[i]); };
    VENRA_TRY(state.in_table, table_headings().take_places(state.columns, kWorkbookStatement, row_number,
                                                           cells.size(), text_at));
    if (state.in_table) {
      state.recognised = true;
      continue;
    }
    std::size_t lead = 0;
    while (lead < cells.size() && trim(cells[lead]).empty()) ++lead;
    note_row_before_table(state, row, cells, lead, row_number);
    // A label is known by its text wherever the grid starts; a value cell is no label.
    for (std::size_t label = lead; label + kGridStep < cells.size(); ++label) {
      if (!trim(cells[label]).empty()) read_pair(state, cells[label], cells[label + kGridStep], row[label + kGridStep]);
    }
  }
  if (!state.recognised) {
    return ParseError::invalid_format("Not an ICICI credit card statement: no summary labels or transaction table");
  }
  if (state.row_outside_table) return *state.row_outside_table;
  insertion_sort_by_txn_date(state.transactions);

  CardTransactions block;
  settle_period(state, block);

  CardHolder holder;
  holder.name = state.holder_name;
  account.profile = CardProfile{CardHolders{{std::move(holder)}}};

  CardSummary summary;
  summary.lastStatementDate = state.statement_date;
  summary.dueDate = state.due_date;
  summary.totalDueAmount = state.total_due;
  summary.minDueAmount = state.minimum_due;
  summary.creditLimit = state.credit_limit;
  summary.cashLimit = state.cash_limit;
  summary.availableCredit = state.available_credit;
  summary.financeCharges = Decimal{};
  CardSummaryExtension extension;
  extension.openingBalance = state.opening;
  extension.paymentCredit = state.credits;
  extension.purchasesDebits = state.debits;
  extension.ownerCreditBreakdown = state.owner_credits;
  extension.ownerDebitBreakdown = state.owner_debits;
  RewardPointsSummary points;
  points.earned = static_cast<std::int32_t>(state.rewards);
  points.defaultRewards = static_cast<std::int32_t>(state.rewards);
  extension.rewardPointsSummary = points;
  summary.venra = std::move(extension);
  account.summary = std::move(summary);

  ValidationReport report;
  check_workbook(state, report);
  finalize_validation_report(report);

  block.transaction = std::move(state.transactions);
  account.transactions = std::move(block);
  if (!state.date_only_paths.empty()) metadata.dateOnlyPaths = std::move(state.date_only_paths);
  account.venra = std::move(metadata);
  return ReaderOutput<CreditCardAccount>{std::move(account), std::move(report)};
}

// The sheet holding the CSV export saved as a workbook: a workbook that
// carries none of the form's labels and the export's on a visible sheet.
const Sheet* saved_csv_sheet(ParseContext& context) {
  if (statement_fingerprint(context, kCardHeadRows, icici_card_headings).strength != Strength::no) return nullptr;
  if (statement_fingerprint(context, kCardHeadRows, csv_sheet_headings).strength == Strength::no) return nullptr;
  auto sheet = statement_sheet(context, kCardHeadRows, csv_sheet_headings);
  return sheet.ok() ? sheet.value() : nullptr;
}

Fingerprint fingerprint_icici_workbook(ParseContext& context) {
  if (const Sheet* sheet = saved_csv_sheet(context)) {
    return export_fingerprint(SheetRecords(*sheet), {"icici-card-csv-sheet", "icici-card-csv-sheet-header"});
  }
  return statement_fingerprint(context, kCardHeadRows, icici_card_headings);
}

}  // namespace

Result<ReaderOutput<CreditCardAccount>> parse_credit_card_icici(ParseContext& context, const ParseInput& input) {
  // Text in another encoding than UTF-8 sniffs as no container at all; it is
  // the CSV reader that can say what is wrong with it.
  if (context.container == Container::text || context.container == Container::unknown) return parse_icici_csv(context);
  if (const Sheet* sheet = saved_csv_sheet(context)) return read_icici_export(SheetRecords(*sheet));
  return parse_credit_card_icici_workbook(context, input.filename);
}

Fingerprint fingerprint_credit_card_icici(ParseContext& context) {
  if (context.container == Container::text) return fingerprint_icici_csv(context);
  return fingerprint_icici_workbook(context);
}

}  // namespace venra
