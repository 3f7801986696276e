import pytest

import venra

from bank_statements import checks, failed_rows, ist_midnight, parse, utc_seconds


MAIN = "OpTransactionHistory05-05-2024.xls"
AMOUNTS = [250.0, 50000.0, 5000.0, 2000.0, 7500.0, 3000.0, 95.0]


@pytest.fixture(scope="module")
def main():
    return parse(MAIN)


def test_account_holder_and_summary(main):
    data = main["data"]
    assert main["format"] == "ba-icici" and main["institution"] == "ICICI Bank"
    assert data["maskedAccNumber"] == "00XXXXXX4567"
    assert data["profile"]["holders"] == {"type": "SINGLE", "holder": [{"name": "ANIL KUMAR SHARMA"}]}
    assert data["summary"] == {"currentBalance": 48845.0, "venra": {"openingBalance": 10500.0}}
    assert data["venra"] == {
        "institutionName": "ICICI Bank",
        "generatedDate": utc_seconds("2024-05-04T18:30:00Z"),
        "generatedDateDerived": True,
        "dateOnlyPaths": ["venra.generatedDate", "transactions.transaction.transactionTimestamp"],
    }


def test_transactions_and_checks(main):
    block = main["data"]["transactions"]
    assert (block["startDate"], block["endDate"]) == (ist_midnight("2024-04-01"), ist_midnight("2024-04-30"))
    assert "venra" not in block  # nothing was reordered
    rows = block["transaction"]
    assert [r["amount"] for r in rows] == AMOUNTS
    # The remark's second line, on a row without a serial number, joins the first.
    assert rows[0] == {
        "type": "DEBIT", "mode": "UPI", "amount": 250.0, "currentBalance": 10250.0,
        "transactionTimestamp": ist_midnight("2024-04-01"), "valueDate": ist_midnight("2024-04-01"),
        "narration": "UPI/409112345678/PAYMENT/ravi@okicici/ICICI BANK",
    }
    assert rows[4]["reference"] == "123456"
    assert [r.get("mode") for r in rows] == ["UPI", "FT", "FT", "CASH", None, "CASH", None]
    assert main["validation"]["overall"] == "passed"
    assert main["validation"]["row_level"] == {"passed": True, "checked_rows": 7, "failed_rows": []}
    assert checks(main, "derived")["computed_closing_balance"]["passed"]


def test_same_day_rows_are_put_in_balance_order():
    document = parse("icici_same_day_newest_first.xls")
    data = document["data"]
    assert data["transactions"]["venra"] == {"reordered": True}
    assert [r["amount"] for r in data["transactions"]["transaction"]] == AMOUNTS
    assert document["validation"]["overall"] == "passed"
    holders = data["profile"]["holders"]
    assert holders["type"] == "JOINT"
    assert [h["name"] for h in holders["holder"]] == ["ANIL KUMAR SHARMA", "PRIYA SHARMA"]


def test_newest_first_statement_is_read_in_date_order(main):
    # Every date is at or before the one above it: the rows are turned round before the checks.
    document = parse("icici_newest_first.xls", filename=MAIN)
    block = document["data"]["transactions"]
    assert block["venra"] == {"reordered": True}
    assert block["transaction"] == main["data"]["transactions"]["transaction"]
    assert document["validation"] == main["validation"]


def test_xlsx_with_date_cells_reads_like_the_xls(main):
    document = parse("OpTransactionHistory05-05-2024.xlsx")
    assert document["detection"]["container"] == "zip"
    assert document["data"] == main["data"]


def test_rows_with_an_empty_value_date_or_serial_number_are_transactions(main):
    # The second row leaves its value date empty and the third its S No.; both print
    # their transaction date and amounts, and neither is a remark's continuation.
    document = parse("icici_empty_cells.xls", filename=MAIN)
    rows = document["data"]["transactions"]["transaction"]
    assert rows == main["data"]["transactions"]["transaction"][:3]
    assert document["validation"]["overall"] == "passed"


@pytest.mark.parametrize("name", [
    "icici_posted_date_column.xls",  # an extra "Transaction Posted Date" column
    "icici_repeated_block.xls",      # the account block and heading again at the top of a page
])
def test_statement_laid_out_otherwise_reads_like_the_main_one(main, name):
    document = parse(name, filename=MAIN)
    assert document["data"] == main["data"]
    assert document["validation"] == main["validation"]


def test_second_account_in_one_sheet_is_refused():
    with pytest.raises(venra.VenraParseError) as caught:
        parse("icici_two_accounts.xls")
    assert caught.value.kind == "parse_error"
    assert "000109876543" in str(caught.value) and "000101234567" in str(caught.value)
