/*
 * Writes the broker record and holds its trades compactly. Enumerations are named through a table
 * lookup, name_of. Trades keep repeated texts in SharedText and figures in PackedDecimal, and the
 * trade writer turns each back into the optional text or Decimal it stands for, so the output
 * reads as plain optionals. The account goes to the shared write_account_fields.
 */
#include "models/equities.hpp"

#include <array>

#include "error/error.hpp"
#include "models/writing.hpp"

namespace venra {
namespace {

// The enumerator's underlying value indexes the table, so each table must list names in
// declaration order; for example, DIVIDEND is 4 and names[4] is "DIVIDEND". A value at or past N
// throws, as does an enumerator added without a name, while a reordered table silently writes
// wrong names.
template <std::size_t N, class E>
std::string_view name_of(const std::array<std::string_view, N>& names, E value) {
  const auto index = static_cast<std::size_t>(value);
  if (index >= N) throw InternalError("enumeration value without a written form");
  return names[index];
}

}  // namespace

std::string_view to_json(Exchange value) { return name_of(std::array<std::string_view, 3>{"BSE", "NSE", "OTHERS"}, value); }
std::string_view to_json(EquityCategory value) {
  return name_of(std::array<std::string_view, 3>{"EQUITY", "EQUITY_DERIVATIVES", "CURRENCY_DERIVATIVES"}, value);
}
std::string_view to_json(InstrumentType value) {
  return name_of(std::array<std::string_view, 2>{"OPTIONS", "FUTURES"}, value);
}
std::string_view to_json(OptionType value) { return name_of(std::array<std::string_view, 2>{"CALL", "PUT"}, value); }
std::string_view to_json(EquityTransactionType value) {
  return name_of(
      std::array<std::string_view, 7>{"BUY", "SELL", "BONUS", "SPLIT", "DIVIDEND", "RIGHTS", "OTHERS"}, value);
}
std::string_view to_json(ShareHolderEquityType value) {
  return name_of(std::array<std::string_view, 6>{"COMMON_STOCK", "PREFERED_STOCK", "ADDITIONAL_PAID_IN_CAPITAL",
                                                 "CONTRIBUTED_SURPLUS", "RETAINED_EARNING", "OTHERS"},
                 value);
}

// The holder, summary and transactions extensions all pass through this overload, which writes
// nothing.
void write_fields(ObjectWriter&, const EquitiesExtension&) {}

void write_fields(ObjectWriter& out, const EquitiesHolder& h) {
  out.put("name", h.name)
      .put_if("dob", h.dob)
      .put_if("mobile", h.mobile)
      .put_if("nominee", h.nominee)
      .put_if("dematId", h.dematId)
      .put_if("landline", h.landline)
      .put_if("address", h.address)
      .put_if("email", h.email)
      .put_if("pan", h.pan)
      .put_if("ckycCompliance", h.ckycCompliance)
      .put_if("venra", h.venra);
}

void write_fields(ObjectWriter& out, const EquitiesHolders& h) { out.put("holder", h.holder); }
void write_fields(ObjectWriter& out, const EquitiesProfile& p) { out.put("holders", p.holders); }

void write_fields(ObjectWriter& out, const EquityHoldingExtension& e) {
  out.put_if("openingBalance", e.openingBalance)
      .put_if("closingBalance", e.closingBalance)
      .put_if("periodInvestedValue", e.periodInvestedValue)
      .put_if("periodRealizedValue", e.periodRealizedValue)
      .put_if("periodBuyUnits", e.periodBuyUnits)
      .put_if("periodSellUnits", e.periodSellUnits)
      .put_if("periodBuyCount", e.periodBuyCount)
      .put_if("periodSellCount", e.periodSellCount);
}

void write_fields(ObjectWriter& out, const EquityHolding& h) {
  // issuerName, isin and units go through put and are written on every holding.
  out.put("issuerName", h.issuerName)
      .put("isin", h.isin)
      .put("units", h.units)
      .put_if("investmentDateTime", h.investmentDateTime)
      .put_if("rate", h.rate)
      .put_if("lastTradedPrice", h.lastTradedPrice)
      .put_if("description", h.description)
      .put_if("venra", h.venra);
}

void write_fields(ObjectWriter& out, const EquitiesHoldings& h) { out.put_if("type", h.type).put("holding", h.holding); }
void write_fields(ObjectWriter& out, const EquitiesInvestment& i) { out.put("holdings", i.holdings); }

void write_fields(ObjectWriter& out, const EquitiesSummary& s) {
  out.put("investment", s.investment)
      .put_if("investmentValue", s.investmentValue)
      .put_if("currentValue", s.currentValue)
      .put_if("venra", s.venra);
}

namespace {

// An absent packed figure becomes an absent Decimal, so put_if handles it as it would a plain
// optional.
std::optional<Decimal> unpacked(const std::optional<PackedDecimal>& figure) {
  if (!figure) return std::nullopt;
  return figure->value();
}

}  // namespace

// Splits the mantissa into three 32-bit words, each cast keeping the low 32 bits of its shift. For
// example, a mantissa of 2^32 + 5 gives low_ 5, middle_ 1 and high_ 0. Scale and sign are stored
// alongside.
PackedDecimal::PackedDecimal(const Decimal& value)
    : low_(static_cast<std::uint32_t>(value.mantissa())),
      middle_(static_cast<std::uint32_t>(value.mantissa() >> 32)),
      high_(static_cast<std::uint32_t>(value.mantissa() >> 64)),
      scale_(static_cast<std::uint8_t>(value.scale())),
      negative_(value.is_negative()) {}

// Reverses the constructor: high_ is shifted by 64 and middle_ by 32, then all three are ORed
// together.
Decimal PackedDecimal::value() const {
  const Decimal::Mantissa mantissa =
      (static_cast<Decimal::Mantissa>(high_) << 64) | (static_cast<Decimal::Mantissa>(middle_) << 32) | low_;
  // Every part came from a Decimal, whose mantissa never passes 96 bits.
  return *Decimal::from_parts(mantissa, scale_, negative_);
}

// The text is moved into one shared const string; copies of this object share that string.
SharedText::SharedText(std::string text) : text_(std::make_shared<const std::string>(std::move(text))) {}

// Only a default-constructed SharedText reads as absent; an empty string passed to the constructor
// is present.
std::optional<std::string_view> SharedText::view() const {
  if (!text_) return std::nullopt;
  return std::string_view(*text_);
}

void write_fields(ObjectWriter& out, const EquityTransaction& t) {
  // txnId, type and units are always written. units is never optional, so it is unpacked with
  // value(); the other figures go through unpacked and the texts through view().
  out.put("txnId", t.txnId)
      .put_if("orderId", t.orderId.view())
      .put_if("tradeId", t.tradeId.view())
      .put_if("companyName", t.companyName.view())
      .put_if("symbol", t.symbol.view())
      .put_if("transactionDateTime", t.transactionDateTime)
      .put_if("exchange", t.exchange)
      .put_if("isin", t.isin.view())
      .put_if("equityCategory", t.equityCategory)
      .put_if("instrumentType", t.instrumentType)
      .put_if("optionType", t.optionType)
      .put_if("strikePrice", unpacked(t.strikePrice))
      .put_if("narration", t.narration.view())
      .put_if("rate", unpacked(t.rate))
      .put_if("totalCharge", unpacked(t.totalCharge))
      .put_if("tradeValue", unpacked(t.tradeValue))
      .put("type", t.type)
      .put_if("shareHolderEquityType", t.shareHolderEquityType)
      .put("units", t.units.value())
      .put_if("otherCharges", unpacked(t.otherCharges));
}

void write_fields(ObjectWriter& out, const EquityTransactions& t) {
  out.put_if("startDate", t.startDate)
      .put_if("endDate", t.endDate)
      .put("transaction", t.transaction)
      .put_if("venra", t.venra);
}

void write_fields(ObjectWriter& out, const EquitiesAccount& account) { write_account_fields(out, account); }

}  // namespace venra
