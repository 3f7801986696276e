"""Broker statements written apart from the other fixtures (fixtures/broker/make_outside_checks.py):
every trade and position read with its figures, or the file refused by name."""

import json

import pytest

import venra
from conftest import FIXTURES

HERE = FIXTURES / "broker" / "outside"
EXPECTED = json.loads((HERE / "expected.json").read_text())


def read(name):
    return venra.parse((HERE / name).read_bytes(), filename=name)


@pytest.mark.parametrize("name", sorted(EXPECTED))
def test_every_row_and_figure(name):
    exp = EXPECTED[name]
    document = read(name)
    data = document["data"]
    rows = data["transactions"]["transaction"]
    assert [(r["symbol"], r["type"], r["units"], r["tradeValue"], r.get("transactionDateTime")) for r in rows] == [
        (t["symbol"], t["type"], float(t["units"]), float(t["tradeValue"]), t["time"]) for t in exp["transactions"]]
    holdings = data["summary"]["investment"]["holdings"]["holding"]
    assert [(h["description"], h["units"]) for h in holdings] == [
        (h["symbol"], float(h["units"])) for h in exp["holdings"]]
    found = {c["name"]: [c["declared"], c["computed"]]
             for c in document["validation"]["summary_level"]["declared"]["checks"]}
    assert found == {name: [float(a), float(b)] for name, (a, b) in exp["checks"].items()}
    summary = data["summary"]
    if exp["summary"] is None:
        assert "investmentValue" not in summary and "currentValue" not in summary
    else:
        assert [summary["investmentValue"], summary["currentValue"]] == [float(v) for v in exp["summary"]]
    assert document["validation"]["overall"] == exp["overall"]
    assert data["maskedAccNumber"].count("X") == 2


@pytest.mark.parametrize("name, message", [
    # A note whose quote never closes would take the trades after it into one field.
    ("unclosed_quote.csv", "line 9:"),
    ("unclosed_quote_trade.csv", "line 11 "),
])
def test_unclosed_quotes_are_refused(name, message):
    with pytest.raises(venra.VenraParseError) as caught:
        read(name)
    assert caught.value.kind == "parse_error"
    assert message in str(caught.value)
