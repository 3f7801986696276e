"""Workbook cell text that is no UTF-8 reads as U+FFFD where the cell is read,
so the statement is still read by its own rules and every failure arrives as
VenraParseError. Fixtures: fixtures/banks/make_invalid_utf8_cells.py."""

import pytest

import venra
from conftest import FIXTURES


def parse(name):
    return venra.parse((FIXTURES / "banks" / name).read_bytes(), filename=name)


def test_byte_ff_in_remarks_reads_as_replacement_character():
    document = parse("icici_ff_in_remarks.xlsx")
    rows = document["data"]["transactions"]["transaction"]
    assert [r["narration"] for r in rows][3] == "ATM/CASH WDL/PUNE \ufffd MG ROAD"
    assert len(rows) == 7 and document["validation"]["overall"] == "passed"


def test_byte_ff_in_a_date_is_the_readers_own_error():
    with pytest.raises(venra.VenraParseError) as caught:
        parse("icici_ff_in_date.xlsx")
    assert caught.value.kind == "parse_error"
    assert str(caught.value) == (
        "Parse Error: ICICI Bank account statement row 12: unreadable transaction date '05/04/2024\ufffd'")
