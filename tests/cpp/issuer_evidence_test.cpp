/*
 * Tests other_issuer_in, which reads a statement's header cells and reports an issuer other than
 * the one the given format belongs to, or nothing. Each row gives the header cells, the format the
 * file is read as, the issuer expected, and the reason that names the case.
 */
#include "statements/issuer_evidence.hpp"
#include "case_names.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace venra {
namespace {

struct EvidenceCase {
  std::vector<std::string> header;
  FormatId format;
  std::string issuer;  // empty: no evidence
  std::string why;
};

class HeaderEvidence : public ::testing::TestWithParam<EvidenceCase> {};

// No result is mapped to the empty string, so found and not-found outcomes share one column.
TEST_P(HeaderEvidence, NamesTheIssuerOnlyOnItsOwnEvidence) {
  const EvidenceCase& c = GetParam();
  const auto other = other_issuer_in(c.header, c.format);
  EXPECT_EQ(other ? other->issuer : std::string(), c.issuer) << c.why;
}

// Evidence is a bank's title, a branch code after its label, or another issuer's card brand or
// product. A known code prefix names its bank, and an unknown one yields a name built from the
// code. Bank names inside addresses and codes inside narrations are not evidence. Neither is the
// format's own title or code, nor a bank code on a card statement. When both registrars are named
// with the format's own first, nothing is reported.
INSTANTIATE_TEST_SUITE_P(
    Cases, HeaderEvidence,
    ::testing::Values(
        EvidenceCase{{"Kotak Mahindra Bank Ltd."}, FormatId::ba_hdfc, "Kotak Mahindra Bank", "a title"},
        EvidenceCase{{"Account Branch : MG ROAD", "RTGS/NEFT IFSC : KKBK0000958  MICR : 411240002"}, FormatId::ba_hdfc,
                     "Kotak Mahindra Bank", "an IFSC label and its value"},
        EvidenceCase{{"IFSC Code :  PUNB0123400  "}, FormatId::ba_sbi, "Punjab National Bank", "label and value cells"},
        EvidenceCase{{"IFSC : ZZZZ0123456"}, FormatId::ba_axis, "bank whose IFSCs begin ZZZZ", "an unknown bank code"},
        EvidenceCase{{"RTGS/NEFT IFSC : HDFC0000123"}, FormatId::ba_hdfc, "", "the format's own IFSC"},
        EvidenceCase{{"HDFC BANK Ltd.", "Statement of accounts"}, FormatId::ba_hdfc, "", "the format's own title"},
        EvidenceCase{{"IFSC : KKBK0000958"}, FormatId::cc_hdfc, "", "a card statement may print the holder's bank"},
        EvidenceCase{{"STATE BANK OF INDIA COLONY", "NEAR PUNJAB NATIONAL BANK"}, FormatId::ba_hdfc, "",
                     "addresses that name banks"},
        EvidenceCase{{"NEFT CR-KKBK0000123-KOTAK MAHINDRA BANK"}, FormatId::ba_hdfc, "", "a narration's words"},
        EvidenceCase{{"SBI Card - SimplySAVE"}, FormatId::cc_icici, "SBI Card", "another issuer's card brand"},
        EvidenceCase{{"STATE BANK OF INDIA DATE : 02/01/2024"}, FormatId::rt_sbi_forex_card, "",
                     "the format's own title beside a label"},
        EvidenceCase{{"BANK OF BARODA DATE : 02/01/2024"}, FormatId::rt_sbi_forex_card, "Bank of Baroda",
                     "a venra bank as another format's issuer"},
        EvidenceCase{{"Kotak League Platinum Credit Card"}, FormatId::cc_axis, "Kotak Mahindra Bank",
                     "another issuer's card product"},
        EvidenceCase{{"CAMS / KFINTECH investor services"}, FormatId::mf_cams, "", "both registrars, CAMS first"},
        EvidenceCase{{"KFin Technologies Limited"}, FormatId::mf_cams, "KFintech", "the other registrar's title"}),
    NamedBy<&EvidenceCase::why>{});

}  // namespace
}  // namespace venra
