// "Financial Instrument Information": one row per instrument, its symbol and
// former names, its description and its security id.
#include "intl_stocks/ibkr/statement.hpp"

namespace venra::ibkr {
namespace {

enum : std::size_t { kSymbols, kDescription, kSecurityId, kListing };
// "AAPL, AAPL.OLD": the symbol, then its former names. Other asset categories
// print no Security ID.
constexpr std::array<Column, 4> kColumns = {
    {{"Symbol", 3}, {"Description", 4}, {"Security ID", 6, false}, {"Listing Exch", 7, false}}};

// The currency a share trades in on the exchanges the statement names as a
// listing: what tells one listing of a symbol from another ("SAP" on IBIS in
// euros, on NYSE the ADR in dollars). An exchange not here tells nothing.
struct ExchangeCurrency {
  std::string_view exchange;
  std::string_view currency;
};
constexpr std::array<ExchangeCurrency, 21> kExchangeCurrencies = {{
    {"NYSE", "USD"}, {"NASDAQ", "USD"}, {"ARCA", "USD"},  {"AMEX", "USD"},  {"BATS", "USD"}, {"IEX", "USD"},
    {"PINK", "USD"}, {"IBIS", "EUR"},   {"FWB", "EUR"},   {"SBF", "EUR"},   {"AEB", "EUR"},  {"BVME", "EUR"},
    {"BM", "EUR"},   {"LSE", "GBP"},    {"SEHK", "HKD"},  {"EBS", "CHF"},   {"TSEJ", "JPY"}, {"TSE", "CAD"},
    {"ASX", "AUD"},  {"SGX", "SGD"},    {"NSE", "INR"},
}};

std::string_view listing_currency(std::string_view exchange) {
  for (const auto& [name, currency] : kExchangeCurrencies) {
    if (name == exchange) return currency;
  }
  return {};
}

}  // namespace

const std::span<const Column> kInstrumentColumns = kColumns;

std::vector<std::string_view> split_at(std::string_view text, char separator) {
  std::vector<std::string_view> pieces;
  for (;;) {
    const std::size_t at = text.find(separator);
    pieces.push_back(text.substr(0, at));
    if (at == std::string_view::npos) return pieces;
    text.remove_prefix(at + 1);
  }
}

Status read_instrument_row(Tables& tables, const Record& record) {
  const SectionColumns& columns = tables.instrument_columns;
  VENRA_TRY(const std::string_view symbols, record.text(columns, kSymbols));
  VENRA_TRY(const std::string_view description, record.text(columns, kDescription));
  VENRA_TRY(const std::string_view security_id, record.text(columns, kSecurityId));
  std::vector<std::string_view> aliases = split_at(symbols, ',');
  for (auto& alias : aliases) alias = trim(alias);
  VENRA_TRY(const std::string_view listing, record.text(columns, kListing));
  InstrumentInfo info{std::string(aliases.front()), std::string(description), std::string(security_id),
                      std::string(listing_currency(trim(listing)))};
  tables.listings[info.symbol].push_back(info);
  for (std::string_view alias : aliases) {
    if (!alias.empty()) tables.instruments.insert_or_assign(std::string(alias), info);
  }
  return {};
}

}  // namespace venra::ibkr
