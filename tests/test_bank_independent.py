"""Statements written by a second, independent generator, against the values it expects.

make_independent_statements.py knows what each of its workbooks must give; this table
holds the module to it in both schemas, for detection as well as for the record.
"""

import json
import pathlib
from decimal import Decimal

import pytest

import venra

HERE = pathlib.Path(__file__).parent / "fixtures" / "banks" / "independent"
CASES = json.loads((HERE / "expected.json").read_text(encoding="utf-8"))


def case_id(case):
    return case["file"] + (f"-as-{case['stated']}" if case["stated"] else "")


def totals(rows):
    sums = {"CREDIT": Decimal("0"), "DEBIT": Decimal("0")}
    modes = {}
    for t in rows:
        sums[t["type"]] += Decimal(str(t["amount"]))
        modes[t.get("mode", "-")] = modes.get(t.get("mode", "-"), 0) + 1
    return {"credits": f"{sums['CREDIT']:.2f}", "debits": f"{sums['DEBIT']:.2f}", "modes": modes}


def record_digest(doc):
    data, report = doc["data"], doc["validation"]
    block = data["transactions"]
    rows = block["transaction"]
    digest = {
        "maskedAccNumber": data["maskedAccNumber"],
        "holders": data["profile"]["holders"],
        "summary": data["summary"],
        "transactions": {"count": len(rows), "first": rows[0] if rows else None,
                         "last": rows[-1] if rows else None, "totals": totals(rows)},
        "report": {
            "overall": report["overall"],
            "failed_rows": [f["row_index"] for f in report["row_level"]["failed_rows"]],
            "checked_rows": report["row_level"]["checked_rows"],
            "checks": [[group, c["name"], c["passed"]]
                       for group in ("declared", "derived")
                       for c in report["summary_level"][group]["checks"]],
        },
    }
    for key in ("startDate", "endDate"):
        if key in block:
            digest["transactions"][key] = block[key]
    if block.get("venra", {}).get("reordered"):
        digest["transactions"]["reordered"] = True
    if "venra" in data:
        digest["meta"] = data["venra"]
    return digest


def run(case, schema):
    data = (HERE / case["file"]).read_bytes()
    return venra.parse(data, None, case["filename"], None, case["stated"], schema)


RECORDS = [c for c in CASES if "error" not in c]
INSTITUTIONS = {"ba-hdfc": "HDFC Bank", "ba-bob": "Bank of Baroda", "ba-axis": "Axis Bank",
                "ba-icici": "ICICI Bank"}


@pytest.mark.parametrize("case", RECORDS, ids=case_id)
@pytest.mark.parametrize("schema", ["own", "rebit"])
def test_record_matches_generator(case, schema):
    doc = run(case, "rebit" if schema == "rebit" else None)
    assert doc["format"] == case["detection"]["format"]
    assert (doc["category"], doc["institution"]) == ("bank_account", INSTITUTIONS[doc["format"]])
    assert record_digest(doc) == case[schema]


@pytest.mark.parametrize("case", RECORDS, ids=case_id)
def test_detection_matches_generator(case):
    expected = case["detection"]
    if case["stated"]:
        found = run(case, None)["detection"]
    else:
        data = (HERE / case["file"]).read_bytes()
        found = venra.detect(data, filename=case["filename"])
    found = dict(found, candidates=[[c["format"], c["strength"], c["reason"]]
                                    for c in found["candidates"]])
    del found["file"]
    assert found == expected


@pytest.mark.parametrize("case", [c for c in CASES if "error" in c], ids=case_id)
def test_stated_format_refuses_another_banks_statement(case):
    with pytest.raises(venra.VenraParseError) as raised:
        run(case, None)
    assert raised.value.kind == case["error"]
