// The broker's activity statement: one CSV text in which many tables are
// stacked. Every record opens with the section it belongs to ("Open
// Positions") and the row kind ("Header", "Data", "Total", ...); the fields
// after those two are the section's own columns, named by its "Header" row:
//
//   Statement,Data,WhenGenerated,"2024-04-01, 10:15:30 EDT"
//   Open Positions,Data,Summary,Stocks,USD,AAPL,10,1,150,1500,170,1700,200,
//   Trades,Data,Order,Stocks,USD,AAPL,"2024-03-15, 09:45:12",5,150,151,-750,-1,...
//
// The reader takes what it needs from nine sections in one pass, then builds
// the transactions, holdings and checks per instrument. One statement is one
// account's: a statement that mixes the rows of several is refused. Times
// are printed in New York time, with or without an EDT/EST suffix. Positions
// and their "Total" rows are printed in each instrument's own currency, one
// Total row per currency, sometimes followed by one converted to the base
// currency ("Total in USD"), whose stocks the Net Asset Value repeats.
//
// Each section's rows are read in the file named after it (statement.hpp says
// what they share); this file walks the records and builds the record.
#include <string>

#include "intl_stocks/ibkr/statement.hpp"
#include "intl_stocks/readers.hpp"
#include "models/helpers.hpp"
#include "models/period.hpp"

