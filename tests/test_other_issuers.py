"""Statements of other issuers laid out like the formats venra reads: each is
refused with words saying whose file it looks like and what venra reads,
while venra's own statements that name other banks in a narration or an
address read as before. Fixtures: fixtures/issuers/make_other_issuers.py."""

import pathlib

import pytest

import venra

ISSUERS = pathlib.Path(__file__).parent / "fixtures" / "issuers"
READS = "venra reads account statements of HDFC Bank, ICICI Bank, State Bank of India, Bank of Baroda and Axis Bank"


def read(name):
    return (ISSUERS / name).read_bytes()


OTHER_ISSUERS = [
    # file, the format it was taken for, the words of the refusal
    ("kotak_account.xls", "ba-hdfc", "a Kotak Mahindra Bank file, not an HDFC Bank account statement"),
    ("kotak_account_untitled.xls", "ba-hdfc", "a Kotak Mahindra Bank file, not an HDFC Bank account statement"),
    ("indusind_account.xls", "ba-hdfc", "an IndusInd Bank file, not an HDFC Bank account statement"),
    ("pnb_account.pdf", "ba-sbi", "a Punjab National Bank file, not a State Bank of India account statement"),
    ("sbi_card.xls", "cc-icici", "an SBI Card file, not an ICICI Bank credit card statement"),
    ("kotak_card.xlsx", "cc-axis", "a Kotak Mahindra Bank file, not an Axis Bank credit card statement"),
    ("bob_forex_card_rates.pdf", "rt-sbi-forex-card",
     "a Bank of Baroda file, not a State Bank of India forex card rate sheet"),
    ("kfintech_cas.pdf", "mf-cams", "a KFintech file, not a CAMS consolidated account statement"),
]


@pytest.mark.parametrize("name, taken_for, looks_like", OTHER_ISSUERS)
def test_another_issuers_file_is_refused_saying_whose_it_looks_like(name, taken_for, looks_like):
    with pytest.raises(venra.VenraParseError) as detected:
        venra.detect(read(name), filename=name)
    assert detected.value.kind == "unrecognized_format"
    message = str(detected.value)
    assert message.startswith("Unrecognized statement format (")
    assert "it looks like " + looks_like in message and READS in message

    # Stated as the format it resembles, the same evidence refuses it.
    with pytest.raises(venra.VenraParseError) as stated:
        venra.parse(read(name), **{"as": taken_for})
    assert stated.value.kind == "invalid_format"
    assert "It looks like " + looks_like in str(stated.value)


def test_own_statement_naming_other_banks_in_rows_and_address_reads_as_before():
    # A narration "NEFT CR-KKBK0000123-KOTAK MAHINDRA BANK LTD-RENT", another
    # "IFSC KKBK0000123 ...", and an address "NEAR PUNJAB NATIONAL BANK".
    record = venra.parse(read("hdfc_names_other_banks.xls"))
    assert record["format"] == "ba-hdfc" and record["validation"]["overall"] == "passed"
    narrations = [row["narration"] for row in record["data"]["transactions"]["transaction"]]
    assert "NEFT CR-KKBK0000123-KOTAK MAHINDRA BANK LTD-RENT" in narrations

