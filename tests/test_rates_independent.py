"""Forex card rate sheets from a second, independent generator: four producers, page sizes and
orientations, column sets, date and time styles, per-hundred currencies and tables split over
pages. Each PDF comes with what its generator knows the reader must make of it."""

import json
import pathlib
from decimal import Decimal

import pytest

import venra

HERE = pathlib.Path(__file__).parent / "fixtures" / "rates" / "independent"
SAMPLES = sorted(p.stem for p in HERE.glob("*.pdf"))


def load(name):
    return (HERE / f"{name}.pdf").read_bytes(), json.loads((HERE / f"{name}.expected.json").read_text())


@pytest.mark.parametrize("name", SAMPLES)
def test_sheet_reads_as_its_generator_wrote_it(name):
    data, exp = load(name)
    if "error" in exp:
        with pytest.raises(venra.VenraParseError) as error:
            venra.parse(data)
        assert error.value.kind == exp["error"]["kind"]
        assert exp["error"]["message"] in str(error.value)
        return
    out = venra.parse(data, filename=f"{name}.pdf")
    assert out["format"] == "rt-sbi-forex-card"
    assert out["category"] == "reference_rates"
    assert out["validation"]["overall"] == "passed"
    sheet = out["data"]
    assert sheet["date"] == exp["date"]
    assert sheet.get("publishedAt") == exp.get("publishedAt")
    assert sheet["columns"] == exp["columns"]
    assert sheet.get("figuresMatchedByOrder", False) == exp["order_matched"]
    assert "figuresMatchedByOrder" not in sheet or sheet["figuresMatchedByOrder"] is True
    want = [dict(c, rates={k: float(Decimal(v)) for k, v in c["rates"].items()}) for c in exp["currencies"]]
    assert [c["currency"] for c in sheet["currencies"]] == [c["currency"] for c in want]
    assert sheet["currencies"] == want


@pytest.mark.parametrize("name", SAMPLES)
def test_sheet_is_detected(name):
    data, exp = load(name)
    if exp.get("error", {}).get("kind") == "unrecognized_format":
        with pytest.raises(venra.VenraParseError, match="Unrecognized statement format"):
            venra.detect(data)
        return
    found = venra.detect(data)
    assert found["format"] == "rt-sbi-forex-card"
    if "error" not in exp:
        strong = not exp["weak_title"]
        assert (found["reason"], found["confidence"]) == (
            ("sbi-forex-card-rates", "strong") if strong else ("sbi-forex-card-title", "weak"))


@pytest.mark.parametrize("name", ["canvas_a4_slash", "soffice_landscape", "platypus_rows_over_pages"])
def test_damaged_copies_fail_cleanly(name):
    data, _ = load(name)
    damaged = [data[: len(data) // 2], data[: len(data) - 40], b"%PDF-1.4\n" + bytes(range(256)) * 64,
               data.replace(b"/Count", b"/Count 99999999 /Xount")]
    flipped = bytearray(data)
    for i in range(200, len(flipped), 97):
        flipped[i] ^= 0x5A
    damaged.append(bytes(flipped))
    for blob in damaged:
        try:
            out = venra.parse(blob)
        except venra.VenraParseError:
            continue
        # A copy that still opens must still be a rate sheet with its currencies.
        assert out["format"] == "rt-sbi-forex-card" and out["data"]["currencies"]
