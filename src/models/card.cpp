#include "models/card.hpp"

#include "error/error.hpp"
#include "models/writing.hpp"

namespace venra {

std::string_view to_json(CardType value) {
  switch (value) {
    case CardType::MASTER_CARD: return "MASTER_CARD";
    case CardType::VISA: return "VISA";
    case CardType::RUPAY: return "RUPAY";
    case CardType::OTHERS: return "OTHERS";
  }
  throw InternalError("unknown card type");
}

std::string_view to_json(CardPrimary value) { return value == CardPrimary::YES ? "YES" : "NO"; }

JsonValue to_json(const Card& c) {
  return ObjectWriter()
      .put("cardType", c.cardType)
      .put("primary", c.primary)
      .put_if("issuedDate", c.issuedDate)
      .put("maskedCardNumber", c.maskedCardNumber)
      .take();
}

JsonValue to_json(const CardHolderCards& c) { return ObjectWriter().put("card", c.card).take(); }

JsonValue to_json(const CardHolder& h) {
  return ObjectWriter()
      .put("name", h.name)
      .put_if("dob", h.dob)
      .put_if("mobile", h.mobile)
      .put_if("nominee", h.nominee)
      .put_if("landline", h.landline)
      .put_if("address", h.address)
      .put_if("email", h.email)
      .put_if("pan", h.pan)
      .put_if("ckycCompliance", h.ckycCompliance)
      .put_if("cards", h.cards)
      .take();
}

JsonValue to_json(const CardHolders& h) { return ObjectWriter().put("holder", h.holder).take(); }
JsonValue to_json(const CardProfile& p) { return ObjectWriter().put("holders", p.holders).take(); }

JsonValue to_json(const PastDues& p) {
  return ObjectWriter()
      .put("overlimit", p.overlimit)
      .put("threeMonths", p.threeMonths)
      .put("twoMonths", p.twoMonths)
      .put("oneMonth", p.oneMonth)
      .take();
}

JsonValue to_json(const RewardPointsSummary& r) {
  auto or_null = [](const std::optional<std::int32_t>& v) { return v ? JsonValue(*v) : JsonValue(); };
  return ObjectWriter()
      .put("openingBalance", r.openingBalance)
      .put("earned", r.earned)
      .put("disbursed", r.disbursed)
      .put("adjustedLapsed", r.adjustedLapsed)
      .put("closingBalance", r.closingBalance)
      .put("expiringIn30Days", or_null(r.expiringIn30Days))
      .put("expiringIn60Days", or_null(r.expiringIn60Days))
      .put("defaultRewards", r.defaultRewards)
      .put_if("earnedUnaccounted", r.earnedUnaccounted)
      .take();
}

JsonValue to_json(const RewardProgram& r) {
  return ObjectWriter().put("program", r.program).put("bonusPoints", r.bonusPoints).take();
}

JsonValue to_json(const std::map<std::string, double>& breakdown) {
  ObjectWriter w;
  for (const auto& [owner, sum] : breakdown) w.put(owner, number_value(sum));
  return w.take();
}

JsonValue to_json(const CardSummaryExtension& e) {
  return ObjectWriter()
      .put_if("cardProduct", e.cardProduct)
      .put_if("openingBalance", e.openingBalance)
      .put_if("paymentCredit", e.paymentCredit)
      .put_if("purchasesDebits", e.purchasesDebits)
      .put("ownerCreditBreakdown", to_json(e.ownerCreditBreakdown))
      .put("ownerDebitBreakdown", to_json(e.ownerDebitBreakdown))
      .put_if("pastDues", e.pastDues)
      .put_if("rewardPointsSummary", e.rewardPointsSummary)
      .put("rewardPrograms", e.rewardPrograms)
      .take();
}

JsonValue to_json(const CardSummary& s) {
  return ObjectWriter()
      .put_if("currentDue", s.currentDue)
      .put_if("lastStatementDate", s.lastStatementDate)
      .put_if("dueDate", s.dueDate)
      .put_if("previousDueAmount", s.previousDueAmount)
      .put_if("totalDueAmount", s.totalDueAmount)
      .put_if("minDueAmount", s.minDueAmount)
      .put_if("creditLimit", s.creditLimit)
      .put_if("cashLimit", s.cashLimit)
      .put_if("availableCredit", s.availableCredit)
      .put_if("loyaltyPoints", s.loyaltyPoints)
      .put_if("financeCharges", s.financeCharges)
      .put_if("venra", s.venra)
      .take();
}

JsonValue to_json(const CardTransactionExtension& e) {
  return ObjectWriter().put_if("owner", e.owner).put_if("rewardPoints", e.rewardPoints).take();
}

JsonValue to_json(const CardTransaction& t) {
  return ObjectWriter()
      .put_if("txnId", t.txnId)
      .put("txnType", t.txnType)
      .put_if("txnDate", t.txnDate)
      .put("amount", t.amount)
      .put_if("valueDate", t.valueDate)
      .put("narration", t.narration)
      .put_if("statementDate", t.statementDate)
      .put_if("mcc", t.mcc)
      .put_if("maskedCardNumber", t.maskedCardNumber)
      .put_if("venra", t.venra)
      .take();
}

JsonValue to_json(const CardTransactionsExtension& e) {
  return ObjectWriter().put_if("startDateDerived", e.startDateDerived).put_if("endDateDerived", e.endDateDerived).take();
}

JsonValue to_json(const CardTransactions& t) {
  return ObjectWriter()
      .put_if("startDate", t.startDate)
      .put_if("endDate", t.endDate)
      .put("transaction", t.transaction)
      .put_if("venra", t.venra)
      .take();
}

JsonValue to_json(const CardMetadata& m) {
  return ObjectWriter()
      .put_if("institutionName", m.institutionName)
      .put_if("aan", m.aan)
      .put_if("generatedDate", m.generatedDate)
      .put_if("generatedDateDerived", m.generatedDateDerived)
      .put_if("dateOnlyPaths", m.dateOnlyPaths)
      .take();
}

JsonValue credit_card_account_to_json(const CreditCardAccount& account) { return account_to_json(account, JsonValue(account.type)); }

}  // namespace venra
