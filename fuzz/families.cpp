// What the callers of each family hand over with a file. Every list holds one
// entry that leads nowhere (a format of another container, a wrong password,
// a name that hints at nothing), so the fuzzer meets those refusals too.
#include <string_view>

#include "harness.hpp"

namespace venra::fuzzing {
namespace {

// Workbooks (xls, xlsx, xlsb, ods) under the names the bank and card
// statements come with.
constexpr std::string_view kWorkbookFormats[] = {"ba-hdfc", "ba-icici", "ba-bob",   "ba-axis",
                                                  "cc-hdfc", "cc-icici", "cc-axis", "mf-cams"};
constexpr std::string_view kWorkbookNames[] = {
    "Acct_Statement_XXXXXXXX6789_15042024.xls", "OpTransactionHistory05-05-2024.xls",
    "OpTransactionHistoryUX5_31-10-2024.xls",   "Axis Bank Statement_30-04-2024.xls",
    "4321XXXXXXXX1234_15-03-2024.xls",          "CCStatement_05-04-2024.xls",
    "CC_Statement_2024_05-31.xlsx",             "statement.xlsx",
};

// PDFs under the names of the SBI account statement, the consolidated
// mutual-fund statement and the forex rate sheet, with the passwords their
// test documents are locked with.
constexpr std::string_view kPdfFormats[] = {"ba-sbi", "mf-cams", "rt-sbi-forex-card", "ba-hdfc"};
constexpr std::string_view kPdfPasswords[] = {"12345010190", "Cas@2025", "forex-2024", "user-pw", "wrong"};
constexpr std::string_view kPdfNames[] = {"AccountStatement_01052024_103015.pdf", "CAS_01042025103000_0042.pdf",
                                          "sbi_forex_card_rates.pdf", "statement.pdf"};

// Text files under the names of the card statement CSV and the broker's
// activity statement.
constexpr std::string_view kCsvFormats[] = {"cc-icici", "is-ibkr", "ba-sbi"};
constexpr std::string_view kCsvNames[] = {"CCStatement_Current_4000XXXXXXXX0001.csv",
                                          "U1234567_20240101_20240331.csv", "statement.csv"};

}  // namespace

const Family kWorkbookFamily{kWorkbookFormats, {}, kWorkbookNames};
const Family kPdfFamily{kPdfFormats, kPdfPasswords, kPdfNames};
const Family kCsvFamily{kCsvFormats, {}, kCsvNames};

}  // namespace venra::fuzzing
