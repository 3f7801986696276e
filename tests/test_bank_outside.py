"""Bank statements made apart from the other fixtures (fixtures/sbi/make_outside_checks.py,
fixtures/banks/make_outside_checks.py) in the layouts where rows once went missing, merged
or turned into zero. Each must give every row it prints, or refuse with an error that
names the line or row it could not read."""

import json
import pathlib
from decimal import Decimal

import pytest

import venra
from bank_statements import ist_midnight

FIXTURES = pathlib.Path(__file__).parent / "fixtures"
HERE = FIXTURES / "sbi" / "outside"
SAMPLES = sorted(p.stem for p in HERE.glob("*.pdf"))
WORKBOOKS = FIXTURES / "banks" / "outside"
PASSWORD = "12345010190"


def iso(day):
    d, m, y = day.split("/")
    return f"{y}-{m}-{d}"


@pytest.mark.parametrize("name", SAMPLES)
def test_every_printed_row_or_a_named_error(name):
    data = (HERE / f"{name}.pdf").read_bytes()
    exp = json.loads((HERE / f"{name}.expected.json").read_text())
    found = venra.detect(data, password=PASSWORD)
    assert (found["format"], found["confidence"]) == ("ba-sbi", "strong")
    if isinstance(exp["expect"], dict):
        expect_refusal(data, exp["expect"], password=PASSWORD)
        return

    doc = venra.parse(data, password=PASSWORD)
    got = [(t["type"], t["amount"], t["currentBalance"], t["transactionTimestamp"], t["valueDate"], t["narration"])
           for t in doc["data"]["transactions"]["transaction"]]
    want = [(r["type"], float(Decimal(r["amount"])), float(Decimal(r["currentBalance"])),
             ist_midnight(iso(r["date"])), ist_midnight(iso(r["valueDate"])), r["narration"]) for r in exp["rows"]]
    assert got == want
    assert doc["data"]["summary"]["venra"]["openingBalance"] == float(Decimal(exp["opening"]))
    holder = doc["data"]["profile"]["holders"]["holder"][0]
    assert holder["address"] == exp["address"]
    header = exp["header"]
    assert (doc["data"]["maskedAccNumber"], holder["venra"]["customerId"], doc["data"]["summary"]["ifscCode"],
            doc["data"]["transactions"]["startDate"]) == (
        header["maskedAccNumber"], header["customerId"], header["ifscCode"], ist_midnight(header["startDate"]))
    report = doc["validation"]
    assert report["row_level"]["checked_rows"] == len(want)
    assert report["overall"] == exp["expect"]
    checks = {c["name"]: c["passed"] for c in report["summary_level"]["declared"]["checks"]}
    # The printed counts vouch for the rows; only a misprinted closing may fail.
    assert checks["txn_debits_count_match"] and checks["txn_credits_count_match"]
    assert checks["summary_closing_balance_match"] == (exp["expect"] == "passed")


def expect_refusal(data, expected, **kwargs):
    with pytest.raises(venra.VenraParseError) as caught:
        venra.parse(data, **kwargs)
    assert caught.value.kind == "parse_error"
    assert expected["error"] in str(caught.value)


@pytest.mark.parametrize("name", sorted(p.stem for p in WORKBOOKS.glob("*.xls")))
def test_workbook_rows_or_a_named_error(name):
    data = (WORKBOOKS / f"{name}.xls").read_bytes()
    exp = json.loads((WORKBOOKS / f"{name}.expected.json").read_text())
    assert venra.detect(data)["format"] == "ba-" + name.split("_")[0]
    if isinstance(exp["expect"], dict):
        expect_refusal(data, exp["expect"])
        return
    doc = venra.parse(data)
    day = (lambda d: ist_midnight(d[6:] + "-" + d[3:5] + "-" + d[:2]))
    got = [(t["type"], t["amount"], t["currentBalance"], t["transactionTimestamp"], t["narration"])
           for t in doc["data"]["transactions"]["transaction"]]
    want = [(r["type"], float(Decimal(r["amount"])), float(Decimal(r["currentBalance"])), day(r["date"]),
             r["narration"]) for r in exp["rows"]]
    assert got == want
    assert doc["validation"]["row_level"]["checked_rows"] == len(want)
    assert doc["validation"]["overall"] == exp["expect"]
