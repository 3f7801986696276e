"""State Bank of India account statements: locked PDFs whose table is rebuilt
from glyph positions. The fixtures are drawn by fixtures/sbi/make_sbi_statements.py."""

import calendar
import datetime

import pytest

import venra
from conftest import FIXTURES

PASSWORD = "12345010190"
MAIN = "sbi/AccountStatement_01052024_103015.pdf"
USUAL_NAME = "AccountStatement_01052024_103015.pdf"


def ist_midnight(day):
    """Unix seconds of 00:00 India time on a day given as YYYY-MM-DD."""
    d = datetime.date.fromisoformat(day)
    return calendar.timegm(d.timetuple()) - 19800


def parse(fixture_bytes, name, **kwargs):
    kwargs.setdefault("password", PASSWORD)
    return venra.parse(fixture_bytes(name), **kwargs)


def parse_error(fixture_bytes, name, **kwargs):
    with pytest.raises(venra.VenraParseError) as caught:
        parse(fixture_bytes, name, **kwargs)
    return caught.value


@pytest.fixture(scope="module")
def main_doc():
    return venra.parse((FIXTURES / MAIN).read_bytes(), password=PASSWORD, filename=USUAL_NAME)


@pytest.mark.parametrize("name", [MAIN, "sbi/sbi_aes128.pdf", "sbi/sbi_aes256.pdf"])
def test_detected_and_opened_with_each_lock(fixture_bytes, name):
    found = venra.detect(fixture_bytes(name), password=PASSWORD, filename=USUAL_NAME)
    assert (found["format"], found["confidence"], found["reason"]) == ("ba-sbi", "strong", "sbi-statement-header")
    doc = parse(fixture_bytes, name)
    assert doc["format"] == "ba-sbi" and doc["institution"] == "State Bank of India"
    assert len(doc["data"]["transactions"]["transaction"]) == 60


@pytest.mark.parametrize(
    "password, stated, kind",
    [
        (None, None, "password_required"),        # detection reports it when no fingerprint could look
        ("wrong", None, "incorrect_password"),
        ("", None, "incorrect_password"),         # the empty text is a password too
        (None, "ba-sbi", "password_required"),    # the reader passes the view's error on
        ("wrong", "ba-sbi", "incorrect_password"),
    ],
)
def test_password_outcomes(fixture_bytes, password, stated, kind):
    error = parse_error(fixture_bytes, MAIN, password=password, **({"as": stated} if stated else {}))
    assert error.kind == kind


def test_account_holder_and_header_fields(main_doc):
    data = main_doc["data"]
    assert data["type"] == "deposit" and data["version"] == 1.1
    assert data["maskedAccNumber"] == "00XXXXXXXXXXX8901"
    holders = data["profile"]["holders"]
    assert holders["type"] == "SINGLE"
    assert holders["holder"] == [
        {
            "name": "RAHUL KUMAR SHARMA",
            # "Not Available" stands in for an empty address line and is left out
            "address": "FLAT 12 GREEN PARK APARTMENTS, 100 FEET ROAD, INDIRANAGAR, BENGALURU 560038",
            "nominee": "REGISTERED",
            "venra": {"customerId": "85012345678"},
        }
    ]
    summary = data["summary"]
    assert summary == {
        "currentBalance": 322365.7,
        "currency": "INR",
        "branch": "BENGALURU MAIN",
        "ifscCode": "SBIN0001234",
        "micrCode": "560002001",
        "openingDate": ist_midnight("2010-06-15"),
        "venra": {"openingBalance": 25000.0, "accountProduct": "REGULAR SB CHQ-INDIVIDUALS"},
    }
    assert data["venra"] == {
        "institutionName": "State Bank of India",
        # the printed statement date wins over the date in the file name
        "generatedDate": ist_midnight("2024-05-01"),
        "dateOnlyPaths": ["venra.generatedDate", "transactions.transaction.transactionTimestamp"],
    }


