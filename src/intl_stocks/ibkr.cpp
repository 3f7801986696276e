// The broker's activity statement: one CSV text in which many tables are
// stacked. Every record opens with the section it belongs to ("Open
// Positions") and the row kind ("Header", "Data", "Total", ...); the fields
// after those two are the section's own columns, named by its "Header" row:
//
//   Statement,Data,WhenGenerated,"2024-04-01, 10:15:30 EDT"
//   Open Positions,Data,Summary,Stocks,USD,AAPL,10,1,150,1500,170,1700,200,
//   Trades,Data,Order,Stocks,USD,AAPL,"2024-03-15, 09:45:12",5,150,151,-750,-1,...
//
// The reader takes what it needs from six sections in one pass, then builds
// the transactions, holdings and checks per instrument. Times are printed in
// New York time, with or without an EDT/EST suffix.
#include <algorithm>
#include <array>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "base/csv.hpp"
#include "base/dates.hpp"
#include "base/numbers.hpp"
#include "base/text.hpp"
#include "intl_stocks/readers.hpp"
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

namespace instrument_info {  // "Financial Instrument Information"
constexpr std::size_t kSymbols = 3;  // "AAPL, AAPL.OLD": the symbol, then its former names
constexpr std::size_t kDescription = 4;
constexpr std::size_t kSecurityId = 6;
}  // namespace instrument_info

namespace open_positions {
constexpr std::size_t kDiscriminator = 2;  // "Summary" rows carry the position
constexpr std::size_t kAssetCategory = 3;
constexpr std::size_t kSymbol = 5;
constexpr std::size_t kQuantity = 6;
constexpr std::size_t kCostBasis = 9;
constexpr std::size_t kClosePrice = 10;
constexpr std::size_t kValue = 11;
}  // namespace open_positions

namespace mark_to_market {
constexpr std::size_t kAssetCategory = 2;
constexpr std::size_t kSymbol = 3;
constexpr std::size_t kPriorQuantity = 4;
}  // namespace mark_to_market

namespace trades {
constexpr std::size_t kDiscriminator = 2;  // "Order" rows; executions and closed lots are details
constexpr std::size_t kAssetCategory = 3;
constexpr std::size_t kSymbol = 5;
constexpr std::size_t kDateTime = 6;
constexpr std::size_t kQuantity = 7;
constexpr std::size_t kPrice = 8;
constexpr std::size_t kProceeds = 10;
constexpr std::size_t kCommission = 11;
}  // namespace trades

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

// The statement's time texts, made sortable: a New York wall time becomes
// its UTC instant ("2024-03-15T13:45:12+00:00"), a date "%Y-%m-%d". Texts
// that do not read, and wall times the clocks skipped, come back as given.
std::string normalize_ibkr_date_text(std::string_view text) {
  const std::string remainder = remove_all(remove_all(text, " EDT"), " EST");
  if (auto local = parse_local_datetime(remainder, "%Y-%m-%d, %H:%M:%S")) {
    const ZoneInstants instants = us_eastern_to_utc(*local);
    if (instants.count == 0) return std::string(text);
    // The repeated hour at the end of daylight time is read as daylight time.
    auto written = format_rfc3339(instants.earlier);
    if (!written || !written->ends_with('Z')) return std::string(text);
    written->pop_back();
    return *written + "+00:00";
  }
  for (std::string_view pattern : {"%B %d, %Y", "%Y-%m-%d"}) {
    if (auto date = parse_date(remainder, pattern)) return format_date(*date);
  }
  return std::string(text);
}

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

// ---- the pass over the records ----

struct InstrumentInfo {
  std::string symbol;  // the instrument's first alias
  std::string description;
  std::string security_id;
};

struct OpenPosition {
  Decimal quantity;
  Decimal value;
  Decimal cost_basis;
  Decimal close_price;
};

struct TradeRow {
  std::string date_text;  // normalised, so that byte order is time order
  Decimal amount;         // never negative
  Decimal units;          // never negative
  Decimal price;
  Decimal charges;
  bool is_sell = false;
};

