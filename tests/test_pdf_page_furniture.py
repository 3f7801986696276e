"""A line printed alike at one place on every page is page furniture, never part
of a row; a row standing at one place on several pages stays a row
(tests/fixtures/mutual_funds/make_cas_layouts.py, tests/fixtures/sbi/make_sbi_statements.py)."""

import venra

PASSWORD = "Cas@2025"


def record(fixture_bytes, name):
    document = venra.parse(fixture_bytes(f"mutual_funds/{name}"), password=PASSWORD, filename="statement.pdf")
    del document["detection"]["file"]["size"]
    return document


def narrations(document):
    return [t["narration"] for t in document["data"]["transactions"]["transaction"]]


def test_a_notice_at_the_foot_of_every_page_joins_no_narration(fixture_bytes):
    plain = record(fixture_bytes, "cas_repeated_rows.pdf")
    assert plain["validation"]["overall"] == "passed"
    # Each page's SIP row keeps its second line, though it stands at one place on every later page.
    assert narrations(plain).count("SIP Purchase Systematic Investment Plan") == 4
    assert record(fixture_bytes, "cas_footer_notice.pdf") == plain


def test_an_sbi_notice_at_the_foot_of_every_page_joins_no_narration(fixture_bytes):
    # tests/fixtures/sbi/make_sbi_statements.py: four pages, the notice in the description column.
    def sbi(name):
        document = venra.parse(fixture_bytes(f"sbi/{name}"), password="12345010190", filename="statement.pdf")
        del document["detection"]["file"]["size"]
        return document

    plain = sbi("sbi_four_pages.pdf")
    assert plain["validation"]["overall"] == "passed"
    assert sbi("sbi_footer_notice.pdf") == plain
