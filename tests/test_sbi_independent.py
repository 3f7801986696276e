"""SBI statements from a second, independent generator: other fonts, page sizes, column
positions, drawing styles and locks. Each PDF comes with the values its generator knows."""

import json
import os
import pathlib
import sys
from decimal import Decimal

import pytest

import venra
from bank_statements import ist_midnight


HERE = pathlib.Path(__file__).parent / "fixtures" / "sbi" / "independent"
SAMPLES = sorted(p.stem for p in HERE.glob("*.pdf"))


def load(name):
    expected = json.loads((HERE / f"{name}.expected.json").read_text())
    return (HERE / f"{name}.pdf").read_bytes(), expected


def number(text):
    return float(Decimal(text))


def expected_transaction(row, rebit):
    when = (lambda day: day) if rebit else ist_midnight
    out = {
        "type": row["type"],
        "amount": number(row["amount"]),
        "currentBalance": number(row["currentBalance"]),
        "transactionTimestamp": when(row["date"]),
        "valueDate": when(row["valueDate"]),
        "narration": row["narration"],
    }
    if row["mode"]:
        out["mode"] = row["mode"]
    return out


def exact(name):
    """Counts compare exactly; so do the rows dated outside the printed period."""
    return name.endswith("count_match") or name == "txn_dates_in_period"


def expected_status(exp):
    declared_ok = all(abs(Decimal(d) - Decimal(c)) <= 1 if not exact(name) else d == c
                      for name, (d, c) in exp["checks"].items())
    if not declared_ok:
        return "failed"
    return "passed" if exp["row_level"]["passed"] and exp["summary_printed"] else "warning"


@pytest.fixture(scope="module", params=SAMPLES)
def sample(request):
    return request.param


def test_password_outcomes(sample):
    data, exp = load(sample)
    if exp["lock"] is None:
        # An open statement parses without a password and refuses any password, the empty one too.
        outcomes = [(None, None), ("", "incorrect_password"), ("JOHN1501", "incorrect_password")]
    elif exp["password"] == "":
        # Locked with an owner password only: it opens as a viewer opens it, without asking.
        outcomes = [(None, None), ("", None), ("wrong-password", "incorrect_password")]
    else:
        outcomes = [(None, "password_required"), ("wrong-password", "incorrect_password"),
                    ("", "incorrect_password"), (exp["password"], None)]
    for password, kind in outcomes:
        if kind is None:
            assert venra.parse(data, password, exp["filename"])["format"] == "ba-sbi"
            continue
        for call in (venra.parse, venra.detect):
            with pytest.raises(venra.VenraParseError) as error:
                call(data, password, exp["filename"])
            assert error.value.kind == kind, (call.__name__, password)


def test_detected_as_sbi_statement(sample):
    data, exp = load(sample)
    found = venra.detect(data, exp["password"], exp["filename"])
    assert (found["format"], found["confidence"], found["reason"]) == ("ba-sbi", *exp["detection"])


@pytest.mark.parametrize("schema", [None, "rebit"])
def test_statement_read_as_generated(sample, schema):
    data, exp = load(sample)
    rebit = schema == "rebit"
    doc = venra.parse(data, exp["password"], exp["filename"], None, None, schema)
    assert doc["format"] == "ba-sbi"
    account = doc["data"]
    assert account["maskedAccNumber"] == exp["masked"]

    holder = {"name": exp["holder"], "address": exp["address"]}
    if exp["nominee"]:
        holder["nominee"] = exp["nominee"]
    if not rebit:
        holder["venra"] = {"customerId": exp["customerId"]}
    assert account["profile"]["holders"] == {"type": "SINGLE", "holder": [holder]}

    when = (lambda day: day) if rebit else ist_midnight
    summary = {"currentBalance": number(exp["currentBalance"]), "currency": "INR",
               "branch": "MG ROAD BANGALORE", "ifscCode": "SBIN0001234", "micrCode": "560002001",
               "openingDate": when("2010-06-15")}
    if not rebit:
        summary["venra"] = {"accountProduct": "SBI SAVINGS ACCOUNT"}
        if exp["openingBalance"] is not None:
            summary["venra"]["openingBalance"] = number(exp["openingBalance"])
    assert account["summary"] == summary

    block = account["transactions"]
    assert (block["startDate"], block["endDate"]) == (when("2024-04-01"), when("2024-04-30"))
    wanted = [expected_transaction(row, rebit) for row in exp["transactions"]]
    got = block["transaction"]
    assert len(got) == len(wanted)
    if wanted:
        assert got[0] == wanted[0]
        assert got[-1] == wanted[-1]
    assert got == wanted

    if rebit:
        assert "venra" not in account
    else:
        paths = ["venra.generatedDate"] + (["transactions.transaction.transactionTimestamp"] if wanted else [])
        meta = {"institutionName": "State Bank of India", "dateOnlyPaths": paths}
        if exp["statementDate"]:
            meta["generatedDate"] = ist_midnight(exp["statementDate"])
        else:
            meta["generatedDate"] = ist_midnight("2024-05-07")
            meta["generatedDateDerived"] = True
        assert account["venra"] == meta

    validation = doc["validation"]
    assert validation["row_level"] == exp["row_level"]
    checks = {c["name"]: c for c in validation["summary_level"]["declared"]["checks"]}
    assert list(checks) == list(exp["checks"])
    for name, (declared, computed) in exp["checks"].items():
        check = checks[name]
        delta = Decimal(declared) - Decimal(computed)
        passed = delta == 0 if exact(name) else abs(delta) <= 1
        # The shared builder keeps a delta only where its check failed.
        kept = float(delta) if name != "txn_dates_in_period" or not passed else None
        assert (check["declared"], check["computed"], check.get("delta"), check["passed"]) == \
            (number(declared), number(computed), kept, passed), name
    derived = [c["name"] for c in validation["summary_level"]["derived"]["checks"] if not c["passed"]]
    assert derived == ([] if exp["summary_printed"] else ["closing_summary_printed"])
    assert validation["overall"] == expected_status(exp)


@pytest.mark.skipif(not os.environ.get("VENRA_SBI_EXPLORE"), reason="set VENRA_SBI_EXPLORE=N to read N random layouts")
def test_random_layouts(monkeypatch):
    # Layouts drawn at random from every choice of the generator: slow, so only on request,
    # after a change to the text extraction or to the reader.
    sys.path.insert(0, str(HERE.parent))
    from make_independent_statements import random_sample

    failures = []
    for seed in range(int(os.environ["VENRA_SBI_EXPLORE"])):
        made = random_sample(seed)
        if made is None:
            continue
        sample, data, exp = made
        monkeypatch.setitem(globals(), "load", lambda name: (data, exp))
        try:
            test_detected_as_sbi_statement(sample.name)
            for schema in (None, "rebit"):
                test_statement_read_as_generated(sample.name, schema)
        except AssertionError as error:
            failures.append(f"seed {seed}: {sample.style} {error}")
    assert not failures, "\n".join(failures)