// Maps keyed by text compare byte-wise, which is the order symbols are
// reported in.
struct Tables {
  bool recognised = false;
  std::string account{kDefaultAccount};
  std::string holder_name;
  std::optional<UtcDateTime> generated;
  std::optional<Date> period_start;
  std::optional<Date> period_end;
  Decimal declared_total_cost_basis;
  Decimal declared_total_value;
  std::map<std::string, InstrumentInfo> instruments;
  std::map<std::string, OpenPosition> positions;
  std::map<std::string, Decimal> prior_quantities;
  std::map<std::string, std::vector<TradeRow>> trades;
};

std::string_view field(const CsvRecord& record, std::size_t index) {
  return index < record.size() ? std::string_view(record[index]) : std::string_view();
}

// Missing and unreadable numbers both count as zero: the statement leaves
// cells empty where a figure does not apply.
Decimal number(const CsvRecord& record, std::size_t index) {
  if (index >= record.size()) return Decimal{};
  return parse_decimal_text(record[index]).value_or(Decimal{});
}

std::vector<std::string_view> split_at(std::string_view text, char separator) {
  std::vector<std::string_view> pieces;
  for (;;) {
    const std::size_t at = text.find(separator);
    pieces.push_back(text.substr(0, at));
    if (at == std::string_view::npos) return pieces;
    text.remove_prefix(at + 1);
  }
}

void read_statement_row(Tables& tables, const CsvRecord& record) {
  using namespace statement_info;
  if (record.size() <= kFieldValue) return;
  const std::string_view name = record[kFieldName];
  const std::string_view value = record[kFieldValue];
  if (name == "WhenGenerated") {
    tables.generated = ibkr_datetime(trim(value));
  } else if (name == "Period") {
    // "January 1, 2024 - March 31, 2024"
    const auto ends = split_at(value, '-');
    if (ends.size() == 2) {
      tables.period_start = ibkr_date(trim(ends[0]));
      tables.period_end = ibkr_date(trim(ends[1]));
    }
  }
}

void read_account_row(Tables& tables, const CsvRecord& record) {
  using namespace statement_info;
  if (record.size() <= kFieldValue) return;
  if (record[kFieldName] == "Name") tables.holder_name = record[kFieldValue];
  if (record[kFieldName] == "Account") tables.account = record[kFieldValue];
}

void read_instrument_row(Tables& tables, const CsvRecord& record) {
  using namespace instrument_info;
  std::vector<std::string_view> aliases = split_at(field(record, kSymbols), ',');
  for (auto& alias : aliases) alias = trim(alias);
  InstrumentInfo info{std::string(aliases.front()), std::string(field(record, kDescription)),
                      std::string(field(record, kSecurityId))};
  for (std::string_view alias : aliases) {
    if (!alias.empty()) tables.instruments.insert_or_assign(std::string(alias), info);
  }
}

void read_position_row(Tables& tables, const CsvRecord& record) {
  using namespace open_positions;
  if (field(record, kDiscriminator) != "Summary" || field(record, kAssetCategory) != kStocks) return;
  const std::string_view symbol = field(record, kSymbol);
  if (symbol.empty()) return;
  tables.positions.insert_or_assign(std::string(symbol),
                                    OpenPosition{number(record, kQuantity), number(record, kValue),
                                                 number(record, kCostBasis), number(record, kClosePrice)});
}

void read_position_total(Tables& tables, const CsvRecord& record) {
  using namespace open_positions;
  if (field(record, kAssetCategory) != kStocks) return;
  tables.declared_total_cost_basis = number(record, kCostBasis);
  tables.declared_total_value = number(record, kValue);
}

void read_mark_to_market_row(Tables& tables, const CsvRecord& record) {
  using namespace mark_to_market;
  if (field(record, kAssetCategory) != kStocks) return;
  const std::string_view symbol = field(record, kSymbol);
  if (symbol.empty() || symbol == "Total") return;
  tables.prior_quantities.insert_or_assign(std::string(symbol), number(record, kPriorQuantity));
}

