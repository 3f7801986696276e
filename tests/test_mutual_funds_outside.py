"""Consolidated account statements written apart from the other fixtures
(fixtures/mutual_funds/make_outside_checks.py): nominees, headings cut by page breaks, fund-house
names inside narrations, names painted without blanks, other fonts and producers. Each must give
the investor, every scheme under its own fund house with a clean name, and every row."""

import json

import pytest

import venra
from conftest import FIXTURES

HERE = FIXTURES / "mutual_funds" / "outside"
SAMPLES = sorted(p.stem for p in HERE.glob("*.pdf"))


@pytest.mark.parametrize("sample", SAMPLES)
def test_statement_read_in_full(sample):
    exp = json.loads((HERE / (sample + ".expected.json")).read_text())
    document = venra.parse((HERE / (sample + ".pdf")).read_bytes(), None, sample + ".pdf")
    data = document["data"]
    [holder] = data["profile"]["holders"]["holder"]
    assert (holder["name"], holder["address"]) == (exp["name"], exp["address"])
    holdings = data["summary"]["investment"]["holdings"]["holding"]
    assert [(h["amc"], h["venra"]["schemeName"], h["closingUnits"], h["folioNo"], h["venra"].get("nominees", []))
            for h in holdings] == [(s["amc"], s["schemeName"], float(s["units"]), s["folioNo"], s["nominees"])
                                   for s in exp["schemes"]]
    rows = data["transactions"]["transaction"]
    assert [(r["narration"], r["amount"], r["venra"]["units"]) for r in rows] == [
        (t["narration"], float(t["amount"]), float(t["units"])) for t in exp["transactions"]]
    assert document["validation"]["overall"] == "passed"
