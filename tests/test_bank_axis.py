import pytest

from bank_statements import checks, failed_rows, ist_midnight, parse, utc_seconds


MAIN = "Axis Bank Statement_30-04-2024.xls"


@pytest.fixture(scope="module")
def main():
    return parse(MAIN)


def test_header_details(main):
    data = main["data"]
    assert main["format"] == "ba-axis" and main["institution"] == "Axis Bank"
    assert data["maskedAccNumber"] == "91XXXXXXXXX5678"
    assert data["profile"]["holders"] == {
        "type": "SINGLE",
        "holder": [{
            "name": "ANIL KUMAR SHARMA",
            "mobile": "98XXXXXX10",
            "nominee": "REGISTERED",
            "address": "FLAT 12 SUNRISE APARTMENTS, LANE 5 KOREGAON PARK, PUNE, MAHARASHTRA-411001",
            "email": "AN******@EXAMPLE.COM",
            "pan": "ABCPS1234K",
            "venra": {"customerId": "876543210"},
        }],
    }
    # The branch address line below the table outranks the SOL column.
    assert data["summary"] == {
        "currentBalance": 75263.0,
        "branch": "KORAMANGALA [BANGALORE]",
        "ifscCode": "UTIB0000123",
        "micrCode": "411211002",
        "venra": {"openingBalance": 25000.0},
    }
    # The generated date comes from the file name.
    assert data["venra"] == {
        "institutionName": "Axis Bank",
        "generatedDate": utc_seconds("2024-04-29T18:30:00Z"),
        "generatedDateDerived": True,
        "dateOnlyPaths": ["venra.generatedDate", "transactions.transaction.transactionTimestamp"],
    }


def test_transactions_and_checks(main):
    block = main["data"]["transactions"]
    assert (block["startDate"], block["endDate"]) == (ist_midnight("2024-04-01"), ist_midnight("2024-04-30"))
    rows = block["transaction"]
    # Opening-balance and totals lines carry no serial number and are no transactions.
    assert len(rows) == 6
    assert rows[0] == {
        "type": "DEBIT", "mode": "UPI", "amount": 349.0, "currentBalance": 24651.0,
        "transactionTimestamp": ist_midnight("2024-04-01"), "valueDate": ist_midnight("2024-04-01"),
        "narration": "UPI/P2M/409112345678/SWIGGY/UPI/AXIS BANK",
    }
    assert rows[4]["reference"] == "123456"
    assert (rows[-1]["type"], rows[-1]["amount"], rows[-1]["currentBalance"]) == ("CREDIT", 312.0, 75263.0)
    assert [r.get("mode") for r in rows] == ["UPI", "FT", "CASH", "FT", None, None]
    assert main["validation"]["overall"] == "passed"
    assert main["validation"]["row_level"]["checked_rows"] == 6
    assert checks(main, "derived")["computed_closing_balance"]["passed"]
    # The table's own opening, totals and closing lines.
    assert {n: (c["declared"], c["passed"]) for n, c in checks(main, "declared").items()} == {
        "total_debits_match": (10049.0, True), "total_credits_match": (60312.0, True),
        "opening_balance_match": (25000.0, True), "closing_balance_match": (75263.0, True),
        "txn_dates_in_period": (0.0, True)}


@pytest.mark.parametrize("name, check, declared, computed", [
    ("axis_opening_altered.xls", "opening_balance_match", 26000.0, 25000.0),
    # the first debit raised by 100.00 with its totals: the rows chain from 25,100.00
    ("axis_first_row_altered.xls", "opening_balance_match", 25000.0, 25100.0),
    ("axis_totals_altered.xls", "total_credits_match", 61312.0, 60312.0),
    ("axis_closing_altered.xls", "closing_balance_match", 75363.0, 75263.0),
])
def test_altered_printed_figure_fails_its_check(name, check, declared, computed):
    document = parse(name)
    failing = {n: (c["declared"], c["computed"]) for n, c in checks(document, "declared").items() if not c["passed"]}
    assert failing == {check: (declared, computed)}
    assert document["validation"]["overall"] == "failed"
    # Every row still chains: before, nothing told these statements from the true one.
    assert document["validation"]["row_level"]["passed"]


@pytest.mark.parametrize("name", [
    "axis_repeated_heading.xls",  # a page marker and the column heading again inside the table
    "axis_figure_labels.xls",     # opening, totals and closing labelled under other columns, in other case
    "axis_value_date_column.xls",  # an export with a Value Date column the reader does not read
    "axis_without_sol.xls",       # an export without the SOL column
])
def test_statement_laid_out_otherwise_reads_like_the_main_one(main, name):
    document = parse(name, filename=MAIN)
    assert document["data"] == main["data"]
    assert document["validation"] == main["validation"]


def test_broken_balance_with_joint_holder():
    document = parse("axis_broken_balance.xls")
    assert document["data"]["profile"]["holders"]["type"] == "JOINT"
    assert document["validation"]["overall"] == "warning"
    assert failed_rows(document) == [(1, "1300.00", "1400.00", "-100.00")]
    closing = checks(document, "derived")["computed_closing_balance"]
    assert (closing["passed"], closing["computed"], closing["delta"]) == (False, 1300.0, 100.0)


def test_date_cells_read_like_date_texts(main):
    document = parse("axis_date_cells.xls", filename=MAIN)
    assert document["data"] == main["data"]


def test_branch_comes_from_the_first_table_row_that_prints_one():
    # No branch address line; a row printing only its SOL stands above the first transaction.
    assert parse("axis_branch_row.xls")["data"]["summary"]["branch"] == "0456"


def test_statement_without_rows_fails_where_its_printed_figures_disagree():
    # No rows, a printed debit total of 500.00 and a closing 500.00 below the opening.
    document = parse("axis_empty_with_totals.xls")
    assert document["data"]["transactions"]["transaction"] == []
    assert document["validation"]["overall"] == "failed"
    failing = {name for name, c in checks(document, "declared").items() if not c["passed"]}
    assert failing == {"total_debits_match", "closing_balance_match"}
