// What the parts of the broker's activity statement reader share: the
// sections and row kinds it knows, where each section's columns stand, the
// tables one pass over the records fills, and the record being read. Each
// section's rows are read in the file named after it; per_instrument.cpp
// builds the holdings, transactions and checks from the filled tables.
#pragma once

#include <algorithm>
#include <array>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/csv.hpp"
#include "base/dates.hpp"
#include "base/decimal.hpp"
#include "base/numbers.hpp"
#include "base/text.hpp"
#include "error/error.hpp"
#include "models/report.hpp"
#include "models/statement.hpp"

namespace venra::ibkr {

constexpr std::string_view kDefaultAccount = "IBKR";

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

// Each section's columns, listed at the top of the file that reads it.
extern const std::span<const Column> kInstrumentColumns;
extern const std::span<const Column> kPositionColumns;
extern const std::span<const Column> kMarkToMarketColumns;
extern const std::span<const Column> kTradeColumns;
extern const std::span<const Column> kCorporateActionColumns;
extern const std::span<const Column> kTransferColumns;
extern const std::span<const Column> kNetAssetValueColumns;

constexpr std::string_view kCorporateActions = "Corporate Actions";
constexpr std::string_view kTransfers = "Transfers";
constexpr std::string_view kNetAssetValue = "Net Asset Value";
// A statement in several currencies follows their Open Positions Total rows
// with one converted to its base currency, its currency cell "Total in USD".
constexpr std::string_view kBaseTotalPrefix = "Total in ";

// A multi-account statement names each row's account in this column.
constexpr std::string_view kAccountColumn = "Account";

constexpr std::string_view kStocks = "Stocks";
// Net Asset Value names the stocks' asset class in the singular.
constexpr std::string_view kStockClass = "Stock";

template <std::size_t N>
bool is_one_of(std::string_view text, const std::array<std::string_view, N>& names) {
  for (auto name : names) {
    if (name == text) return true;
  }
  return false;
}

// A section row: "<section>,<row kind>,...", compared as written (no
// trimming, no unquoting).
bool is_section_row(std::string_view line);

// ---- dates and times ----

// An instant as the reader writes the statement's times:
// "2024-03-15T13:45:12+00:00". None where the calendar cannot write it.
std::optional<std::string> utc_text(UtcDateTime instant);

// One of the statement's time texts, made sortable: a New York wall time
// becomes its UTC instant, written out (`instant` then holds it), a date
// "%Y-%m-%d". Texts that do not read, and wall times the clocks skipped,
// come back as given.
struct TimeText {
  std::string text;
  std::optional<UtcDateTime> instant;
};
TimeText read_ibkr_time(std::string_view text);

// A time text as an instant; none unless it reads as a wall time.
std::optional<UtcDateTime> ibkr_datetime(std::string_view text);
// The date a time text starts with; none when it does not read.
std::optional<Date> ibkr_date(std::string_view text);
// The date New York's clocks showed at the instant: the day the statement
// printed a trade on. None before the zone's standard offsets (1883).
std::optional<Date> new_york_date(UtcDateTime instant);

// Where a trade stands in time, for ordering: its instant, or for a trade
// printed with its date alone the start of that day in New York, so that a
// late-evening trade of the day before (already the next day in UTC) still
// comes first. None for a text that does not read.
std::optional<UtcDateTime> trade_instant(std::string_view normalized);

// ---- figures worked from rounded figures ----

// A value printed beside its quantity and price is their product rounded,
// and the price may itself be printed rounded (a penny stock's close to four
// places, an average fill): the product of the printed figures can then miss
// the printed value by what their roundings hide. That is |quantity| x
// multiplier x half a unit in the price's last printed place, plus half a
// unit in the value's last place.
Result<Decimal> rounding_allowance(const Decimal& quantity, const Decimal& multiplier, const Decimal& price,
                                   const Decimal& value);
// Whether the two differ by no more than rounding: within the money
// tolerance, or within the allowance.
bool within_rounding(const Decimal& difference, const Decimal& allowance);

// ---- the pass over the records ----

// One listing of an instrument: its symbol and the currency it trades in
// there ("SAP" in EUR on Xetra, "SAP" in USD for the ADR); the currency is
// empty where a row prints none.
using Listing = std::pair<std::string, std::string>;

struct InstrumentInfo {
  std::string symbol;  // the instrument's first alias
  std::string description;
  std::string security_id;
  std::string currency;  // the listing's, where its exchange tells it; else empty
};

// A Mark-to-Market row: the units held at the start and at the end.
struct PriorQuantity {
  Decimal prior;
  Decimal current;
};

struct OpenPosition {
  std::string currency;
  Decimal quantity;
  Decimal value;
  Decimal cost_basis;
  Decimal close_price;
  Decimal multiplier = Decimal::from_int(1);  // units a contract is for; 1 where the row prints none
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

// Each order's proceeds against its quantity times its price, summed per
// symbol; only the first order that disagrees is kept to be named, so a long
// statement holds nothing per order for it.
struct ProceedsTally {
  Decimal printed;   // the orders' proceeds, without their signs
  Decimal computed;  // quantity x price of the same orders, without their signs
  std::uint64_t orders = 0;
  std::uint64_t rounded = 0;  // off by the money tolerance or more, within what the printed places hide
  std::uint64_t disagreeing = 0;
  std::string first_disagreeing;  // "line 15: -1 at 1150.00 for proceeds 1250.00"
};

struct SymbolTrades {
  std::vector<TradeRow> rows;
  ProceedsTally proceeds;
};

// Where one section's columns stand for the rows after its latest Header
// row, or where they usually stand while it has printed none.
class SectionColumns {
 public:
  // `mark` is the asset category (or class) printed on every row the reader
  // takes from the section.
  SectionColumns(std::string_view section, std::span<const Column> columns, std::string_view mark = kStocks)
      : section_(section), columns_(columns), mark_(mark) {}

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

