import pytest

import venra
from card_statements import (checks, error_of, ist_midnight, load, maker, parse, parse_bytes, summary_figures_outcome,
                             utc_seconds)

MAIN = "4321XXXXXXXX1234_15-03-2024.xls"
WEAK = "hdfc_card_weak.xls"
MARKED = "hdfc_card_marked_figures.xls"


@pytest.fixture(scope="module")
def main():
    return parse(MAIN)


def test_header_block(main):
    assert (main["format"], main["detection"]["reason"]) == ("cc-hdfc", "hdfc-card-columns")
    data = main["data"]
    assert data["maskedAccNumber"] == "4321XXXXXXXX1234"
    assert data["profile"]["holders"]["holder"] == [{
        "name": "RAVI KUMAR", "address": "FLAT 4, LAKE VIEW, HYDERABAD 500001",
        "cards": {"card": [{"cardType": "OTHERS", "maskedCardNumber": "4321XXXXXXXX1234", "primary": "YES"}]},
    }]
    summary = dict(data["summary"])
    extension = summary.pop("venra")
    assert summary == {
        "currentDue": 2100.0, "lastStatementDate": ist_midnight("2024-03-20"), "dueDate": ist_midnight("2024-04-09"),
        "totalDueAmount": 2100.0, "minDueAmount": 105.0, "creditLimit": 200000.0, "cashLimit": 40000.0,
        "availableCredit": 180000.0, "financeCharges": 0.0,
    }
    assert extension["pastDues"] == {"overlimit": 0.0, "threeMonths": 0.0, "twoMonths": 0.0, "oneMonth": 150.0}
    assert (extension["openingBalance"], extension["paymentCredit"], extension["purchasesDebits"]) == (
        1000.0, 500.0, 1600.0)
    # The printed statement date outranks the file name's date.
    assert data["venra"] == {"institutionName": "HDFC Bank", "aan": "0001234567890",
                             "generatedDate": utc_seconds("2024-03-19T18:30:00Z"),
                             "dateOnlyPaths": ["venra.generatedDate"]}


def test_transactions_owners_and_period(main):
    data = main["data"]
    block = data["transactions"]
    assert (block["startDate"], block["endDate"]) == (ist_midnight("2024-02-21"), ist_midnight("2024-03-20"))
    assert block["venra"] == {"startDateDerived": True, "endDateDerived": True}
    # The row whose amount reads "1,600.00 Cr" is no transaction; only "Cr"
    # exactly is a credit; negative amounts lose their sign.
    assert [(r["narration"], r["txnType"], r["amount"], r["txnDate"], r["venra"]) for r in block["transaction"]] == [
        ("PAYMENT RECEIVED", "CREDIT", 500.0, utc_seconds("2024-03-01T18:30:00Z"), {"owner": "RAVI KUMAR"}),
        ("SWIGGY", "DEBIT", 365.5, utc_seconds("2024-03-10T03:30:00Z"), {"owner": "PRIYA KUMAR", "rewardPoints": -50}),
        ("ANNUAL FEE REVERSAL", "DEBIT", 0.0, utc_seconds("2024-03-11T18:30:00Z"), {"owner": ""}),
        ("AMAZON", "DEBIT", 1234.5, utc_seconds("2024-03-15T04:55:00Z"), {"owner": "RAVI KUMAR", "rewardPoints": 1200}),
    ]
    assert block["transaction"][-1]["valueDate"] == ist_midnight("2024-03-15")
    extension = data["summary"]["venra"]
    assert extension["ownerCreditBreakdown"] == {"RAVI KUMAR": 500.0}
    assert extension["ownerDebitBreakdown"] == {"RAVI KUMAR": 1234.5, "PRIYA KUMAR": 365.5, "Unknown": 0.0}


def test_rewards_and_checks(main):
    extension = main["data"]["summary"]["venra"]
    # Only the first qualifying points row counts; negative transaction points count as 0.
    assert extension["rewardPointsSummary"] == {
        "openingBalance": 1000, "earned": 1500, "disbursed": 200, "adjustedLapsed": 0, "closingBalance": 2300,
        "expiringIn30Days": 10, "expiringIn60Days": 20, "defaultRewards": 1200, "earnedUnaccounted": 0}
    assert extension["rewardPrograms"] == [{"program": "Accelerated Rewards", "bonusPoints": 300}]
    found = checks(main)
    assert list(found) == ["closing_balance_match", "total_dues_match", "txn_credits_match", "txn_debits_match",
                           "owner_credits_match", "owner_debits_match", "reward_points_closing_match",
                           "txn_dates_in_period", "reward_points_earned_match"]
    assert found["reward_points_earned_match"] == {"name": "reward_points_earned_match", "passed": True,
                                                   "source": "derived", "computed": 1500.0}
    assert main["validation"]["overall"] == "passed"


