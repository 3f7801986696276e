import datetime as dt

import pytest

import venra
from card_statements import (checks, error_of, ist_midnight, load, maker, parse, parse_bytes, summary_figures_outcome,
                             utc_seconds)

CSV = "icici_card_statement.csv"
HEADER = b"Date,Sr.No.,Transaction Details,Reward Point Header,Intl.Amount,Amount(in Rs),BillingAmountSign"
PREAMBLE = b'Customer Name:,RAHUL VERMA\n"Accountno:",4000XXXXXXXX0001\n'


def csv(*lines, preamble=PREAMBLE, header=HEADER):
    return preamble + header + b"\n" + b"".join(line + b"\n" for line in lines)


# --- CSV export -----------------------------------------------------------------

@pytest.fixture(scope="module")
def main_csv():
    return parse(CSV)


def test_csv_holder_cards_and_transactions(main_csv):
    assert main_csv["format"] == "cc-icici" and main_csv["detection"]["reason"] == "icici-card-csv"
    data = main_csv["data"]
    assert data["maskedAccNumber"] == "4000XXXXXXXX0001"
    assert data["profile"]["holders"]["holder"] == [{
        "name": "RAHUL VERMA",
        "address": "12 MG ROAD, BENGALURU 560001",
        "cards": {"card": [
            {"cardType": "VISA", "maskedCardNumber": "4000XXXXXXXX0001", "primary": "YES"},
            {"cardType": "MASTER_CARD", "maskedCardNumber": "5100XXXXXXXX0002", "primary": "NO"},
        ]},
    }]
    rows = data["transactions"]["transaction"]
    # Sorted by date; the two rows of 12 March keep their file order; the
    # records after "Total,," are not read.
    assert [r.get("txnId") for r in rows] == ["1002", "1001", "1003", None]
    assert rows[0] == {
        "txnId": "1002", "txnType": "CREDIT", "amount": 5000.0, "narration": "PAYMENT RECEIVED, THANK YOU",
        "txnDate": ist_midnight("2024-03-05"), "valueDate": ist_midnight("2024-03-05"),
        "maskedCardNumber": "4000XXXXXXXX0001", "venra": {"owner": "RAHUL VERMA"},
    }
    assert rows[1]["venra"] == {"owner": "RAHUL VERMA", "rewardPoints": 15} and rows[1]["txnType"] == "DEBIT"
    assert rows[2]["venra"]["rewardPoints"] == 4
    assert rows[3]["maskedCardNumber"] == "5100XXXXXXXX0002" and "rewardPoints" not in rows[3]["venra"]
    block = data["transactions"]
    assert (block["startDate"], block["endDate"]) == (ist_midnight("2024-03-05"), ist_midnight("2024-03-12"))
    assert block["venra"] == {"startDateDerived": True, "endDateDerived": True}


def test_csv_totals_and_metadata(main_csv):
    data = main_csv["data"]
    assert data["summary"] == {"venra": {
        "paymentCredit": 5000.0, "purchasesDebits": 1984.75,
        "ownerCreditBreakdown": {"RAHUL VERMA": 5000.0}, "ownerDebitBreakdown": {"RAHUL VERMA": 1984.75},
        "rewardPrograms": [],
        "rewardPointsSummary": {"openingBalance": 0, "earned": 19, "disbursed": 0, "adjustedLapsed": 0,
                                "closingBalance": 0, "defaultRewards": 19,
                                "expiringIn30Days": None, "expiringIn60Days": None},
    }}
    assert data["venra"] == {"institutionName": "ICICI Bank", "dateOnlyPaths": [
        "transactions.transaction.txnDate", "transactions.transaction.valueDate"]}
    assert main_csv["validation"]["overall"] == "passed" and checks(main_csv) == {}


def test_csv_rebit_schema_writes_dates_and_drops_extensions():
    data = parse(CSV, schema="rebit")["data"]
    first = data["transactions"]["transaction"][0]
    assert (first["txnDate"], first["valueDate"]) == ("2024-03-05", "2024-03-05")
    assert "venra" not in data and "venra" not in first


def test_csv_without_byte_order_mark_reads_the_same(main_csv):
    plain = load(CSV)[3:]
    assert parse_bytes(plain, filename=CSV)["data"] == main_csv["data"]