  // A section may print several tables, each under its own Header row (Net
  // Asset Value follows its asset classes with a rate of return); one that
  // prints none of the names the reader needs heads a table it takes nothing
  // from, and its rows are passed over. A row there that prints the mark of
  // the rows the reader takes is refused by name, since passing it over
  // would drop its figures.
  bool lacks_a_needed_name() const {
    if (header_line_ == 0) return false;
    for (std::size_t column = 0; column < columns_.size(); ++column) {
      if (columns_[column].needed && found_[column] == kNowhere) return true;
    }
    return false;
  }
  bool heads_another_table() const {
    if (header_line_ == 0) return false;
    for (std::size_t column = 0; column < columns_.size(); ++column) {
      if (columns_[column].needed && found_[column] != kNowhere) return false;
    }
    return true;
  }
  Status pass_over(const CsvRecord& row, std::size_t line) const {
    for (std::size_t index = 2; index < row.size(); ++index) {
      if (trim(row[index]) != mark_) continue;
      return ParseError::parse_error("IBKR activity statement line " + std::to_string(line) + " (" +
                                     std::string(section_) + "): a row of " + std::string(mark_) +
                                     " under the Header row of line " + std::to_string(header_line_) +
                                     ", which prints none of the columns such a row is read by");
    }
    return {};
  }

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
  std::string_view mark_;
  std::size_t header_line_ = 0;  // 0 while the section has printed no Header row
  std::vector<std::size_t> found_;
  std::size_t account_ = kNowhere;
};

// Maps keyed by text compare byte-wise, which is the order symbols and
// currencies are reported in.
struct Tables {
  bool recognised = false;
  // Where the Statement section's last record stands, and whether any record
  // names another section: every statement prints its account's after it.
  std::size_t statement_section_end = 0;
  bool past_statement_section = false;
  std::string account{kDefaultAccount};
  bool account_printed = false;
  std::string holder_name;
  std::optional<UtcDateTime> generated;
  std::optional<Date> period_start;
  std::optional<Date> period_end;
  std::string base_currency;  // "Base Currency" of Account Information; empty where not printed
  std::optional<Decimal> net_asset_value_stock;
  std::map<std::string, DeclaredTotals> declared_totals;  // by currency
  std::map<std::string, InstrumentInfo> instruments;              // by alias
  std::map<std::string, std::vector<InstrumentInfo>> listings;    // by first alias, each row printed
  std::map<Listing, OpenPosition> positions;
  std::map<std::string, std::vector<PriorQuantity>> prior_quantities;  // by symbol, as printed
  std::map<Listing, SymbolTrades> trades;
  std::map<Listing, Decimal> corporate_changes;  // units
  std::map<Listing, Decimal> transferred;        // units, in less out

