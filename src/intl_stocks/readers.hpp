// The broker's CSV activity statement.
#pragma once

#include <string_view>

#include "detect/detection.hpp"
#include "models/statement.hpp"
#include "pipeline/context.hpp"

namespace venra {

// The statement's stock holdings and stock trades, with the checks of units
// and totals against what it prints. Reads the raw bytes only (no view, no
// file name, no password). Refuses with invalid_format bytes that are not
// UTF-8 and a text without a single "<section>,<row kind>,..." record of the
// statement. A figure that is neither empty nor a number (grouping commas
// allowed), and a figure beyond the decimal range, is a parse_error naming
// its line. Open Positions, Trades, Mark-to-Market, Corporate Actions,
// Transfers and instrument rows are read by the names of their section's
// latest Header row (at the usual positions while it prints none); a Header
// row without a name that a row to be read needs is a parse_error naming it,
// and so are rows of a second account and a file that ends without a line
// end inside a row whose taken fields it may have cut. Units that Corporate
// Actions add or take away (filed under the instrument a row's closing
// bracket names, so a spin-off's new shares go to the new company) and units
// Transfers move in or out count toward the worked-back opening; a transfer
// that names no symbol or goes neither "In" nor "Out" is a parse_error naming
// its line. An instrument is its symbol (folded over the names the
// instrument table gives it) and, where the statement prints that symbol in
// several currencies, the currency: each such listing is its own holding,
// told its instrument row by the currency of the row's exchange and its
// Mark-to-Market row by the units it ends with (a failed derived check
// names a listing none can be told to); a row of such a symbol in no
// currency is a parse_error. Units are compared to the last place printed;
// each position row's value is held to its quantity times its close price
// (and multiplier), and each symbol's orders' proceeds to their quantities
// times their prices, within the money tolerance. Holdings are checked against
// each currency's Total row; in several currencies the summary gives the
// total the statement converts to its base currency ("Total in USD"), and
// none, with a failed derived check, where it prints no such total. The
// Net Asset Value's stocks are held to the base-currency total. Other
// unreadable cells are skipped.
Result<ReaderOutput<EquitiesAccount>> parse_intl_stocks_ibkr(std::string_view bytes);
// Counts section rows among the first 200 lines of the hint text: one is a
// weak match ("ibkr-single-section"), two or more a strong one
// ("ibkr-section-grid"). Never fails.
Fingerprint fingerprint_intl_stocks_ibkr(ParseContext& context);

}  // namespace venra