def test_transactions_across_pages(main_doc):
    block = main_doc["data"]["transactions"]
    assert (block["startDate"], block["endDate"]) == (ist_midnight("2024-04-01"), ist_midnight("2024-04-30"))
    assert "venra" not in block
    txns = block["transaction"]
    assert len(txns) == 60
    assert txns[0] == {
        "type": "CREDIT",
        "mode": "FT",
        "amount": 85000.0,
        "currentBalance": 110000.0,
        "transactionTimestamp": ist_midnight("2024-04-01"),
        "valueDate": ist_midnight("2024-04-01"),
        "narration": "BY TRANSFER-NEFT*HDFC0000001* N091240012345*ACME SOFTWARE",
    }
    assert txns[-1] == {
        "type": "DEBIT",
        "mode": "CASH",
        "amount": 10000.0,
        "currentBalance": 322365.7,
        "transactionTimestamp": ist_midnight("2024-04-30"),
        "valueDate": ist_midnight("2024-04-30"),
        "narration": "ATM WDL-ATM CASH 4821 MG ROAD BENGALURU",
    }
    # The last row of page 1 and 2 and the first of page 2 and 3.
    assert [txns[i]["narration"] for i in (19, 20, 49, 50)] == [
        "TRANSFER TO UPI/DR/4091 /CAFE/okaxis",
        "CASH DEPOSIT-BY SELF",
        "INB IMPS/P2A/409234567890 BY TRANSFER /FRIEND",
        "DEBIT-ACH/LIC OF INDIA /POLICY 123456789",
    ]


@pytest.mark.parametrize(
    "index, narration, mode",
    [
        (1, "INB IMPS/123456 TO TRANSFER /SELF", "FT"),  # a line above the dated line comes first
        (2, "UPI/DR/409112345678/GROCER /YESB/grocer@ybl/Payment", "UPI"),
        (4, "TO CLEARING- 000123 CHQ PAID TO LANDLORD", None),  # the cheque number stays in the narration
        (5, "TRANSFER TO UPI/DR/4091 /CAFE/okaxis", "UPI"),
        (6, "CASH DEPOSIT-BY SELF", "CASH"),
        (9, "TRANSFER FROM UPI/CR/4091 /REFUND/paytm", "UPI"),
        (11, "CREDIT INTEREST", None),  # trailing dashes of the dated line's text go
        (13, "SMS CHARGES", None),
    ],
)
def test_wrapped_narrations_and_modes(main_doc, index, narration, mode):
    txn = main_doc["data"]["transactions"]["transaction"][index]
    assert txn["narration"] == narration
    assert txn.get("mode") == mode


def test_checks_of_a_statement_that_adds_up(main_doc):
    report = main_doc["validation"]
    assert report["overall"] == "passed"
    assert report["row_level"] == {"passed": True, "checked_rows": 60, "failed_rows": []}
    checks = report["summary_level"]["declared"]["checks"]
    assert [(c["name"], c["declared"], c["computed"], c.get("delta"), c["passed"]) for c in checks] == [
        ("opening_balance_match", 25000.0, 25000.0, 0.0, True),
        ("closing_balance_match", 322365.7, 322365.7, 0.0, True),
        ("summary_closing_balance_match", 322365.7, 322365.7, 0.0, True),
        ("txn_debits_match", 164682.3, 164682.3, 0.0, True),
        ("txn_credits_match", 462048.0, 462048.0, 0.0, True),
        ("txn_debits_count_match", 39, 39, 0, True),
        ("txn_credits_count_match", 21, 21, 0, True),
        ("txn_dates_in_period", 0, 0, None, True),
    ]
    assert all(c["source"] == "declared" and "note" not in c for c in checks)
    assert report["summary_level"]["derived"] == {"passed": True, "checks": []}


def test_rebit_schema(fixture_bytes):
    doc = parse(fixture_bytes, MAIN, schema="rebit", filename=USUAL_NAME)
    assert doc["schema"] == "rebit"
    data = doc["data"]
    assert "venra" not in data and "venra" not in data["summary"]
    assert "venra" not in data["profile"]["holders"]["holder"][0]
    first = data["transactions"]["transaction"][0]
    # A date-only instant is written as the India date it stands for.
    assert first["transactionTimestamp"] == "2024-04-01"
    assert first["valueDate"] == "2024-04-01"
    assert data["summary"]["openingDate"] == "2010-06-15"
    assert data["transactions"]["startDate"] == "2024-04-01"
    assert doc["validation"]["overall"] == "passed"


