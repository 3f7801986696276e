"""Forex card rate sheets made apart from the other rate fixtures, by
fixtures/rates/make_outside_checks.py: tables over pages without headings,
three-letter words in names and notes, first rows close to the headings and
times a 12-hour clock does not have. Each gives every currency it prints, or
an error that names the line it cannot place."""

import json
import pathlib
from decimal import Decimal

import pytest

import venra

HERE = pathlib.Path(__file__).parent / "fixtures" / "rates" / "outside"
SAMPLES = sorted(p.stem for p in HERE.glob("*.pdf"))


@pytest.mark.parametrize("name", SAMPLES)
def test_outside_sheet(name):
    data = (HERE / f"{name}.pdf").read_bytes()
    exp = json.loads((HERE / f"{name}.expected.json").read_text())
    if "error" in exp:
        with pytest.raises(venra.VenraParseError) as error:
            venra.parse(data)
        assert error.value.kind == exp["error"]["kind"]
        assert str(error.value) == "Parse Error: " + exp["error"]["message"]
        return
    out = venra.parse(data)
    assert out["format"] == "rt-sbi-forex-card" and out["validation"]["overall"] == "passed"
    sheet = out["data"]
    assert "figuresMatchedByOrder" not in sheet
    assert (sheet["date"], sheet.get("publishedAt"), sheet["columns"]) == (
        exp["date"], exp.get("publishedAt"), exp["columns"])
    want = [dict(c, rates={k: float(Decimal(v)) for k, v in c["rates"].items()}) for c in exp["currencies"]]
    assert sheet["currencies"] == want
