import pytest

import venra

from bank_statements import checks, failed_rows, ist_midnight, parse, utc_seconds


MAIN = "Acct_Statement_XXXXXXXX6789_15042024.xls"


@pytest.fixture(scope="module")
def main():
    return parse(MAIN)


def test_holder_account_and_branch_details(main):
    data = main["data"]
    assert main["format"] == "ba-hdfc" and main["institution"] == "HDFC Bank"
    assert data["maskedAccNumber"] == "50XXXXXXXX6789"
    assert data["profile"]["holders"] == {
        "type": "SINGLE",
        "holder": [{
            "name": "ANIL KUMAR SHARMA",
            "nominee": "REGISTERED",
            # The JOINT HOLDERS line in the address block is not part of the address.
            "address": "FLAT 12 SUNRISE APARTMENTS, LANE 5 KOREGAON PARK, PUNE 411001, MAHARASHTRA INDIA",
            "venra": {"customerId": "12345678"},
        }],
    }
    assert data["summary"] == {
        "currentBalance": 45160.94,
        "currency": "INR",
        "branch": "MG ROAD PUNE",
        "ifscCode": "HDFC0000123",
        "micrCode": "411240002",
        "openingDate": ist_midnight("2015-06-15"),
        "currentOdLimit": 0.0,
        "venra": {"openingBalance": 10000.0, "accountProduct": "SAVINGS MAX"},
    }
    assert data["venra"] == {
        "institutionName": "HDFC Bank",
        "generatedDate": utc_seconds("2024-04-15T04:50:30Z"),
        "dateOnlyPaths": ["transactions.transaction.transactionTimestamp"],
    }


def test_transactions_in_sheet_order_with_modes(main):
    block = main["data"]["transactions"]
    assert block["startDate"] == ist_midnight("2024-04-01")
    assert block["endDate"] == ist_midnight("2024-04-15")
    assert "venra" not in block
    rows = block["transaction"]
    assert len(rows) == 8
    assert rows[0] == {
        "type": "DEBIT", "mode": "UPI", "amount": 250.0, "currentBalance": 9750.0,
        "transactionTimestamp": ist_midnight("2024-04-01"), "valueDate": ist_midnight("2024-04-01"),
        "narration": "UPI-RAVI KUMAR-RAVI@OKAXIS-HDFC0001234-409112345678-PAYMENT",
        "reference": "0000409112345678",
    }
    assert (rows[-1]["type"], rows[-1]["amount"], rows[-1]["currentBalance"]) == ("DEBIT", 3500.0, 45160.94)
    # POS and CCPAY are card payments; ATM and CASH both count as cash.
    assert [r.get("mode") for r in rows] == ["UPI", None, "CARD", "CASH", "CARD", "CASH", None, None]


def test_summary_block_checks_pass(main):
    validation = main["validation"]
    assert validation["overall"] == "passed"
    assert list(checks(main, "declared")) == [
        "total_debits_match", "total_credits_match", "opening_balance_match", "closing_balance_match",
        "txn_debits_count_match", "txn_credits_count_match", "summary_arithmetic_match", "txn_dates_in_period"]
    assert all(c["passed"] and "delta" not in c for c in checks(main, "declared").values())
    assert checks(main, "declared")["total_debits_match"]["declared"] == 21984.56
    assert validation["row_level"] == {"passed": True, "checked_rows": 8, "failed_rows": []}


@pytest.mark.parametrize("name, overall, failing, rows", [
    # A printed debit total exactly 1.00 off already fails, and the summary's own sum with it.
    ("hdfc_summary_mismatch.xls", "failed", {"total_debits_match": 1.0, "summary_arithmetic_match": 1.0}, []),
    # One short balance: its row fails, and so does the next, replayed from the printed figure.
    ("hdfc_broken_balance.xls", "warning", {},
     [(2, "63515.44", "63415.44", "100.00"), (3, "58415.44", "58515.44", "-100.00")]),
])
def test_broken_statements(name, overall, failing, rows):
    document = parse(name)
    assert document["validation"]["overall"] == overall
    assert {n: c["delta"] for n, c in checks(document, "declared").items() if not c["passed"]} == failing
    assert failed_rows(document) == rows


def test_a_statement_cut_short_reads_at_most_warning():
    # Six rows and nothing after them; a statement without a summary that still ends in its
    # "Generated On:" line (hdfc_date_cells.xls) keeps reading "passed".
    document = parse("hdfc_cut_short.xls")
    assert len(document["data"]["transactions"]["transaction"]) == 6
    assert document["validation"]["overall"] == "warning"
    [check] = document["validation"]["summary_level"]["derived"]["checks"]
    assert (check["name"], check["passed"], check["note"]) == (
        "closing_summary_printed", False, "no STATEMENT SUMMARY block nor Generated On line printed: the statement "
        "may be cut short, and rows after the last one read missing")
    assert parse("hdfc_date_cells.xls")["validation"]["overall"] == "passed"