def test_rebit_keeps_transaction_times():
    data = parse(MAIN, schema="rebit")["data"]
    first = data["transactions"]["transaction"][0]
    assert (first["txnDate"], first["valueDate"]) == ("2024-03-01T18:30:00Z", "2024-03-02")
    assert "venra" not in data and "venra" not in data["summary"]


def test_weak_match_without_statement_date():
    doc = parse(WEAK, filename="hdfc_99-99-9999_15-03-2024.xls")
    assert (doc["format"], doc["detection"]["reason"]) == ("cc-hdfc", "hdfc-card-aan")
    data = doc["data"]
    # No generated date: only the first dd-mm-yyyy in the name is tried.
    assert data["venra"] == {"institutionName": "HDFC Bank", "aan": "000123"}
    assert "creditLimit" not in data["summary"] and data["maskedAccNumber"] == ""
    block = data["transactions"]
    # Without a statement date the period runs from the first row to the last;
    # the second heading titles its amount column "Amount", and its row is read.
    assert [r["narration"] for r in block["transaction"]] == ["EARLIER", "LEAP DAY", "LATER", "NOT READ"]
    assert (block["startDate"], block["endDate"]) == (ist_midnight("2024-02-20"), ist_midnight("2024-03-05"))
    assert block["venra"] == {"startDateDerived": True, "endDateDerived": True}
    assert data["summary"]["venra"]["ownerDebitBreakdown"] == {"ASHA": 9.3, "RAVI": 5.0}
    assert checks(doc) == {} and doc["validation"]["overall"] == "passed"


def test_date_cells_and_bare_alternate_account_number():
    doc = parse("hdfc_card_date_cells.xls")
    data = doc["data"]
    # Real date cells: the statement date, a row with its time, a row without one.
    assert data["summary"]["lastStatementDate"] == ist_midnight("2024-03-20")
    assert [(r["narration"], r["txnDate"], r["valueDate"]) for r in data["transactions"]["transaction"]] == [
        ("PAYMENT RECEIVED", ist_midnight("2024-03-02"), ist_midnight("2024-03-02")),
        ("AMAZON", utc_seconds("2024-03-15T04:55:00Z"), ist_midnight("2024-03-15")),
    ]
    # "Alternate Account Number:" with nothing after it leaves the number out.
    assert "aan" not in data["venra"]


def test_past_dues_come_from_the_lowest_titles_row_that_finds_amounts():
    make = maker()
    titles = ["Overlimit", "3 Months", "2 Months", "1 Month", "Current Dues"]
    # The second titles row finds its amounts first; the first finds its own
    # only further down, and must not overwrite them.
    rows = make.HDFC_MAIN[:2] + [titles, [None, None] + titles, [None, None, "1.00", "2.00", "3.00", "4.00", "5.00"],
                                 ["9.00", "9.00", "9.00", "9.00", "9.00"]] + make.HDFC_MAIN[4:]
    summary = parse_bytes(make.xls_bytes(rows), "cc-hdfc")["data"]["summary"]
    assert summary["venra"]["pastDues"] == {"overlimit": 1.0, "threeMonths": 2.0, "twoMonths": 3.0, "oneMonth": 4.0}
    assert summary["currentDue"] == 5.0


@pytest.mark.parametrize("date_cell, amount, message", [
    # A date cell with a digit is a day that did not read; one without is a label.
    ("3rd March", "2.00", "unreadable transaction date '3rd March'"),
    ("31/02/2024", "2.00", "unreadable transaction date '31/02/2024'"),
    (None, "2.00", "unreadable transaction date ''"),
    ("02/03/2024", "1,234.50 Cr", "unreadable amount '1,234.50 Cr'"),
    ("02/03/2024", None, "unreadable amount ''"),
])
def test_transaction_rows_that_do_not_read_are_named(date_cell, amount, message):
    rows = [["Alternate Account Number: 1"], ["Transaction type", "Primary / Addon", "Date", "Description", "Amt"],
            ["Domestic", "ASHA", "01/03/2024", "FINE", "1.00"], ["Domestic", "ASHA", date_cell, "ROW", amount]]
    kind, text = error_of(maker().xls_bytes(rows), "cc-hdfc")
    assert (kind, text) == ("parse_error", "Parse Error: HDFC card statement row 4: " + message)


