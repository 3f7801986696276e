"""Workbook statements read as a person sees them: each figure at the
precision the sheet shows, a blank balance as no balance, and only the sheets
a person can see."""

import pytest

from bank_statements import parse


def balances(document):
    return [t.get("currentBalance") for t in document["data"]["transactions"]["transaction"]]


def test_formula_noise_reads_as_the_figures_the_sheet_shows():
    # The balances were computed in doubles (-0.1 + 0.2 = 0.1 with noise,
    # 92069.66 stored as 92069.65999999997): each reads as the paise shown.
    document = parse("hdfc_formula_balances.xls")
    assert balances(document) == [-0.1, 0.1, -7514.85, 92069.66]
    assert document["validation"]["row_level"] == {"checked_rows": 4, "failed_rows": [], "passed": True}
    assert document["validation"]["overall"] == "passed"
    assert document["data"]["summary"]["currentBalance"] == 92069.66


@pytest.mark.parametrize("name", [
    "hdfc_running_sum_balances.xlsx",  # formulas, each the balance above less the withdrawal plus the deposit
    "icici_running_sum_balances.xls",  # the values those formulas stored
    "axis_running_sum_balances.xlsx",  # with the printed opening, totals and closing
])
def test_a_running_sum_reads_at_the_places_its_format_shows(name):
    # 200 balances summed in doubles drift tens of units in the last place
    # from their paise; the cells' "#,##0.00" shows the paise, and so they read.
    document = parse(name)
    rows = document["data"]["transactions"]["transaction"]
    assert len(rows) == 200
    assert all(round(b, 2) == b for b in balances(document))
    assert document["validation"]["row_level"] == {"checked_rows": 200, "failed_rows": [], "passed": True}
    assert document["validation"]["overall"] == "passed"


@pytest.mark.parametrize("name", [
    "hdfc_paise_under_whole_rupees.xls",  # "#,##0"
    "hdfc_paise_under_whole_rupees.xlsx",
    "hdfc_paise_under_whole_rupees.ods",
    "hdfc_paise_under_one_place.xls",  # "#,##0.0"
])
def test_paise_a_format_hides_are_read(name):
    # A format showing fewer places than the cell holds hides the paise; it
    # only rounds away binary noise, so every amount and balance keeps them.
    document = parse(name)
    rows = document["data"]["transactions"]["transaction"]
    assert [(t["type"], t["amount"]) for t in rows] == [
        ("DEBIT", 0.4), ("DEBIT", 0.45), ("CREDIT", 0.33), ("CREDIT", 85000.35), ("DEBIT", 1234.56)]
    assert balances(document) == [9999.6, 9999.15, 9999.48, 94999.83, 93765.27]
    assert document["data"]["summary"]["currentBalance"] == 93765.27
    assert document["validation"]["overall"] == "passed"


@pytest.mark.parametrize("name, fmt, rows, holder", [
    # The hidden first sheet holds another holder's two rows: never read,
    # whether the format is detected or stated.
    ("hdfc_hidden_first_sheet.xls", None, 8, "ANIL KUMAR SHARMA"),
    ("hdfc_hidden_first_sheet.xls", "ba-hdfc", 8, "ANIL KUMAR SHARMA"),
    # A visible notes sheet in front carries none of the statement's headings:
    # the statement behind it is detected and read.
    ("icici_notes_sheet_first.xls", None, 7, "ANIL KUMAR SHARMA"),
    ("icici_notes_sheet_first.xls", "ba-icici", 7, "ANIL KUMAR SHARMA"),
])
def test_the_sheet_a_person_sees_is_read(name, fmt, rows, holder):
    document = parse(name, fmt)
    assert document["detection"]["confidence"] == ("stated" if fmt else "strong")
    assert len(document["data"]["transactions"]["transaction"]) == rows
    assert document["data"]["profile"]["holders"]["holder"][0]["name"] == holder
    assert document["validation"]["overall"] == "passed"


@pytest.mark.parametrize("name, blank_rows, opening, closing, checked", [
    # The third row's balance cell left blank: the row has no balance, and
    # the running balance is carried across it to the next printed one.
    ("hdfc_blank_balance.xls", [2], 10000.0, 45160.94, 7),
    # Listed newest first, blank on the oldest and the newest row: the opening
    # is worked back and the closing worked on from the printed balances.
    ("bob_blank_balances.xls", [0, 6], 20000.0, 53170.5, 5),
])
def test_a_blank_balance_is_no_balance(name, blank_rows, opening, closing, checked):
    document = parse(name)
    rows = document["data"]["transactions"]["transaction"]
    assert [i for i, row in enumerate(rows) if "currentBalance" not in row] == blank_rows
    assert document["data"]["summary"]["currentBalance"] == closing
    assert document["data"]["summary"]["venra"]["openingBalance"] == opening
    assert document["validation"]["row_level"] == {"checked_rows": checked, "failed_rows": [], "passed": True}
    assert document["validation"]["overall"] == "passed"
