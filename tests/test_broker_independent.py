"""Activity statements from a second, independent generator, against the values it expects.

make_independent_statements.py writes each statement and reckons its record; this table holds
detection, the record and the report to it, and feeds damaged copies to the module.
"""

import datetime
import json
import pathlib
from decimal import Decimal

import pytest

import venra

HERE = pathlib.Path(__file__).parent / "fixtures" / "broker" / "independent"
CASES = json.loads((HERE / "expected.json").read_text(encoding="utf-8"))
NUMERIC = {"units", "rate", "lastTradedPrice", "tradeValue", "totalCharge", "openingBalance",
           "closingBalance", "periodInvestedValue", "periodRealizedValue", "periodBuyUnits",
           "periodSellUnits"}


def read(case):
    return (HERE / case["file"]).read_bytes()


def run(case, schema=None):
    return venra.parse(read(case), None, case["file"], None, case["stated"], schema)


def same(expected, found):
    """Decimals arrive as the nearest double; everything else must match exactly."""
    if isinstance(expected, dict):
        assert isinstance(found, dict) and set(found) == set(expected), (expected, found)
        for key, value in expected.items():
            if key in NUMERIC:
                assert found[key] == pytest.approx(float(Decimal(value)), rel=1e-12, abs=1e-12), key
            else:
                same(value, found[key])
    elif isinstance(expected, list):
        assert isinstance(found, list) and len(found) == len(expected)
        for e, f in zip(expected, found):
            same(e, f)
    else:
        assert found == expected


def as_float(text):
    return pytest.approx(float(Decimal(text)), rel=1e-12, abs=1e-9)


@pytest.mark.parametrize("case", CASES, ids=lambda c: c["id"])
def test_record_matches_generator(case):
    doc = run(case)
    exp = case["record"]
    data, report = doc["data"], doc["validation"]
    assert (doc["format"], doc["category"]) == ("is-ibkr", "intl_stocks")
    assert data["maskedAccNumber"] == exp["maskedAccNumber"]
    assert data["profile"]["holders"]["holder"] == [{"name": exp["holder"]}]
    assert data["venra"] == exp["meta"]
    assert "linkedAccRef" not in data
    same(exp["holdings"], data["summary"]["investment"]["holdings"]["holding"])
    for key in ("investmentValue", "currentValue"):
        if exp[key] is None:  # holdings in several currencies add up to no one figure
            assert key not in data["summary"]
        else:
            assert data["summary"][key] == as_float(exp[key])
    same(exp["transactions"], data["transactions"])
    for group, expected in (("declared", exp["checks"]), ("derived", exp["derived"])):
        checks = report["summary_level"][group]["checks"]
        assert [[c["name"], c["passed"], c.get("declared"), c["computed"], c.get("note")] for c in checks] == [
            [n, p, d and as_float(d), as_float(c), note] for n, p, d, c, note in expected]
    assert (report["overall"], report["row_level"]["checked_rows"]) == (exp["overall"], exp["checked_rows"])


@pytest.mark.parametrize("case", CASES, ids=lambda c: c["id"])
def test_modification_time_fills_only_a_missing_generation_date(case):
    meta = venra.parse(read(case), None, case["file"], 1700000000, case["stated"], None)["data"]["venra"]
    if "generatedDate" in case["record"]["meta"]:
        assert meta == case["record"]["meta"]
    else:
        assert meta == dict(case["record"]["meta"], generatedDate=1700000000, generatedDateDerived=True)


@pytest.mark.parametrize("case", CASES, ids=lambda c: c["id"])
def test_rebit_schema_drops_own_figures(case):
    data = run(case, "rebit")["data"]
    stamps = [t.get("transactionDateTime") for t in data["transactions"]["transaction"]]
    assert stamps == [
        None if "transactionDateTime" not in t else
        datetime.datetime.fromtimestamp(t["transactionDateTime"], datetime.timezone.utc).strftime("%Y-%m-%dT%H:%M:%SZ")
        for t in case["record"]["transactions"]["transaction"]]
    assert "venra" not in data
    holdings = data["summary"]["investment"]["holdings"]["holding"]
    assert len(holdings) == len(case["record"]["holdings"])
    assert all("venra" not in h for h in holdings)
    assert len(data["transactions"]["transaction"]) == case["record"]["checked_rows"]


@pytest.mark.parametrize("case", CASES, ids=lambda c: c["id"])
def test_detection_matches_generator(case):
    expected = case["detection"]
    if expected is None:
        # Quoted section names, or section lines only after the head, are not the mark
        # detection looks for; these statements are read under their stated format.
        with pytest.raises(venra.VenraParseError):
            venra.detect(read(case), filename=case["file"])
        return
    found = venra.detect(read(case), filename=case["file"])
    assert {k: found[k] for k in expected} == expected


def damaged():
    base = read(CASES[0])
    long_case = read(next(c for c in CASES if c["id"] == "long-year"))
    yield "cut-mid-quote", base[: base.index(b'"January') + 5]
    yield "cut-mid-utf8", "Statement,Header,x\nAccount Information,Data,Name,Zoë".encode()[:-1]
    yield "every-cut", None
    yield "unterminated-quote", b'Trades,Data,Order,Stocks,USD,"AAPL,2024\n' * 500
    yield "huge-numbers", (b"Statement,Header,x\n" + b"Open Positions,Data,Summary,Stocks,USD,A,"
                           + b"9" * 28 + b",1,," + b"9" * 28 + b",1," + b"9" * 28 + b"\n") * 3
    yield "huge-trade-sums", b"Statement,Header,x\n" + (
        b"Trades,Data,Order,Stocks,USD,A,2024-01-01,-" + b"9" * 28 + b",1,1,-" + b"9" * 28 + b",-1\n") * 12
    yield "zero-quantity-division", b"Open Positions,Data,Summary,Stocks,USD,A,0.0000000000000000000000000001,1,,79228162514264337593543950335,1,1\n"
    yield "many-records", long_case * 40
    yield "nul-bytes", b"Statement,Header,\x00\x00\nTrades,Data,\x00" * 100
    yield "binary", bytes(range(256)) * 64


@pytest.mark.parametrize("name,data", list(damaged()), ids=lambda v: v if isinstance(v, str) else "")
def test_damaged_input_ends_cleanly(name, data):
    pieces = [data] if data is not None else [read(CASES[0])[:n] for n in range(0, len(read(CASES[0])), 97)]
    for piece in pieces:
        try:
            doc = venra.parse(piece, None, "statement.csv", None, "is-ibkr", None)
        except venra.VenraParseError:
            continue
        assert doc["format"] == "is-ibkr"
