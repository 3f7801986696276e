import datetime as dt

import pytest

import venra
from card_statements import (checks, error_of, ist_midnight, load, maker, parse, parse_bytes, summary_figures_outcome,
                             utc_seconds)

MAIN = "stmt_2024_05-31.xlsx"
PATHS = ["transactions.transaction.txnDate", "transactions.transaction.valueDate"]


@pytest.fixture(scope="module")
def make():
    return maker()


@pytest.fixture(scope="module")
def main():
    return parse(MAIN)


def test_card_row_and_summary_cells(main):
    assert (main["format"], main["detection"]["reason"]) == ("cc-axis", "axis-card-header")
    data = main["data"]
    assert data["maskedAccNumber"] == "4111XXXXXXXX1234"
    assert data["profile"]["holders"]["holder"] == [{
        "name": "MR RAHUL VERMA", "address": "12 MG ROAD, BENGALURU, KARNATAKA",
        "cards": {"card": [{"cardType": "VISA", "maskedCardNumber": "4111XXXXXXXX1234", "primary": "YES"}]},
    }]
    # Summary cells under the table heading are not read, so the limit stays.
    assert data["summary"] == {
        "creditLimit": 100000.0, "totalDueAmount": 1450.0, "minDueAmount": 200.0,
        "dueDate": ist_midnight("2024-06-10"), "lastStatementDate": ist_midnight("2024-05-21"),
        "venra": {"cardProduct": "Orbit", "openingBalance": 1000.0, "paymentCredit": 300.0, "purchasesDebits": 750.0,
                  "ownerCreditBreakdown": {"MR RAHUL VERMA": 300.0},
                  "ownerDebitBreakdown": {"MR RAHUL VERMA": 750.0}, "rewardPrograms": []},
    }
    assert data["venra"] == {"institutionName": "Axis Bank", "generatedDate": utc_seconds("2024-05-30T18:30:00Z"),
                             "generatedDateDerived": True, "dateOnlyPaths": ["venra.generatedDate", *PATHS]}


def test_transactions_period_and_check(main):
    block = main["data"]["transactions"]
    # Same-day rows keep their order; the subtotal row and the undated lines
    # below the "**" note are not read; only "credit" in any case is a credit.
    assert [(r["narration"], r["txnType"], r["amount"], r["valueDate"]) for r in block["transaction"]] == [
        ("PAYMENT RECEIVED", "CREDIT", 300.0, ist_midnight("2024-04-15")),
        ("AMAZON", "DEBIT", 500.0, ist_midnight("2024-05-20")),
        ("SWIGGY", "DEBIT", 250.0, ist_midnight("2024-05-20")),
    ]
    assert block["transaction"][0]["txnDate"] == ist_midnight("2024-04-15")
    assert block["transaction"][0]["venra"] == {"owner": "MR RAHUL VERMA"}
    # The April payment reaches back before the month ending on the statement date.
    assert (block["startDate"], block["endDate"]) == (ist_midnight("2024-04-15"), ist_midnight("2024-05-21"))
    assert block["venra"] == {"startDateDerived": True, "endDateDerived": True}
    found = checks(main)
    assert list(found) == ["closing_balance_match", "txn_dates_in_period"]
    assert found["closing_balance_match"]["computed"] == 1450.0
    assert main["validation"]["overall"] == "passed"


def test_rebit_schema_writes_dates():
    data = parse(MAIN, schema="rebit")["data"]
    assert data["transactions"]["transaction"][1]["txnDate"] == "2024-05-20"
    assert "venra" not in data


def test_closing_balance_off_by_exactly_one_fails(make):
    rows = [list(r) for r in make.AXIS_MAIN]
    rows[1][3] = "Total Payment Due\n1,451.00"
    doc = parse_bytes(make.xlsx_bytes(rows), "cc-axis")
    check = checks(doc)["closing_balance_match"]
    assert (check["passed"], check["delta"]) == (False, 1.0) and doc["validation"]["overall"] == "failed"


def test_table_heading_alone_gives_an_empty_passed_record(make):
    doc = parse_bytes(make.xlsx_bytes([make.AXIS_TABLE_HEADER]), "cc-axis")
    data = doc["data"]
    assert data["maskedAccNumber"] == "" and data["profile"]["holders"]["holder"] == [{"name": ""}]
    assert data["summary"] == {"venra": {"paymentCredit": 0.0, "purchasesDebits": 0.0, "ownerCreditBreakdown": {},
                                         "ownerDebitBreakdown": {}, "rewardPrograms": []}}
    assert data["transactions"] == {"transaction": [], "venra": {"startDateDerived": True, "endDateDerived": True}}
    assert data["venra"] == {"institutionName": "Axis Bank", "dateOnlyPaths": PATHS}
    assert checks(doc) == {} and doc["validation"]["overall"] == "passed"