def test_failing_reward_reconciliation_is_a_warning():
    make = maker()
    rows = [list(r) for r in make.HDFC_MAIN]
    programs = rows.index(["Accelerated Rewards", "300"])
    rows[programs] = ["Accelerated Rewards", "290"]
    doc = parse_bytes(make.xls_bytes(rows), "cc-hdfc")
    found = checks(doc)
    assert doc["data"]["summary"]["venra"]["rewardPointsSummary"]["earnedUnaccounted"] == 10
    assert not found["reward_points_earned_match"]["passed"] and found["reward_points_earned_match"]["delta"] == 10.0
    assert doc["validation"]["overall"] == "warning"


@pytest.mark.parametrize("data, kind, message", [
    (load("CreditCardStatement_05-04-2024.xls"), "invalid_format",
     "Not an HDFC credit card statement: no HDFC card headings"),
    (b"", "invalid_format", "Cannot detect file format"),
    (load(MAIN)[:4000], "invalid_format", ""),
    (b"\xd0\xcf\x11\xe0\xa1\xb1\x1a\xe1" + b"\xff" * 600, "invalid_format", ""),
])
def test_refusals(data, kind, message):
    got_kind, text = error_of(data, "cc-hdfc")
    assert got_kind == kind and message in text


def test_bare_statement_has_no_period_and_no_checks():
    make = maker()
    rows = [["Alternate Account Number: 1"], ["Account Summary"], ["Opening Bal", "Credits", "Debits", "Charges"],
            ["Rewards Program Points Summary"]]
    doc = parse_bytes(make.xls_bytes(rows), "cc-hdfc")
    data = doc["data"]
    # A heading under the titles is no figures row.
    assert data["summary"] == {"venra": {"ownerCreditBreakdown": {}, "ownerDebitBreakdown": {}, "rewardPrograms": []}}
    assert data["transactions"] == {"transaction": [], "venra": {}}
    assert data["profile"]["holders"]["holder"] == [{"name": ""}]
    assert checks(doc) == {} and doc["validation"]["overall"] == "passed"


@pytest.mark.parametrize("cells, reason", [
    (["x", "Primary / Addon Customer Name"], "hdfc-card-columns"),
    (["alternate account number: 1"], "hdfc-card-aan"),
    # The reader takes the label with a blank before the colon; the fingerprint does not.
    (["Alternate Account Number : 1"], None),
])
def test_fingerprint(cells, reason):
    data = maker().xls_bytes([[c] for c in cells])
    if reason is None:
        kind, text = error_of(data, "cc-hdfc")
        assert text.endswith("Not an HDFC credit card statement: no HDFC card headings")
    else:
        result = venra.detect(data, filename="statement.xls")
        assert (result["format"], result["reason"]) == ("cc-hdfc", reason)


def test_headings_as_read_marked_figures_credit_balance_and_label_rows():
    doc = parse(MARKED)
    data = doc["data"]
    # "TRANSACTION TYPE" and "Amount (Rs.)" open the table; the "Sub Total"
    # row, a label in the date column, is no transaction.
    assert [r["narration"] for r in data["transactions"]["transaction"]] == [
        "PAYMENT RECEIVED", "SWIGGY", "ANNUAL FEE REVERSAL", "AMAZON"]
    summary = data["summary"]
    assert (summary["totalDueAmount"], summary["currentDue"], summary["creditLimit"], summary["minDueAmount"]) == (
        600.0, 600.0, 200000.0, 105.0)
    # "500.00 Cr" is a balance in the holder's favour.
    assert (summary["venra"]["openingBalance"], summary["venra"]["purchasesDebits"]) == (-500.0, 1600.0)
    assert checks(doc)["closing_balance_match"]["computed"] == 600.0
    assert doc["validation"]["overall"] == "passed"


@pytest.mark.parametrize("row, cell, text, overall, unread", [
    # Tampered figures behind currency marks are compared, and fail.
    (11, 2, "Rs. 700.00", "failed", None),
    (18, 1, "Rs. 1,000.00", "failed", None),
    # A figure that still does not read leaves its checks out and says so.
    (11, 2, "600.00 only", "warning", "Total Amount Due '600.00 only'"),
    (18, 2, "Rs 1,600.00 -", "warning", "Purchase/ Debits 'Rs 1,600.00 -'"),
    (18, 0, "-500.00 Cr", "warning", "Opening Bal '-500.00 Cr'"),
])
def test_tampered_and_unread_summary_figures(row, cell, text, overall, unread):
    make = maker()
    rows = [list(r) for r in make.HDFC_MARKED]
    rows[row][cell] = text
    summary_figures_outcome(parse_bytes(make.xls_bytes(rows), "cc-hdfc"), overall, unread)


