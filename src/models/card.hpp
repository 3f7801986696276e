// The credit-card record, shaped after the rebit credit-card account, with the
// system's own figures (reward points, owner breakdowns, past dues) in
// extension objects that the rebit schema drops.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/dates.hpp"
#include "base/decimal.hpp"
#include "models/deposit.hpp"

namespace venra {

class ObjectWriter;

enum class CardType : std::uint8_t { MASTER_CARD, VISA, RUPAY, OTHERS };
enum class CardPrimary : std::uint8_t { YES, NO };

// The enumeration values as the output writes them.
std::string_view to_json(CardType value);
std::string_view to_json(CardPrimary value);

struct Card {
  CardType cardType = CardType::OTHERS;
  CardPrimary primary = CardPrimary::YES;
  std::optional<Date> issuedDate;
  std::string maskedCardNumber;
};

struct CardHolderCards {
  std::vector<Card> card;
};

struct CardHolder {
  std::string name;
  std::optional<Date> dob;
  std::optional<std::string> mobile;
  std::optional<NomineeStatus> nominee;
  std::optional<std::string> landline;
  std::optional<std::string> address;
  std::optional<std::string> email;
  std::optional<std::string> pan;
  std::optional<bool> ckycCompliance;
  std::optional<CardHolderCards> cards;
};

struct CardHolders {
  std::vector<CardHolder> holder;
};

struct CardProfile {
  CardHolders holders;
};

// Each absent only when the statement printed it and it did not read ("N/A"):
// a zero there would pass for a due the statement never showed.
struct PastDues {
  std::optional<Decimal> overlimit;
  std::optional<Decimal> threeMonths;
  std::optional<Decimal> twoMonths;
  std::optional<Decimal> oneMonth;
};

struct RewardPointsSummary {
  std::int32_t openingBalance = 0;
  std::int32_t earned = 0;
  std::int32_t disbursed = 0;
  std::int32_t adjustedLapsed = 0;
  std::int32_t closingBalance = 0;
  std::optional<std::int32_t> expiringIn30Days;  // written as null when absent
  std::optional<std::int32_t> expiringIn60Days;  // written as null when absent
  std::int32_t defaultRewards = 0;
  std::optional<std::int32_t> earnedUnaccounted;
};

struct RewardProgram {
  std::string program;
  std::int32_t bonusPoints = 0;
};

struct CardSummaryExtension {
  std::optional<std::string> cardProduct;
  std::optional<Decimal> openingBalance;
  std::optional<Decimal> paymentCredit;
  std::optional<Decimal> purchasesDebits;
  // Sums per card owner, kept as doubles: they are running float totals, not
  // amounts the statement prints.
  std::map<std::string, double> ownerCreditBreakdown;
  std::map<std::string, double> ownerDebitBreakdown;
  std::optional<PastDues> pastDues;
  std::optional<RewardPointsSummary> rewardPointsSummary;
  std::vector<RewardProgram> rewardPrograms;
};

struct CardSummary {
  std::optional<Decimal> currentDue;
  std::optional<Date> lastStatementDate;
  std::optional<Date> dueDate;
  std::optional<Decimal> previousDueAmount;
  std::optional<Decimal> totalDueAmount;
  std::optional<Decimal> minDueAmount;
  std::optional<Decimal> creditLimit;
  std::optional<Decimal> cashLimit;
  std::optional<Decimal> availableCredit;
  std::optional<std::int32_t> loyaltyPoints;
  std::optional<Decimal> financeCharges;
  std::optional<CardSummaryExtension> venra;
};

struct CardTransactionExtension {
  std::optional<std::string> owner;
  std::optional<std::int32_t> rewardPoints;
};

// Fields are laid out widest alignment first, the small ones packed at the
// end: a long export holds one of these per row while its output is built,
// and the order written out is the writer's, not this one.
struct CardTransaction {
  Decimal amount;
  std::optional<UtcDateTime> txnDate;
  std::optional<std::string> txnId;
  std::string narration;
  std::optional<std::string> mcc;
  std::optional<std::string> maskedCardNumber;
  std::optional<CardTransactionExtension> venra;
  std::optional<Date> valueDate;
  std::optional<Date> statementDate;
  TransactionType txnType = TransactionType::DEBIT;
};

struct CardTransactionsExtension {
  std::optional<bool> startDateDerived;
  std::optional<bool> endDateDerived;
};

struct CardTransactions {
  std::optional<Date> startDate;
  std::optional<Date> endDate;
  std::vector<CardTransaction> transaction;  // by txnDate, undated first
  std::optional<CardTransactionsExtension> venra;
};

struct CardMetadata {
  std::optional<std::string> institutionName;
  std::optional<std::string> aan;
  std::optional<UtcDateTime> generatedDate;
  std::optional<bool> generatedDateDerived;
  std::optional<std::vector<std::string>> dateOnlyPaths;
};

struct CreditCardAccount {
  std::string type = "credit_card";
  double version = 1.1;
  std::string maskedAccNumber;  // as printed; cards are not masked again
  std::optional<std::string> linkedAccRef;
  std::optional<CardProfile> profile;
  std::optional<CardSummary> summary;
  std::optional<CardTransactions> transactions;
  std::optional<CardMetadata> venra;
};

// Writes the record's members; the output's schema decides how its dates
// and extensions are written.
void write_fields(ObjectWriter& out, const CreditCardAccount& account);

}  // namespace venra
