// The broker's CSV activity statement.
#pragma once

#include <string_view>

#include "detect/detection.hpp"
#include "models/statement.hpp"
#include "pipeline/context.hpp"

namespace venra {

// Reads the raw bytes only: no view, no file name, no password.
Result<ReaderOutput<EquitiesAccount>> parse_intl_stocks_ibkr(std::string_view bytes);
Fingerprint fingerprint_intl_stocks_ibkr(ParseContext& context);

}  // namespace venra
