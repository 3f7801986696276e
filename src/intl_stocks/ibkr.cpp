// The broker's activity statement: one CSV text in which many tables are
// stacked. Every record opens with the section it belongs to ("Open
// Positions") and the row kind ("Header", "Data", "Total", ...); the fields
// after those two are the section's own columns, named by its "Header" row:
//
//   Statement,Data,WhenGenerated,"2024-04-01, 10:15:30 EDT"
//   Open Positions,Data,Summary,Stocks,USD,AAPL,10,1,150,1500,170,1700,200,
//   Trades,Data,Order,Stocks,USD,AAPL,"2024-03-15, 09:45:12",5,150,151,-750,-1,...
//
// The reader takes what it needs from seven sections in one pass, then builds
// the transactions, holdings and checks per instrument. One statement is one
// account's: a statement that mixes the rows of several is refused. Times are printed in
// New York time, with or without an EDT/EST suffix. Positions and their
// "Total" rows are printed in each instrument's own currency, one Total row
// per currency, sometimes followed by one converted to the base currency.
#include <algorithm>
#include <array>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "base/csv.hpp"
#include "base/dates.hpp"
#include "base/numbers.hpp"
#include "base/text.hpp"
#include "intl_stocks/readers.hpp"
#include "models/helpers.hpp"
#include "models/report.hpp"