def test_overdrawn_account_has_negative_balances(fixture_bytes):
    doc = parse(fixture_bytes, "sbi/sbi_overdrawn.pdf")
    data = doc["data"]
    assert data["profile"]["holders"]["holder"][0]["name"] == "ANITA DESAI"
    txns = data["transactions"]["transaction"]
    # "DR" on a balance in the table is money owed to the bank.
    assert [t["currentBalance"] for t in txns] == [-1000.0, -3250.0, -2250.0, -2500.0]
    assert [t["type"] for t in txns] == ["DEBIT", "DEBIT", "CREDIT", "DEBIT"]
    assert data["summary"]["currentBalance"] == -2500.0
    assert data["summary"]["venra"]["openingBalance"] == 500.0
    report = doc["validation"]
    assert report["overall"] == "passed"
    assert report["row_level"]["checked_rows"] == 4 and report["row_level"]["passed"]
    closing = next(c for c in report["summary_level"]["declared"]["checks"] if c["name"] == "closing_balance_match")
    assert (closing["declared"], closing["computed"]) == (-2500.0, -2500.0)


def test_without_summary_row_the_balance_chain_still_runs(fixture_bytes):
    doc = parse(fixture_bytes, "sbi/sbi_no_summary.pdf")
    report = doc["validation"]
    # One misprinted balance breaks its own row and the replay of the next one.
    assert report["overall"] == "warning"
    rows = report["row_level"]
    assert rows["checked_rows"] == 6 and not rows["passed"]
    assert [(f["row_index"], f["delta"]) for f in rows["failed_rows"]] == [(2, "-100.00"), (3, "100.00")]
    assert [c["name"] for c in report["summary_level"]["declared"]["checks"]] == ["txn_dates_in_period"]
    # Nothing printed vouches that the last page is there.
    assert [(c["name"], c["passed"]) for c in report["summary_level"]["derived"]["checks"]] == [
        ("closing_summary_printed", False)]
    data = doc["data"]
    assert data["summary"]["venra"] == {"accountProduct": "REGULAR SB CHQ-INDIVIDUALS"}
    assert data["summary"]["currentBalance"] == data["transactions"]["transaction"][-1]["currentBalance"]


def test_a_statement_cut_short_reads_at_most_warning(fixture_bytes):
    # Twelve rows, the last two and the summary row on page 2, which was removed.
    doc = parse(fixture_bytes, "sbi/sbi_cut_short.pdf")
    assert len(doc["data"]["transactions"]["transaction"]) == 10
    report = doc["validation"]
    assert report["overall"] == "warning" and report["row_level"]["passed"]
    assert report["summary_level"]["derived"]["checks"] == [{
        "name": "closing_summary_printed", "passed": False, "source": "derived", "computed": 0, "delta": 1,
        "note": "no statement summary row printed: the statement may be cut short, and rows after the last one "
                "read missing"}]


@pytest.mark.parametrize(
    "filename, generated",
    [
        ("downloads/AccountStatement_01042024_103015.pdf", "2024-04-01"),
        ("AccountStatement_31022024_103015.pdf", None),  # 31 February: no date is made up
        ("statement.pdf", None),
        (None, None),
    ],
)
def test_generated_date_from_the_file_name(fixture_bytes, filename, generated):
    meta = parse(fixture_bytes, "sbi/sbi_no_summary.pdf", filename=filename)["data"]["venra"]
    if generated:
        assert (meta["generatedDate"], meta["generatedDateDerived"]) == (ist_midnight(generated), True)
        assert meta["dateOnlyPaths"][0] == "venra.generatedDate"
    else:
        assert "generatedDate" not in meta and "generatedDateDerived" not in meta
        assert "venra.generatedDate" not in meta["dateOnlyPaths"]


