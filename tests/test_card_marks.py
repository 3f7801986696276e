"""Card statements read as a person reads them, whatever spelling or
grouping an export gives its marks and figures, and CSV exports re-saved a
little differently."""

import pytest

import venra
from card_statements import load, parse, parse_bytes


def rows(document):
    return [(t["narration"], t["txnType"], t["amount"], t["venra"].get("rewardPoints"))
            for t in document["data"]["transactions"]["transaction"]]


def test_credit_marks_in_any_spelling_are_credits():
    # "CR", "Cr." and "cr" on the payment, a refund and a reversal; no
    # account summary prints totals that would catch them as spend. The
    # zero-amount row marked "CR" moves no money and stays as it read.
    document = parse("hdfc_card_credit_marks.xls")
    assert [(n, kind) for n, kind, _, _ in rows(document)] == [
        ("PAYMENT RECEIVED", "CREDIT"), ("REFUND AMAZON", "CREDIT"), ("GST REVERSAL", "CREDIT"),
        ("SWIGGY", "DEBIT"), ("ANNUAL FEE REVERSAL", "DEBIT"), ("AMAZON", "DEBIT")]
    venra_summary = document["data"]["summary"]["venra"]
    assert venra_summary["ownerCreditBreakdown"] == {"RAVI KUMAR": 736.0}
    assert venra_summary["ownerDebitBreakdown"] == {"RAVI KUMAR": 1234.5, "PRIYA KUMAR": 365.5, "Unknown": 0.0}


@pytest.mark.parametrize("name, points, earned", [
    ("icici_card_grouped_points.csv", [None, 1250, 4, None], 1254),
    ("icici_card_grouped_points.xls", [5, 1250, None], 1255),
])
def test_grouped_reward_points_are_read(name, points, earned):
    document = parse(name)
    assert [p for *_, p in rows(document)] == points
    summary = document["data"]["summary"]["venra"]["rewardPointsSummary"]
    assert (summary["earned"], summary["defaultRewards"]) == (earned, earned)


def test_a_comma_ending_every_record_reads_as_the_export_does():
    resaved, original = parse("icici_card_trailing_commas.csv"), parse("icici_card_statement.csv")
    assert resaved["detection"]["reason"] == "icici-card-csv"
    assert resaved["data"] == original["data"]
    assert resaved["validation"] == original["validation"]


def test_a_comma_ending_a_record_past_the_table_still_counts_its_fields():
    header = b"Date,Sr.No.,Transaction Details,Reward Point Header,Intl.Amount,Amount(in Rs),BillingAmountSign,"
    data = (b'Customer Name:,RAHUL VERMA,\n"Accountno:",4000XXXXXXXX0001,\n' + header +
            b"\n05/01/2024,1,X,,,1.00,,extra,\n")
    with pytest.raises(venra.VenraParseError) as raised:
        parse_bytes(data, "cc-icici")
    assert str(raised.value) == ("Parse Error: unreadable transaction row in ICICI card CSV at line 4: "
                                 "8 fields where the table has 7")


@pytest.mark.parametrize("fmt, message", [
    (None, "Unrecognized statement format (unknown file): text that is not UTF-8: invalid utf-8 sequence of 1 "
           "bytes from index 245, at line 8 byte 20"),
    ("cc-icici", "Invalid Format: Invalid UTF-8: invalid utf-8 sequence of 1 bytes from index 245, at line 8 "
                 "byte 20; save the file as UTF-8 text"),
])
def test_a_csv_in_a_windows_code_page_is_refused_where_it_breaks(fmt, message):
    # The É of CAFÉ is the byte 0xC9 on the first transaction row.
    with pytest.raises(venra.VenraParseError) as raised:
        parse_bytes(load("icici_card_cp1252.csv"), fmt, "icici_card_cp1252.csv")
    assert str(raised.value) == message


def test_an_owner_merged_down_the_rows_owns_each_of_them():
    # RAVI KUMAR's name is one cell merged over his purchase and his payment;
    # the row with no owner at all stays unknown.
    document = parse("hdfc_card_merged_owner.xls")
    owners = {t["narration"]: t["venra"]["owner"] for t in document["data"]["transactions"]["transaction"]}
    assert owners == {"AMAZON": "RAVI KUMAR", "PAYMENT RECEIVED": "RAVI KUMAR", "SWIGGY": "PRIYA KUMAR",
                      "ANNUAL FEE REVERSAL": ""}
    summary = document["data"]["summary"]["venra"]
    assert summary["ownerCreditBreakdown"] == {"RAVI KUMAR": 500.0}
    assert summary["ownerDebitBreakdown"] == {"RAVI KUMAR": 1234.5, "PRIYA KUMAR": 365.5, "Unknown": 0.0}
    assert document["validation"]["overall"] == "passed"
