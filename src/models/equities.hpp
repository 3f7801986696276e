// The broker record ("equities"), shaped after the rebit equities account.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/dates.hpp"
#include "base/decimal.hpp"
#include "models/deposit.hpp"
#include "models/mutual_funds.hpp"

namespace venra {

class ObjectWriter;

enum class Exchange : std::uint8_t { BSE, NSE, OTHERS };
enum class EquityCategory : std::uint8_t { EQUITY, EQUITY_DERIVATIVES, CURRENCY_DERIVATIVES };
enum class InstrumentType : std::uint8_t { OPTIONS, FUTURES };
enum class OptionType : std::uint8_t { CALL, PUT };
enum class EquityTransactionType : std::uint8_t { BUY, SELL, BONUS, SPLIT, DIVIDEND, RIGHTS, OTHERS };
// The rebit spellings, "PREFERED_STOCK" and "RETAINED_EARNING", are kept.
enum class ShareHolderEquityType : std::uint8_t {
  COMMON_STOCK,
  PREFERED_STOCK,
  ADDITIONAL_PAID_IN_CAPITAL,
  CONTRIBUTED_SURPLUS,
  RETAINED_EARNING,
  OTHERS
};

// The names the broker reader's own texts use for the same types.
using EquityExchange = Exchange;
using EquityTradeType = EquityTransactionType;
using HoldingType = HoldingMode;

// The enumeration values as the output writes them.
std::string_view to_json(Exchange value);
std::string_view to_json(EquityCategory value);
std::string_view to_json(InstrumentType value);
std::string_view to_json(OptionType value);
std::string_view to_json(EquityTransactionType value);
std::string_view to_json(ShareHolderEquityType value);

// An extension with no fields: present, it is written {}.
struct EquitiesExtension {};
using EquitiesEmptyExtension = EquitiesExtension;

struct EquitiesHolder {
  std::string name;
  std::optional<Date> dob;
  std::optional<std::string> mobile;
  std::optional<NomineeStatus> nominee;
  std::optional<std::string> dematId;
  std::optional<std::string> landline;
  std::optional<std::string> address;
  std::optional<std::string> email;
  std::optional<std::string> pan;
  std::optional<bool> ckycCompliance;
  std::optional<EquitiesExtension> venra;
};

struct EquitiesHolders {
  std::vector<EquitiesHolder> holder;
};

struct EquitiesProfile {
  EquitiesHolders holders;
};

struct EquityHoldingExtension {
  std::optional<Decimal> openingBalance;
  std::optional<Decimal> closingBalance;
  std::optional<Decimal> periodInvestedValue;
  std::optional<Decimal> periodRealizedValue;
  std::optional<Decimal> periodBuyUnits;
  std::optional<Decimal> periodSellUnits;
  std::optional<std::uint32_t> periodBuyCount;
  std::optional<std::uint32_t> periodSellCount;
};

struct EquityHolding {
  std::string issuerName;
  std::string isin;  // empty when the statement gives none; still written
  Decimal units;
  std::optional<UtcDateTime> investmentDateTime;
  std::optional<Decimal> rate;
  std::optional<Decimal> lastTradedPrice;
  std::optional<std::string> description;
  std::optional<EquityHoldingExtension> venra;
};

struct EquitiesHoldings {
  std::optional<HoldingMode> type;
  std::vector<EquityHolding> holding;
};

struct EquitiesInvestment {
  EquitiesHoldings holdings;
};

struct EquitiesSummary {
  EquitiesInvestment investment;
  // Absent when the holdings are priced in several currencies: no one
  // figure adds them up.
  std::optional<Decimal> investmentValue;
  std::optional<Decimal> currentValue;
  std::optional<EquitiesExtension> venra;
};

struct EquityTransaction {
  std::string txnId;
  std::optional<std::string> orderId;
  std::optional<std::string> tradeId;
  std::optional<std::string> companyName;
  std::optional<std::string> symbol;
  std::optional<UtcDateTime> transactionDateTime;
  std::optional<Exchange> exchange;
  std::optional<std::string> isin;
  std::optional<EquityCategory> equityCategory;
  std::optional<InstrumentType> instrumentType;
  std::optional<OptionType> optionType;
  std::optional<Decimal> strikePrice;
  std::optional<std::string> narration;
  std::optional<Decimal> rate;
  std::optional<Decimal> totalCharge;
  std::optional<Decimal> tradeValue;
  EquityTransactionType type = EquityTransactionType::OTHERS;
  std::optional<ShareHolderEquityType> shareHolderEquityType;
  Decimal units;
  std::optional<Decimal> otherCharges;
};

struct EquityTransactions {
  std::optional<Date> startDate;
  std::optional<Date> endDate;
  std::vector<EquityTransaction> transaction;
  std::optional<EquitiesExtension> venra;
};

using EquitiesMetadata = AccountMetadata;

struct EquitiesAccount {
  static constexpr std::string_view type = "equities";
  std::string maskedAccNumber;
  double version = 1.1;
  std::optional<std::string> linkedAccRef;
  std::optional<EquitiesProfile> profile;
  std::optional<EquitiesSummary> summary;
  std::optional<EquityTransactions> transactions;
  std::optional<EquitiesMetadata> venra;
};

// Writes the record's members; the output's schema decides how its dates
// and extensions are written.
void write_fields(ObjectWriter& out, const EquitiesAccount& account);

}  // namespace venra
