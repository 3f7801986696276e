"""What the four workbook bank readers share: detection, the content gate, the schemas."""

import pytest

import venra
from bank_statements import detect, ist_midnight, keys_anywhere, load, parse


HDFC = "Acct_Statement_XXXXXXXX6789_15042024.xls"
BOB = "OpTransactionHistoryUX5_31-10-2024.xls"
AXIS = "Axis Bank Statement_30-04-2024.xls"
ICICI = "OpTransactionHistory05-05-2024.xls"
ICICI_XLSX = "OpTransactionHistory05-05-2024.xlsx"


@pytest.mark.parametrize("name, fmt, confidence, reason, container", [
    (HDFC, "ba-hdfc", "strong", "hdfc-bank-header", "ole2"),
    (BOB, "ba-bob", "strong", "bob-statement-title", "ole2"),
    (AXIS, "ba-axis", "strong", "axis-bank-labels", "ole2"),
    (ICICI, "ba-icici", "strong", "icici-bank-title", "ole2"),
    (ICICI_XLSX, "ba-icici", "strong", "icici-bank-title", "zip"),
])
def test_detect_names_the_bank(name, fmt, confidence, reason, container):
    record = detect(name)
    assert (record["format"], record["confidence"], record["reason"], record["container"]) == (
        fmt, confidence, reason, container)
    assert record["filename_hint"] == fmt
    assert parse(name)["detection"] == record


@pytest.mark.parametrize("name, fmt, confidence, reason", [
    ("fingerprint_hdfc_fields.xls", "ba-hdfc", "weak", "hdfc-bank-fields"),
    ("fingerprint_bob_header.xls", "ba-bob", "strong", "bob-header"),
    ("fingerprint_axis_columns.xls", "ba-axis", "weak", "axis-bank-columns"),
    ("fingerprint_icici_columns.xls", "ba-icici", "weak", "icici-bank-columns"),
])
def test_detect_falls_back_on_partial_headings(name, fmt, confidence, reason):
    record = detect(name)
    assert (record["format"], record["confidence"], record["reason"]) == (fmt, confidence, reason)


def test_axis_micr_label_is_a_weak_baroda_runner_up():
    candidates = detect(AXIS)["candidates"]
    assert {"format": "ba-bob", "strength": "weak", "reason": "bob-fields"} in candidates


REFUSALS = {
    "ba-hdfc": "Invalid Format: Not an HDFC account statement",
    "ba-bob": "Invalid Format: Not a Bank of Baroda account statement",
    "ba-axis": "Invalid Format: Not an Axis Bank account statement",
    "ba-icici": "Invalid Format: Not an ICICI Bank account statement",
}
OWN_FORMAT = {HDFC: "ba-hdfc", BOB: "ba-bob", AXIS: "ba-axis", ICICI: "ba-icici"}


@pytest.mark.parametrize("fmt, other", [
    (fmt, other) for fmt in REFUSALS for other in [HDFC, BOB, AXIS, ICICI, "not_a_statement.xls"]
    if OWN_FORMAT.get(other) != fmt
])
def test_stated_format_given_another_file_is_refused(fmt, other):
    with pytest.raises(venra.VenraParseError) as caught:
        venra.parse(load(other), None, other, None, fmt)
    assert caught.value.kind == "invalid_format"
    assert str(caught.value).startswith(REFUSALS[fmt])


@pytest.mark.parametrize("name, fmt, row, what, text", [
    ("hdfc_bad_date.xls", "ba-hdfc", 20, "transaction date", "31/02/24"),
    ("bob_bad_date.xls", "ba-bob", 14, "transaction date", "31/09/2024 11:30"),
    ("axis_bad_date.xls", "ba-axis", 22, "transaction date", "04-13-2024"),
    ("icici_bad_date.xls", "ba-icici", 8, "transaction date", "1st April"),
    ("hdfc_unreadable_amount.xls", "ba-hdfc", 21, "amount", "63,515.44 CR"),
    ("icici_unreadable_amount.xls", "ba-icici", 8, "amount", "250.00 Dr"),
    # a dated credit row whose blank debit cell holds a misprint: not a blank, not a zero
    ("bob_unreadable_amount.xls", "ba-bob", 14, "amount", "1,5OO.00"),
    # the first row: dropping it would also move the opening balance taken from the rows
    ("axis_unreadable_first_amount.xls", "ba-axis", 20, "amount", "1,000.00 CR"),
    # neither date nor amount reads: still a printed row, named by its figure
    ("hdfc_unreadable_date_and_amount.xls", "ba-hdfc", 19, "amount", "5S,000.00"),
    ("icici_unreadable_date_and_amount.xls", "ba-icici", 8, "amount", "25O.00"),
    # a summary figure: its check left out, passed would stand over a figure nothing compared
    ("hdfc_unreadable_summary_figure.xls", "ba-hdfc", 31, "amount", "2l,984.56"),
    ("hdfc_unreadable_summary_opening.xls", "ba-hdfc", 31, "amount", "l0,000.00"),
])
def test_unreadable_row_names_the_row(name, fmt, row, what, text):
    with pytest.raises(venra.VenraParseError) as caught:
        parse(name, fmt=fmt)
    assert caught.value.kind == "parse_error"
    assert f"row {row}: unreadable {what} '{text}'" in str(caught.value)