  SectionColumns instrument_columns{"Financial Instrument Information", kInstrumentColumns};
  SectionColumns position_columns{"Open Positions", kPositionColumns};
  SectionColumns mark_to_market_columns{"Mark-to-Market Performance Summary", kMarkToMarketColumns};
  SectionColumns trade_columns{"Trades", kTradeColumns};
  SectionColumns corporate_action_columns{kCorporateActions, kCorporateActionColumns};
  SectionColumns transfer_columns{kTransfers, kTransferColumns};
  SectionColumns net_asset_value_columns{kNetAssetValue, kNetAssetValueColumns, kStockClass};

  // Where the last stock trade taken and the last Trades "Total" row stand:
  // a statement that closes its trades with Total rows closes every block.
  std::size_t last_stock_trade_line = 0;
  std::size_t last_trade_total_line = 0;

  // The section of the records being read and the line its rows began on,
  // the sections whose rows have ended with the line each ended on, and the
  // sections that have printed a row under their Header row.
  std::string current_section;
  std::size_t current_section_line = 0;
  std::map<std::string, std::size_t, std::less<>> ended_sections;
  std::set<std::string, std::less<>> sections_with_rows;

  // The latest Header row's section and how many fields it prints: the
  // table the rows after it belong to, its own section's rows printed
  // together.
  std::string header_section;
  std::size_t header_width = 0;

  // The first account a row names in an "Account" column, and its line.
  std::string row_account;
  std::size_t row_account_line = 0;

  SectionColumns* columns_of(std::string_view section) {
    if (section == "Financial Instrument Information") return &instrument_columns;
    if (section == "Open Positions") return &position_columns;
    if (section == "Mark-to-Market Performance Summary") return &mark_to_market_columns;
    if (section == "Trades") return &trade_columns;
    if (section == kCorporateActions) return &corporate_action_columns;
    if (section == kTransfers) return &transfer_columns;
    if (section == kNetAssetValue) return &net_asset_value_columns;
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

// The pieces of `text` between separators, empty pieces kept.
std::vector<std::string_view> split_at(std::string_view text, char separator);

// ---- one reader per section: each takes a Data (or Total) row into the
// tables or refuses it by name ----

// "Statement": the period and when the statement was made.
void read_statement_row(Tables& tables, const Record& record);
// "Account Information": the holder and the account.
Status read_account_row(Tables& tables, const Record& record);
// Any section whose Header row prints an "Account" column: a row of another
// account than the rows before it is refused.
Status note_row_account(Tables& tables, const SectionColumns& columns, const Record& record);
// "Financial Instrument Information": each symbol's description and security
// id, under each of the instrument's names.
Status read_instrument_row(Tables& tables, const Record& record);
// "Open Positions": a stock's Summary row, and each currency's Total row.
Status read_position_row(Tables& tables, const Record& record);
Status read_position_total(Tables& tables, const Record& record);
// "Mark-to-Market Performance Summary": each stock's prior quantity.
Status read_mark_to_market_row(Tables& tables, const Record& record);
// "Trades": a stock order.
Status read_trade_row(Tables& tables, const Record& record);
// "Corporate Actions": units a split, merger or spin-off added or took away.
Status read_corporate_action_row(Tables& tables, const Record& record);
// "Transfers": units moved in from or out to another broker.
Status read_transfer_row(Tables& tables, const Record& record);
// "Net Asset Value": the worth of the stocks held, in the base currency.
Status read_net_asset_value_row(Tables& tables, const Record& record);

// ---- per instrument ----

struct Assembly {
  std::vector<EquityHolding> holdings;
  std::vector<EquityTransaction> transactions;
  std::map<std::string, DeclaredTotals> totals;  // computed, by currency
  // The figures the summary gives: the positions' own total where they are
  // in one currency, the base-currency figures the statement prints where
  // they are in several; each absent where it prints none.
  std::optional<Decimal> summary_cost_basis;
  std::optional<Decimal> summary_value;
};

// The holdings and transactions of every instrument the tables name, with
// the checks of units per instrument and of totals per currency. Spends the
// tables' trades.
Status assemble_instruments(Tables& tables, Assembly& out, ValidationReport& report);

}  // namespace venra::ibkr
