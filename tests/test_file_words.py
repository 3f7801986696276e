"""A file venra cannot read is refused with words that say what the file is
and what would help, after the refusal's own text, which keeps its kind.
Fixtures: tests/fixtures/files/make_other_files.py."""
import pytest

import venra

HDFC_XLS = "banks/Acct_Statement_XXXXXXXX6789_15042024.xls"
SBI_PDF = "sbi/AccountStatement_01052024_103015.pdf"
BROKER_CSV = "broker/U1122334_20240630.csv"
NO_TEXT = ("this PDF has no text layer: every page is drawn as images or shapes, with no text to read (a scanned "
           "statement), so it cannot be read without OCR")
SAVE_AS_WORKBOOK = "open it in a spreadsheet program and save it as xls or xlsx"


def refusal(fixture_bytes, name, stated=None, password=None):
    with pytest.raises(venra.VenraParseError) as raised:
        venra.parse(fixture_bytes(name), password, name.rsplit("/", 1)[-1], None, stated)
    return raised.value.kind, str(raised.value)


@pytest.mark.parametrize(
    "name, stated, kind, start, end",
    [
        # A stated format whose container is not the file's.
        (HDFC_XLS, "ba-sbi", "invalid_format", "Invalid Format: Failed to load PDF: ",
         "; this file is a workbook (xls); ba-sbi statements are PDF files"),
        (HDFC_XLS, "is-ibkr", "invalid_format", "Invalid Format: Invalid UTF-8: ",
         "; this file is a workbook (xls); is-ibkr statements are CSV files"),
        (SBI_PDF, "is-ibkr", "invalid_format", "Invalid Format: Invalid UTF-8: ",
         "; this file is a PDF; is-ibkr statements are CSV files"),
        (BROKER_CSV, "ba-hdfc", "invalid_format", "Invalid Format: Failed to open workbook: Cannot detect file format",
         "; this file is a text file; ba-hdfc statements are workbooks (xls or xlsx)"),
        (SBI_PDF, "cc-hdfc", "invalid_format", "Invalid Format: Failed to open workbook: Cannot detect file format",
         "; this file is a PDF; cc-hdfc statements are workbooks (xls or xlsx)"),
        ("files/web_page.xls", "ba-hdfc", "invalid_format",
         "Invalid Format: Failed to open workbook: Cannot detect file format",
         "; this file is a web page (HTML) saved with an .xls name: " + SAVE_AS_WORKBOOK
         + "; ba-hdfc statements are workbooks (xls or xlsx)"),
        # A scan: every PDF reader says it has no text layer; the rate-sheet
        # reader said so before, in its own words.
        ("files/scanned.pdf", None, "unrecognized_format", "Unrecognized statement format (pdf file)", ": " + NO_TEXT),
        ("files/scanned.pdf", "ba-sbi", "invalid_format", "Invalid Format: Not a State Bank of India statement",
         "; " + NO_TEXT),
        ("files/scanned.pdf", "mf-cams", "invalid_format", "Invalid Format: Not a mutual fund", "; " + NO_TEXT),
        ("files/scanned.pdf", "rt-sbi-forex-card", "invalid_format", "Invalid Format: No text layer: ", "OCR"),
        # Web pages and XML spreadsheets served under an .xls name.
        ("files/web_page.xls", None, "unrecognized_format", "Unrecognized statement format (text file)",
         ": this file is a web page (HTML) saved with an .xls name: " + SAVE_AS_WORKBOOK),
        ("files/spreadsheet_2003.xls", None, "unrecognized_format", "Unrecognized statement format (text file)",
         ": this file is an XML spreadsheet (Excel 2003 XML) saved with an .xls name: " + SAVE_AS_WORKBOOK),
        # A CSV saved as "Unicode text", or with ";" between its fields.
        ("files/unicode_text.txt", None, "unrecognized_format", "Unrecognized statement format (unknown file)",
         ": this file is Unicode text (UTF-16), tab-separated: save it as CSV (comma-separated, UTF-8) instead"),
        ("files/unicode_text.txt", "cc-icici", "invalid_format", "Invalid Format: Invalid UTF-8: ",
         "; this file is Unicode text (UTF-16), tab-separated: save it as CSV (comma-separated, UTF-8) instead; "
         "cc-icici statements are workbooks (xls or xlsx) or CSV files"),
        ("files/semicolons.csv", None, "unrecognized_format", "Unrecognized statement format (text file)",
         ": this file is text with ';' between its fields: save it as CSV with ',' between fields"),
        ("files/semicolons.csv", "cc-icici", "invalid_format", "Invalid Format: not an ICICI credit card CSV",
         "; this file is text with ';' between its fields: save it as CSV with ',' between fields; "
         "cc-icici statements are workbooks (xls or xlsx) or CSV files"),
        # Word documents and archives.
        ("files/letter.doc", None, "unrecognized_format", "Unrecognized statement format (ole2 file)",
         "; this file is a Word document (doc): it holds no statement table; pass the statement file the bank issued"),
        ("files/letter.docx", "cc-axis", "invalid_format", "Invalid Format: Failed to open workbook",
         "; this file is a Word document (docx): it holds no statement table; pass the statement file the bank "
         "issued; cc-axis statements are workbooks (xls or xlsx)"),
        ("files/statements.zip", None, "unrecognized_format", "Unrecognized statement format (zip file)",
         "; this file is a zip archive of 2 files: unpack it and pass one statement"),
        ("files/statements.zip", "ba-sbi", "invalid_format", "Invalid Format: Failed to load PDF: ",
         "; this file is a zip archive of 2 files: unpack it and pass one statement; ba-sbi statements are PDF files"),
    ],
)
def test_refusal_says_what_the_file_is(fixture_bytes, name, stated, kind, start, end):
    got_kind, message = refusal(fixture_bytes, name, stated)
    assert (got_kind, message[: len(start)], message[-len(end):]) == (kind, start, end)


@pytest.mark.parametrize("stated", [None, "ba-sbi"])
def test_password_for_a_pdf_without_one_says_it_needs_none(fixture_bytes, stated):
    name = "files/sbi_unlocked.pdf"
    assert venra.parse(fixture_bytes(name))["format"] == "ba-sbi"
    assert refusal(fixture_bytes, name, stated, password="12345010190") == (
        "incorrect_password",
        "Incorrect password provided: this PDF is not password-protected and reads without one")


def test_a_wrong_password_says_only_that(fixture_bytes):
    assert refusal(fixture_bytes, SBI_PDF, password="wrong") == ("incorrect_password", "Incorrect password provided")


@pytest.mark.parametrize(
    "broken, stated, password",
    [
        (lambda read: read(HDFC_XLS)[:4096], "ba-hdfc", None),
        (lambda read: read(SBI_PDF), "ba-sbi", "wrong"),
        (lambda read: b"Date,Amount\n01/04/2024,5\n", "is-ibkr", None),
        (lambda read: b"Date,Amount\n01/04/2024,5\n", "cc-icici", None),
    ],
)
def test_a_reader_refusing_its_own_kind_of_file_adds_nothing(fixture_bytes, broken, stated, password):
    # A file of the stated format's own kind that fails for its content
    # keeps the reader's words alone: no description would help.
    with pytest.raises(venra.VenraParseError) as raised:
        venra.parse(broken(fixture_bytes), password, None, None, stated)
    assert "this file is" not in str(raised.value)