def test_csv_header_only_gives_an_empty_passed_statement():
    doc = parse_bytes(csv(b"4000 XXXX XXXX 0001", preamble=b"Customer Name:\n"), "cc-icici")
    data = doc["data"]
    assert data["profile"]["holders"]["holder"][0]["name"] == ""
    block = data["transactions"]
    assert block == {"transaction": [], "venra": {"startDateDerived": True, "endDateDerived": True}}
    assert data["summary"]["venra"]["ownerCreditBreakdown"] == {}
    assert data["venra"]["dateOnlyPaths"] == ["transactions.transaction.txnDate", "transactions.transaction.valueDate"]
    assert doc["validation"]["overall"] == "passed"


def test_csv_rows_before_the_header_are_preamble():
    doc = parse_bytes(csv(b"01/03/2024,9,AFTER,,,10.00,", preamble=PREAMBLE + b"01/02/2024,8,BEFORE,,,5.00,\n"),
                      "cc-icici")
    assert [r["narration"] for r in doc["data"]["transactions"]["transaction"]] == ["AFTER"]


@pytest.mark.parametrize("data, kind, message", [
    # Text by its first 8,192 bytes, so the bad byte further on is the reader's to find.
    (b"x" * 9000 + b"\xff", "invalid_format", "Invalid UTF-8: invalid utf-8 sequence of 1 bytes from index 9000"),
    # A header that does not name the details opens no table; one that names the table
    # without the field giving each row's direction is refused by that field's name.
    (csv(header=HEADER.replace(b"Transaction Details", b"Particulars")), "invalid_format",
     "not an ICICI credit card CSV: no transaction table"),
    (csv(header=HEADER.replace(b"BillingAmountSign", b"Sign")), "parse_error",
     "ICICI card CSV row 3: the table heading has no 'BillingAmountSign' column"),
    # Each refused row says which field kept it from being a statement row.
    (csv(HEADER), "parse_error",
     "unreadable transaction row in ICICI card CSV at line 4: date 'Date' does not read"),
    (csv(b"05/01/2024,1,X,,,1.00,cr"), "parse_error",
     "unreadable transaction row in ICICI card CSV at line 4: sign 'cr' is not CR, DR or empty"),
    (csv(b"4000 XXXX XXXX 0001", b"05/01/2024,1,X,,,1.00,,extra"), "parse_error",
     "unreadable transaction row in ICICI card CSV at line 5: 8 fields where the table has 7"),
    # A dated row short of its sign field would otherwise end the table unseen.
    (csv(b"05/01/2024,1,X,,,1.00"), "parse_error",
     "unreadable transaction row in ICICI card CSV at line 4: 6 fields where the table has 7"),
    (csv(b"05-Jan-24,1,X,,,1.00,"), "unsupported",
     "this ICICI card CSV covers a date range rather than one statement; download each monthly statement instead"),
    (csv(b"05/01/2024,1,X,,, 1.00,"), "parse_error", "unreadable amount in ICICI card CSV at line 4: ' 1.00'"),
    (csv(b"05/01/2024,1,X,,,,DR"), "parse_error", "missing amount in ICICI card CSV at line 4"),
])
def test_csv_refusals(data, kind, message):
    got_kind, text = error_of(data, "cc-icici")
    assert got_kind == kind and message in text


def test_csv_fields_are_read_by_their_header_names():
    # Another case, an extra field and the fields in another order: each is found by its name.
    header = b"Transaction Details,DATE,SR.NO.,Extra,Amount(in Rs),Reward Point Header,Intl.Amount,BillingAmountSign"
    doc = parse_bytes(csv(b"X,05/01/2024,1,?,1.00,12,,CR", header=header), "cc-icici")
    row = doc["data"]["transactions"]["transaction"][0]
    assert (row["narration"], row["amount"], row["txnType"], row["txnId"]) == ("X", 1.0, "CREDIT", "1")
    assert row["venra"]["rewardPoints"] == 12


