/*
 * Turns the mutual-fund record into ObjectWriter calls. Each enumeration maps to its output text
 * through name_of, which indexes a text array by the enumerator's integer value. Each record
 * struct has a write_fields overload that passes its members to the writer by key. Optional
 * members go through put_if and plain members through put, while nested structs and lists are
 * handed over whole. The account overload leaves its members to write_account_fields.
 */
#include "models/mutual_funds.hpp"

#include <array>

#include "error/error.hpp"
#include "models/writing.hpp"

namespace venra {
namespace {

// The array must list the texts in the enumeration's declaration order, because the enumerator's
// integer value is the index.
template <std::size_t N, class E>
std::string_view name_of(const std::array<std::string_view, N>& names, E value) {
  const auto index = static_cast<std::size_t>(value);
  // An integer outside the array, such as one cast into the enumeration, throws rather than
  // reading past the end. An enumerator appended without extending the array throws here. One
  // inserted mid-enumeration silently shifts every later text instead.
  if (index >= N) throw InternalError("enumeration value without a written form");
  return names[index];
}

// 20 texts, one for each MutualFundTransactionCategory enumerator, in the same order, with UNKNOWN
// last.
constexpr std::array<std::string_view, 20> kTransactionCategories = {
    "PURCHASE",       "PURCHASE_SIP", "REDEMPTION", "SWITCH_IN",         "SWITCH_OUT",
    "SWITCH_IN_MERGER", "SWITCH_OUT_MERGER", "STP_IN", "STP_OUT",         "DIVIDEND_PAYOUT",
    "DIVIDEND_REINVEST", "STT_TAX",    "STAMP_DUTY_TAX", "TDS_TAX",         "MISC",
    "GIFT_IN",        "GIFT_OUT",     "SEGREGATION", "REVERSAL",          "UNKNOWN"};

// 38 texts in the order of SchemeCategory's 38 enumerators. A new category must be added at the
// same position in both lists.
constexpr std::array<std::string_view, 38> kSchemeCategories = {
    "MULTI_CAP_FUND",
    "LARGE_CAP_FUND",
    "LARGE_AND_MID_CAP_FUND",
    "MIDCAP_FUND",
    "SMALL_CAP_FUND",
    "DIVIDEND_YIELD_FUND",
    "VALUE_FUND",
    "CONTRA_FUND",
    "FOCUSED_FUND",
    "SECTORAL_OR_THEMATIC",
    "ELSS",
    "OVERNIGHT_FUND",
    "LIQUID_FUND",
    "ULTRA_SHORT_DURATION_FUND",
    "LOW_DURATION_FUND",
    "MONEY_MARKET_FUND",
    "SHORT_DURATION_FUND",
    "MEDIUM_DURATION_FUND",
    "MEDIUM_TO_LONG_DURATION_FUND",
    "LONG_DURATION_FUND",
    "DYNAMIC_BOND",
    "CORPORATE_BOND_FUND",
    "CREDIT_RISK_FUND",
    "BANKING_AND_PSU_FUND",
    "GILT_FUND",
    "GILT_FUND_WITH10_YEAR_CONSTANT_DURATION",
    "FLOATER_FUND",
    "CONSERVATIVE_HYBRID_FUND",
    "BALANCED_HYBRID_FUND",
    "AGGRESSIVE_HYBRID_FUND",
    "DYNAMIC_ASSET_ALLOCATION_OR_BALANCED_ADVANTAGE",
    "MULTI_ASSET_ALLOCATION",
    "ARBITRAGE_FUND",
    "EQUITY_SAVINGS",
    "RETIREMENT_FUND",
    "CHILDRENS_FUND",
    "INDEX_FUNDS_OR_ETFS",
    "FOFS_OVERSEAS_OR_DOMESTIC"};

}  // namespace

// The small enumerations build their arrays inline. Each array's length equals its enumerator
// count, so every declared value has a text.
std::string_view to_json(MutualFundsHoldersType value) {
  return name_of(std::array<std::string_view, 2>{"SOLE", "JOINT"}, value);
}
std::string_view to_json(MutualFundsNomineeStatus value) {
  return name_of(std::array<std::string_view, 2>{"REGISTERED", "NOT_REGISTERED"}, value);
}
// DEMAT and PHYSICAL map to indices 0 and 1.
std::string_view to_json(HoldingMode value) { return name_of(std::array<std::string_view, 2>{"DEMAT", "PHYSICAL"}, value); }
std::string_view to_json(SchemePlan value) { return name_of(std::array<std::string_view, 2>{"DIRECT", "REGULAR"}, value); }
std::string_view to_json(FundType value) {
  return name_of(std::array<std::string_view, 5>{"EQUITY", "DEBT", "HYBRID", "SOLUTION_ORIENTED_SCHEMES", "OTHERS"},
                 value);
}
std::string_view to_json(SchemeOption value) {
  return name_of(std::array<std::string_view, 3>{"REINVEST", "PAYOUT", "GROWTH_TYPE"}, value);
}
std::string_view to_json(SchemeType value) {
  return name_of(std::array<std::string_view, 5>{"EQUITY_SCHEMES", "DEBT_SCHEMES", "HYBRID_SCHEMES",
                                                 "SOLUTION_ORIENTED_SCHEMES", "OTHER_SCHEMES"},
                 value);
}
std::string_view to_json(MutualFundTransactionType value) {
  return name_of(std::array<std::string_view, 3>{"BUY", "SELL", "OTHERS"}, value);
}
// Both long lists share name_of with the inline arrays, so an out-of-range value fails the same
// way.
std::string_view to_json(MutualFundTransactionCategory value) { return name_of(kTransactionCategories, value); }
std::string_view to_json(SchemeCategory value) { return name_of(kSchemeCategories, value); }

// name is the holder's only member passed through put. Every other member is optional and goes
// through put_if, in the order listed.
void write_fields(ObjectWriter& out, const MutualFundsHolder& h) {
  out.put("name", h.name)
      .put_if("dob", h.dob)
      .put_if("mobile", h.mobile)
      .put_if("nominee", h.nominee)
      .put_if("dematId", h.dematId)
      .put_if("landline", h.landline)
      .put_if("address", h.address)
      .put_if("email", h.email)
      .put_if("pan", h.pan)
      .put_if("ckycCompliance", h.ckycCompliance);
}

// The holders type is optional, but the holder list is always passed, even when empty.
void write_fields(ObjectWriter& out, const MutualFundsHolders& h) {
  out.put_if("type", h.type).put("holder", h.holder);
}
void write_fields(ObjectWriter& out, const MutualFundsProfile& p) { out.put("holders", p.holders); }

// The totals and texts are optional. The four period figures and openingBalance are plain members
// and are always passed.
void write_fields(ObjectWriter& out, const MutualFundHoldingExtension& e) {
  out.put_if("schemeName", e.schemeName)
      .put_if("totalInvested", e.totalInvested)
      .put_if("currentValue", e.currentValue)
      .put_if("unrealizedPl", e.unrealizedPl)
      .put("periodBuyUnits", e.periodBuyUnits)
      .put("periodSellUnits", e.periodSellUnits)
      .put("periodBuyCount", e.periodBuyCount)
      .put("periodSellCount", e.periodSellCount)
      .put("openingBalance", e.openingBalance)
      .put_if("navDate", e.navDate)
      .put_if("nominees", e.nominees)
      .put_if("advisor", e.advisor)
      .put_if("kyc", e.kyc)
      .put_if("panKyc", e.panKyc);
}

// The ten identifying texts and mode are optional. The six unit and price quantities are plain
// Decimals and are always passed. The venra extension comes last.
void write_fields(ObjectWriter& out, const MutualFundHolding& h) {
  out.put_if("amc", h.amc)
      .put_if("registrar", h.registrar)
      .put_if("schemeCode", h.schemeCode)
      .put_if("isin", h.isin)
      .put_if("ucc", h.ucc)
      .put_if("amfiCode", h.amfiCode)
      .put_if("folioNo", h.folioNo)
      .put_if("dividendType", h.dividendType)
      .put_if("fatcaStatus", h.fatcaStatus)
      .put_if("mode", h.mode)
      .put("units", h.units)
      .put("closingUnits", h.closingUnits)
      .put("lienUnits", h.lienUnits)
      .put("rate", h.rate)
      .put("nav", h.nav)
      .put("lockingUnits", h.lockingUnits)
      .put_if("venra", h.venra);
}

void write_fields(ObjectWriter& out, const MutualFundsHoldings& h) { out.put("holding", h.holding); }
void write_fields(ObjectWriter& out, const MutualFundsInvestment& i) { out.put("holdings", i.holdings); }

// Every member is plain, so the summary always carries both values and its investment block.
void write_fields(ObjectWriter& out, const MutualFundsSummary& s) {
  out.put("investmentValue", s.investmentValue)
      .put("currentValue", s.currentValue)
      .put("investment", s.investment);
}

// units carries its sign and fees is plain, so both are always passed. The timestamp, category,
// dividend rate and folio depend on the row.
void write_fields(ObjectWriter& out, const MutualFundTransactionExtension& e) {
  out.put("units", e.units)
      .put("fees", e.fees)
      .put_if("transactionDateTime", e.transactionDateTime)
      .put_if("transactionCategory", e.transactionCategory)
      .put_if("dividendRate", e.dividendRate)
      .put_if("folioNo", e.folioNo);
}

// amount, closingUnits, lienUnits and nav are the only plain members. Every date, code and
// enumeration here is optional.
void write_fields(ObjectWriter& out, const MutualFundTransaction& t) {
  out.put_if("txnId", t.txnId)
      .put_if("amc", t.amc)
      .put_if("registrar", t.registrar)
      .put_if("schemeCode", t.schemeCode)
      .put_if("schemePlan", t.schemePlan)
      .put_if("isin", t.isin)
      .put_if("amfiCode", t.amfiCode)
      .put_if("fundType", t.fundType)
      .put_if("schemeOption", t.schemeOption)
      .put_if("schemeTypes", t.schemeTypes)
      .put_if("schemeCategory", t.schemeCategory)
      .put_if("ucc", t.ucc)
      .put("amount", t.amount)
      .put("closingUnits", t.closingUnits)
      .put("lienUnits", t.lienUnits)
      .put("nav", t.nav)
      .put_if("navDate", t.navDate)
      .put_if("type", t.type)
      .put_if("orderDate", t.orderDate)
      .put_if("executionDate", t.executionDate)
      .put_if("lockInFlag", t.lockInFlag)
      .put_if("lockInDays", t.lockInDays)
      .put_if("mode", t.mode)
      .put_if("narration", t.narration)
      .put_if("venra", t.venra);
}

// The period dates are optional, and the transaction list is passed even when empty.
void write_fields(ObjectWriter& out, const MutualFundTransactions& t) {
  out.put_if("startDate", t.startDate)
      .put_if("endDate", t.endDate)
      .put("transaction", t.transaction);
}

// All three metadata members are optional and go through put_if.
void write_fields(ObjectWriter& out, const MutualFundsMetadata& m) {
  out.put_if("generatedDate", m.generatedDate)
      .put_if("generatedDateDerived", m.generatedDateDerived)
      .put_if("dateOnlyPaths", m.dateOnlyPaths);
}

// Unlike the overloads above, the account does not list its members here; it hands the whole
// record to write_account_fields.
void write_fields(ObjectWriter& out, const MutualFundsAccount& account) { write_account_fields(out, account); }

}  // namespace venra
