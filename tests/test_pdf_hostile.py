"""PDFs made to stand just past a cap (tests/fixtures/pdf/make_hostile_pdfs.py):
each is refused with a message naming the cap, by every PDF reader that gets
that far, instead of costing seconds and gigabytes first."""

import pytest

import venra

SBI = ("ba-sbi", "AccountStatement_01052024_103015.pdf")
CAS = ("mf-cams", "CAS_01042025103000_0042.pdf")
RATES = ("rt-sbi-forex-card", "sbi_forex_card_rates.pdf")


@pytest.mark.parametrize(
    "name, reader, message",
    [
        # qpdf copies a page for every further place the tree lists it.
        ("page-listed-many-times.pdf", SBI, "the document has more than 10000 pages"),
        ("glyphs-over-page-cap.pdf", SBI, "page 1: a page shows more than 500000 glyphs"),
        # Lines (and a rate sheet's words) cost a reader far more than glyphs.
        ("lines-over-document-cap.pdf", SBI, "the document has more than 500000 lines of text"),
        ("lines-over-document-cap.pdf", CAS, "the document has more than 500000 lines of text"),
        ("lines-over-document-cap.pdf", RATES, "the document has more than 500000 lines of text"),
        # Past the lines cap, a later page that cannot be read is still what is reported.
        ("lines-over-cap-then-unreadable-page.pdf", SBI, "page 3: a page has more than 2000000 operators"),
        ("lines-over-cap-then-unreadable-page.pdf", RATES, "page 3: a page has more than 2000000 operators"),
        ("operators-over-page-cap.pdf", SBI, "page 1: a page has more than 2000000 operators"),
        ("operators-over-document-cap.pdf", CAS, "page 9: the document has more than 16000000 operators"),
        # A replacement text named over and over is converted every time.
        ("replacement-text-named-often.pdf", SBI, "page 1: the document's replacement texts hold more than 32 MiB"),
        # Names no page keeps in mind are looked up afresh and count for more.
        ("name-lookups-over-page-cap.pdf", SBI, "page 1: a page has more than 2000000 operators"),
        # A form drawn again is read again, and its bytes count at every draw.
        ("form-of-blanks-drawn-often.pdf", SBI, "page 1: decoded stream data exceeds the document limit"),
    ],
)
def test_past_a_cap_is_refused_by_name(fixture_bytes, name, reader, message):
    form, filename = reader
    with pytest.raises(venra.VenraParseError) as raised:
        venra.parse(fixture_bytes("pdf/hostile/" + name), filename=filename, **{"as": form})
    assert raised.value.kind == "parse_error"
    assert str(raised.value).endswith("Extraction failed: " + message)


@pytest.mark.parametrize(
    "name",
    [
        # One page of many entries listed thousands of times: qpdf's page list
        # copied the page at every further place, seconds and gigabytes before
        # anything was read. Each place now reads the one page, as a viewer shows it.
        "page-of-2000-entries-listed-3000-times.pdf",
        "page-of-2000-entries-listed-9000-times.pdf",
        "page-of-5000-entries-listed-9999-times.pdf",
        # Every page looked for its inherited font and boxes up the whole chain.
        "pages-below-1500-nodes.pdf",
        # A font written in place in a form's resources was loaded, and kept, at every draw.
        "direct-font-in-a-form-drawn-often.pdf",
    ],
)
def test_what_a_page_repeats_costs_what_its_file_holds(fixture_bytes, name):
    data = fixture_bytes("pdf/hostile/" + name)
    assert venra.detect(data, filename=SBI[1])["format"] == "ba-sbi"
    # Every page prints the statement's header labels and no row.
    record = venra.parse(data, filename=SBI[1])
    assert record["format"] == "ba-sbi"
    assert record["data"]["transactions"]["transaction"] == []