def test_csv_lower_case_card_line_and_late_rows():
    doc = parse_bytes(csv(b"5241 xxxx xxxx 5678", b"05/01/2024,1,X,,,1.00,"), "cc-icici")
    data = doc["data"]
    assert data["maskedAccNumber"] == "5241xxxxxxxx5678"
    assert data["transactions"]["transaction"][0]["maskedCardNumber"] == "5241xxxxxxxx5678"
    assert data["profile"]["holders"]["holder"][0]["cards"]["card"][0]["cardType"] == "MASTER_CARD"
    # A record that ends the table early cannot hide the statement rows under it.
    kind, text = error_of(load("icici_card_broken_table.csv"), "cc-icici")
    assert (kind, text) == ("parse_error", "Parse Error: transaction row dated '12/03/2024' after the end of the "
                                           "table in ICICI card CSV at line 7")
    # The two-field record right after the header ends the table at once.
    # Below it, a dated record is a statement row whatever its width.
    for late in (b"06/01/2024,2,LATE,,,2.00,DR", b"06-Jan-24,2,LATE,,,2.00,", b"06/01/2024,2,LATE,,,2.00",
                 b"06/01/2024,2,LATE,,,2.00,DR,"):
        kind, text = error_of(csv(b"a,b", late), "cc-icici")
        assert (kind, text) == ("parse_error", "Parse Error: transaction row dated '" + late.decode().split(",")[0]
                                               + "' after the end of the table in ICICI card CSV at line 5")


# Saved again by a spreadsheet program: the label without quotes, and in the
# padded copy every record widened with empty fields to the table's seven.
@pytest.mark.parametrize("name", ["icici_card_resaved.csv", "icici_card_padded.csv"])
def test_resaved_csv_reads_as_the_export(main_csv, name):
    doc = parse(name, filename="statement.csv")
    assert doc["format"] == "cc-icici" and doc["data"] == main_csv["data"]
    assert venra.detect(load(name), filename="statement.csv")["reason"] == "icici-card-csv"


# Opened in a spreadsheet program and saved as a workbook: the same rows on
# one sheet, figures as number cells, dates as date cells. Detected or
# stated, each reads as the export.
@pytest.mark.parametrize("name", ["icici_card_csv_saved.xlsx", "icici_card_csv_saved.xls", "icici_card_csv_saved.ods"])
@pytest.mark.parametrize("fmt", [None, "cc-icici"])
def test_csv_saved_as_a_workbook_reads_as_the_export(main_csv, name, fmt):
    doc = parse(name, fmt, filename="statement." + name.rsplit(".", 1)[1])
    assert doc["format"] == "cc-icici" and doc["data"] == main_csv["data"]
    assert doc["validation"] == main_csv["validation"]
    assert doc["detection"]["confidence"] == ("stated" if fmt else "strong")
    if not fmt:
        assert doc["detection"]["reason"] == "icici-card-csv-sheet"


# Its dates rewritten as text in another order: the export's rule for a
# date does not read them, and the row is named as the CSV's would be.
def test_csv_saved_with_dates_in_another_order_names_the_row():
    assert error_of(load("icici_card_csv_year_first.xlsx"), None) == (
        "parse_error", "Parse Error: unreadable transaction row in ICICI card CSV saved as a workbook at row 7: "
                       "date '2024-03-10' does not read")


def test_csv_table_ends_at_a_short_record():
    for stopper in (b"ABC", b"4000 XXXX XXXX 00Y1", b"a,b,c"):
        doc = parse_bytes(csv(b"05/01/2024,1,X,,,-1,234.50,DR".replace(b"-1,234.50", b'"-1,234.50"'), stopper,
                              b"not,a,row,at,all,x,y"), "cc-icici")
        rows = doc["data"]["transactions"]["transaction"]
        assert [(r["amount"], r["txnType"]) for r in rows] == [(1234.5, "DEBIT")]


@pytest.mark.parametrize("data, reason", [
    (csv(b"ab", b"05/01/2024,1,X,,,1.00,"), "icici-card-csv"),
    (csv(b"4000 XXXX XXXX 0001"), "icici-card-csv-header"),
    (load("icici_card_date_range.csv"), None),
    (csv(b"05/01/2024,1,X,,,1.00,", preamble=b"Customer Name:,X\n"), None),
    # Saved again by a spreadsheet program: the label is a field without quotes.
    (load("icici_card_resaved.csv"), "icici-card-csv"),
    (csv(b"05/01/2024,1,X,,,1.00,", preamble=b"Customer Name:,X\nAccountno:,4000XXXXXXXX0001\n"), "icici-card-csv"),
    # The label inside another field is not the label.
    (csv(b"05/01/2024,1,X,,,1.00,", preamble=b"Note:,see Accountno: below\n"), None),
])
def test_csv_fingerprint(data, reason):
    if reason is None:
        with pytest.raises(venra.VenraParseError) as caught:
            venra.detect(data, filename="statement.csv")
        assert caught.value.kind == "unrecognized_format"
    else:
        result = venra.detect(data, filename="statement.csv")
        assert (result["format"], result["reason"]) == ("cc-icici", reason)


