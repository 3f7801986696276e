// One dated sheet of foreign-exchange reference rates. It is no account and
// has no rebit form: it is written in the own schema only.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "base/dates.hpp"
#include "base/decimal.hpp"

namespace venra {

class ObjectWriter;

struct CurrencyRate {
  std::string currency;  // three-letter code
  std::string name;
  std::uint32_t unit = 1;  // 100 for currencies quoted per hundred units
  std::map<std::string, Decimal> rates;  // by column key
};

struct ReferenceRateSheet {
  Date date;
  std::optional<UtcDateTime> publishedAt;
  std::vector<std::string> columns;  // the sheet's left-to-right order
  std::vector<CurrencyRate> currencies;
  bool figuresMatchedByOrder = false;  // written only when true
};

// Writes the sheet's members; it is written in the own schema only.
void write_fields(ObjectWriter& out, const ReferenceRateSheet& sheet);

}  // namespace venra