def test_unreadable_transaction_date_is_an_error(fixture_bytes):
    error = parse_error(fixture_bytes, "sbi/sbi_bad_date.pdf")
    assert error.kind == "parse_error"
    assert "31/02/2024" in str(error)  # the message names the line


def test_pdf_of_another_bank_is_refused(fixture_bytes):
    error = parse_error(fixture_bytes, "sbi/not_sbi.pdf", password=None, **{"as": "ba-sbi"})
    assert error.kind == "invalid_format"
    assert str(error) == "Invalid Format: Not a State Bank of India statement: no account header found"


def test_header_lines_in_other_shapes_and_a_misprinted_summary(fixture_bytes):
    doc = parse(fixture_bytes, "sbi/sbi_misprinted.pdf")
    data = doc["data"]
    holder = data["profile"]["holders"]["holder"][0]
    # A titled line right of the holder column is not the holder.
    assert holder["name"] == "RAHUL KUMAR SHARMA"
    assert holder["venra"] == {"customerId": "12345"}  # "Customer CIF Number : 12345"
    assert "nominee" not in holder  # "Not Available"
    assert data["summary"]["branch"] == "MAIN BRANCH"  # "Branch Name : MAIN BRANCH : BENGALURU"
    # "statement from : ... TO ..." in other letter case still gives the period
    assert data["transactions"]["startDate"] == ist_midnight("2024-03-01")
    assert data["transactions"]["endDate"] == ist_midnight("2024-03-31")

    report = doc["validation"]
    checks = {c["name"]: c for c in report["summary_level"]["declared"]["checks"]}
    # Totals may be off by up to 1 (the difference is still reported); counts must agree.
    assert (checks["txn_debits_match"]["passed"], checks["txn_debits_match"]["delta"]) == (True, 1.0)
    assert (checks["txn_credits_count_match"]["passed"], checks["txn_credits_count_match"]["delta"]) == (False, 1)
    assert checks["txn_debits_count_match"]["passed"]
    assert report["overall"] == "failed"
    assert report["row_level"]["passed"]


# Layouts in which printed rows once vanished or turned into zero under a "passed" record.
@pytest.mark.parametrize(
    "name, narrations",
    [
        # one-line rows 10 units apart, closer than two row blocks; the last row's narration wraps
        ("sbi/sbi_compact_rows.pdf", ["TO TRANSFER-A", "TO TRANSFER-B", "TO TRANSFER-C", "BY TRANSFER NEFT*SALARY"]),
        # "Closing Balance" and "Statement Summary" inside narrations close nothing
        ("sbi/sbi_markers_in_narration.pdf",
         ["TO TRANSFER Closing Balance of FD 4455", "Statement Summary FEE", "BY TRANSFER"]),
        # each page's first row 6 units under the heading, a last row 6 units above the footer
        ("sbi/sbi_first_row_under_heading.pdf", 40),
        # every column heading on one baseline; no summary printed, so nothing vouches for the last page
        ("sbi/sbi_one_line_heading.pdf", 6),
        ("sbi/sbi_word_by_word.pdf", 8),      # no space glyph anywhere
    ],
)
def test_every_printed_row_is_read(fixture_bytes, main_doc, name, narrations):
    found = venra.detect(fixture_bytes(name), password=PASSWORD)
    assert (found["format"], found["confidence"]) == ("ba-sbi", "strong")
    doc = parse(fixture_bytes, name)
    if isinstance(narrations, int):
        narrations = [t["narration"] for t in main_doc["data"]["transactions"]["transaction"][:narrations]]
    assert [t["narration"] for t in doc["data"]["transactions"]["transaction"]] == narrations
    report = doc["validation"]
    # The summary's counts and totals, where printed, vouch that no row went missing.
    summary_printed = name != "sbi/sbi_one_line_heading.pdf"
    assert report["overall"] == ("passed" if summary_printed else "warning")
    assert report["row_level"]["checked_rows"] == len(narrations)
    holder = doc["data"]["profile"]["holders"]["holder"][0]
    assert holder["address"] == "FLAT 12 GREEN PARK APARTMENTS, 100 FEET ROAD, INDIRANAGAR, BENGALURU 560038"