def test_date_cells_page_break_and_grouped_od_limit():
    document = parse("hdfc_date_cells.xls")
    data = document["data"]
    rows = data["transactions"]["transaction"]
    # A page break closes the table and the repeated heading reopens it.
    assert [r["transactionTimestamp"] for r in rows] == [
        ist_midnight("2024-04-01"), ist_midnight("2024-04-02"), ist_midnight("2024-04-03")]
    assert [r["valueDate"] for r in rows] == [r["transactionTimestamp"] for r in rows]
    assert data["summary"]["currentOdLimit"] == 100000.0
    assert data["summary"]["currentBalance"] == 53479.25
    assert data["summary"]["venra"]["openingBalance"] == 50000.0
    holder = data["profile"]["holders"]["holder"][0]
    assert (holder["name"], holder["nominee"]) == ("PRIYA NAIR", "NOT-REGISTERED")
    # A generated stamp without a time is midnight India time, and is not listed as date-only.
    assert data["venra"]["generatedDate"] == utc_seconds("2024-04-14T18:30:00Z")
    assert data["venra"]["dateOnlyPaths"] == ["transactions.transaction.transactionTimestamp"]
    # No summary block: only the printed period is checked, the chain starts before the first row.
    assert list(checks(document, "declared")) == ["txn_dates_in_period"]
    assert document["validation"]["row_level"]["checked_rows"] == 3
    assert document["validation"]["overall"] == "passed"


def test_table_state_through_page_breaks():
    document = parse("hdfc_page_breaks.xls")
    rows = document["data"]["transactions"]["transaction"]
    assert [r["narration"] for r in rows] == ["NEFT DR-ONE", "NEFT CR-TWO", "NEFT DR-THREE"]
    assert document["data"]["venra"]["generatedDate"] == utc_seconds("2024-04-16T03:30:00Z")
    assert document["validation"]["overall"] == "passed"
    assert len(checks(document, "declared")) == 8


def test_heading_repeated_inside_the_table_is_furniture(main):
    # A later page repeats the column heading without a "**Continue**" line first.
    document = parse("hdfc_repeated_heading.xls", filename=MAIN)
    assert document["data"] == main["data"]
    assert document["validation"] == main["validation"]


def test_rebit_schema_writes_india_dates():
    data = parse(MAIN, schema="rebit")["data"]
    first = data["transactions"]["transaction"][0]
    assert first["transactionTimestamp"] == "2024-04-01"
    assert first["valueDate"] == "2024-04-01"
    assert data["summary"]["openingDate"] == "2015-06-15"


def test_texts_that_look_like_dates_stay_text():
    row = parse("hdfc_date_like_texts.xls")["data"]["transactions"]["transaction"][0]
    assert (row["narration"], row["reference"]) == ("2024-04-01", "24-4-1")
    assert row["transactionTimestamp"] == ist_midnight("2024-04-01")


def test_short_dates_read_day_first(main):
    # "1/4/24" as a spreadsheet shows a date after the file was saved again.
    rows = parse("hdfc_short_dates.xls")["data"]["transactions"]["transaction"]
    assert [r["transactionTimestamp"] for r in rows] == [
        ist_midnight("2024-04-01"), ist_midnight("2024-04-02"), ist_midnight("2024-04-03")]
    assert rows == main["data"]["transactions"]["transaction"][:3]


@pytest.mark.parametrize("name", [
    # the table one column to the right of a title in A1
    "hdfc_shifted_table.xls",
    # "Deposit Amt." printed before "Withdrawal Amt."
    "hdfc_swapped_amounts.xls",
])
def test_columns_are_read_by_their_headings(main, name):
    document = parse(name, filename=MAIN)
    assert document["data"] == main["data"]
    assert document["validation"] == main["validation"]


def test_heading_row_without_a_needed_column_is_refused():
    with pytest.raises(venra.VenraParseError) as caught:
        parse("hdfc_no_balance_heading.xls")
    assert caught.value.kind == "parse_error"
    assert str(caught.value).endswith("HDFC account statement row 17: the table heading has no 'Closing Balance' column")


@pytest.mark.parametrize("name, failing", [
    # Dr Count one above the debit rows
    ("hdfc_count_mismatch.xls", {"txn_debits_count_match": 1.0}),
    # no rows, and a closing 2,000.00 above the opening with no debits or credits printed
    ("hdfc_empty_bad_arithmetic.xls", {"summary_arithmetic_match": 2000.0}),
])
def test_printed_counts_and_summary_sum_are_checked(name, failing):
    document = parse(name)
    assert document["validation"]["overall"] == "failed"
    declared = checks(document, "declared")
    assert {n: c["delta"] for n, c in declared.items() if not c["passed"]} == failing
