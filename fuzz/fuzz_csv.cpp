// Text files under the names of the card statement CSV and the broker's
// activity statement.
#include "harness.hpp"

namespace {

constexpr venra::fuzzing::Call kCalls[] = {
    {"CCStatement_Current_4000XXXXXXXX0001.csv", {}, {}},
    {"U1234567_20240101_20240331.csv", {}, {}},
    {"statement.csv", {}, {}},
    {"statement.csv", {}, "cc-icici"},
    {"statement.csv", {}, "is-ibkr"},
};

}  // namespace

VENRA_FUZZ_ENTRY_POINT(kCalls)