# --- workbook ---------------------------------------------------------------------

WORKBOOK = "CreditCardStatement_05-04-2024.xls"


@pytest.fixture(scope="module")
def main_workbook():
    return parse(WORKBOOK)


def test_workbook_summary_and_metadata(main_workbook):
    assert main_workbook["format"] == "cc-icici" and main_workbook["detection"]["reason"] == "icici-card-summary"
    data = main_workbook["data"]
    assert data["maskedAccNumber"] == "" and data["profile"]["holders"]["holder"] == [{"name": "RAHUL VERMA"}]
    summary = data["summary"]
    assert summary["lastStatementDate"] == ist_midnight("2024-04-05")
    assert summary["dueDate"] == ist_midnight("2024-04-25")
    assert (summary["totalDueAmount"], summary["minDueAmount"], summary["financeCharges"]) == (2234.5, 120.0, 0.0)
    assert (summary["creditLimit"], summary["availableCredit"], summary["cashLimit"]) == (100000.0, 97765.5, 20000.0)
    ext = summary["venra"]
    assert (ext["openingBalance"], ext["paymentCredit"], ext["purchasesDebits"]) == (1000.0, 500.0, 1734.5)
    assert ext["ownerCreditBreakdown"] == {"RAHUL VERMA": 500.0}
    assert ext["ownerDebitBreakdown"] == {"RAHUL VERMA": 1734.5}
    assert ext["rewardPointsSummary"]["earned"] == 17 and ext["rewardPointsSummary"]["defaultRewards"] == 17
    assert data["venra"] == {
        "institutionName": "ICICI Bank", "generatedDate": utc_seconds("2024-04-04T18:30:00Z"),
        "generatedDateDerived": True,
        "dateOnlyPaths": ["venra.generatedDate", "transactions.transaction.txnDate",
                          "transactions.transaction.valueDate"],
    }


def test_workbook_transactions_and_checks(main_workbook):
    block = main_workbook["data"]["transactions"]
    # The footer row prints neither a date nor an amount and is no transaction;
    # short dates fall in the twelve months up to the statement date.
    assert [(r["narration"], r.get("valueDate"), r["amount"], r["txnType"]) for r in block["transaction"]] == [
        ("LAST YEAR", ist_midnight("2023-12-15"), 500.0, "DEBIT"),
        ("AMAZON", ist_midnight("2024-03-15"), 1234.5, "DEBIT"),
        ("PAYMENT THANK YOU", ist_midnight("2024-03-20"), 500.0, "CREDIT"),
    ]
    assert block["transaction"][1]["venra"] == {"owner": "RAHUL VERMA", "rewardPoints": 12}
    assert (block["startDate"], block["endDate"]) == (ist_midnight("2024-03-06"), ist_midnight("2024-04-05"))
    assert block["venra"] == {"startDateDerived": True, "endDateDerived": True}
    assert list(checks(main_workbook)) == ["closing_balance_match", "txn_credits_match", "txn_debits_match",
                                           "owner_credits_match", "owner_debits_match", "txn_dates_in_period"]
    assert main_workbook["validation"]["overall"] == "passed"


def test_workbook_printed_period_and_missing_credit_total():
    doc = parse("icici_card_period.xls", filename="statement.xls")
    block = doc["data"]["transactions"]
    assert (block["startDate"], block["endDate"]) == (ist_midnight("2024-03-01"), ist_midnight("2024-03-31"))
    assert block["venra"] == {"startDateDerived": False, "endDateDerived": False}
    assert "venra" not in doc["data"]["venra"] or "generatedDate" not in doc["data"]["venra"]
    found = checks(doc)
    assert "closing_balance_match" not in found
    assert not found["txn_credits_match"]["passed"] and found["txn_credits_match"]["delta"] == -40.0
    assert not found["owner_credits_match"]["passed"] and found["txn_debits_match"]["passed"]
    assert doc["validation"]["overall"] == "failed"