@pytest.mark.parametrize("rows", [[], [["Date", "Amount"], ["01 May 2024", "X", None, "10"]]])
def test_workbook_of_another_kind_is_refused(make, rows):
    # An empty or unrelated sheet must not pass as an empty statement.
    kind, text = error_of(make.xlsx_bytes(rows), "cc-axis")
    assert kind == "invalid_format" and "Not an Axis credit card statement" in text


@pytest.mark.parametrize("card_cell, network, number, product", [
    ("Axis Bank RuPay Visa Credit Card\nCredit Card Number: 6521XXXX", "RUPAY", "6521XXXX", None),
    ("Axis Bank Credit Card\r\nCredit Card Number:\n", "OTHERS", "", None),
    ("Axis Bank Magnus MasterCard Credit Card\n  Credit Card Number: 5241XXXX  ", "MASTER_CARD", "5241XXXX", "Magnus"),
    ("Axis Bank Ace Card  Credit Card Number: 4111XXXX", "OTHERS", None, "Ace Card"),
])
def test_card_cell_variants(make, card_cell, network, number, product):
    rows = [["ASHA RAO\n\n 5 PARK STREET ,\nKOLKATA", None, card_cell], make.AXIS_TABLE_HEADER,
            ["01 May 2024", "X", None, "10"]]
    data = parse_bytes(make.xlsx_bytes(rows), "cc-axis")["data"]
    holder = data["profile"]["holders"]["holder"][0]
    assert (holder["name"], holder["address"]) == ("ASHA RAO", "5 PARK STREET, KOLKATA")
    if number:
        assert data["maskedAccNumber"] == number
        assert holder["cards"]["card"][0]["cardType"] == network
    else:
        assert data["maskedAccNumber"] == "" and "cards" not in holder
    assert data["summary"]["venra"].get("cardProduct") == product
    assert data["transactions"]["transaction"][0]["venra"] == {"owner": "ASHA RAO"}


def test_rows_without_card_row_have_the_empty_owner(make):
    rows = [make.AXIS_TABLE_HEADER, ["05 Mar '24", "X", None, "1,200.50 Dr"], ["5 mar 2024", "Y", None, None, "CREDIT"],
            ["05 Mar24", "Z"]]
    data = parse_bytes(make.xlsx_bytes(rows), "cc-axis", filename="stmt_2024-13-01_2024-05-31.xlsx")["data"]
    assert [(r["narration"], r["amount"], r["txnType"]) for r in data["transactions"]["transaction"]] == [
        ("X", 1200.5, "DEBIT"), ("Y", 0.0, "CREDIT"), ("Z", 0.0, "DEBIT")]
    assert data["summary"]["venra"]["ownerDebitBreakdown"] == {"": 1200.5}
    assert data["summary"]["venra"]["ownerCreditBreakdown"] == {"": 0.0}
    assert "generatedDate" not in data["venra"]


def test_marked_amounts_and_date_cells_in_a_file_named_anything():
    # The narration names another issuer and "Payment Due Date" is on the
    # sheet: the file is still this issuer's whatever it is called.
    for filename in ("axis_card_marked_amounts.xlsx", "statement.xlsx", "icici_statement.xlsx"):
        doc = parse("axis_card_marked_amounts.xlsx", filename=filename)
        assert (doc["format"], doc["detection"]["reason"]) == ("cc-axis", "axis-card-header")
    data = doc["data"]
    summary = data["summary"]
    assert (summary["creditLimit"], summary["totalDueAmount"], summary["minDueAmount"]) == (200000.0, 12200.5, 560.0)
    assert summary["venra"]["openingBalance"] == 1000.0
    assert [(r["narration"], r["amount"], r["txnType"], r["valueDate"]) for r in data["transactions"]["transaction"]] == [
        ("AMAZON", 10500.0, "DEBIT", ist_midnight("2024-05-02")),
        ("BILL PAYMENT VIA ICICI BANK", 500.0, "CREDIT", ist_midnight("2024-05-05")),
        ("SWIGGY", 1200.5, "DEBIT", ist_midnight("2024-05-10")),
    ]
    check = checks(doc)["closing_balance_match"]
    assert (check["computed"], check["passed"]) == (12200.5, True)


