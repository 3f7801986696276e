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
    ("pnb_account_untitled.pdf", "ba-sbi", "a Punjab National Bank file, not a State Bank of India account statement"),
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


HEADER = b"Date,Sr.No.,Transaction Details,Reward Point Header,Intl.Amount,Amount(in Rs),BillingAmountSign"
ROWS = (b'Customer Name:,RAHUL VERMA\r\n"Accountno:",4000XXXXXXXX0001\r\n' + HEADER +
        b"\r\n4000 XXXX XXXX 0001\r\n01/03/2024,1001,AMAZON,,,100.00,\r\n")


@pytest.mark.parametrize("tail, cut", [
    (b"04/03/202", True),                      # inside the second row's date
    (b"04/03/2024,1002,SWI", True),            # inside its details
    (b"5100 XXXX XX", True),                   # inside a card line
    (b"04/03/2024,1002,SWIGGY,,,200.00,", False),  # whole, without its line end
    (b"Total,,", False),                       # a footer without its line end
])
def test_icici_card_csv_cut_short_is_refused_and_a_whole_one_without_last_line_end_reads(tail, cut):
    if cut:
        with pytest.raises(venra.VenraParseError) as refused:
            venra.parse(ROWS + tail)
        assert refused.value.kind == "parse_error"
        assert "ICICI card CSV at line 6" in str(refused.value) and "cut short" in str(refused.value)
    else:
        assert venra.parse(ROWS + tail)["validation"]["overall"] == "passed"


def test_icici_card_csv_cut_inside_its_second_row_names_the_record():
    with pytest.raises(venra.VenraParseError) as refused:
        venra.parse(read("CCStatement_cut_in_second_row.csv"))
    assert "('04/03/202', 1 field where the table has 7)" in str(refused.value)
    whole = venra.parse(read("CCStatement_no_last_line_end.csv"))
    assert len(whole["data"]["transactions"]["transaction"]) == 7


@pytest.mark.parametrize("name, message", [
    # Date / Transaction Description / Amount / Dr/Cr, no issuer named: the
    # Axis card reader finds no table of its own.
    ("card_rows_under_other_headings.xlsx",
     "Axis card statement row 5: dated row '02 May '24' with amount '500.00' outside any transaction table"),
    # The ICICI card form's rows under "Posting Date", their amounts marked "D" and "C".
    ("card_form_rows_under_other_headings.xls",
     "ICICI card statement row 4: dated row '15/03/2024' with amount '1,234.50 D' outside any transaction table"),
])
def test_card_rows_under_headings_the_reader_does_not_know_never_pass(name, message):
    with pytest.raises(venra.VenraParseError) as refused:
        venra.parse(read(name))
    assert refused.value.kind == "parse_error"
    assert str(refused.value) == "Parse Error: " + message


def test_cas_printing_price_before_units_reads_each_figure_under_its_heading():
    record = venra.parse(read("cas_price_before_units.pdf"))
    assert record["validation"]["overall"] == "passed"
    first = record["data"]["transactions"]["transaction"][0]
    assert (first["venra"]["units"], first["nav"], first["closingUnits"]) == (6.123, 1633.1, 256.623)
