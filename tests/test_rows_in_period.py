"""A row dated outside the days its statement covers is a failed check naming the row, its date and
the period, in every format that prints a period, a statement date or a due date; the consistent
twin of each reads "passed" with the check passed."""

import pathlib

import pytest

import venra

FIXTURES = pathlib.Path(__file__).parent / "fixtures"


def period_check(name, schema=None):
    path = FIXTURES / name
    password = {"sbi": "12345010190", "mutual_funds": "Cas@2025"}.get(path.parent.name)
    report = venra.parse(path.read_bytes(), password, path.name, schema=schema)["validation"]
    checks = [c for group in ("declared", "derived") for c in report["summary_level"][group]["checks"]
              if c["name"] == "txn_dates_in_period"]
    assert len(checks) == 1
    return report["overall"], checks[0]


@pytest.mark.parametrize("name, twin, overall, source, note", [
    ("banks/hdfc_row_after_period.xls", "banks/Acct_Statement_XXXXXXXX6789_15042024.xls", "failed", "declared",
     "1 row dated outside the statement period 2024-04-01 to 2024-04-15: transaction 8 (2024-05-03)"),
    ("sbi/sbi_row_after_period.pdf", "sbi/AccountStatement_01052024_103015.pdf", "failed", "declared",
     "1 row dated outside the statement period 2024-04-01 to 2024-04-30: transaction 6 (2024-05-03)"),
    ("mutual_funds/cas_row_after_period.pdf", "mutual_funds/CAS_01042025103000_0042.pdf", "failed", "declared",
     "1 row dated outside the statement period 2024-04-01 to 2025-03-31: transaction 4 (2025-04-05)"),
    # A trade's day is the one New York's clocks showed.
    ("broker/U1234567_trade_after_period.csv", "broker/U1234567_20240101_20240331.csv", "failed", "declared",
     "1 row dated outside the statement period 2024-01-01 to 2024-03-31: transaction 3 (2024-04-02)"),
    ("banks/bob_row_after_period.xls", "banks/OpTransactionHistoryUX5_31-10-2024.xls", "failed", "declared",
     "1 row dated outside the statement period 2024-10-01 to 2024-10-31: transaction 7 (2024-11-03)"),
    ("banks/axis_row_after_period.xls", "banks/Axis Bank Statement_30-04-2024.xls", "failed", "declared",
     "1 row dated outside the statement period 2024-04-01 to 2024-04-30: transaction 6 (2024-05-03)"),
    # ICICI prints no period: the file name's date bounds the rows, a figure not printed on the statement.
    ("banks/icici_row_after_file_date_30-04-2024.xls", "banks/OpTransactionHistory05-05-2024.xls", "warning",
     "derived", "1 row dated after the date its file name gives, 2024-04-30: transaction 7 (2024-05-03)"),
    ("cards/hdfc_card_purchase_after_statement_date.xls", "cards/4321XXXXXXXX1234_15-03-2024.xls", "failed",
     "declared", "1 row dated after the statement date 2024-03-20: transaction 4 (2024-03-22)"),
    # The twin lists a purchase of 15 December posted late, before the period's start: not flagged.
    ("cards/icici_card_purchase_after_statement_date.xls", "cards/CreditCardStatement_05-04-2024.xls", "failed",
     "declared", "1 row dated after the statement date 2024-04-05: transaction 3 (2024-04-12)"),
    # Axis prints no statement date (it is worked back from the due date); the due date bounds the rows.
    ("cards/axis_card_purchase_after_due_date.xlsx", "cards/stmt_2024_05-31.xlsx", "failed", "declared",
     "1 row dated after the payment due date 2024-06-10: transaction 3 (2024-06-12)"),
])
def test_a_row_outside_the_period_is_named(name, twin, overall, source, note):
    for schema in (None, "rebit"):
        got, check = period_check(name, schema)
        assert (got, check["passed"], check["source"], check["computed"], check["note"]) == (
            overall, False, source, 1, note)
        got, check = period_check(twin, schema)
        assert (got, check["passed"], check["computed"], "note" in check) == ("passed", True, 0, False)


@pytest.mark.parametrize("name, overall, note", [
    ("banks/ICICI_Statement_01-04-2024_to_30-04-2024.xls", "passed", None),
    ("banks/ICICI_Statement_01-04-2024_to_15-04-2024.xls", "warning",
     "1 row dated outside the period its file name gives, 2024-04-01 to 2024-04-15: transaction 7 (2024-04-30)"),
])
def test_an_icici_file_name_giving_two_dates_gives_the_days_it_covers(name, overall, note):
    # Two dates are a range, not the day the statement was made: no
    # generated date comes of them, and the range bounds the rows.
    got, check = period_check(name)
    assert (got, check["source"], check.get("note")) == (overall, "derived", note)
    metadata = venra.parse((FIXTURES / name).read_bytes(), filename=pathlib.Path(name).name)["data"]["venra"]
    assert "generatedDate" not in metadata and "venra.generatedDate" not in metadata["dateOnlyPaths"]


def test_a_note_names_the_first_ten_rows_outside_and_counts_the_rest():
    # Twenty rows after the period: a note a person reads, whatever the count.
    overall, check = period_check("banks/hdfc_rows_after_period_many.xls")
    named = ", ".join("transaction %d (2024-04-%d)" % (9 + i, 16 + i) for i in range(10))
    assert (overall, check["computed"], check["note"]) == (
        "failed", 20, "20 rows dated outside the statement period 2024-04-01 to 2024-04-15: " + named + ", and 10 more")


@pytest.mark.parametrize("name", ["banks/icici_row_after_file_date_30-04-2024.xls", "banks/OpTransactionHistory05-05-2024.xls"])
def test_without_a_date_in_the_file_name_an_icici_statement_has_nothing_to_bound_its_rows(name):
    report = venra.parse((FIXTURES / name).read_bytes(), filename="statement.xls")["validation"]
    names = [c["name"] for group in ("declared", "derived") for c in report["summary_level"][group]["checks"]]
    assert "txn_dates_in_period" not in names and report["overall"] == "passed"