def test_workbook_of_another_kind_is_refused():
    # An unrelated workbook must not pass as an empty statement.
    kind, text = error_of(load("stmt_2024_05-31.xlsx"), "cc-icici")
    assert kind == "invalid_format" and "Not an ICICI credit card statement" in text


@pytest.mark.parametrize("data", [b"", b"\xd0\xcf\x11\xe0\xa1\xb1\x1a\xe1" + b"\0" * 100, load(WORKBOOK)[:700]])
def test_workbook_hostile_input_is_a_clean_error(data):
    with pytest.raises(venra.VenraParseError) as caught:
        parse_bytes(data, "cc-icici", "x.xls")
    assert caught.value.kind in ("invalid_format", "parse_error")


@pytest.mark.parametrize("statement_date, cell, expected", [
    ("05/04/2024", "15/03", "2024-03-15"),
    ("05/04/2024", "15-Mar", "2024-03-15"),
    ("05/04/2024", "15/12", "2023-12-15"),
    ("05/04/2024", "15/03/2024", "2024-03-15"),
    (None, "15-Mar-2024", "2024-03-15"),
    (None, dt.date(2024, 3, 15), "2024-03-15"),
    # No such day, no such month, a year-first text, no statement date to
    # place a short date in: the row is refused by name, never given a day.
    ("05/04/2024", "31/02", None),
    ("05/04/2024", "15/13", None),
    ("05/04/2024", "2024-03-15", None),
    ("05/04/2024", "15/Foo", None),
    (None, "15/03", None),
])
def test_workbook_table_dates(statement_date, cell, expected):
    make = maker()
    pairs = [[("Card Holder Name", "X")] + ([("Statement Date", statement_date)] if statement_date else [])]
    data = make.xls_bytes(make.icici_form(pairs, [(cell, "ROW", "1.00 Dr.", None)]))
    if expected is None:
        assert error_of(data, "cc-icici") == ("parse_error", f"Parse Error: ICICI card statement row 4: "
                                                              f"unreadable transaction date '{cell}'")
        return
    row = parse_bytes(data, "cc-icici")["data"]["transactions"]["transaction"][0]
    assert (row["txnDate"], row["valueDate"]) == (ist_midnight(expected), ist_midnight(expected))


@pytest.mark.parametrize("cells, reason", [
    (["card holder name", "icici bank"], "icici-card-summary"),
    # Other issuers print "Payment Due Date" too, and may name this bank in a narration.
    (["Payment Due Date", "ICICI Bank Ltd"], None),
    (["Card Holder Name"], "icici-card-fields"),
    (["TOTAL CREDIT LIMIT"], "icici-card-fields"),
    (["Payment Due Date"], None),
])
def test_workbook_fingerprint(cells, reason):
    data = maker().xls_bytes([[c] for c in cells])
    if reason is None:
        with pytest.raises(venra.VenraParseError):
            venra.detect(data, filename="statement.xls")
    else:
        result = venra.detect(data, filename="statement.xls")
        assert (result["format"], result["reason"]) == ("cc-icici", reason)


@pytest.mark.parametrize("cell, expected", [
    ("1,234.00 Cr.", (1234.0, "CREDIT")),
    ("1,234.00 Dr.", (1234.0, "DEBIT")),
    ("INR 1,234.00", (1234.0, "DEBIT")),
    ("Cr.", (0.0, "CREDIT")),
    ("-5.00 cr.", None),  # "cr." is no marker, so the text does not read
    ("12 INR 50 Dr.", None),
])
def test_workbook_amounts(cell, expected):
    make = maker()
    data = make.xls_bytes(make.icici_form([[("Card Holder Name", "X")]], [("01/03/2024", "ROW", cell, None)]))
    if expected is None:
        assert error_of(data, "cc-icici") == ("parse_error", f"Parse Error: ICICI card statement row 4: "
                                                              f"unreadable amount '{cell}'")
        return
    row = parse_bytes(data, "cc-icici")["data"]["transactions"]["transaction"][0]
    assert (row["amount"], row["txnType"]) == expected