def test_markers_in_lower_case_read(fixture_bytes):
    doc = parse(fixture_bytes, "sbi/sbi_lower_case_markers.pdf")
    txns = doc["data"]["transactions"]["transaction"]
    # "1,000.00Dr" is an overdraft like "1,000.00DR"; the summary row prints "500.00Cr".
    assert [(t["type"], t["amount"], t["currentBalance"]) for t in txns] == [
        ("DEBIT", 1500.0, -1000.0), ("CREDIT", 3000.0, 2000.0)]
    assert doc["data"]["summary"]["venra"]["openingBalance"] == 500.0
    assert doc["validation"]["overall"] == "passed"
    assert len(doc["validation"]["summary_level"]["declared"]["checks"]) == 8


def test_row_moving_no_money_is_a_debit_of_zero(fixture_bytes):
    # A cheque book issued prints "-" as debit and credit, and the summary counts it in
    # neither; a charge waived prints 0.00 in both, and is counted in both. A 0.00 credit
    # beside a debit of 300.00 is no credit of 0.
    doc = parse(fixture_bytes, "sbi/sbi_zero_row.pdf")
    txns = doc["data"]["transactions"]["transaction"]
    assert [(t["type"], t["amount"], t["currentBalance"]) for t in txns] == [
        ("DEBIT", 500.0, 9500.0), ("DEBIT", 0.0, 9500.0), ("CREDIT", 2000.0, 11500.0), ("DEBIT", 0.0, 11500.0),
        ("DEBIT", 300.0, 11200.0)]
    assert txns[1]["narration"] == "CHQ BOOK ISSUE- 25 LEAVES"
    assert doc["validation"]["overall"] == "passed"
    assert len(doc["validation"]["summary_level"]["declared"]["checks"]) == 8


# Transfers print the other account in the reference column, often wider than its heading.
TRANSFERS = [("TO TRANSFER- TRANSFER TO 4897691162092 INB RENT", "DEBIT", 5000.0, 45000.0),
             ("BY TRANSFER- TRANSFER FROM 31234567890 NEFT SALARY", "CREDIT", 12000.0, 57000.0),
             ("UPI/DR/409112345678/GROCER", "DEBIT", 1245.5, 55754.5),
             ("TO TRANSFER- TRANSFER TO 4897691162092", "DEBIT", 19220.0, 36534.5)]


# Money cells are read where they stand under the Debit, Credit and Balance headings.
@pytest.mark.parametrize(
    "name, rows",
    [
        # the second row prints neither narration nor reference: five pieces
        ("sbi_short_dated_line.pdf",
         [("TO TRANSFER-A", "DEBIT", 100.0, 9900.0), ("", "DEBIT", 100.0, 9800.0),
          ("TO TRANSFER-C", "DEBIT", 100.0, 9700.0)]),
        # "500.00 DR": a blank before the balance's mark, in the table and the summary; one-line heading
        ("sbi_spaced_marks.pdf",
         [("TO TRANSFER INB IMPS/411111111111", "DEBIT", 1500.0, -500.0), ("BY TRANSFER", "CREDIT", 3000.0, 2500.0),
          ("DEBIT-ACH/HOME LOAN EMI", "DEBIT", 2500.0, 0.0)]),
        # money cells a row leaves empty printed blank, not "-"; a cheque book issued leaves both blank
        ("sbi_blank_cells.pdf",
         [("TO TRANSFER INB IMPS/411111111111", "DEBIT", 500.0, 9500.0),
          ("BY TRANSFER-NEFT*HDFC0000001*", "CREDIT", 85000.0, 94500.0),
          ("CHQ BOOK ISSUE- 25 LEAVES", "DEBIT", 0.0, 94500.0), ("", "DEBIT", 100.0, 94400.0),
          ("", "CREDIT", 250.0, 94650.0), ("TO CLEARING- 000123", "DEBIT", 12000.0, 82650.0)]),
        # the references end 40 units before the Debit heading, past their own heading's end;
        # empty money cells blank: the account numbers stand in the debit column's band
        ("sbi_wide_reference.pdf", TRANSFERS),
        # the money set flush left, the Debit column starting where "TRANSFER TO 4897691162092" ends
        ("sbi_reference_touching_debit.pdf", TRANSFERS),
    ],
)
def test_table_shapes_other_statements_print(fixture_bytes, name, rows):
    doc = parse(fixture_bytes, "sbi/" + name)
    txns = doc["data"]["transactions"]["transaction"]
    assert [(t["narration"], t["type"], t["amount"], t["currentBalance"]) for t in txns] == rows
    report = doc["validation"]
    assert report["overall"] == "passed" and report["row_level"]["checked_rows"] == len(rows)
    assert len(report["summary_level"]["declared"]["checks"]) == 8


