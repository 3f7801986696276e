"""Consolidated account statements from a second, independent generator: three producers,
several fund houses and registrars, wrapped descriptions, tax lines, page breaks inside a
scheme, locks. Each PDF comes with the values its generator knows."""

import calendar
import datetime as dt
import json
import pathlib
from decimal import Decimal

import pytest

import venra

HERE = pathlib.Path(__file__).parent / "fixtures" / "mutual_funds" / "independent"
SAMPLES = sorted(p.stem for p in HERE.glob("*.pdf"))


def load(name):
    expected = json.loads((HERE / f"{name}.expected.json").read_text())
    return (HERE / f"{name}.pdf").read_bytes(), expected


def ist_midnight(text):
    day = dt.datetime.strptime(text, "%Y-%m-%d")
    return calendar.timegm(day.timetuple()) - 19800


DECIMAL_KEYS = {"amount", "closingUnits", "lienUnits", "nav", "units", "fees", "dividendRate", "rate",
                "lockingUnits", "totalInvested", "currentValue", "unrealizedPl", "periodBuyUnits",
                "periodSellUnits", "openingBalance"}
DATE_KEYS = {"orderDate", "executionDate", "navDate"}


def shaped(obj, rebit):
    """The generator's neutral values as the module writes them under one schema."""
    out = {}
    for key, value in obj.items():
        if key == "venra":
            if not rebit:
                out[key] = shaped(value, rebit)
        elif key in DECIMAL_KEYS:
            out[key] = float(Decimal(value))
        elif key in DATE_KEYS:
            out[key] = value if rebit else ist_midnight(value)
        else:
            out[key] = value
    return out


def check_passes(declared, computed):
    return abs(Decimal(declared) - Decimal(computed)) <= 1


@pytest.fixture(scope="module", params=SAMPLES)
def sample(request):
    return request.param


def test_password_outcomes(sample):
    data, exp = load(sample)
    if exp["password"] is None:
        assert venra.parse(data, None, sample + ".pdf")["format"] == "mf-cams"
        return
    if exp["password"] == "":
        # Locked with an owner password only: it opens as a viewer opens it.
        assert venra.parse(data, None, sample + ".pdf")["format"] == "mf-cams"
        with pytest.raises(venra.VenraParseError) as error:
            venra.parse(data, "wrong", sample + ".pdf")
        assert error.value.kind == "incorrect_password"
        return
    for password, kind in ((None, "password_required"), ("wrong", "incorrect_password")):
        with pytest.raises(venra.VenraParseError) as error:
            venra.parse(data, password, sample + ".pdf")
        assert error.value.kind == kind
    assert venra.parse(data, exp["password"], sample + ".pdf")["format"] == "mf-cams"


def test_detected(sample):
    data, exp = load(sample)
    found = venra.detect(data, exp["password"], sample + ".pdf")
    assert (found["format"], found["confidence"], found["reason"]) == ("mf-cams", *exp["detection"])