def test_workbook_holder_with_inr_date_cells_and_footers():
    doc = parse("icici_card_date_cells.xls")
    data = doc["data"]
    # "INR" goes from figures only; the holder's name keeps it.
    assert data["profile"]["holders"]["holder"] == [{"name": "NAVINRAJ SHARMA"}]
    assert data["summary"]["lastStatementDate"] == ist_midnight("2024-04-05")
    assert data["summary"]["venra"]["ownerDebitBreakdown"] == {"NAVINRAJ SHARMA": 1250.0}
    # The footers after the table print neither a date nor an amount.
    rows = data["transactions"]["transaction"]
    assert [(r["narration"], r["valueDate"], r["amount"], r["venra"]["owner"]) for r in rows] == [
        ("AMAZON", ist_midnight("2024-03-15"), 1000.0, "NAVINRAJ SHARMA"),
        ("SWIGGY", ist_midnight("2024-03-16"), 250.0, "NAVINRAJ SHARMA"),
    ]
    assert doc["validation"]["overall"] == "passed"


def test_workbook_credit_balance_marked_figures_heading_and_footer():
    doc = parse("icici_card_credit_balance.xls")
    data = doc["data"]
    # "TRANSACTION DATE" opens the table; the "Total" footer with 0.00 is no transaction.
    assert [r["narration"] for r in data["transactions"]["transaction"]] == ["LAST YEAR", "AMAZON",
                                                                             "PAYMENT THANK YOU"]
    summary = data["summary"]
    assert (summary["venra"]["openingBalance"], summary["totalDueAmount"], summary["creditLimit"]) == (
        -5000.0, -3765.5, 100000.0)
    assert all(c["passed"] for c in checks(doc).values()) and doc["validation"]["overall"] == "passed"


@pytest.mark.parametrize("label, text, overall, unread", [
    ("Total Amount Due", "INR 3,865.50 Cr", "failed", None),
    ("Payments and Other Credits", "Rs. 400.00", "failed", None),
    ("Previous Balance", "INR 5,000.00 CR x", "warning", "Previous Balance 'INR 5,000.00 CR x'"),
    ("Payments and Other Credits", "Rs. 500.00 -", "warning", "Payments and Other Credits 'Rs. 500.00 -'"),
])
def test_workbook_tampered_and_unread_summary_figures(label, text, overall, unread):
    make = maker()
    pairs = [[(l, text if l == label else v) for l, v in row] for row in make.ICICI_CREDIT_BALANCE_PAIRS]
    doc = parse_bytes(make.xls_bytes(make.icici_form(pairs, make.ICICI_CREDIT_BALANCE_TABLE)), "cc-icici")
    found = summary_figures_outcome(doc, overall, unread)
    # An unread figure is left out, and with it every check it would have fed.
    if unread:
        assert ("txn_credits_match" in found) == (label != "Payments and Other Credits")


@pytest.mark.parametrize("cell, amount, message", [
    ("Total", "0.00", None),
    ("Sub Total", "1,234.50 Dr.", None),
    # A day that does not read is named whatever its amount cell holds.
    ("31/02", "Cr.", "unreadable transaction date '31/02'"),
    (None, "Cr.", "unreadable transaction date ''"),
])
def test_workbook_label_rows_and_undated_rows(cell, amount, message):
    make = maker()
    table = [("15/03", "ROW", "1.00 Dr.", None), (cell, "FOOTER", amount, None)]
    data = make.xls_bytes(make.icici_form([[("Card Holder Name", "X"), ("Statement Date", "05/04/2024")]], table))
    if message is None:
        assert len(parse_bytes(data, "cc-icici")["data"]["transactions"]["transaction"]) == 1
    else:
        assert error_of(data, "cc-icici") == ("parse_error", "Parse Error: ICICI card statement row 5: " + message)


def test_workbook_table_that_does_not_open_names_its_first_row():
    make = maker()
    data = make.xls_bytes(make.icici_form(make.ICICI_FORM_PAIRS, make.ICICI_FORM_TABLE, heading="Txn Date"))
    # Seven rows of the form and the heading stand above it.
    assert error_of(data, "cc-icici") == ("parse_error", "Parse Error: ICICI card statement row 9: dated row "
                                                         "'15/03' with amount '1,234.50 Dr.' outside any "
                                                         "transaction table")


def test_workbook_grid_shifted_right_of_a_title_reads_like_the_main_one(main_workbook):
    document = parse("icici_card_shifted.xls", filename=WORKBOOK)
    assert document["data"] == main_workbook["data"]
    assert document["validation"] == main_workbook["validation"]