def one_row(make, amount, date="05 Mar '24"):
    return make.xlsx_bytes([make.AXIS_TABLE_HEADER, [date, "ROW", None, amount, "Debit"]])


@pytest.mark.parametrize("amount, expected", [
    ("Rs. 500", 500.0),
    ("Rs. 10,500", 10500.0),
    ("Rs. 2,00,000", 200000.0),  # the point of "Rs." is no decimal point
    ("Rs. 1,200.50", 1200.5),
    ("1,200.50 Dr.", 1200.5),
    ("INR 75 cr", 75.0),
    ("\u20b9500.25DR", 500.25),
    ("rs.-300.00", 300.0),
])
def test_amounts_with_currency_and_direction_marks(make, amount, expected):
    row = parse_bytes(one_row(make, amount), "cc-axis")["data"]["transactions"]["transaction"][0]
    assert row["amount"] == expected


def test_credit_balance_spaced_heading_and_label_row():
    doc = parse("axis_card_credit_balance.xlsx")
    data = doc["data"]
    # "DATE" and "Debit / Credit" open the table; "Subtotal" is no transaction.
    assert [r["narration"] for r in data["transactions"]["transaction"]] == ["PAYMENT RECEIVED", "AMAZON", "SWIGGY"]
    summary = data["summary"]
    assert (summary["venra"]["openingBalance"], summary["totalDueAmount"], summary["minDueAmount"]) == (
        -5000.0, -4550.0, 0.0)
    assert checks(doc)["closing_balance_match"]["passed"] and doc["validation"]["overall"] == "passed"


# The summary figures of every card reader are read alike; the opening balance stands for them all.
@pytest.mark.parametrize("text, expected", [
    ("5,000.00 Cr", -5000.0),
    ("INR 5,000.00 cr.", -5000.0),
    ("Rs. 5,000.00 Dr", 5000.0),
    ("\u20b95,000", 5000.0),
    ("-5,000.00", -5000.0),
    # A sign and a Cr/Dr both giving the direction, a word after the figure, a mark alone.
    ("-5,000.00 Cr", None),
    ("5,000.00 only", None),
    ("Rs.", None),
])
def test_summary_figures_with_marks_and_credit_balances(make, text, expected):
    rows = [list(r) for r in make.AXIS_MAIN]
    rows[1][1] = "Opening Balance\n" + text
    doc = parse_bytes(make.xlsx_bytes(rows), "cc-axis")
    if expected is not None:
        assert doc["data"]["summary"]["venra"]["openingBalance"] == expected
        assert "unread_summary_figures" not in checks(doc)
        return
    summary_figures_outcome(doc, "warning", f"Opening Balance '{text}'")
    assert "openingBalance" not in doc["data"]["summary"]["venra"]


def test_table_that_does_not_open_names_its_first_row(make):
    rows = [list(r) for r in make.AXIS_MAIN]
    rows[4] = ["Date", "Transaction Details", "Merchant Category", "Amount (Rs.)", "Dr / Cr"]
    assert error_of(make.xlsx_bytes(rows), "cc-axis") == (
        "parse_error", "Parse Error: Axis card statement row 6: dated row '20 May '24' with amount '500.00 Dr' "
                       "outside any transaction table")


@pytest.mark.parametrize("date, amount, message", [
    ("05 Mar '24", "Rs. 5 00", "unreadable amount 'Rs. 5 00'"),
    ("05 Mar '24", "500 Dr Cr", "unreadable amount '500 Dr Cr'"),
    ("05/03/2024", "10.00", "unreadable transaction date '05/03/2024'"),
    ("05-Mar-2024", "10.00", "unreadable transaction date '05-Mar-2024'"),
    ("05 March 2024", "10.00", "unreadable transaction date '05 March 2024'"),
    ("31 Feb 2024", "10.00", "unreadable transaction date '31 Feb 2024'"),
    ("31 Feb '24", "10.00", "unreadable transaction date '31 Feb '24'"),
    ("05 Mrz '24", "10.00", "unreadable transaction date '05 Mrz '24'"),
])
def test_rows_that_do_not_read_are_named(make, date, amount, message):
    kind, text = error_of(one_row(make, amount, date), "cc-axis")
    assert (kind, text) == ("parse_error", "Parse Error: Axis card statement row 2: " + message)


