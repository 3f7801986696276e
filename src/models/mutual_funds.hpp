// The mutual-fund record ("mutualfunds"), shaped after the rebit mutual-funds
// account. Unlike the other accounts its "version" is the text "1.1" and its
// account texts are always written.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/dates.hpp"
#include "base/decimal.hpp"

namespace venra {

// A declaration is enough, because this header names ObjectWriter only by reference in
// write_fields.
class ObjectWriter;

// Every enumeration here is a uint8_t. Its declaration order is the index to_json uses into a text
// array in mutual_funds.cpp, so a reorder or insert must be mirrored there.
enum class MutualFundsHoldersType : std::uint8_t { SOLE, JOINT };
// Written "NOT_REGISTERED" with an underscore, unlike the other records.
enum class MutualFundsNomineeStatus : std::uint8_t { REGISTERED, NOT_REGISTERED };
enum class HoldingMode : std::uint8_t { DEMAT, PHYSICAL };
enum class SchemePlan : std::uint8_t { DIRECT, REGULAR };
enum class FundType : std::uint8_t { EQUITY, DEBT, HYBRID, SOLUTION_ORIENTED_SCHEMES, OTHERS };
enum class SchemeOption : std::uint8_t { REINVEST, PAYOUT, GROWTH_TYPE };
enum class SchemeType : std::uint8_t {
  EQUITY_SCHEMES,
  DEBT_SCHEMES,
  HYBRID_SCHEMES,
  SOLUTION_ORIENTED_SCHEMES,
  OTHER_SCHEMES
};
enum class MutualFundTransactionType : std::uint8_t { BUY, SELL, OTHERS };
// Exactly 20 enumerators, matched one-to-one and in order by kTransactionCategories.
enum class MutualFundTransactionCategory : std::uint8_t {
  PURCHASE,
  PURCHASE_SIP,
  REDEMPTION,
  SWITCH_IN,
  SWITCH_OUT,
  SWITCH_IN_MERGER,
  SWITCH_OUT_MERGER,
  STP_IN,
  STP_OUT,
  DIVIDEND_PAYOUT,
  DIVIDEND_REINVEST,
  STT_TAX,
  STAMP_DUTY_TAX,
  TDS_TAX,
  MISC,
  GIFT_IN,
  GIFT_OUT,
  SEGREGATION,
  REVERSAL,
  UNKNOWN
};
// Exactly 38 enumerators, matched in order by kSchemeCategories.
enum class SchemeCategory : std::uint8_t {
  MULTI_CAP_FUND,
  LARGE_CAP_FUND,
  LARGE_AND_MID_CAP_FUND,
  MIDCAP_FUND,
  SMALL_CAP_FUND,
  DIVIDEND_YIELD_FUND,
  VALUE_FUND,
  CONTRA_FUND,
  FOCUSED_FUND,
  SECTORAL_OR_THEMATIC,
  ELSS,
  OVERNIGHT_FUND,
  LIQUID_FUND,
  ULTRA_SHORT_DURATION_FUND,
  LOW_DURATION_FUND,
  MONEY_MARKET_FUND,
  SHORT_DURATION_FUND,
  MEDIUM_DURATION_FUND,
  MEDIUM_TO_LONG_DURATION_FUND,
  LONG_DURATION_FUND,
  DYNAMIC_BOND,
  CORPORATE_BOND_FUND,
  CREDIT_RISK_FUND,
  BANKING_AND_PSU_FUND,
  GILT_FUND,
  GILT_FUND_WITH10_YEAR_CONSTANT_DURATION,
  FLOATER_FUND,
  CONSERVATIVE_HYBRID_FUND,
  BALANCED_HYBRID_FUND,
  AGGRESSIVE_HYBRID_FUND,
  DYNAMIC_ASSET_ALLOCATION_OR_BALANCED_ADVANTAGE,
  MULTI_ASSET_ALLOCATION,
  ARBITRAGE_FUND,
  EQUITY_SAVINGS,
  RETIREMENT_FUND,
  CHILDRENS_FUND,
  INDEX_FUNDS_OR_ETFS,
  FOFS_OVERSEAS_OR_DOMESTIC
};

// The names the mutual-fund reader's own texts use for the same types.
using MutualFundHoldersType = MutualFundsHoldersType;
using MutualFundNomineeStatus = MutualFundsNomineeStatus;
using MutualFundMode = HoldingMode;

// The enumeration values as the output writes them.
std::string_view to_json(MutualFundsHoldersType value);
// Each overload throws InternalError for a value outside its enumeration instead of returning a
// text.
std::string_view to_json(MutualFundsNomineeStatus value);
std::string_view to_json(HoldingMode value);
std::string_view to_json(SchemePlan value);
std::string_view to_json(FundType value);
std::string_view to_json(SchemeOption value);
std::string_view to_json(SchemeType value);
std::string_view to_json(MutualFundTransactionType value);
std::string_view to_json(MutualFundTransactionCategory value);
std::string_view to_json(SchemeCategory value);

// name is the one plain text member; every other detail of a holder may be absent.
struct MutualFundsHolder {
  std::string name;
  std::optional<Date> dob;
  std::optional<std::string> mobile;
  // Holds the nominee status as an enumeration, not a name; names of nominees sit in a holding's
  // extension.
  std::optional<MutualFundsNomineeStatus> nominee;
  std::optional<std::string> dematId;
  std::optional<std::string> landline;
  std::optional<std::string> address;
  std::optional<std::string> email;
  std::optional<std::string> pan;
  std::optional<bool> ckycCompliance;
};

struct MutualFundsHolders {
  // Optional, unlike the holder list beside it.
  std::optional<MutualFundsHoldersType> type;
  std::vector<MutualFundsHolder> holder;
};

struct MutualFundsProfile {
  MutualFundsHolders holders;
};

struct MutualFundHoldingExtension {
  std::optional<std::string> schemeName;
  // Absent when the statement prints no such closing figure.
  std::optional<Decimal> totalInvested;
  std::optional<Decimal> currentValue;
  std::optional<Decimal> unrealizedPl;
  // The period figures are plain values rather than optional, so a holding with no buys or sells
  // still carries them, and its counts start at 0.
  Decimal periodBuyUnits;
  Decimal periodSellUnits;
  std::uint32_t periodBuyCount = 0;
  std::uint32_t periodSellCount = 0;
  Decimal openingBalance;
  std::optional<Date> navDate;
  // An absent list and an empty list are different states, and both are kept.
  std::optional<std::vector<std::string>> nominees;
  std::optional<std::string> advisor;
  std::optional<std::string> kyc;
  std::optional<std::string> panKyc;
};

struct MutualFundHolding {
  std::optional<std::string> amc;
  std::optional<std::string> registrar;
  std::optional<std::string> schemeCode;
  std::optional<std::string> isin;
  std::optional<std::string> ucc;
  std::optional<std::string> amfiCode;
  std::optional<std::string> folioNo;
  std::optional<std::string> dividendType;
  std::optional<std::string> fatcaStatus;
  std::optional<HoldingMode> mode;
  // These six quantities are plain Decimals, present on every holding, while the identifiers above
  // may be absent.
  Decimal units;
  Decimal closingUnits;
  Decimal lienUnits;
  Decimal rate;
  Decimal nav;
  Decimal lockingUnits;
  // The extension as a whole may be absent from a holding.
  std::optional<MutualFundHoldingExtension> venra;
};

struct MutualFundsHoldings {
  std::vector<MutualFundHolding> holding;
};

struct MutualFundsInvestment {
  MutualFundsHoldings holdings;
};

struct MutualFundsSummary {
  // Both totals are plain values beside the nested investment block.
  Decimal investmentValue;
  Decimal currentValue;
  MutualFundsInvestment investment;
};

struct MutualFundTransactionExtension {
  Decimal units;  // signed
  Decimal fees;
  // A full UTC timestamp, whereas orderDate and executionDate on the transaction are plain dates.
  std::optional<UtcDateTime> transactionDateTime;
  std::optional<MutualFundTransactionCategory> transactionCategory;
  std::optional<Decimal> dividendRate;
  std::optional<std::string> folioNo;
};

struct MutualFundTransaction {
  std::optional<std::string> txnId;
  std::optional<std::string> amc;
  std::optional<std::string> registrar;
  std::optional<std::string> schemeCode;
  std::optional<SchemePlan> schemePlan;
  std::optional<std::string> isin;
  std::optional<std::string> amfiCode;
  std::optional<FundType> fundType;
  std::optional<SchemeOption> schemeOption;
  // Holds a single SchemeType despite its plural name.
  std::optional<SchemeType> schemeTypes;
  std::optional<SchemeCategory> schemeCategory;
  std::optional<std::string> ucc;
  Decimal amount;
  Decimal closingUnits;
  Decimal lienUnits;
  Decimal nav;
  std::optional<Date> navDate;
  std::optional<MutualFundTransactionType> type;
  std::optional<Date> orderDate;
  std::optional<Date> executionDate;
  // Both lock-in members are kept as text, not as a flag or a number.
  std::optional<std::string> lockInFlag;
  std::optional<std::string> lockInDays;
  std::optional<HoldingMode> mode;
  std::optional<std::string> narration;
  std::optional<MutualFundTransactionExtension> venra;
};

struct MutualFundTransactions {
  // The period dates are optional; the transaction list is always there, even when empty.
  std::optional<Date> startDate;
  std::optional<Date> endDate;
  std::vector<MutualFundTransaction> transaction;
};

// No institution name: the statement spans many fund houses.
struct MutualFundsMetadata {
  std::optional<UtcDateTime> generatedDate;
  std::optional<bool> generatedDateDerived;
  // An absent list and an empty list are different states.
  std::optional<std::vector<std::string>> dateOnlyPaths;
};

// Starts as the reader begins it: the fixed type and version, empty account
// texts and an empty metadata block.
struct MutualFundsAccount {
  // Member initializers fix the type and the "1.1" version, so a default-built account already
  // carries both.
  std::string type = "mutualfunds";
  std::string maskedAccNumber;
  std::string version = "1.1";
  std::string linkedAccRef;
  std::optional<MutualFundsProfile> profile;
  std::optional<MutualFundsSummary> summary;
  std::optional<MutualFundTransactions> transactions;
  // Starts engaged with an empty metadata block rather than absent.
  std::optional<MutualFundsMetadata> venra = MutualFundsMetadata{};
};

// Writes the record's members; the output's schema decides how its dates
// and extensions are written.
void write_fields(ObjectWriter& out, const MutualFundsAccount& account);

}  // namespace venra
