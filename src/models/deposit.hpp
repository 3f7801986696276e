// The bank-account record ("deposit"), shaped after the rebit deposit account,
// and the enumerations the other records share.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/dates.hpp"
#include "base/decimal.hpp"

namespace venra {

class ObjectWriter;

enum class TransactionType : std::uint8_t { CREDIT, DEBIT };
enum class TransactionMode : std::uint8_t { CASH, ATM, CARD, UPI, FT, OTHERS };
enum class DepositHoldersType : std::uint8_t { SINGLE, JOINT };
// Written "NOT-REGISTERED" with a hyphen, for deposit, card and broker holders.
enum class NomineeStatus : std::uint8_t { REGISTERED, NOT_REGISTERED };
enum class DepositAccountType : std::uint8_t { SAVINGS, CURRENT };
enum class DepositFacility : std::uint8_t { OD, CC };
enum class DepositAccountStatus : std::uint8_t { ACTIVE, INACTIVE };

// The enumeration values as the output writes them.
std::string_view to_json(TransactionType value);
std::string_view to_json(TransactionMode value);
std::string_view to_json(DepositHoldersType value);
std::string_view to_json(NomineeStatus value);
std::string_view to_json(DepositAccountType value);
std::string_view to_json(DepositFacility value);
std::string_view to_json(DepositAccountStatus value);

struct DepositHolderExtension {
  std::optional<std::string> customerId;  // customer id or CIF number
};

struct DepositHolder {
  std::string name;
  std::optional<Date> dob;
  std::optional<std::string> mobile;
  std::optional<NomineeStatus> nominee;
  std::optional<std::string> landline;
  std::optional<std::string> address;
  std::optional<std::string> email;
  std::optional<std::string> pan;
  std::optional<bool> ckycCompliance;
  std::optional<DepositHolderExtension> venra;
};

struct DepositHolders {
  DepositHoldersType type = DepositHoldersType::SINGLE;
  std::vector<DepositHolder> holder;
};

struct DepositProfile {
  DepositHolders holders;
};

struct PendingAmount {
  std::optional<TransactionType> transactionType;
  Decimal amount;
};

struct DepositSummaryExtension {
  std::optional<Decimal> openingBalance;
  std::optional<std::string> accountProduct;
};

struct DepositSummary {
  std::optional<PendingAmount> pending;
  Decimal currentBalance;
  std::optional<std::string> currency;
  std::optional<Decimal> exchgeRate;
  std::optional<UtcDateTime> balanceDateTime;
  std::optional<DepositAccountType> type;
  std::optional<std::string> branch;
  std::optional<DepositFacility> facility;
  std::optional<std::string> ifscCode;
  std::optional<std::string> micrCode;
  std::optional<Date> openingDate;
  std::optional<Decimal> currentOdLimit;
  std::optional<Decimal> drawingLimit;
  std::optional<DepositAccountStatus> status;
  std::optional<DepositSummaryExtension> venra;
};

// Invariant the readers keep: `amount` is unsigned and `type` its direction;
// the balance before a row is currentBalance - amount for a CREDIT and
// currentBalance + amount for a DEBIT.
struct DepositTransaction {
  TransactionType type = TransactionType::CREDIT;
  std::optional<TransactionMode> mode;
  Decimal amount;
  // The balance printed after the row; none where the statement left the
  // cell blank, since any figure in its place would be made up.
  std::optional<Decimal> currentBalance;
  std::optional<UtcDateTime> transactionTimestamp;
  std::optional<Date> valueDate;
  std::optional<std::string> txnId;
  std::string narration;
  std::optional<std::string> reference;
};

struct DepositTransactionsExtension {
  // Attached only when the ordering step moved something; never false.
  std::optional<bool> reordered;
};

struct DepositTransactions {
  std::optional<Date> startDate;
  std::optional<Date> endDate;
  std::vector<DepositTransaction> transaction;
  std::optional<DepositTransactionsExtension> venra;
};

// The metadata block of the deposit and the broker records, which carry the
// same four entries.
struct AccountMetadata {
  std::optional<std::string> institutionName;
  std::optional<UtcDateTime> generatedDate;
  std::optional<bool> generatedDateDerived;
  // Dotted paths of the date-times the statement gives only as dates, each
  // once ("venra.generatedDate", "transactions.transaction.transactionTimestamp").
  std::optional<std::vector<std::string>> dateOnlyPaths;
};
using DepositMetadata = AccountMetadata;

void write_fields(ObjectWriter& out, const AccountMetadata& metadata);

struct DepositAccount {
  static constexpr std::string_view type = "deposit";
  std::string maskedAccNumber;
  double version = 1.1;
  std::optional<std::string> linkedAccRef;
  std::optional<DepositProfile> profile;
  std::optional<DepositSummary> summary;
  std::optional<DepositTransactions> transactions;
  std::optional<DepositMetadata> venra;
};

// Writes the record's members; the output's schema decides how its dates
// and extensions are written.
void write_fields(ObjectWriter& out, const DepositAccount& account);

}  // namespace venra