namespace venra {
namespace {

constexpr std::string_view kInstitution = "Interactive Brokers";
constexpr std::string_view kDefaultAccount = "IBKR";
constexpr std::string_view kDefaultHolder = "IBKR Investor";

constexpr std::array<std::string_view, 10> kSectionNames = {
    "Statement",
    "Account Information",
    "Financial Instrument Information",
    "Deposits & Withdrawals",
    "Open Positions",
    "Mark-to-Market Performance Summary",
    "Realized & Unrealized Performance Summary",
    "Trades",
    "Cash Report",
    "Change in NAV",
};
constexpr std::array<std::string_view, 5> kRowKinds = {"Data", "Total", "Notes", "Header", "SubTotal"};
constexpr std::size_t kLinesExamined = 200;

// Columns after the section name (0) and the row kind (1).
namespace statement_info {  // "Statement" and "Account Information": Field Name, Field Value
constexpr std::size_t kFieldName = 2;
constexpr std::size_t kFieldValue = 3;
}  // namespace statement_info

// The sections whose figures the reader takes find their columns by the
// names of the section's latest Header row, since a statement may print more
// columns than usual (a multi-account statement prints "Account" after
// DataDiscriminator). A section printed without a Header row has its columns
// where they usually stand.
struct Column {
  std::string_view name;
  std::size_t usual;
  bool needed = true;  // a Header row without an unneeded name leaves its cells empty
};

namespace instrument_info {
enum : std::size_t { kSymbols, kDescription, kSecurityId };
// "AAPL, AAPL.OLD": the symbol, then its former names. Other asset categories
// print no Security ID.
constexpr std::array<Column, 3> kColumns = {{{"Symbol", 3}, {"Description", 4}, {"Security ID", 6, false}}};
}  // namespace instrument_info

namespace open_positions {
enum : std::size_t { kDiscriminator, kAssetCategory, kCurrency, kSymbol, kQuantity, kCostBasis, kClosePrice, kValue };
// The "Summary" rows carry the positions; "Lot" rows repeat their units.
constexpr std::array<Column, 8> kColumns = {{{"DataDiscriminator", 2},
                                             {"Asset Category", 3},
                                             {"Currency", 4},
                                             {"Symbol", 5},
                                             {"Quantity", 6},
                                             {"Cost Basis", 9},
                                             {"Close Price", 10},
                                             {"Value", 11}}};
}  // namespace open_positions

namespace mark_to_market {
enum : std::size_t { kAssetCategory, kSymbol, kPriorQuantity };
constexpr std::array<Column, 3> kColumns = {{{"Asset Category", 2}, {"Symbol", 3}, {"Prior Quantity", 4}}};
}  // namespace mark_to_market

namespace trades {
enum : std::size_t { kDiscriminator, kAssetCategory, kSymbol, kDateTime, kQuantity, kPrice, kProceeds, kCommission };
// "Order" rows are the trades; executions and closed lots are their details.
constexpr std::array<Column, 8> kColumns = {{{"DataDiscriminator", 2},
                                             {"Asset Category", 3},
                                             {"Symbol", 5},
                                             {"Date/Time", 6},
                                             {"Quantity", 7},
                                             {"T. Price", 8},
                                             {"Proceeds", 10},
                                             {"Comm/Fee", 11}}};
}  // namespace trades

// "Corporate Actions": splits, mergers and spin-offs that change a holding's
// units without a trade. The symbol is printed only inside the description:
// "AAPL(US0378331005) Split 4 for 1 (AAPL, APPLE INC, US0378331005)".
namespace corporate_actions {
constexpr std::string_view kSection = "Corporate Actions";
enum : std::size_t { kAssetCategory, kDescription, kQuantity };
constexpr std::array<Column, 3> kColumns = {{{"Asset Category", 2}, {"Description", 6}, {"Quantity", 7}}};
}  // namespace corporate_actions

// A multi-account statement names each row's account in this column.
constexpr std::string_view kAccountColumn = "Account";

constexpr std::string_view kStocks = "Stocks";

template <std::size_t N>
bool is_one_of(std::string_view text, const std::array<std::string_view, N>& names) {
  for (auto name : names) {
    if (name == text) return true;
  }
  return false;
}

// A section row: "<section>,<row kind>,...", compared as written (no
// trimming, no unquoting).
bool is_section_row(std::string_view line) {
  const std::size_t first = line.find(',');
  if (first == std::string_view::npos) return false;
  const std::string_view rest = line.substr(first + 1);
  const std::string_view kind = rest.substr(0, rest.find(','));
  return is_one_of(line.substr(0, first), kSectionNames) && is_one_of(kind, kRowKinds);
}

// ---- dates and times ----

// An instant as the reader writes the statement's times:
// "2024-03-15T13:45:12+00:00". None where the calendar cannot write it.
std::optional<std::string> utc_text(UtcDateTime instant) {
  auto written = format_rfc3339(instant);
  if (!written || !written->ends_with('Z')) return std::nullopt;
  written->pop_back();
  return *written + "+00:00";
}

// One of the statement's time texts, made sortable: a New York wall time
// becomes its UTC instant, written out (`instant` then holds it), a date
// "%Y-%m-%d". Texts that do not read, and wall times the clocks skipped,
// come back as given.
struct TimeText {
  std::string text;
  std::optional<UtcDateTime> instant;
};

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

std::string normalize_ibkr_date_text(std::string_view text) { return read_ibkr_time(text).text; }

std::optional<UtcDateTime> ibkr_datetime(std::string_view text) {
  return parse_rfc3339(normalize_ibkr_date_text(text));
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

// Where a trade stands in time, for ordering: its instant, or for a trade
// printed with its date alone the start of that day in New York, so that a
// late-evening trade of the day before (already the next day in UTC) still
// comes first. None for a text that does not read.
std::optional<UtcDateTime> trade_instant(std::string_view normalized) {
  if (auto instant = parse_rfc3339(normalized)) return instant;
  auto date = parse_date(normalized, "%Y-%m-%d");
  if (!date) return std::nullopt;
  const ZoneInstants midnight = us_eastern_to_utc(LocalDateTime{*date});
  if (midnight.count == 0) return std::nullopt;
  return midnight.earlier;
}

// ---- the pass over the records ----

struct InstrumentInfo {
  std::string symbol;  // the instrument's first alias
  std::string description;
  std::string security_id;
};

struct OpenPosition {
  std::string currency;
  Decimal quantity;
  Decimal value;
  Decimal cost_basis;
  Decimal close_price;
};

struct DeclaredTotals {
  Decimal cost_basis;
  Decimal value;
};

// Held packed, as a long statement has tens of thousands of them. A time
// that read as a wall time is held as its instant alone, since its text is
// that instant written out.
struct TradeRow {
  std::string date_text;  // normalised; empty when `text_is_instant`
  std::optional<UtcDateTime> instant;
  bool text_is_instant = false;
  bool is_sell = false;
  PackedDecimal amount;  // never negative
  PackedDecimal units;   // never negative
  PackedDecimal price;
  PackedDecimal charges;

  std::string time_text() const { return text_is_instant ? *utc_text(*instant) : date_text; }
  std::optional<UtcDateTime> written_instant() const {
    return text_is_instant ? instant : parse_rfc3339(date_text);
  }
};

// Where one section's columns stand for the rows after its latest Header
// row, or where they usually stand while it has printed none.
class SectionColumns {
 public:
  SectionColumns(std::string_view section, std::span<const Column> columns) : section_(section), columns_(columns) {}

  // Names are compared trimmed; a name printed twice is taken where it first
  // stands.
  void read_header(const CsvRecord& header, std::size_t line) {
    header_line_ = line;
    found_.assign(columns_.size(), kNowhere);
    account_ = kNowhere;
    for (std::size_t index = header.size(); index-- > 2;) {
      const std::string_view name = trim(header[index]);
      for (std::size_t column = 0; column < columns_.size(); ++column) {
        if (name == columns_[column].name) found_[column] = index;
      }
      if (name == kAccountColumn) account_ = index;
    }
  }

  // The field a column stands in (past every field when the Header row
  // prints no unneeded name); a parse_error naming the Header row when it
  // prints no needed name. Only a row the reader takes asks, so a Header
  // row of another asset category (forex prints "Comm in USD") is no fault.
  Result<std::size_t> index(std::size_t column) const {
    if (header_line_ == 0) return columns_[column].usual;
    if (found_[column] != kNowhere || !columns_[column].needed) return found_[column];
    return ParseError::parse_error("IBKR activity statement line " + std::to_string(header_line_) + " (" +
                                   std::string(section_) + "): the Header row prints no '" +
                                   std::string(columns_[column].name) + "' column");
  }
  std::string_view name(std::size_t column) const { return columns_[column].name; }

  // The field that names a row's account, when the Header row prints one.
  std::optional<std::size_t> account() const {
    return account_ == kNowhere ? std::nullopt : std::optional<std::size_t>(account_);
  }

  // The furthest field the reader takes from a row of the section.
  std::size_t last_taken() const {
    std::size_t last = 0;
    for (std::size_t column = 0; column < columns_.size(); ++column) {
      const std::size_t at = header_line_ == 0 ? columns_[column].usual : found_[column];
      if (at != kNowhere) last = std::max(last, at);
    }
    if (account_ != kNowhere) last = std::max(last, account_);
    return last;
  }

 private:
  static constexpr std::size_t kNowhere = static_cast<std::size_t>(-1);
  std::string_view section_;
  std::span<const Column> columns_;
  std::size_t header_line_ = 0;  // 0 while the section has printed no Header row
  std::vector<std::size_t> found_;
  std::size_t account_ = kNowhere;
};

// Maps keyed by text compare byte-wise, which is the order symbols and
// currencies are reported in.
struct Tables {
  bool recognised = false;
  std::string account{kDefaultAccount};
  bool account_printed = false;
  std::string holder_name;
  std::optional<UtcDateTime> generated;
  std::optional<Date> period_start;
  std::optional<Date> period_end;
  std::map<std::string, DeclaredTotals> declared_totals;  // by currency
  std::map<std::string, InstrumentInfo> instruments;
  std::map<std::string, OpenPosition> positions;
  std::map<std::string, Decimal> prior_quantities;
  std::map<std::string, std::vector<TradeRow>> trades;
  std::map<std::string, Decimal> corporate_changes;  // units by symbol

  SectionColumns instrument_columns{"Financial Instrument Information", instrument_info::kColumns};
  SectionColumns position_columns{"Open Positions", open_positions::kColumns};
  SectionColumns mark_to_market_columns{"Mark-to-Market Performance Summary", mark_to_market::kColumns};
  SectionColumns trade_columns{"Trades", trades::kColumns};
  SectionColumns corporate_action_columns{corporate_actions::kSection, corporate_actions::kColumns};

  // Where the last stock trade taken and the last Trades "Total" row stand:
  // a statement that closes its trades with Total rows closes every block.
  std::size_t last_stock_trade_line = 0;
  std::size_t last_trade_total_line = 0;

  // The first account a row names in an "Account" column, and its line.
  std::string row_account;
  std::size_t row_account_line = 0;

  SectionColumns* columns_of(std::string_view section) {
    if (section == "Financial Instrument Information") return &instrument_columns;
    if (section == "Open Positions") return &position_columns;
    if (section == "Mark-to-Market Performance Summary") return &mark_to_market_columns;
    if (section == "Trades") return &trade_columns;
    if (section == corporate_actions::kSection) return &corporate_action_columns;
    return nullptr;
  }
};

// One record and where it starts in the file, so that a figure that does not
// read can be named.
struct Record {
  const CsvRecord& fields;
  std::size_t line = 0;

  std::size_t size() const { return fields.size(); }
  std::string_view field(std::size_t index) const {
    return index < fields.size() ? std::string_view(fields[index]) : std::string_view();
  }

  // The statement leaves a cell empty where a figure does not apply, which
  // counts as zero; a figure printed with grouping commas ("1,000") reads
  // without them. Any other text is no figure, and guessing one would change
  // units or totals, so it is refused by name.
  Result<Decimal> figure(std::size_t index, std::string_view column) const {
    const std::string_view text = trim(field(index));
    if (text.empty()) return Decimal{};
    if (auto value = parse_decimal_without_commas(text)) return *value;
    return ParseError::parse_error("IBKR activity statement line " + std::to_string(line) + " (" +
                                   std::string(field(0)) + "): unreadable " + std::string(column) + " '" +
                                   std::string(text) + "'");
  }

  Result<std::string_view> text(const SectionColumns& columns, std::size_t column) const {
    VENRA_TRY(const std::size_t at, columns.index(column));
    return field(at);
  }
  Result<Decimal> figure(const SectionColumns& columns, std::size_t column) const {
    VENRA_TRY(const std::size_t at, columns.index(column));
    return figure(at, columns.name(column));
  }
};

std::vector<std::string_view> split_at(std::string_view text, char separator) {
  std::vector<std::string_view> pieces;
  for (;;) {
    const std::size_t at = text.find(separator);
    pieces.push_back(text.substr(0, at));
    if (at == std::string_view::npos) return pieces;
    text.remove_prefix(at + 1);
  }
}

void read_statement_row(Tables& tables, const Record& record) {
  using namespace statement_info;
  if (record.size() <= kFieldValue) return;
  const std::string_view name = record.field(kFieldName);
  const std::string_view value = record.field(kFieldValue);
  if (name == "WhenGenerated") {
    tables.generated = ibkr_datetime(trim(value));
  } else if (name == "Period") {
    // "January 1, 2024 - March 31, 2024"; a statement of one day prints
    // that day alone, both its start and its end.
    const auto ends = split_at(value, '-');
    if (ends.size() == 1 || ends.size() == 2) {
      tables.period_start = ibkr_date(trim(ends.front()));
      tables.period_end = ibkr_date(trim(ends.back()));
    }
  }
}

// A record is one account's: a second account, in the account rows or in the
// rows' own "Account" column, is refused rather than mixed into the first.
Status refuse_second_account(std::string_view first, std::string_view second, std::size_t line,
                             std::string_view section) {
  return ParseError::parse_error("IBKR activity statement line " + std::to_string(line) + " (" + std::string(section) +
                                 ") belongs to account " + std::string(second) + ", the rows before it to " +
                                 std::string(first) + ": one statement is read per account");
}

Status read_account_row(Tables& tables, const Record& record) {
  using namespace statement_info;
  if (record.size() <= kFieldValue) return {};
  if (record.field(kFieldName) == "Name") tables.holder_name = record.field(kFieldValue);
  if (record.field(kFieldName) == "Account") {
    const std::string_view account = record.field(kFieldValue);
    if (tables.account_printed && account != tables.account) {
      return refuse_second_account(tables.account, account, record.line, record.field(0));
    }
    tables.account = account;
    tables.account_printed = true;
  }
  return {};
}

Status note_row_account(Tables& tables, const SectionColumns& columns, const Record& record) {
  const auto at = columns.account();
  if (!at) return {};
  const std::string_view account = trim(record.field(*at));
  if (account.empty()) return {};
  if (tables.row_account_line == 0) {
    tables.row_account = account;
    tables.row_account_line = record.line;
  } else if (account != tables.row_account) {
    return refuse_second_account(tables.row_account, account, record.line, record.field(0));
  }
  return {};
}

Status read_instrument_row(Tables& tables, const Record& record) {
  using namespace instrument_info;
  const SectionColumns& columns = tables.instrument_columns;
  VENRA_TRY(const std::string_view symbols, record.text(columns, kSymbols));
  VENRA_TRY(const std::string_view description, record.text(columns, kDescription));
  VENRA_TRY(const std::string_view security_id, record.text(columns, kSecurityId));
  std::vector<std::string_view> aliases = split_at(symbols, ',');
  for (auto& alias : aliases) alias = trim(alias);
  InstrumentInfo info{std::string(aliases.front()), std::string(description), std::string(security_id)};
  for (std::string_view alias : aliases) {
    if (!alias.empty()) tables.instruments.insert_or_assign(std::string(alias), info);
  }
  return {};
}

Status read_position_row(Tables& tables, const Record& record) {
  using namespace open_positions;
  const SectionColumns& columns = tables.position_columns;
  VENRA_TRY(const std::string_view discriminator, record.text(columns, kDiscriminator));
  VENRA_TRY(const std::string_view category, record.text(columns, kAssetCategory));
  if (discriminator != "Summary" || category != kStocks) return {};
  VENRA_TRY(const std::string_view symbol, record.text(columns, kSymbol));
  if (symbol.empty()) return {};
  OpenPosition position;
  VENRA_TRY(const std::string_view currency, record.text(columns, kCurrency));
  position.currency = currency;
  VENRA_TRY(position.quantity, record.figure(columns, kQuantity));
  VENRA_TRY(position.value, record.figure(columns, kValue));
  VENRA_TRY(position.cost_basis, record.figure(columns, kCostBasis));
  VENRA_TRY(position.close_price, record.figure(columns, kClosePrice));
  tables.positions.insert_or_assign(std::string(symbol), std::move(position));
  return {};
}

Status read_position_total(Tables& tables, const Record& record) {
  using namespace open_positions;
  const SectionColumns& columns = tables.position_columns;
  VENRA_TRY(const std::string_view category, record.text(columns, kAssetCategory));
  if (category != kStocks) return {};
  DeclaredTotals totals;
  VENRA_TRY(totals.cost_basis, record.figure(columns, kCostBasis));
  VENRA_TRY(totals.value, record.figure(columns, kValue));
  VENRA_TRY(const std::string_view currency, record.text(columns, kCurrency));
  tables.declared_totals.insert_or_assign(std::string(currency), totals);
  return {};
}

Status read_mark_to_market_row(Tables& tables, const Record& record) {
  using namespace mark_to_market;
  const SectionColumns& columns = tables.mark_to_market_columns;
  VENRA_TRY(const std::string_view category, record.text(columns, kAssetCategory));
  if (category != kStocks) return {};
  VENRA_TRY(const std::string_view symbol, record.text(columns, kSymbol));
  if (symbol.empty() || symbol == "Total") return {};
  VENRA_TRY(const Decimal prior, record.figure(columns, kPriorQuantity));
  tables.prior_quantities.insert_or_assign(std::string(symbol), prior);
  return {};
}

Status read_trade_row(Tables& tables, const Record& record) {
  using namespace trades;
  const SectionColumns& columns = tables.trade_columns;
  VENRA_TRY(const std::string_view discriminator, record.text(columns, kDiscriminator));
  VENRA_TRY(const std::string_view category, record.text(columns, kAssetCategory));
  if (discriminator != "Order" || category != kStocks) return {};
  VENRA_TRY(const std::string_view symbol, record.text(columns, kSymbol));
  VENRA_TRY(const std::string_view date_text, record.text(columns, kDateTime));
  // An order without the symbol it moved or the time it was made cannot be
  // filed, and passing it over would drop its units from every check.
  const std::string_view missing = symbol.empty() ? "Symbol" : date_text.empty() ? "Date/Time" : "";
  if (!missing.empty()) {
    return ParseError::parse_error("IBKR activity statement line " + std::to_string(record.line) +
                                   " (Trades): a stock order prints no " + std::string(missing));
  }
  VENRA_TRY(const Decimal quantity, record.figure(columns, kQuantity));
  VENRA_TRY(const Decimal price, record.figure(columns, kPrice));
  VENRA_TRY(const Decimal proceeds, record.figure(columns, kProceeds));
  VENRA_TRY(const Decimal charges, record.figure(columns, kCommission));
  VENRA_TRY(const Decimal amount, proceeds.add(charges));
  // Cancelled orders are printed with nothing paid or received.
  if (amount.is_zero()) return {};
  TradeRow row;
  TimeText time = read_ibkr_time(date_text);
  row.text_is_instant = time.instant.has_value();
  if (row.text_is_instant) {
    row.instant = time.instant;
  } else {
    row.date_text = std::move(time.text);
    row.instant = trade_instant(row.date_text);
  }
  row.is_sell = quantity.is_zero() || quantity.is_negative();
  row.amount = amount.abs();
  row.units = quantity.abs();
  row.price = price;
  row.charges = charges;
  tables.trades[std::string(symbol)].push_back(std::move(row));
  tables.last_stock_trade_line = record.line;
  return {};
}

// A split or a merger changes the units held without a trade; the change is
// summed per symbol, so that the opening worked back from the closing units
// leaves it out.
Status read_corporate_action_row(Tables& tables, const Record& record) {
  using namespace corporate_actions;
  const SectionColumns& columns = tables.corporate_action_columns;
  VENRA_TRY(const std::string_view category, record.text(columns, kAssetCategory));
  if (category != kStocks) return {};
  VENRA_TRY(const Decimal change, record.figure(columns, kQuantity));
  if (change.is_zero()) return {};
  VENRA_TRY(const std::string_view description, record.text(columns, kDescription));
  const std::size_t open = description.find('(');
  const std::string_view symbol = trim(description.substr(0, open));
  if (open == std::string_view::npos || symbol.empty()) {
    return ParseError::parse_error("IBKR activity statement line " + std::to_string(record.line) + " (" +
                                   std::string(kSection) + "): a change of " + change.to_string() +
                                   " units names no symbol before '(' in '" + std::string(description) + "'");
  }
  Decimal& sum = tables.corporate_changes[std::string(symbol)];
  VENRA_TRY(sum, sum.add(change));
  return {};
}

// A quote left open runs on over the line breaks after it and takes the
// records there into one field, where nothing would read them. A line of a
// field that opens like a section row is such a record.
Status refuse_swallowed_records(const Record& record) {
  for (std::size_t index = 0; index < record.size(); ++index) {
    std::string_view rest = record.field(index);
    for (std::size_t at = rest.find_first_of("\r\n"); at != std::string_view::npos;
         at = rest.find_first_of("\r\n")) {
      rest.remove_prefix(at + 1);
      if (is_section_row(rest.substr(0, rest.find_first_of("\r\n")))) {
        return ParseError::parse_error("IBKR activity statement line " + std::to_string(record.line) +
                                       ": a quote opened there is never closed and takes in the records after it");
      }
    }
  }
  return {};
}

// Each record of a section the reader takes ends in one outcome: a Header
// row sets the section's columns; a Data or Total row it reads is taken
// into the tables or refused by name; every other record is passed over.
Status read_record(Tables& tables, const Record& record) {
  VENRA_CHECK(refuse_swallowed_records(record));
  // Two fields name a section and a row kind but carry nothing of it.
  if (record.size() < 3) return {};
  const std::string_view section = record.field(0);
  const std::string_view kind = record.field(1);
  if (is_one_of(section, kSectionNames) && is_one_of(kind, kRowKinds)) tables.recognised = true;
  SectionColumns* columns = tables.columns_of(section);
  if (kind == "Header") {
    if (columns) columns->read_header(record.fields, record.line);
  } else if (kind == "Data") {
    if (columns) {
      VENRA_CHECK(note_row_account(tables, *columns, record));
    }
    if (section == "Statement") read_statement_row(tables, record);
    else if (section == "Account Information") return read_account_row(tables, record);
    else if (section == "Financial Instrument Information") return read_instrument_row(tables, record);
    else if (section == "Open Positions") return read_position_row(tables, record);
    else if (section == "Mark-to-Market Performance Summary") return read_mark_to_market_row(tables, record);
    else if (section == "Trades") return read_trade_row(tables, record);
    else if (section == corporate_actions::kSection) return read_corporate_action_row(tables, record);
  } else if (kind == "Total" && section == "Open Positions") {
    return read_position_total(tables, record);
  } else if (kind == "Total" && section == "Trades") {
    tables.last_trade_total_line = record.line;
  }
  return {};
}

// A file cut short ends without a line end, inside its last record. That
// record is judged cut when the cut may have reached a field the reader
// takes: a record of fewer than three fields could be any record cut early,
// and a row of a section the reader takes is cut unless it runs on past the
// last field taken from it. A statement saved without a final line end whose
// last row is whole is still read.
//
// A cut that falls on a line end leaves only whole records. A statement that
// prints Total rows in Trades ends each block of trades in one, so a trade
// left after the last of them was cut from its own; a statement printing no
// Total row there gives nothing to tell such a cut by.
bool may_be_cut(Tables& tables, const Record& record) {
  if (record.size() < 3) {
    return std::any_of(record.fields.begin(), record.fields.end(),
                       [](const std::string& field) { return !trim(field).empty(); });
  }
  const std::string_view section = record.field(0);
  const std::string_view kind = record.field(1);
  if (kind != "Data" && kind != "Total" && kind != "SubTotal") return false;
  std::size_t last_taken = 0;
  if (section == "Statement" || section == "Account Information") {
    last_taken = statement_info::kFieldValue;
  } else if (const SectionColumns* columns = tables.columns_of(section)) {
    last_taken = columns->last_taken();
  } else {
    return false;
  }
  return record.size() <= last_taken + 1;
}

// ---- per instrument ----

// An instrument renamed during the period appears under each of its names;
// the instrument table folds them into its first one.
const std::string& canonical_symbol(const Tables& tables, const std::string& symbol) {
  auto found = tables.instruments.find(symbol);
  return found == tables.instruments.end() ? symbol : found->second.symbol;
}

struct Merged {
  std::map<std::string, OpenPosition> positions;
  std::map<std::string, std::vector<TradeRow>> trades;
  std::map<std::string, Decimal> corporate_changes;
};

Result<Merged> merge_by_instrument(Tables& tables) {
  Merged merged;
  for (const auto& [symbol, position] : tables.positions) {
    const std::string& canonical = canonical_symbol(tables, symbol);
    auto [slot, fresh] = merged.positions.try_emplace(canonical, position);
    if (fresh) continue;
    OpenPosition& sum = slot->second;
    // Adding one name's units to another's is only sound in one currency.
    if (sum.currency != position.currency) {
      return ParseError::parse_error("IBKR activity statement prints the positions of " + canonical + " in both " +
                                     sum.currency + " and " + position.currency);
    }
    VENRA_TRY(sum.quantity, sum.quantity.add(position.quantity));
    VENRA_TRY(sum.value, sum.value.add(position.value));
    VENRA_TRY(sum.cost_basis, sum.cost_basis.add(position.cost_basis));
    sum.close_price = position.close_price;
  }
  // The first symbol to reach a canonical name hands its rows over whole, so
  // that a long statement's trades are never held twice.
  for (auto& [symbol, rows] : tables.trades) {
    auto& joined = merged.trades[canonical_symbol(tables, symbol)];
    if (joined.empty()) {
      joined = std::move(rows);
    } else {
      joined.insert(joined.end(), std::make_move_iterator(rows.begin()), std::make_move_iterator(rows.end()));
    }
  }
  tables.trades.clear();
  for (const auto& [symbol, change] : tables.corporate_changes) {
    Decimal& sum = merged.corporate_changes[canonical_symbol(tables, symbol)];
    VENRA_TRY(sum, sum.add(change));
  }
  return merged;
}

// Trades in time order. A text that does not read as a time (a wall time the
// clocks skipped, a garbled cell) has no place in time: those follow, in the
// order of their texts.
bool trade_date_order(const TradeRow& a, const TradeRow& b) {
  if (a.instant.has_value() != b.instant.has_value()) return a.instant.has_value();
  if (a.instant && *a.instant != *b.instant) return *a.instant < *b.instant;
  if (!a.text_is_instant && !b.text_is_instant) return a.date_text < b.date_text;
  // One instant written alike twice is no order at all.
  if (a.text_is_instant && b.text_is_instant) return false;
  return a.time_text() < b.time_text();
}

struct PeriodTotals {
  Decimal net_units;
  Decimal buy_units;
  Decimal buy_amount;
  Decimal sell_units;
  Decimal sell_amount;
  std::uint32_t buy_count = 0;
  std::uint32_t sell_count = 0;
};

std::string check_name(std::string_view prefix) {
  std::string name(prefix);
  std::replace(name.begin(), name.end(), ' ', '_');
  return name;
}

struct Assembly {
  std::vector<EquityHolding> holdings;
  std::vector<EquityTransaction> transactions;
  std::map<std::string, DeclaredTotals> totals;  // computed, by currency
};

Status report_symbol(const Tables& tables, const std::string& symbol, const OpenPosition* position,
                     std::vector<TradeRow>& rows, const Decimal& corporate_change, Assembly& out,
                     ValidationReport& report) {
  std::string description = symbol;
  std::string security_id;
  if (auto found = tables.instruments.find(symbol); found != tables.instruments.end()) {
    description = found->second.description;
    security_id = found->second.security_id;
  }
  const OpenPosition none;
  const OpenPosition& held = position ? *position : none;

  std::stable_sort(rows.begin(), rows.end(), trade_date_order);
  // The instrument's texts are held once for all its trades.
  const SharedText shared_description{description};
  const SharedText shared_symbol{symbol};
  const SharedText shared_security_id = security_id.empty() ? SharedText() : SharedText(security_id);
  const SharedText shared_narration{"Trade"};
  PeriodTotals period;
  for (const TradeRow& row : rows) {
    const Decimal units = row.units.value();
    const Decimal amount = row.amount.value();
    if (row.is_sell) {
      VENRA_TRY(period.net_units, period.net_units.sub(units));
      VENRA_TRY(period.sell_units, period.sell_units.add(units));
      VENRA_TRY(period.sell_amount, period.sell_amount.add(amount));
      ++period.sell_count;
    } else {
      VENRA_TRY(period.net_units, period.net_units.add(units));
      VENRA_TRY(period.buy_units, period.buy_units.add(units));
      VENRA_TRY(period.buy_amount, period.buy_amount.add(amount));
      ++period.buy_count;
    }
    EquityTransaction txn;
    txn.txnId = "IBKR-" + std::to_string(out.transactions.size() + 1);
    txn.companyName = shared_description;
    txn.symbol = shared_symbol;
    txn.isin = shared_security_id;
    txn.transactionDateTime = row.written_instant();
    txn.exchange = EquityExchange::OTHERS;
    txn.equityCategory = EquityCategory::EQUITY;
    txn.shareHolderEquityType = ShareHolderEquityType::COMMON_STOCK;
    txn.narration = shared_narration;
    txn.rate = row.price.value().abs();
    txn.totalCharge = row.charges.value().abs();
    txn.tradeValue = row.amount;
    txn.type = row.is_sell ? EquityTradeType::SELL : EquityTradeType::BUY;
    txn.units = row.units;
    out.transactions.push_back(std::move(txn));
  }

  // Without a printed prior quantity the opening is worked back from the
  // closing units, and the closing units then match themselves: only a
  // printed opening gives the units anything to be held to. Units that
  // corporate actions added or took away were never traded, so they are
  // worked back too.
  VENRA_TRY(const Decimal traded_opening, held.quantity.sub(period.net_units));
  VENRA_TRY(const Decimal computed_opening, traded_opening.sub(corporate_change));
  Decimal opening = computed_opening;
  const std::string name = check_name(symbol);
  std::string opening_note = "symbol: " + symbol + " (Prior Quantity from MTM";
  std::string units_note = "symbol: " + symbol;
  if (!corporate_change.is_zero()) {
    const std::string moved = corporate_change.to_string() + " units from Corporate Actions";
    opening_note += "; " + moved;
    units_note += " (" + moved + ")";
  }
  opening_note += ")";
  if (auto prior = tables.prior_quantities.find(symbol); prior != tables.prior_quantities.end()) {
    opening = prior->second;
    VENRA_TRY(const Decimal traded_closing, opening.add(period.net_units));
    VENRA_TRY(const Decimal computed_closing, traded_closing.add(corporate_change));
    VENRA_CHECK(add_check(report, declared_check(name + "_opening_units_match", prior->second, computed_opening,
                                                 opening_note)));
    VENRA_CHECK(add_check(report, declared_check(name + "_units_match", held.quantity, computed_closing,
                                                 units_note)));
  }

  if (position) {
    DeclaredTotals& sums = out.totals[position->currency];
    VENRA_TRY(sums.cost_basis, sums.cost_basis.add(position->cost_basis));
    VENRA_TRY(sums.value, sums.value.add(position->value));
  }

  if (held.quantity > Decimal{}) {
    EquityHolding holding;
    holding.issuerName = description;
    holding.isin = security_id;
    holding.units = held.quantity;
    VENRA_TRY(holding.rate, held.cost_basis.div(held.quantity));
    holding.lastTradedPrice = held.close_price;
    holding.description = symbol;
    holding.venra = EquityHoldingExtension{opening,
                                           held.quantity,
                                           period.buy_amount,
                                           period.sell_amount,
                                           period.buy_units,
                                           period.sell_units,
                                           period.buy_count,
                                           period.sell_count};
    out.holdings.push_back(std::move(holding));
  }
  return {};
}

// Each currency's positions against that currency's Total row; a Total row
// in a currency no position carries (the base-currency conversion) has
// nothing of this statement's to be compared with. Figures in different
// currencies are never added together.
Status total_checks(const Tables& tables, const Assembly& assembly, ValidationReport& report) {
  std::map<std::string, DeclaredTotals> computed = assembly.totals;
  if (computed.empty()) computed.emplace();  // nothing held: both sides zero
  const bool several = computed.size() > 1;
  for (const auto& [currency, sums] : computed) {
    DeclaredTotals declared;
    if (auto found = tables.declared_totals.find(currency); found != tables.declared_totals.end()) {
      declared = found->second;
    }
    const std::string prefix = several ? check_name(currency) + "_" : std::string();
    std::optional<std::string> note;
    if (several) note = "currency: " + currency;
    VENRA_CHECK(add_check(report, declared_check(prefix + "total_cost_basis_match", declared.cost_basis,
                                                 sums.cost_basis, note)));
    VENRA_CHECK(add_check(report, declared_check(prefix + "total_current_value_match", declared.value, sums.value,
                                                 note)));
  }
  if (several) {
    std::string codes;
    for (const auto& entry : computed) codes += (codes.empty() ? "" : ", ") + entry.first;
    VENRA_CHECK(add_check(report, derived_check("position_currencies", Decimal::from_int(1),
                                                Decimal::from_int(static_cast<std::int64_t>(computed.size())),
                                                "positions in " + codes + "; no summary totals across currencies")));
  }
  return {};
}

}  // namespace

Fingerprint fingerprint_intl_stocks_ibkr(ParseContext& context) {
  std::string_view text = hint_text(context);
  std::size_t counted = 0;
  for (std::size_t examined = 0; examined < kLinesExamined && !text.empty(); ++examined) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    if (end != std::string_view::npos && line.ends_with('\r')) line.remove_suffix(1);
    if (is_section_row(line)) ++counted;
  }
  if (counted == 0) return Fingerprint::none();
  if (counted == 1) return Fingerprint::weak("ibkr-single-section");
  return Fingerprint::strong("ibkr-section-grid");
}

Result<ReaderOutput<EquitiesAccount>> parse_intl_stocks_ibkr(std::string_view bytes) {
  if (auto fault = utf8_error(bytes)) return ParseError::invalid_format("Invalid UTF-8: " + *fault);

  Tables tables;
  CsvReader records(bytes, "IBKR activity statement");
  std::size_t last_line = 0;
  bool last_may_be_cut = false;
  for (;;) {
    VENRA_TRY(const CsvRecord* record, records.next());
    if (!record) break;
    const Record read{*record, records.line()};
    VENRA_CHECK(read_record(tables, read));
    last_line = read.line;
    last_may_be_cut = may_be_cut(tables, read);
  }
  if (!tables.recognised) {
    return ParseError::invalid_format("Not an IBKR activity statement: no recognised section header");
  }
  if (last_may_be_cut && !bytes.ends_with('\n') && !bytes.ends_with('\r')) {
    return ParseError::parse_error("IBKR activity statement line " + std::to_string(last_line) +
                                   ": the file ends inside this record, with no line end after it; the statement "
                                   "is cut short");
  }
  if (tables.last_trade_total_line != 0 && tables.last_stock_trade_line > tables.last_trade_total_line) {
    return ParseError::parse_error("IBKR activity statement line " + std::to_string(tables.last_stock_trade_line) +
                                   " (Trades): no Total row follows this trade, where the statement ends its other "
                                   "trades in one; the statement is cut short");
  }

  VENRA_TRY(Merged merged, merge_by_instrument(tables));
  std::set<std::string> symbols;
  for (const auto& entry : merged.positions) symbols.insert(entry.first);
  for (const auto& entry : merged.trades) symbols.insert(entry.first);
  for (const auto& entry : merged.corporate_changes) symbols.insert(entry.first);

  ValidationReport report;
  Assembly assembly;
  std::size_t trade_count = 0;
  for (const auto& entry : merged.trades) trade_count += entry.second.size();
  assembly.transactions.reserve(trade_count);
  for (const std::string& symbol : symbols) {
    auto position = merged.positions.find(symbol);
    auto rows = merged.trades.find(symbol);
    std::vector<TradeRow> none;
    auto change = merged.corporate_changes.find(symbol);
    VENRA_CHECK(report_symbol(tables, symbol, position == merged.positions.end() ? nullptr : &position->second,
                              rows == merged.trades.end() ? none : rows->second,
                              change == merged.corporate_changes.end() ? Decimal{} : change->second, assembly,
                              report));
    // A symbol's rows are spent once its transactions are made.
    if (rows != merged.trades.end()) merged.trades.erase(rows);
  }
  VENRA_CHECK(total_checks(tables, assembly, report));
  report.row_level.checked_rows = assembly.transactions.size();
  finalize_validation_report(report);

  EquitiesAccount account;
  account.maskedAccNumber = mask_account_number(tables.account);
  EquitiesHolder holder;
  holder.name = tables.holder_name.empty() ? std::string(kDefaultHolder) : std::move(tables.holder_name);
  account.profile = EquitiesProfile{EquitiesHolders{{std::move(holder)}}};
  EquitiesSummary summary;
  summary.investment.holdings.holding = std::move(assembly.holdings);
  if (assembly.totals.size() <= 1) {
    const DeclaredTotals sums = assembly.totals.empty() ? DeclaredTotals{} : assembly.totals.begin()->second;
    summary.investmentValue = sums.cost_basis;
    summary.currentValue = sums.value;
  }
  account.summary = std::move(summary);
  EquityTransactions block;
  block.startDate = tables.period_start;
  block.endDate = tables.period_end;
  block.transaction = std::move(assembly.transactions);
  account.transactions = std::move(block);
  EquitiesMetadata metadata;
  metadata.institutionName = std::string(kInstitution);
  metadata.generatedDate = tables.generated;
  account.venra = std::move(metadata);
  return ReaderOutput<EquitiesAccount>{std::move(account), std::move(report)};
}

}  // namespace venra
