import pytest

from bank_statements import checks, failed_rows, ist_midnight, parse, utc_seconds


MAIN = "OpTransactionHistoryUX5_31-10-2024.xls"


@pytest.fixture(scope="module")
def main():
    return parse(MAIN)


def test_header_details(main):
    data = main["data"]
    assert main["format"] == "ba-bob" and main["institution"] == "Bank of Baroda"
    assert data["maskedAccNumber"] == "12XXXXXXXX1234"
    assert data["profile"]["holders"] == {
        "type": "SINGLE",
        "holder": [{
            # Row 10's name replaces the titled one of row 1.
            "name": "ANIL KUMAR",
            "nominee": "REGISTERED",
            "address": "FLAT 4, MG ROAD, PUNE EAST 411001",
            "venra": {"customerId": "123456789"},
        }],
    }
    assert data["summary"] == {
        "currentBalance": 53170.5,
        "branch": "MG ROAD PUNE",
        "ifscCode": "BARB0MGROAD",
        "micrCode": "411012002",
        "venra": {"openingBalance": 20000.0, "accountProduct": "SB-GEN-PUB"},
    }
    # The print stamp is a date cell holding 31/10/2024 14:35:20 India time.
    assert data["venra"] == {
        "institutionName": "Bank of Baroda",
        "generatedDate": utc_seconds("2024-10-31T09:05:20Z"),
        "dateOnlyPaths": ["transactions.transaction.transactionTimestamp"],
    }


def test_newest_first_rows_come_out_oldest_first(main):
    block = main["data"]["transactions"]
    assert (block["startDate"], block["endDate"]) == (ist_midnight("2024-10-01"), ist_midnight("2024-10-31"))
    rows = block["transaction"]
    assert len(rows) == 7
    assert rows[0] == {
        "type": "DEBIT", "mode": "UPI", "amount": 450.0, "currentBalance": 19550.0,
        "transactionTimestamp": ist_midnight("2024-10-01"), "valueDate": ist_midnight("2024-10-01"),
        "narration": "UPI/427512345678/PAYMENT TO SHOP",
    }
    assert (rows[-1]["type"], rows[-1]["amount"], rows[-1]["currentBalance"]) == ("CREDIT", 5000.0, 53170.5)
    assert [r.get("mode") for r in rows] == ["UPI", "FT", "CASH", "FT", None, None, None]
    assert main["validation"]["overall"] == "passed"
    assert main["validation"]["row_level"] == {"passed": True, "checked_rows": 7, "failed_rows": []}
    assert checks(main, "derived")["computed_closing_balance"]["computed"] == 53170.5


def test_overdrawn_balance_zero_credit_cell_and_date_cells():
    document = parse("bob_overdrawn_oldest_first.xls")
    data = document["data"]
    rows = data["transactions"]["transaction"]
    # Already oldest first: not turned around.
    assert [r["transactionTimestamp"] for r in rows] == [
        ist_midnight("2024-10-02"), ist_midnight("2024-10-04"), ist_midnight("2024-10-06")]
    # "500.00Dr" is an overdrawn balance; a 0.00 credit cell beside a debit is a debit.
    assert [(r["type"], r["amount"], r["currentBalance"]) for r in rows] == [
        ("DEBIT", 1000.0, -500.0), ("CREDIT", 2000.0, 1500.0), ("DEBIT", 300.0, 1200.0)]
    assert data["summary"]["venra"]["openingBalance"] == 500.0
    assert document["validation"]["overall"] == "passed"
    # Without a print stamp the "as on" date is the generated date, at midnight.
    assert data["venra"]["generatedDate"] == utc_seconds("2024-10-30T18:30:00Z")
    assert data["venra"]["dateOnlyPaths"] == [
        "transactions.transaction.transactionTimestamp", "venra.generatedDate"]


def test_broken_running_balance_is_a_warning():
    document = parse("bob_broken_balance.xls")
    assert document["validation"]["overall"] == "warning"
    assert failed_rows(document) == [(2, "51550.00", "51650.00", "-100.00"), (3, "50150.00", "50050.00", "100.00")]
    # Only the first and last balances enter the closing check.
    assert checks(document, "derived")["computed_closing_balance"]["passed"]


@pytest.mark.parametrize("name", [
    "bob_blank_before_marker.xls",  # "450.00 Dr", "42,000.00 Cr", "19,550.00 Cr"
    "bob_capital_markers.xls",  # "19,550.00 CR", and "-" where no money moved
    "bob_swapped_amounts.xls",  # DEPOSIT(CR) printed left of WITHDRAWAL(DR)
])
def test_markers_as_printed_read_like_the_main_statement(main, name):
    document = parse(name, filename=MAIN)
    assert document["data"] == main["data"]
    assert document["validation"] == main["validation"]