Status read_trade_row(Tables& tables, const CsvRecord& record) {
  using namespace trades;
  if (field(record, kDiscriminator) != "Order" || field(record, kAssetCategory) != kStocks) return {};
  const std::string_view symbol = field(record, kSymbol);
  const std::string_view date_text = field(record, kDateTime);
  if (symbol.empty() || date_text.empty()) return {};
  const Decimal quantity = number(record, kQuantity);
  const Decimal charges = number(record, kCommission);
  VENRA_TRY(const Decimal amount, number(record, kProceeds).add(charges));
  // Cancelled orders are printed with nothing paid or received.
  if (amount.is_zero()) return {};
  tables.trades[std::string(symbol)].push_back(TradeRow{normalize_ibkr_date_text(date_text), amount.abs(),
                                                        quantity.abs(), number(record, kPrice), charges,
                                                        quantity.is_zero() || quantity.is_negative()});
  return {};
}

Status read_record(Tables& tables, const CsvRecord& record) {
  // Two fields name a section and a row kind but carry nothing of it.
  if (record.size() < 3) return {};
  const std::string_view section = record[0];
  const std::string_view kind = record[1];
  if (is_one_of(section, kSectionNames) && is_one_of(kind, kRowKinds)) tables.recognised = true;
  if (kind == "Data") {
    if (section == "Statement") read_statement_row(tables, record);
    else if (section == "Account Information") read_account_row(tables, record);
    else if (section == "Financial Instrument Information") read_instrument_row(tables, record);
    else if (section == "Open Positions") read_position_row(tables, record);
    else if (section == "Mark-to-Market Performance Summary") read_mark_to_market_row(tables, record);
    else if (section == "Trades") return read_trade_row(tables, record);
  } else if (kind == "Total" && section == "Open Positions") {
    read_position_total(tables, record);
  }
  return {};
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
};

