// PDFs under the names of the SBI account statement, the consolidated
// mutual-fund statement and the forex rate sheet, with the passwords their
// test documents are locked with, none, and a wrong one.
#include "harness.hpp"

namespace {

constexpr venra::fuzzing::Call kCalls[] = {
    {"AccountStatement_01052024_103015.pdf", "12345010190", {}},
    {"AccountStatement_01052024_103015.pdf", {}, {}},
    {"CAS_01042025103000_0042.pdf", "Cas@2025", {}},
    {"CAS_01042025103000_0042.pdf", {}, {}},
    {"sbi_forex_card_rates.pdf", "forex-2024", {}},
    {"sbi_forex_card_rates.pdf", {}, {}},
    {"statement.pdf", "user-pw", {}},
    {"statement.pdf", "wrong", {}},
    {"statement.pdf", {}, "ba-sbi"},
    {"statement.pdf", {}, "mf-cams"},
    {"statement.pdf", {}, "rt-sbi-forex-card"},
};

}  // namespace

VENRA_FUZZ_ENTRY_POINT(kCalls)