# The same statement drawn as other writers draw it reads the same.
@pytest.mark.parametrize(
    "name",
    [
        "sbi_watermark.pdf",        # a diagonal stamp across the rows
        "sbi_margin_note.pdf",      # a note set along the margin beside the rows
        "sbi_reversed_stream.pdf",  # every glyph painted on its own, the page's last first
    ],
)
def test_statement_drawn_other_ways(fixture_bytes, main_doc, name):
    # Not stated: detection reads page 1 as it shows too.
    doc = parse(fixture_bytes, "sbi/" + name)
    want = main_doc["data"]["transactions"]["transaction"][:20]
    got = doc["data"]["transactions"]["transaction"]
    assert [(t["narration"], t["type"], t["amount"]) for t in got] == [
        (t["narration"], t["type"], t["amount"]) for t in want]
    assert doc["data"]["maskedAccNumber"] == "00XXXXXXXXXXX8901"
    assert doc["data"]["profile"]["holders"]["holder"][0]["name"] == "RAHUL KUMAR SHARMA"
    assert doc["validation"]["overall"] == "passed" and doc["validation"]["row_level"]["checked_rows"] == 20


@pytest.mark.parametrize("name, message", [
    # after the summary, a page lists linked deposits in a table of its own
    ("sbi_unread_figures.pdf",
     "Figures that no table reads on page 2, in line: Deposit No. 4455 Principal 50,000.00 Rate 7.10 Maturity 01-04-2025"),
    # the table ends in a line totalling its money columns, printing no date
    ("sbi_rows_total.pdf", "No readable transaction date in line: Total 11,745.50 85,000.00"),
])
def test_figures_no_table_reads_are_named(fixture_bytes, name, message):
    error = parse_error(fixture_bytes, "sbi/" + name)
    assert (error.kind, str(error)) == ("parse_error", "Parse Error: " + message)


@pytest.mark.parametrize("name, line", [
    # no dates: the line starts in the description column, where it was taken for narration
    ("sbi_undated_row.pdf", "TO TRANSFER-B 100.00 - 9,800.00"),
    # dates printed d/m/yyyy: the line was passed over
    ("sbi_short_date_row.pdf", "2/4/2024 2/4/2024 TO TRANSFER-B 100.00 - 9,800.00"),
])
def test_row_without_a_readable_date_is_named(fixture_bytes, name, line):
    error = parse_error(fixture_bytes, "sbi/" + name)
    assert error.kind == "parse_error"
    assert str(error) == "Parse Error: No readable transaction date in line: " + line


def test_amount_with_a_minus_sign_is_an_error(fixture_bytes):
    # The column says which way the money went; "-100.00" under Debit leaves it a guess.
    error = parse_error(fixture_bytes, "sbi/sbi_signed_amount.pdf")
    assert str(error) == ("Parse Error: Amount with a sign its column does not allow in line: "
                          "02/04/2024 02/04/2024 TO TRANSFER-B -100.00 - 9,800.00")