# Beside a blank "Total Dues" the account summary's figures are read under
# their titles, so a tampered one still fails; a points figure that does not
# read is named.
@pytest.mark.parametrize("row, cell, text, overall, unread", [
    (None, None, None, "passed", None),
    (18, 1, "Rs. 1,000.00", "failed", None),
    (18, 3, None, "passed", None),
    (28, 4, "2,300 pts", "warning", "Reward Points Summary '2,300 pts'"),
])
def test_account_summary_with_a_blank_figure_and_unread_points(row, cell, text, overall, unread):
    if row is None:
        doc = parse("hdfc_card_blank_figures.xls")
    else:
        make = maker()
        rows = [list(r) for r in make.HDFC_BLANK_FIGURES]
        rows[row][cell] = text
        doc = parse_bytes(make.xls_bytes(rows), "cc-hdfc")
    found = checks(doc)
    assert doc["validation"]["overall"] == overall
    assert {"closing_balance_match", "txn_credits_match", "owner_credits_match"} <= set(found)
    assert (found["unread_summary_figures"]["note"] if unread else None) == (unread and "not read: " + unread)
    if unread:
        assert "reward_points_closing_match" not in found


@pytest.mark.parametrize("heading, message", [
    (["transaction type", "PRIMARY / ADDON", "Date & Time", "Description", "AMT (in Rs.)"], None),
    (["Transaction type", "Primary/Addon", "DATE", "Description", "Amount"], None),
    # No amount column, or no table heading at all: the first dated row with
    # an amount is named rather than the table passed over.
    (["Transaction type", "Primary / Addon", "Date", "Description", "Value"],
     "row 3: dated row '01/03/2024' with amount '1.00' outside any transaction table"),
    (["Transactions"], "row 3: dated row '01/03/2024' with amount '1.00' outside any transaction table"),
])
def test_table_headings_as_read(heading, message):
    rows = [["Alternate Account Number: 1"], heading, ["Domestic", "ASHA", "01/03/2024", "FINE", "1.00"]]
    data = maker().xls_bytes(rows)
    if message is None:
        rows = parse_bytes(data, "cc-hdfc")["data"]["transactions"]["transaction"]
        assert [(r["narration"], r["amount"]) for r in rows] == [("FINE", 1.0)]
    else:
        assert error_of(data, "cc-hdfc") == ("parse_error", "Parse Error: HDFC card statement " + message)


def test_values_row_in_a_block_is_refused_only_when_no_table_opens():
    # A block may print a day beside a figure ("Payment Due Date | Total
    # Dues" over their values); with the table open below, that is no lost row.
    values = ["09/04/2024", "2,100.00", "105.00"]
    heading = ["Transaction type", "Primary / Addon", "Date", "Description", "Amt"]
    rows = [["Alternate Account Number: 1"], values, heading, ["Domestic", "ASHA", "01/03/2024", "FINE", "1.00"]]
    assert len(parse_bytes(maker().xls_bytes(rows), "cc-hdfc")["data"]["transactions"]["transaction"]) == 1
    kind, text = error_of(maker().xls_bytes(rows[:2]), "cc-hdfc")
    assert text == ("Parse Error: HDFC card statement row 2: dated row '09/04/2024' with amount '2,100.00' outside any "
                    "transaction table")


def test_past_due_printed_as_na_is_left_out_and_named():
    document = parse("hdfc_card_na_past_due.xls")
    assert document["data"]["summary"]["venra"]["pastDues"] == {"overlimit": 0.0, "twoMonths": 0.0, "oneMonth": 150.0}
    unread = checks(document)["unread_summary_figures"]
    assert not unread["passed"] and "3 Months" in unread["note"]
    assert document["validation"]["overall"] != "passed"


def test_total_dues_is_checked_against_the_total_amount_due():
    document = parse("hdfc_card_total_dues_off.xls")
    found = checks(document)["total_dues_match"]
    assert (found["passed"], found["declared"], found["computed"]) == (False, 2200.0, 2100.0)
    assert document["validation"]["overall"] == "failed"


def test_account_summary_figures_are_read_under_their_titles(main):
    # "Purchase/ Debits" printed left of "Payment/ Credits": each figure is its title's.
    document = parse("hdfc_card_summary_reordered.xls", filename=MAIN)
    assert document["data"] == main["data"]
    assert document["validation"] == main["validation"]
