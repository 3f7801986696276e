// The broker record ("equities"), shaped after the rebit equities account.
#pragma once

#include <cstdint>
#include <memory>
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

// A figure held in 16 bytes. Decimal keeps its 96-bit mantissa in a 128-bit
// word aligned to 16 bytes, so it takes 32, and a trade holds six figures: a
// statement of tens of thousands of trades would spend more on the padding
// than on the digits.
class PackedDecimal {
 public:
  constexpr PackedDecimal() = default;  // zero
  PackedDecimal(const Decimal& value);  // NOLINT(google-explicit-constructor): assigned like the Decimal it holds
  Decimal value() const;

 private:
  std::uint32_t low_ = 0;
  std::uint32_t middle_ = 0;
  std::uint32_t high_ = 0;
  std::uint8_t scale_ = 0;
  bool negative_ = false;
};

// Text that many trades print alike (the instrument's name, symbol and
// identifier), held once and shared by them; null stands for absent.
class SharedText {
 public:
  SharedText() = default;
  explicit SharedText(std::string text);
  bool has_value() const { return text_ != nullptr; }
  std::optional<std::string_view> view() const;

 private:
  std::shared_ptr<const std::string> text_;
};

// Its texts and figures are held compactly (see the two types above): the
// output writes them as the optional texts and figures they stand for.
struct EquityTransaction {
  std::string txnId;
  SharedText orderId;
  SharedText tradeId;
  SharedText companyName;
  SharedText symbol;
  std::optional<UtcDateTime> transactionDateTime;
  std::optional<Exchange> exchange;
  SharedText isin;
  std::optional<EquityCategory> equityCategory;
  std::optional<InstrumentType> instrumentType;
  std::optional<OptionType> optionType;
  std::optional<PackedDecimal> strikePrice;
  SharedText narration;
  std::optional<PackedDecimal> rate;
  std::optional<PackedDecimal> totalCharge;
  std::optional<PackedDecimal> tradeValue;
  EquityTransactionType type = EquityTransactionType::OTHERS;
  std::optional<ShareHolderEquityType> shareHolderEquityType;
  PackedDecimal units;
  std::optional<PackedDecimal> otherCharges;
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