Result<Merged> merge_by_instrument(Tables& tables) {
  Merged merged;
  for (const auto& [symbol, position] : tables.positions) {
    auto [slot, fresh] = merged.positions.try_emplace(canonical_symbol(tables, symbol), position);
    if (fresh) continue;
    OpenPosition& sum = slot->second;
    VENRA_TRY(sum.quantity, sum.quantity.add(position.quantity));
    VENRA_TRY(sum.value, sum.value.add(position.value));
    VENRA_TRY(sum.cost_basis, sum.cost_basis.add(position.cost_basis));
    sum.close_price = position.close_price;
  }
  for (auto& [symbol, rows] : tables.trades) {
    auto& joined = merged.trades[canonical_symbol(tables, symbol)];
    joined.insert(joined.end(), std::make_move_iterator(rows.begin()), std::make_move_iterator(rows.end()));
  }
  return merged;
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

std::string check_symbol(std::string_view symbol) {
  std::string name(symbol);
  std::replace(name.begin(), name.end(), ' ', '_');
  return name;
}

struct Assembly {
  std::vector<EquityHolding> holdings;
  std::vector<EquityTransaction> transactions;
  Decimal total_cost_basis;
  Decimal total_value;
};

Status report_symbol(const Tables& tables, const std::string& symbol, const OpenPosition& position,
                     std::vector<TradeRow>& rows, Assembly& out, ValidationReport& report) {
  std::string description = symbol;
  std::string security_id;
  if (auto found = tables.instruments.find(symbol); found != tables.instruments.end()) {
    description = found->second.description;
    security_id = found->second.security_id;
  }

  // Normalised date texts sort in time order; unreadable ones keep their place among equals.
  std::stable_sort(rows.begin(), rows.end(),
                   [](const TradeRow& a, const TradeRow& b) { return a.date_text < b.date_text; });
  PeriodTotals period;
  for (const TradeRow& row : rows) {
    if (row.is_sell) {
      VENRA_TRY(period.net_units, period.net_units.sub(row.units));
      VENRA_TRY(period.sell_units, period.sell_units.add(row.units));
      VENRA_TRY(period.sell_amount, period.sell_amount.add(row.amount));
      ++period.sell_count;
    } else {
      VENRA_TRY(period.net_units, period.net_units.add(row.units));
      VENRA_TRY(period.buy_units, period.buy_units.add(row.units));
      VENRA_TRY(period.buy_amount, period.buy_amount.add(row.amount));
      ++period.buy_count;
    }
    EquityTransaction txn;
    txn.txnId = "IBKR-" + std::to_string(out.transactions.size() + 1);
    txn.companyName = description;
    txn.symbol = symbol;
    if (!security_id.empty()) txn.isin = security_id;
    txn.transactionDateTime = parse_rfc3339(row.date_text);
    txn.exchange = EquityExchange::OTHERS;
    txn.equityCategory = EquityCategory::EQUITY;
    txn.shareHolderEquityType = ShareHolderEquityType::COMMON_STOCK;
    txn.narration = "Trade";
    txn.rate = row.price.abs();
    txn.totalCharge = row.charges.abs();
    txn.tradeValue = row.amount;
    txn.type = row.is_sell ? EquityTradeType::SELL : EquityTradeType::BUY;
    txn.units = row.units;
    out.transactions.push_back(std::move(txn));
  }

  VENRA_TRY(const Decimal computed_opening, position.quantity.sub(period.net_units));
  Decimal opening = computed_opening;
  const std::string name = check_symbol(symbol);
  if (auto prior = tables.prior_quantities.find(symbol); prior != tables.prior_quantities.end()) {
    opening = prior->second;
    VENRA_CHECK(add_check(report, declared_check(name + "_opening_units_match", prior->second, computed_opening,
                                                 "symbol: " + symbol + " (Prior Quantity from MTM)")));
  }
  VENRA_CHECK(add_check(report, declared_check(name + "_units_match", position.quantity, position.quantity,
                                               "symbol: " + symbol)));

  VENRA_TRY(out.total_cost_basis, out.total_cost_basis.add(position.cost_basis));
  VENRA_TRY(out.total_value, out.total_value.add(position.value));

  if (position.quantity > Decimal{}) {
    EquityHolding holding;
    holding.issuerName = description;
    holding.isin = security_id;
    holding.units = position.quantity;
    VENRA_TRY(holding.rate, position.cost_basis.div(position.quantity));
    holding.lastTradedPrice = position.close_price;
    holding.description = symbol;
    holding.venra = EquityHoldingExtension{opening,
                                           position.quantity,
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
  for (const CsvRecord& record : read_csv(bytes)) {
    VENRA_CHECK(read_record(tables, record));
  }
  if (!tables.recognised) {
    return ParseError::invalid_format("Not an IBKR activity statement: no recognised section header");
  }

  VENRA_TRY(Merged merged, merge_by_instrument(tables));
  std::set<std::string> symbols;
  for (const auto& entry : merged.positions) symbols.insert(entry.first);
  for (const auto& entry : merged.trades) symbols.insert(entry.first);

  ValidationReport report;
  Assembly assembly;
  for (const std::string& symbol : symbols) {
    auto position = merged.positions.find(symbol);
    auto rows = merged.trades.find(symbol);
    std::vector<TradeRow> none;
    VENRA_CHECK(report_symbol(tables, symbol, position == merged.positions.end() ? OpenPosition{} : position->second,
                              rows == merged.trades.end() ? none : rows->second, assembly, report));
  }
  VENRA_CHECK(add_check(report, declared_check("total_cost_basis_match", tables.declared_total_cost_basis,
                                               assembly.total_cost_basis)));
  VENRA_CHECK(add_check(report, declared_check("total_current_value_match", tables.declared_total_value,
                                               assembly.total_value)));
  report.row_level.checked_rows = assembly.transactions.size();
  finalize_validation_report(report);

  EquitiesAccount account;
  account.maskedAccNumber = std::move(tables.account);
  EquitiesHolder holder;
  holder.name = tables.holder_name.empty() ? std::string(kDefaultHolder) : std::move(tables.holder_name);
  account.profile = EquitiesProfile{EquitiesHolders{{std::move(holder)}}};
  EquitiesSummary summary;
  summary.investment.holdings.holding = std::move(assembly.holdings);
  summary.investmentValue = assembly.total_cost_basis;
  summary.currentValue = assembly.total_value;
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