def test_printed_closing_balance_is_checked(fixture_bytes):
    doc = parse(fixture_bytes, "sbi/sbi_closing_disagrees.pdf")
    checks = {c["name"]: c for c in doc["validation"]["summary_level"]["declared"]["checks"]}
    # The rows end at 10,500.00 and agree with themselves; the summary prints 99,999.00.
    assert checks["closing_balance_match"]["passed"]
    printed = checks["summary_closing_balance_match"]
    assert (printed["declared"], printed["computed"], printed["delta"], printed["passed"]) == (
        99999.0, 10500.0, 89499.0, False)
    assert doc["validation"]["overall"] == "failed"


def test_address_stops_at_the_first_label_line(fixture_bytes):
    # No "Date of Statement", "Clear Balance" or "Branch Code" line follows the address.
    holder = parse(fixture_bytes, "sbi/sbi_address_without_ender.pdf")["data"]["profile"]["holders"]["holder"][0]
    assert holder["address"] == "FLAT 12 GREEN PARK APARTMENTS, 100 FEET ROAD, INDIRANAGAR, BENGALURU 560038"


# The same statement as the programs people use write it: each figure is read in the
# column whose band, between its neighbours' headings, it stands in, and narration
# wraps within the description column wherever the page sets it.
@pytest.mark.parametrize(
    "name",
    [
        "sbi_spreadsheet_export.pdf",        # money headings set left over figures set right, one baseline
        "sbi_rows_as_one_run.pdf",           # each dated line one run from the date column: its last pieces
        "sbi_debit_left_of_heading.pdf",     # debits drawn 28 units left of their heading's edge
        "sbi_word_processor.pdf",            # 2 cm margins: the description column at x 181
        "sbi_moved_right.pdf",               # the whole page 45 units right
        "sbi_one_line_heading_writers.pdf",  # the word processor's page, "Ref No./Cheque No." on one baseline
    ],
)
def test_statement_as_other_programs_write_it(fixture_bytes, main_doc, name):
    doc = parse(fixture_bytes, "sbi/" + name)
    got = doc["data"]["transactions"]["transaction"]
    want = main_doc["data"]["transactions"]["transaction"][:8]
    assert [(t["narration"], t["type"], t["amount"], t["currentBalance"]) for t in got] == [
        (t["narration"], t["type"], t["amount"], t["currentBalance"]) for t in want]
    report = doc["validation"]
    assert report["overall"] == "passed" and report["row_level"]["checked_rows"] == 8
    assert len(report["summary_level"]["declared"]["checks"]) == 8


def forward_checks(doc):
    return [(c["name"], c.get("note"), c["declared"], c["computed"], c["passed"])
            for c in doc["validation"]["summary_level"]["declared"]["checks"] if "forward" in c["name"]]


@pytest.mark.parametrize(
    "name, checks",
    [
        # above each page's heading, and a carried-forward line under page 1's last row
        ("sbi_forward_above_heading.pdf",
         [("brought_forward_balance_match", "page 1", 25000.0, 25000.0, True),
          ("carried_forward_balance_match", "page 1", 141932.3, 141932.3, True),
          ("brought_forward_balance_match", "page 2", 141932.3, 141932.3, True)]),
        # the table's first line on each page, undated
        ("sbi_forward_first_line.pdf",
         [("brought_forward_balance_match", "page 1", 25000.0, 25000.0, True),
          ("brought_forward_balance_match", "page 2", 142282.3, 142282.3, True)]),
    ],
)
def test_balance_brought_forward_is_checked_where_it_stands(fixture_bytes, main_doc, name, checks):
    doc = parse(fixture_bytes, "sbi/" + name)
    got = doc["data"]["transactions"]["transaction"]
    assert [t["narration"] for t in got] == [t["narration"] for t in main_doc["data"]["transactions"]["transaction"][:40]]
    assert forward_checks(doc) == checks
    assert doc["validation"]["overall"] == "passed"


def test_balance_brought_forward_that_disagrees_fails(fixture_bytes):
    doc = parse(fixture_bytes, "sbi/sbi_forward_misprinted.pdf")
    assert forward_checks(doc)[2] == ("brought_forward_balance_match", "page 2", 142032.3, 141932.3, False)
    assert doc["validation"]["overall"] == "failed"


