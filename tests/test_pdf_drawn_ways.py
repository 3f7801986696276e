"""One statement of each PDF format drawn in ways that look the same on the page
(tests/fixtures/pdf/make_drawn_ways.py) reads the same as its plainly drawn twin."""

import pytest

import venra

FAMILIES = {
    "sbi": "AccountStatement_01052024_103015.pdf",
    "cas": "CAS_01042025103000_0042.pdf",
    "rates": "sbi_forex_card_rates.pdf",
}

WAYS = [
    # why each way matters
    ("box_origin", "a MediaBox at (36, 24): positions are taken from the visible box's corner"),
    ("crop_box", "a CropBox at (36, 24) inside a larger MediaBox"),
    ("rotated", "a page stored turned a quarter with /Rotate 90, its text turned back to read upright"),
    ("turned_in_viewer", "/Rotate 90 over content left as it was: the text runs down the screen, read along its run"),
    ("header_offset", "a CR LF before %PDF, which viewers accept"),
    ("bold", "every text painted twice 0.35 right and 0.25 up, a faked bold face: each glyph counts once"),
    ("kerned", "word gaps drawn as TJ offsets of a blank's width, no blank glyphs"),
    ("word_by_word", "each word shown on its own and placed along the line, no blank glyphs"),
]


# A reader's note flattened into page 1 over the first row's narration.
NOTES = [
    ("sbi", "salary? over the narration of an SBI row"),
    ("cas", "Purchase? over the narration of a CAS purchase"),
]


def record(fixture_bytes, family, way):
    document = venra.parse(fixture_bytes(f"pdf/drawn/{family}_{way}.pdf"), filename=FAMILIES[family])
    del document["detection"]["file"]["size"]
    return document


@pytest.mark.parametrize("family", FAMILIES)
@pytest.mark.parametrize("way, why", WAYS)
def test_reads_as_its_plain_twin(fixture_bytes, family, way, why):
    plain = record(fixture_bytes, family, "plain")
    assert plain["validation"]["overall"] == "passed"
    assert record(fixture_bytes, family, way) == plain, why


@pytest.mark.parametrize("family, why", NOTES)
def test_a_note_drawn_over_a_row_joins_no_narration(fixture_bytes, family, why):
    assert record(fixture_bytes, family, "commented") == record(fixture_bytes, family, "plain"), why