@pytest.mark.parametrize("below, message", [
    (["Terms and conditions apply", None, None, "99.00"], None),
    (["06 Mar '24", "LATE FEE", None, "99.00", "Debit"], "transaction dated '06 Mar '24' below the closing note"),
    ([dt.date(2024, 3, 6), "LATE FEE"], "transaction dated '2024-03-06' below the closing note"),
])
def test_dated_row_below_the_closing_note_is_named(make, below, message):
    # The note ends the table, but a statement row printed below it would be
    # lost under a passed report.
    data = make.xlsx_bytes([make.AXIS_TABLE_HEADER, ["05 Mar '24", "ROW", None, "10.00", "Debit"],
                            ["** End of statement"], below])
    if message is None:
        assert len(parse_bytes(data, "cc-axis")["data"]["transactions"]["transaction"]) == 1
    else:
        assert error_of(data, "cc-axis") == ("parse_error", "Parse Error: Axis card statement row 4: " + message)


def test_totals_beyond_the_decimal_range_leave_their_check_out(make):
    huge = "79228162514264337593543950335"
    rows = [["Opening Balance\n0", "Total Payment Due\n0"], make.AXIS_TABLE_HEADER,
            ["05 Mar '24", "A", None, huge, "Debit"], ["06 Mar '24", "B", None, huge, "Debit"]]
    doc = parse_bytes(make.xlsx_bytes(rows), "cc-axis")
    assert len(doc["data"]["transactions"]["transaction"]) == 2
    assert "purchasesDebits" not in doc["data"]["summary"]["venra"]
    assert checks(doc) == {}


@pytest.mark.parametrize("rows, reason", [
    ([["Payment Summary"], ["Credit Card Number:"], ["Debit/Credit"]], "axis-card-header"),
    ([["SELECTED STATEMENT MONTH"]], "axis-card-header"),
    ([["Payment Summary"], ["Date", "Debit/Credit"]], "axis-card-columns"),
    ([["Payment Summary"]], None),
])
def test_fingerprint(make, rows, reason):
    data = make.xlsx_bytes(rows)
    if reason is None:
        with pytest.raises(venra.VenraParseError):
            venra.detect(data, filename="statement.xlsx")
    else:
        result = venra.detect(data, filename="statement.xlsx")
        assert (result["format"], result["reason"]) == ("cc-axis", reason)


@pytest.mark.parametrize("data", [b"", b"PK\x03\x04" + b"\0" * 60, load(MAIN)[:2000]])
def test_hostile_input_is_a_clean_error(data):
    kind, _ = error_of(data, "cc-axis", "x.xlsx")
    assert kind in ("invalid_format", "parse_error")


def test_invalid_utf8_in_a_cell_is_mended_not_raised():
    # A byte that is no UTF-8 must not escape as UnicodeDecodeError and cost the statement.
    document = parse("axis_card_invalid_utf8.xlsx", filename=MAIN)
    narrations = [t["narration"] for t in document["data"]["transactions"]["transaction"]]
    assert "AMA\ufffdZON" in narrations


# Summary labels in any case and spacing are read, so a tampered total still
# fails its check rather than leaving it out.
@pytest.mark.parametrize("name, rows, row, cell, text", [
    ("axis_card_label_case.xlsx", "AXIS_LABEL_CASE", 1, 3, "Total  Payment Due (Rs.)\nRs. 4,650.00 Cr"),
    ("icici_card_label_case.xls", None, None, None, "INR 3,865.50 Cr"),
    ("hdfc_card_label_case.xls", "HDFC_LABEL_CASE", 11, 2, "Rs. 700.00"),
])
def test_summary_labels_in_any_case(name, rows, row, cell, text):
    make = maker()
    doc = parse(name)
    assert doc["validation"]["overall"] == "passed" and checks(doc)["closing_balance_match"]["passed"]
    if rows is None:
        pairs = [list(r) for r in make.ICICI_LABEL_CASE_PAIRS]
        pairs[3][0] = (pairs[3][0][0], text)
        data = make.xls_bytes(make.icici_form(pairs, make.ICICI_CREDIT_BALANCE_TABLE))
    else:
        tampered = [list(r) for r in getattr(make, rows)]
        tampered[row][cell] = text
        data = (make.xlsx_bytes if name.endswith(".xlsx") else make.xls_bytes)(tampered)
    doc = parse_bytes(data, doc["format"])
    assert doc["validation"]["overall"] == "failed" and not checks(doc)["closing_balance_match"]["passed"]


def test_table_shifted_right_of_a_title_reads_like_the_main_one(main):
    document = parse("axis_card_shifted.xlsx", filename=MAIN)
    assert document["data"] == main["data"]
    assert document["validation"] == main["validation"]
