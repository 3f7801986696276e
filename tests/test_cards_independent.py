"""Card statements from a second generator, held to the values it worked out.

fixtures/cards/independent/make_independent_cards.py lays the statements out the
way the issuers print them and records in expected.json what each must give:
detection, holder and card, summary figures, period, first and last transaction,
owner totals and the checks.
"""

import json
import pathlib

import pytest

import venra

HERE = pathlib.Path(__file__).parent / "fixtures" / "cards" / "independent"
CASES = json.loads((HERE / "expected.json").read_text(encoding="utf-8"))


def load(case):
    return (HERE / case["file"]).read_bytes()


@pytest.fixture(scope="module", params=CASES, ids=[c["file"] for c in CASES])
def parsed(request):
    case = request.param
    return case, venra.parse(load(case), filename=case["file"])


def test_detection(parsed):
    case, doc = parsed
    det = doc["detection"]
    assert (doc["format"], det["reason"], det["confidence"]) == (case["format"], case["reason"], "strong")
    assert det["filename_hint"] == case.get("hint")


def test_holder_and_summary(parsed):
    case, doc = parsed
    data = doc["data"]
    assert data["maskedAccNumber"] == case["maskedAccNumber"]
    assert data["profile"]["holders"]["holder"] == [case["holder"]]
    summary = dict(data["summary"])
    extension = summary.pop("venra")
    assert summary == case["summary"]
    assert extension == case["extension"]
    assert data["venra"] == case["meta"]


def test_transactions(parsed):
    case, doc = parsed
    block = doc["data"]["transactions"]
    rows = block["transaction"]
    assert len(rows) == case["count"]
    for got, want in ((rows[0], case["first"]), (rows[-1], case["last"])):
        assert {"type": got["txnType"], "amount": got["amount"], "narration": got["narration"],
                "txnDate": got.get("txnDate")} == want
        # the value date is the India calendar day of the instant, kept as that day's midnight
        assert got["valueDate"] == got["txnDate"] - (got["txnDate"] + 19800) % 86400
    dates = [r["txnDate"] for r in rows]
    assert dates == sorted(dates)
    assert sorted({r["venra"]["owner"] for r in rows}) == case["owners"]
    if "cards_by_txn" in case:
        assert [r.get("maskedCardNumber") for r in rows] == case["cards_by_txn"]
    derived = case.get("derived", True)
    assert (block.get("startDate"), block.get("endDate")) == (case["startDate"], case["endDate"])
    assert block["venra"] == {"startDateDerived": derived, "endDateDerived": derived}


def test_checks(parsed):
    case, doc = parsed
    report = doc["validation"]
    checks = [[group, c["name"], c["passed"]]
              for group in ("declared", "derived")
              for c in report["summary_level"][group]["checks"]]
    assert checks == case["checks"]
    assert report["overall"] == case["overall"]


def test_date_range_csv_export_is_refused():
    """The same export for a date range: detection does not claim it and the reader refuses it."""
    text = (HERE / "CCStatement_4375.csv").read_text(encoding="utf-8")
    text = text.replace("17/02/2024", "17-Feb-24").replace("16/02/2024", "16-Feb-24")
    data = text.encode("utf-8")
    with pytest.raises(venra.VenraParseError) as caught:
        venra.detect(data, filename="CCStatement_4375.csv")
    assert caught.value.kind == "unrecognized_format"
    with pytest.raises(venra.VenraParseError) as caught:
        venra.parse(data, **{"as": "cc-icici"})
    assert caught.value.kind == "unsupported"


RANKING = json.loads((HERE / "ranking.json").read_text(encoding="utf-8"))


@pytest.mark.parametrize("file,name,winner,confidence,reason,others", RANKING,
                         ids=[f"{r[0]}-{'named' if r[1] else 'unnamed'}" for r in RANKING])
def test_card_and_bank_ranking(file, name, winner, confidence, reason, others):
    det = venra.detect((HERE / file).read_bytes(), filename=name)
    assert (det["format"], det["confidence"], det["reason"]) == (winner, confidence, reason)
    assert [[c["format"], c["strength"], c["reason"]] for c in det["candidates"]] == others


@pytest.mark.parametrize("case", CASES, ids=[c["file"] for c in CASES])
def test_damaged_copies_end_cleanly(case):
    """Cut short or with bytes overwritten, each sample gives a record or a clean error."""
    data = load(case)
    copies = [data[:len(data) // 3], data[:len(data) - 1]]
    step = max(1, len(data) // 17)
    copies += [data[:at] + bytes([data[at] ^ 0x5A]) * 4 + data[at + 4:] for at in range(0, len(data), step)]
    for copy in copies:
        try:
            venra.parse(copy, filename=case["file"], **{"as": case["format"]})
        except venra.VenraParseError:
            pass
