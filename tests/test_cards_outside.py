"""Card statements made apart from the readers, held to every row they print.

fixtures/cards/outside/make_outside_checks.py writes each statement and records
in expected.json either every row it prints or the words its refusal must hold.
A statement that reads must give exactly those rows, under every file name and
in both schemas; one that cannot be read must say which row or line failed.
"""

import datetime as dt
import json
import pathlib

import pytest

import venra

HERE = pathlib.Path(__file__).parent / "fixtures" / "cards" / "outside"
CASES = json.loads((HERE / "expected.json").read_text(encoding="utf-8"))
READ = [c for c in CASES if "rows" in c]
REFUSED = [c for c in CASES if "error" in c]
INDIA = dt.timezone(dt.timedelta(hours=5, minutes=30))


def india_day(value):
    """The India calendar day of a date or date-time in either schema."""
    if isinstance(value, int):
        return dt.datetime.fromtimestamp(value, INDIA).date().isoformat()
    if len(value) == 10:
        return value
    return dt.datetime.fromisoformat(value.replace("Z", "+00:00")).astimezone(INDIA).date().isoformat()


def digest(rows):
    return [[r["txnType"], float(r["amount"]), r["narration"], india_day(r["valueDate"])] for r in rows]


@pytest.mark.parametrize("schema", ["own", "rebit"])
@pytest.mark.parametrize("case", READ, ids=[c["file"] for c in READ])
def test_every_printed_row_is_read(case, schema):
    data = (HERE / case["file"]).read_bytes()
    want = [[kind, float(amount), narration, day] for kind, amount, narration, day in case["rows"]]
    for name in case["names"]:
        assert venra.detect(data, filename=name)["format"] == case["format"], name
        doc = venra.parse(data, filename=name, schema=schema)
        assert doc["format"] == case["format"], name
        account = doc["data"]
        assert digest(account["transactions"]["transaction"]) == want, name
        assert [h["name"] for h in account["profile"]["holders"]["holder"]] == [case["holder"]]
        checks = {c["name"]: c["passed"] for group in ("declared", "derived")
                  for c in doc["validation"]["summary_level"][group]["checks"]}
        assert all(checks.values()), checks
        if case.get("no_check"):
            assert "closing_balance_match" not in checks
        if schema != "own":
            continue
        extension = account["summary"]["venra"]
        owners = set(extension["ownerCreditBreakdown"]) | set(extension["ownerDebitBreakdown"])
        assert sorted(owners) == sorted(case["owners"])
        assert {r["venra"]["owner"] for r in account["transactions"]["transaction"]} <= owners | {""}
        assert "aan" not in account["venra"]
        if "cards" in case:
            held = account["profile"]["holders"]["holder"][0]["cards"]["card"]
            assert [c["maskedCardNumber"] for c in held] == case["cards"]


@pytest.mark.parametrize("schema", ["own", "rebit"])
@pytest.mark.parametrize("case", REFUSED, ids=[c["file"] for c in REFUSED])
def test_unreadable_rows_are_named(case, schema):
    kind, *words = case["error"]
    with pytest.raises(venra.VenraParseError) as caught:
        venra.parse((HERE / case["file"]).read_bytes(), filename=case["file"], schema=schema)
    assert caught.value.kind == kind
    for word in words:
        assert word in str(caught.value)
