// Workbooks (xls, xlsx, xlsb, ods) under the names the bank and card
// statements come with.
#include "harness.hpp"

namespace {

constexpr venra::fuzzing::Call kCalls[] = {
    {"Acct_Statement_XXXXXXXX6789_15042024.xls", {}, {}},
    {"OpTransactionHistory05-05-2024.xls", {}, {}},
    {"OpTransactionHistoryUX5_31-10-2024.xls", {}, {}},
    {"Axis Bank Statement_30-04-2024.xls", {}, {}},
    {"4321XXXXXXXX1234_15-03-2024.xls", {}, {}},
    {"CCStatement_05-04-2024.xls", {}, {}},
    {"CC_Statement_2024_05-31.xlsx", {}, {}},
    {"statement.xlsx", {}, {}},
    {"statement.xls", {}, "ba-hdfc"},
    {"statement.xls", {}, "ba-icici"},
    {"statement.xls", {}, "ba-bob"},
    {"statement.xls", {}, "ba-axis"},
    {"statement.xls", {}, "cc-hdfc"},
    {"statement.xls", {}, "cc-icici"},
    {"statement.xlsx", {}, "cc-axis"},
};

}  // namespace

VENRA_FUZZ_ENTRY_POINT(kCalls)
