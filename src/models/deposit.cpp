/*
 * Writes the bank-account record and the enumerations the record kinds share. The to_json
 * overloads give each enumerator its output spelling, and each write_fields overload puts one
 * struct's members into an ObjectWriter, calling down from account to profile, summary and
 * transactions. The account itself goes to write_account_fields, which the card and broker records
 * use as well.
 */
#include "models/deposit.hpp"

#include "error/error.hpp"
#include "models/writing.hpp"

namespace venra {

// Two-valued enumerations use one comparison, so any value other than the one tested comes out
// under the other name.
std::string_view to_json(TransactionType value) { return value == TransactionType::CREDIT ? "CREDIT" : "DEBIT"; }

std::string_view to_json(TransactionMode value) {
  // A new TransactionMode enumerator needs a case here; without one, writing it reaches the throw
  // below.
  switch (value) {
    case TransactionMode::CASH: return "CASH";
    case TransactionMode::ATM: return "ATM";
    case TransactionMode::CARD: return "CARD";
    case TransactionMode::UPI: return "UPI";
    case TransactionMode::FT: return "FT";
    case TransactionMode::OTHERS: return "OTHERS";
  }
  throw InternalError("unknown transaction mode");
}

std::string_view to_json(DepositHoldersType value) { return value == DepositHoldersType::SINGLE ? "SINGLE" : "JOINT"; }
std::string_view to_json(NomineeStatus value) {
  // The enumerator is spelled with an underscore, but the written value uses a hyphen, matching
  // what the card and broker holders write.
  return value == NomineeStatus::REGISTERED ? "REGISTERED" : "NOT-REGISTERED";
}
std::string_view to_json(DepositAccountType value) { return value == DepositAccountType::SAVINGS ? "SAVINGS" : "CURRENT"; }
std::string_view to_json(DepositFacility value) { return value == DepositFacility::OD ? "OD" : "CC"; }
std::string_view to_json(DepositAccountStatus value) {
  return value == DepositAccountStatus::ACTIVE ? "ACTIVE" : "INACTIVE";
}

void write_fields(ObjectWriter& out, const DepositHolderExtension& e) { out.put_if("customerId", e.customerId); }

void write_fields(ObjectWriter& out, const DepositHolder& h) {
  out.put("name", h.name)
      .put_if("dob", h.dob)
      .put_if("mobile", h.mobile)
      .put_if("nominee", h.nominee)
      .put_if("landline", h.landline)
      .put_if("address", h.address)
      .put_if("email", h.email)
      .put_if("pan", h.pan)
      .put_if("ckycCompliance", h.ckycCompliance)
      .put_if("venra", h.venra);
}

// The holding type is always written, SINGLE by default.
void write_fields(ObjectWriter& out, const DepositHolders& h) { out.put("type", h.type).put("holder", h.holder); }

void write_fields(ObjectWriter& out, const DepositProfile& p) { out.put("holders", p.holders); }

void write_fields(ObjectWriter& out, const PendingAmount& p) {
  out.put_if("transactionType", p.transactionType).put("amount", p.amount);
}

void write_fields(ObjectWriter& out, const DepositSummaryExtension& e) {
  out.put_if("openingBalance", e.openingBalance).put_if("accountProduct", e.accountProduct);
}

void write_fields(ObjectWriter& out, const DepositSummary& s) {
  // currentBalance is the one summary member always written; pending goes through put_if, and when
  // present its amount is always included.
  out.put_if("pending", s.pending)
      .put("currentBalance", s.currentBalance)
      .put_if("currency", s.currency)
      .put_if("exchgeRate", s.exchgeRate)
      .put_if("balanceDateTime", s.balanceDateTime)
      .put_if("type", s.type)
      .put_if("branch", s.branch)
      .put_if("facility", s.facility)
      .put_if("ifscCode", s.ifscCode)
      .put_if("micrCode", s.micrCode)
      .put_if("openingDate", s.openingDate)
      .put_if("currentOdLimit", s.currentOdLimit)
      .put_if("drawingLimit", s.drawingLimit)
      .put_if("status", s.status)
      .put_if("venra", s.venra);
}

void write_fields(ObjectWriter& out, const DepositTransaction& t) {
  // type, amount and narration are written on every row. currentBalance stays optional, so a blank
  // balance cell is passed through as absent rather than filled in.
  out.put("type", t.type)
      .put_if("mode", t.mode)
      .put("amount", t.amount)
      .put_if("currentBalance", t.currentBalance)
      .put_if("transactionTimestamp", t.transactionTimestamp)
      .put_if("valueDate", t.valueDate)
      .put_if("txnId", t.txnId)
      .put("narration", t.narration)
      .put_if("reference", t.reference);
}

void write_fields(ObjectWriter& out, const DepositTransactionsExtension& e) { out.put_if("reordered", e.reordered); }

void write_fields(ObjectWriter& out, const DepositTransactions& t) {
  out.put_if("startDate", t.startDate)
      .put_if("endDate", t.endDate)
      .put("transaction", t.transaction)
      .put_if("venra", t.venra);
}

// The deposit and broker records both use this metadata writer, since both alias AccountMetadata.
void write_fields(ObjectWriter& out, const AccountMetadata& m) {
  out.put_if("institutionName", m.institutionName)
      .put_if("generatedDate", m.generatedDate)
      .put_if("generatedDateDerived", m.generatedDateDerived)
      .put_if("dateOnlyPaths", m.dateOnlyPaths);
}

void write_fields(ObjectWriter& out, const DepositAccount& account) { write_account_fields(out, account); }

}  // namespace venra