namespace venra {
namespace ibkr {

bool is_section_row(std::string_view line) {
  const std::size_t first = line.find(',');
  if (first == std::string_view::npos) return false;
  const std::string_view rest = line.substr(first + 1);
  const std::string_view kind = rest.substr(0, rest.find(','));
  return is_one_of(line.substr(0, first), kSectionNames) && is_one_of(kind, kRowKinds);
}

namespace {

constexpr std::string_view kInstitution = "Interactive Brokers";
constexpr std::string_view kDefaultHolder = "IBKR Investor";
constexpr std::size_t kLinesExamined = 200;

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

// Sections that print one table, under one Header row.
constexpr std::array<std::string_view, 4> kOneTableSections = {
    "Statement", "Account Information", "Change in NAV", "Mark-to-Market Performance Summary"};

bool is_read_or_recognised(Tables& tables, std::string_view section) {
  return is_one_of(section, kSectionNames) || tables.columns_of(section) != nullptr;
}

// A file holds one statement, whose sections each print their rows together.
// A section of the statement that begins again after another section's rows
// (a statement saved twice into one file), or a second Header row after the
// rows of a section that prints one table, would read rows twice over: it is
// refused by its line. Sections that print several tables (Trades and Open
// Positions one per asset category, Net Asset Value its rate of return)
// print a Header row over each.
Status refuse_section_printed_again(Tables& tables, const Record& record) {
  const std::string_view section = record.field(0);
  const std::string_view kind = record.field(1);
  if (!is_read_or_recognised(tables, section) || !is_one_of(kind, kRowKinds)) return {};
  const auto refuse = [&](const std::string& what) -> Status {
    return ParseError::parse_error("IBKR activity statement line " + std::to_string(record.line) + " (" +
                                   std::string(section) + "): " + what + "; a file holds one statement");
  };
  if (section != tables.current_section) {
    if (auto ended = tables.ended_sections.find(section); ended != tables.ended_sections.end()) {
      return refuse("the section is printed again, after its rows ended at line " + std::to_string(ended->second) +
                    " and other sections followed");
    }
    if (!tables.current_section.empty()) {
      tables.ended_sections.insert_or_assign(tables.current_section, tables.current_section_line);
    }
    tables.current_section = section;
  }
  tables.current_section_line = record.line;
  if (kind == "Header") {
    if (tables.sections_with_rows.contains(section) && is_one_of(section, kOneTableSections)) {
      return refuse("a second Header row after the section's rows, where the section prints one table");
    }
  } else if (!tables.sections_with_rows.contains(section)) {
    tables.sections_with_rows.insert(std::string(section));
  }
  return {};
}

// Each record of a section the reader takes ends in one outcome: a Header
// row sets the section's columns; a Data or Total row it reads is taken
// into the tables or refused by name; every other record is passed over.
Status read_record(Tables& tables, const Record& record) {
  VENRA_CHECK(refuse_swallowed_records(record));
  const std::string_view section = record.field(0);
  if (section == "Statement") tables.statement_section_end = record.line;
  else if (!trim(section).empty()) tables.past_statement_section = true;
  // Two fields name a section and a row kind but carry nothing of it.
  if (record.size() < 3) return {};
  const std::string_view kind = record.field(1);
  if (is_one_of(section, kSectionNames) && is_one_of(kind, kRowKinds)) tables.recognised = true;
  VENRA_CHECK(refuse_section_printed_again(tables, record));
  SectionColumns* columns = tables.columns_of(section);
  if (kind == "Header") {
    tables.header_section = section;
    tables.header_width = record.size();
    if (columns) columns->read_header(record.fields, record.line);
  } else if (columns && columns->heads_another_table()) {
    return columns->pass_over(record.fields, record.line);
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
    else if (section == kCorporateActions) return read_corporate_action_row(tables, record);
    else if (section == kTransfers) return read_transfer_row(tables, record);
    else if (section == kNetAssetValue) return read_net_asset_value_row(tables, record);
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
// a Header row of a section the reader takes lacks a name it needs, a Data
// row of any section prints fewer fields than its Header row, and a row of a
// section the reader takes is cut unless it runs on past the last field
// taken from it. A statement saved without a final line end whose last row
// is whole is still read.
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
  if (kind == "Header") {
    const SectionColumns* columns = tables.columns_of(section);
    return columns && columns->lacks_a_needed_name();
  }
  if (kind == "Data" && section == tables.header_section && record.size() < tables.header_width) return true;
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

}  // namespace
}  // namespace ibkr

using namespace ibkr;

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
  // A download that stopped after the Statement section leaves whole records
  // that name no account, holding or trade, and nothing that could tell one
  // is missing. Any other section, known or not, shows that the file went on.
  if (!tables.past_statement_section) {
    return ParseError::parse_error("IBKR activity statement line " + std::to_string(tables.statement_section_end) +
                                   ": the file ends after its Statement section, with no Account Information or "
                                   "other section after it; the statement is cut short");
  }
  if (tables.last_trade_total_line != 0 && tables.last_stock_trade_line > tables.last_trade_total_line) {
    return ParseError::parse_error("IBKR activity statement line " + std::to_string(tables.last_stock_trade_line) +
                                   " (Trades): no Total row follows this trade, where the statement ends its other "
                                   "trades in one; the statement is cut short");
  }

  ValidationReport report;
  Assembly assembly;
  VENRA_CHECK(assemble_instruments(tables, assembly, report));
  if (const auto period = StatementPeriod::printed(tables.period_start, tables.period_end)) {
    const auto& trades = assembly.transactions;
    VENRA_CHECK(add_check(report, txn_dates_in_period_check(
                                      trades.size(),
                                      [&](std::size_t i) -> std::optional<Date> {
                                        const auto& at = trades[i].transactionDateTime;
                                        return at ? new_york_date(*at) : std::nullopt;
                                      },
                                      *period)));
  }
  report.row_level.checked_rows = assembly.transactions.size();
  finalize_validation_report(report);

  EquitiesAccount account;
  account.maskedAccNumber = mask_account_number(tables.account);
  EquitiesHolder holder;
  holder.name = tables.holder_name.empty() ? std::string(kDefaultHolder) : std::move(tables.holder_name);
  account.profile = EquitiesProfile{EquitiesHolders{{std::move(holder)}}};
  EquitiesSummary summary;
  summary.investment.holdings.holding = std::move(assembly.holdings);
  summary.investmentValue = assembly.summary_cost_basis;
  summary.currentValue = assembly.summary_value;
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