@pytest.mark.parametrize("name, fmt, message", [
    # figures and a balance beside an empty date cell: kept, the row would carry a made-up date
    ("hdfc_empty_date.xls", "ba-hdfc", "HDFC account statement row 20: no transaction date beside its figures"),
    ("bob_empty_date.xls", "ba-bob", "Bank of Baroda account statement row 14: no transaction date beside its figures"),
    ("axis_empty_date.xls", "ba-axis", "Axis Bank account statement row 22: no transaction date beside its figures"),
    # a numbered row printing neither its value date nor its transaction date
    ("icici_empty_dates.xls", "ba-icici",
     "ICICI Bank account statement row 10: no transaction date beside its figures"),
    # a withdrawal printed "-1,234.56": dropped it vanished, read either way it is a guess
    ("hdfc_signed_amount.xls", "ba-hdfc",
     "HDFC account statement row 21: amount with a sign its column does not allow '-1,234.56'"),
    ("bob_signed_amount.xls", "ba-bob",
     "Bank of Baroda account statement row 13: amount with a sign its column does not allow '-10,000.00'"),
])
def test_row_without_a_date_or_with_a_signed_amount_is_named(name, fmt, message):
    with pytest.raises(venra.VenraParseError) as caught:
        parse(name, fmt=fmt)
    assert caught.value.kind == "parse_error"
    assert str(caught.value) == "Parse Error: " + message


NO_TABLE = "a dated row with an amount, but no transaction table heading opens a table"
OUTSIDE_TABLE = "a dated row with an amount outside the transaction table"


@pytest.mark.parametrize("name, fmt, message", [
    # the column heading printed otherwise than the reader knows: no table opens, and
    # every row was lost under "passed"
    ("hdfc_no_table_heading.xls", "ba-hdfc", f"HDFC account statement row 19: {NO_TABLE}"),
    ("icici_no_table_heading.xls", "ba-icici", f"ICICI Bank account statement row 8: {NO_TABLE}"),
    ("axis_no_table_heading.xls", "ba-axis", f"Axis Bank account statement row 20: {NO_TABLE}"),
    ("bob_no_table_heading.xls", "ba-bob", f"Bank of Baroda account statement row 13: {NO_TABLE}"),
    # between a page's "**Continue**" and the next page's heading
    ("hdfc_row_between_pages.xls", "ba-hdfc", f"HDFC account statement row 24: {OUTSIDE_TABLE}"),
    # below the legend or branch address that ends the table
    ("icici_row_below_table.xls", "ba-icici", f"ICICI Bank account statement row 20: {OUTSIDE_TABLE}"),
    ("axis_row_below_table.xls", "ba-axis", f"Axis Bank account statement row 33: {OUTSIDE_TABLE}"),
])
def test_dated_row_outside_every_table_is_named(name, fmt, message):
    with pytest.raises(venra.VenraParseError) as caught:
        parse(name, fmt=fmt)
    assert caught.value.kind == "parse_error"
    assert str(caught.value) == f"Parse Error: {message}"


@pytest.mark.parametrize("name, rows, zero_row, narration, balance, day", [
    ("hdfc_zero_row.xls", 4, 1, "CHQ BOOK ISSUED-25 LEAVES", 9750.0, "2024-04-01"),
    ("bob_zero_row.xls", 4, 1, "SMS CHARGES WAIVED", 19550.0, "2024-10-02"),
    ("axis_zero_row.xls", 7, 1, "CHQ BOOK ISSUED", 24651.0, "2024-04-01"),
    ("icici_zero_row.xls", 4, 1, "CHQ BOOK ISSUED", 10250.0, "2024-04-01"),
])
def test_dated_row_moving_no_money_is_a_debit_of_zero(name, rows, zero_row, narration, balance, day):
    document = parse(name)
    transactions = document["data"]["transactions"]["transaction"]
    assert len(transactions) == rows
    row = transactions[zero_row]
    assert (row["type"], row["amount"], row["currentBalance"], row["narration"]) == ("DEBIT", 0.0, balance, narration)
    assert row["transactionTimestamp"] == ist_midnight(day)
    # The printed totals and balances already agreed without it: it moves nothing.
    assert document["validation"]["overall"] == "passed"
    assert document["validation"]["row_level"]["checked_rows"] == rows


def test_stated_format_on_its_own_file_is_stated():
    document = parse(AXIS, fmt="ba-axis")
    assert (document["detection"]["confidence"], document["detection"]["reason"]) == ("stated", "caller-stated")


def test_unreadable_input_keeps_the_workbook_error():
    with pytest.raises(venra.VenraParseError) as caught:
        venra.parse(b"not a workbook at all", None, None, None, "ba-bob")
    assert caught.value.kind == "invalid_format"
    # The workbook layer's words stand first; what the file is follows them.
    assert str(caught.value) == ("Invalid Format: Failed to open workbook: Cannot detect file format; "
                                 "this file is a text file; ba-bob statements are workbooks (xls or xlsx)")


def test_unrelated_workbook_is_not_recognised():
    with pytest.raises(venra.VenraParseError) as caught:
        detect("not_a_statement.xls")
    assert caught.value.kind == "unrecognized_format"


@pytest.mark.parametrize("fmt, name", [("ba-hdfc", HDFC), ("ba-bob", BOB), ("ba-axis", AXIS), ("ba-icici", ICICI_XLSX)])
def test_damaged_workbooks_end_in_an_error_value(fmt, name):
    data = load(name)
    for cut in (len(data) // 3, len(data) // 2, len(data) - 64):
        for damaged in (data[:cut], data[:cut] + bytes(len(data) - cut), data[:cut] + b"\xff" * (len(data) - cut)):
            try:
                venra.parse(damaged, None, name, None, fmt)
            except venra.VenraParseError as error:
                assert error.kind in ("invalid_format", "parse_error")


@pytest.mark.parametrize("name", [HDFC, BOB, AXIS, ICICI])
def test_rebit_schema_drops_every_extension(name):
    document = parse(name, schema="rebit")
    assert document["schema"] == "rebit"
    assert "venra" not in set(keys_anywhere(document["data"]))
    assert isinstance(document["data"]["transactions"]["transaction"][0]["transactionTimestamp"], str)
