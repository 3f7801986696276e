/*
 * Writes the credit-card record. Each write_fields overload puts one struct's members into an
 * ObjectWriter in the order the output shows them, and nests the next struct by passing its member
 * to put, from account through holder and card down to single transactions. Enumerations reach the
 * output through the to_json overloads here. The whole account goes to write_account_fields, which
 * the other record kinds share.
 */
#include "models/card.hpp"

#include "error/error.hpp"
#include "models/writing.hpp"

namespace venra {

std::string_view to_json(CardType value) {
  // The switch names every enumerator, so the throw below is reached only by a value outside them,
  // such as one cast from an out-of-range integer; a new enumerator needs its own case or writing
  // it throws.
  switch (value) {
    case CardType::MASTER_CARD: return "MASTER_CARD";
    case CardType::VISA: return "VISA";
    case CardType::RUPAY: return "RUPAY";
    case CardType::OTHERS: return "OTHERS";
  }
  throw InternalError("unknown card type");
}

// A single comparison: any value other than YES is written "NO".
std::string_view to_json(CardPrimary value) { return value == CardPrimary::YES ? "YES" : "NO"; }

void write_fields(ObjectWriter& out, const Card& c) {
  // cardType, primary and maskedCardNumber go through put and are written on every card, even when
  // the masked number is empty; only issuedDate goes through put_if.
  out.put("cardType", c.cardType)
      .put("primary", c.primary)
      .put_if("issuedDate", c.issuedDate)
      .put("maskedCardNumber", c.maskedCardNumber);
}

void write_fields(ObjectWriter& out, const CardHolderCards& c) { out.put("card", c.card); }

void write_fields(ObjectWriter& out, const CardHolder& h) {
  out.put("name", h.name)
      .put_if("dob", h.dob)
      .put_if("mobile", h.mobile)
      .put_if("nominee", h.nominee)
      .put_if("landline", h.landline)
      .put_if("address", h.address)
      .put_if("email", h.email)
      .put_if("pan", h.pan)
      .put_if("ckycCompliance", h.ckycCompliance)
      .put_if("cards", h.cards);
}

void write_fields(ObjectWriter& out, const CardHolders& h) { out.put("holder", h.holder); }
void write_fields(ObjectWriter& out, const CardProfile& p) { out.put("holders", p.holders); }

// Every due goes through put_if, so an unread due stays absent here instead of becoming zero.
void write_fields(ObjectWriter& out, const PastDues& p) {
  out.put_if("overlimit", p.overlimit)
      .put_if("threeMonths", p.threeMonths)
      .put_if("twoMonths", p.twoMonths)
      .put_if("oneMonth", p.oneMonth);
}

void write_fields(ObjectWriter& out, const RewardPointsSummary& r) {
  // The five balances and defaultRewards are plain integers, written even when zero; the two
  // expiring counts are optional yet go through put, while earnedUnaccounted alone goes through
  // put_if.
  out.put("openingBalance", r.openingBalance)
      .put("earned", r.earned)
      .put("disbursed", r.disbursed)
      .put("adjustedLapsed", r.adjustedLapsed)
      .put("closingBalance", r.closingBalance)
      .put("expiringIn30Days", r.expiringIn30Days)
      .put("expiringIn60Days", r.expiringIn60Days)
      .put("defaultRewards", r.defaultRewards)
      .put_if("earnedUnaccounted", r.earnedUnaccounted);
}

void write_fields(ObjectWriter& out, const RewardProgram& r) {
  out.put("program", r.program).put("bonusPoints", r.bonusPoints);
}

void write_fields(ObjectWriter& out, const CardSummaryExtension& e) {
  // The owner breakdowns and rewardPrograms use put, so they are written even when nothing was
  // summed for them.
  out.put_if("cardProduct", e.cardProduct)
      .put_if("openingBalance", e.openingBalance)
      .put_if("paymentCredit", e.paymentCredit)
      .put_if("purchasesDebits", e.purchasesDebits)
      .put("ownerCreditBreakdown", e.ownerCreditBreakdown)
      .put("ownerDebitBreakdown", e.ownerDebitBreakdown)
      .put_if("pastDues", e.pastDues)
      .put_if("rewardPointsSummary", e.rewardPointsSummary)
      .put("rewardPrograms", e.rewardPrograms);
}

void write_fields(ObjectWriter& out, const CardSummary& s) {
  out.put_if("currentDue", s.currentDue)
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
      .put_if("venra", s.venra);
}

void write_fields(ObjectWriter& out, const CardTransactionExtension& e) {
  out.put_if("owner", e.owner).put_if("rewardPoints", e.rewardPoints);
}

void write_fields(ObjectWriter& out, const CardTransaction& t) {
  // The output order (txnId, txnType, txnDate, amount, and so on) is set by these calls, not by
  // the struct's size-driven layout; txnType, amount and narration are written on every row.
  out.put_if("txnId", t.txnId)
      .put("txnType", t.txnType)
      .put_if("txnDate", t.txnDate)
      .put("amount", t.amount)
      .put_if("valueDate", t.valueDate)
      .put("narration", t.narration)
      .put_if("statementDate", t.statementDate)
      .put_if("mcc", t.mcc)
      .put_if("maskedCardNumber", t.maskedCardNumber)
      .put_if("venra", t.venra);
}

void write_fields(ObjectWriter& out, const CardTransactionsExtension& e) {
  out.put_if("startDateDerived", e.startDateDerived).put_if("endDateDerived", e.endDateDerived);
}

void write_fields(ObjectWriter& out, const CardTransactions& t) {
  out.put_if("startDate", t.startDate)
      .put_if("endDate", t.endDate)
      .put("transaction", t.transaction)
      .put_if("venra", t.venra);
}

void write_fields(ObjectWriter& out, const CardMetadata& m) {
  out.put_if("institutionName", m.institutionName)
      .put_if("aan", m.aan)
      .put_if("generatedDate", m.generatedDate)
      .put_if("generatedDateDerived", m.generatedDateDerived)
      .put_if("dateOnlyPaths", m.dateOnlyPaths);
}

void write_fields(ObjectWriter& out, const CreditCardAccount& account) { write_account_fields(out, account); }

}  // namespace venra