@pytest.mark.parametrize("schema", [None, "rebit"])
def test_statement_read_as_generated(sample, schema):
    data, exp = load(sample)
    rebit = schema == "rebit"
    doc = venra.parse(data, exp["password"], sample + ".pdf", None, None, schema)
    account = doc["data"]
    assert (account["type"], account["version"]) == ("mutualfunds", "1.1")

    inv = exp["investor"]
    if inv is None:
        assert "profile" not in account
    else:
        holder = {"name": inv["name"], "mobile": inv["mobile"], "address": inv["address"], "pan": inv["pan"]}
        assert account["profile"] == {"holders": {"holder": [holder]}}

    wanted = [shaped(h, rebit) for h in exp["holdings"]]
    summary = account["summary"]
    got = summary["investment"]["holdings"]["holding"]
    assert [h.get("venra", {}).get("schemeName") for h in got] == \
        [h.get("venra", {}).get("schemeName") for h in wanted]
    for g, w in zip(got, wanted):
        assert g == w, w.get("schemeCode")
    invested = sum(Decimal(h["venra"]["totalInvested"]) for h in exp["holdings"])
    value = sum(Decimal(h["venra"]["currentValue"]) for h in exp["holdings"])
    assert (summary["investmentValue"], summary["currentValue"]) == (float(invested), float(value))

    block = account["transactions"]
    start, end = exp["period"]
    assert (block["startDate"], block["endDate"]) == \
        ((start, end) if rebit else (ist_midnight(start), ist_midnight(end)))
    wanted = [shaped(t, rebit) for t in exp["transactions"]]
    got = block["transaction"]
    assert len(got) == len(wanted)
    assert (got[0], got[-1]) == (wanted[0], wanted[-1])
    for i, (g, w) in enumerate(zip(got, wanted)):
        assert g == w, i

    if rebit:
        assert "venra" not in account
    elif exp["generated"]:
        stamp = dt.datetime.strptime(exp["generated"], "%d%m%Y%H%M%S")
        assert account["venra"] == {"generatedDate": calendar.timegm(stamp.timetuple()) - 19800,
                                    "generatedDateDerived": True}
    else:
        assert "generatedDate" not in account["venra"]

    validation = doc["validation"]
    rows = validation["row_level"]
    assert rows["checked_rows"] == exp["checked_rows"]
    assert rows["passed"] == (not exp["failed_rows"])
    assert [(Decimal(f["expected_balance"]), Decimal(f["actual_balance"])) for f in rows["failed_rows"]] == \
        [(Decimal(f["expected"]), Decimal(f["actual"])) for f in exp["failed_rows"]]

    checks = validation["summary_level"]["declared"]["checks"]
    # Each filed scheme's closing units agree with its rows, and its market value with those units at
    # its NAV (the generator prints them so), ahead of the fund-house checks; a row misprint leaves its
    # printed and its added-up balance both standing.
    per_scheme = []
    for h in exp["holdings"]:
        key = (h.get("isin") or h["venra"]["schemeName"]).replace(" ", "_").lower()
        per_scheme += [(key + "_closing_units_match", True, float(Decimal(h["closingUnits"]))),
                       (key + "_market_value_match", True, float(Decimal(h["venra"]["currentValue"])))]
    assert [(c["name"], c["passed"], c["declared"]) for c in checks[:len(per_scheme)]] == per_scheme
    checks = checks[len(per_scheme):]
    assert [c["name"] for c in checks] == list(exp["checks"])
    declared_ok = True
    for check in checks:
        declared, computed, *missing = exp["checks"][check["name"]]
        # Rows outside the printed period: none, exactly; the shared builder keeps a delta only on failure.
        exact = check["name"] == "txn_dates_in_period"
        passed = not missing and (declared == computed if exact else check_passes(declared, computed))
        declared_ok &= passed
        delta = Decimal(declared) - Decimal(computed)
        kept = None if exact and passed else float(delta)
        assert (check["declared"], check["computed"], check.get("delta"), check["passed"]) == \
            (float(Decimal(declared)), float(Decimal(computed)), kept, passed), check["name"]
    status = "failed" if not declared_ok else ("warning" if exp["failed_rows"] else "passed")
    assert validation["overall"] == status


def mutations():
    """Damaged copies of good statements: cut short, bytes flipped, counts inflated, plain noise."""
    import random
    rnd = random.Random(7)
    for name in ("CAS_15042025093000_AB12CD", "cas_rc4_locked"):
        data, exp = load(name)
        for frac in (0.05, 0.5, 0.9, 0.999):
            yield f"{name}-cut{frac}", data[:int(len(data) * frac)], exp["password"]
        for i in range(40):
            flipped = bytearray(data)
            for _ in range(rnd.choice((1, 8, 64))):
                flipped[rnd.randrange(len(flipped))] = rnd.randrange(256)
            yield f"{name}-flip{i}", bytes(flipped), exp["password"]
        yield f"{name}-count", data.replace(b"/Count ", b"/Count 99999999"), exp["password"]
    yield "noise", b"%PDF-1.4\n" + bytes(rnd.randrange(256) for _ in range(4096)), None
    yield "empty", b"", None


def test_damaged_statements_fail_cleanly():
    outcomes = set()
    for label, data, password in mutations():
        for stated in (None, "mf-cams"):
            try:
                doc = venra.parse(data, password, "CAS_01042025103000_1.pdf", None, stated)
            except venra.VenraParseError as error:
                outcomes.add(error.kind)
                continue
            assert doc["format"] == "mf-cams", label
            assert doc["validation"]["overall"] in ("passed", "warning", "failed"), label
    assert {"invalid_format", "unrecognized_format"} <= outcomes