def test_summary_row_over_two_lines_reads(fixture_bytes):
    # "10,000.00CR 5 1" a line below the totals and the closing balance
    doc = parse(fixture_bytes, "sbi/sbi_summary_two_lines.pdf")
    assert doc["data"]["summary"]["venra"]["openingBalance"] == 10000.0
    checks = doc["validation"]["summary_level"]["declared"]["checks"]
    assert len(checks) == 8 and all(c["passed"] for c in checks)


@pytest.mark.parametrize("name, page, line", [
    # a line under a row's money: neither narration nor the heading
    ("sbi_stray_text.pdf", 1, "SEE OVERLEAF"),
    # a line in the description column standing apart from the rows above and below it
    ("sbi_text_between_rows.pdf", 1, "SEE THE NOTE OVERLEAF"),
    # a line from the Txn Date column under page 2's heading, a row's gap from the rows
    ("sbi_carried_at_date_column.pdf", 2, "SALARY FOR MARCH 2024"),
])
def test_text_no_row_reads_is_named(fixture_bytes, name, page, line):
    error = parse_error(fixture_bytes, "sbi/" + name)
    assert (error.kind, str(error)) == (
        "parse_error", f"Parse Error: Text that no table row reads on page {page}, in line: {line}")


# Every line of a row's block ends in its narration, wherever the row wraps it.
@pytest.mark.parametrize(
    "name, rows, extra",
    [
        # wrapped 10 units left of the "Description" heading, under the end of a wide "Value Date";
        # one wrapped line starts with a figure, and one stands under the Value Date heading
        ("sbi_narration_left_of_heading.pdf", 14,
         {3: "ATM WDL-ATM CASH 4821 MG ROAD BENGALURU 12,345.67 REFUND OF DEPOSIT",
          6: "CASH DEPOSIT-BY SELF BRANCH 01234"}),
        # a reader's "ok" in the left margin on the baseline of the second row's wrapped line
        ("sbi_margin_tick.pdf", 6, {}),
        # "Please do not share your ATM PIN ..." at each page's foot, far below page 1's last row
        ("sbi_notice_below_rows.pdf", 24, {}),
        # a wrapped line printed from the Txn Date column
        ("sbi_wrapped_at_date_column.pdf", 6,
         {2: "UPI/DR/409112345678/GROCER /YESB/grocer@ybl/Payment SALARY FOR MARCH 2024"}),
        # page 1's header printed again, from the Txn Date column, above page 2's table
        ("sbi_header_every_page.pdf", 12, {}),
        # "Page no." 10 units under page 1's last row, a notice from the Txn Date column 10 more
        ("sbi_notice_under_footer.pdf", 12, {}),
    ],
)
def test_lines_of_a_row_read_wherever_they_stand(fixture_bytes, main_doc, name, rows, extra):
    doc = parse(fixture_bytes, "sbi/" + name)
    want = [t["narration"] for t in main_doc["data"]["transactions"]["transaction"][:rows]]
    for index, narration in extra.items():
        want[index] = narration
    assert [t["narration"] for t in doc["data"]["transactions"]["transaction"]] == want
    report = doc["validation"]
    assert report["overall"] == "passed" and report["row_level"]["checked_rows"] == rows


@pytest.mark.parametrize(
    "name",
    [
        # "10,000.00CR   5   1" wrapped above the totals and the closing balance, both from the left
        "sbi_summary_counts_first.pdf",
        # the summary above the table; "For STATE BANK OF INDIA" / "Authorised Signatory" under the
        # money columns after the last row
        "sbi_signature.pdf",
    ],
)
def test_summary_read_wherever_the_statement_prints_it(fixture_bytes, name):
    doc = parse(fixture_bytes, "sbi/" + name)
    assert len(doc["data"]["transactions"]["transaction"]) == 6
    assert doc["data"]["summary"]["venra"]["openingBalance"] == 10000.0
    checks = doc["validation"]["summary_level"]["declared"]["checks"]
    assert len(checks) == 8 and all(c["passed"] for c in checks)
    assert doc["validation"]["overall"] == "passed"
