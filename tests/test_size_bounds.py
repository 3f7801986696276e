"""Bounds against crafted files that follow the file's size: any file may make
as many pages or cells as a small statement, and a larger one as many as its
bytes could honestly hold, so that long statements read and a crafted file
costs no more than an honest one of its size. When detection finds no format
because the file could not be looked at, it says why."""

import io
import pathlib
import sys
import zipfile

import pytest

import venra

sys.path.insert(0, str(pathlib.Path(__file__).parent / "fixtures" / "pdf"))
from make_hostile_pdfs import SBI_HEADER, header, padding, page_listed  # noqa: E402

MIB = 1 << 20


def unrecognized(data):
    with pytest.raises(venra.VenraParseError) as raised:
        venra.detect(data)
    assert raised.value.kind == "unrecognized_format"
    return str(raised.value)


@pytest.mark.parametrize("times, padded, refused", [
    (10_001, 0, True),
    # A page takes 256 bytes of file or more: 3 MiB hold 12,288.
    (10_001, 3 * MIB, False),
    (20_000, 3 * MIB, True),
])
def test_pages_follow_the_file_size(times, padded, refused):
    data = page_listed(times, header(SBI_HEADER), padded=padded)
    if refused:
        bound = max(10_000, len(data) // 256)
        assert unrecognized(data) == ("Unrecognized statement format (pdf file): Extraction failed: the document has "
                                      f"more than {bound} pages")
    else:
        assert venra.detect(data)["format"] == "ba-sbi"


def corner_cells(last_row, padded=0, blanks=0):
    """A workbook whose one sheet has a number in A1 and in J`last_row`, so
    that its used range spans ten columns of `last_row` rows, with `blanks`
    blanks between its rows, and with `padded`, an unused part of that many
    bytes."""
    rels = "http://schemas.openxmlformats.org/officeDocument/2006/relationships"
    main = "http://schemas.openxmlformats.org/spreadsheetml/2006/main"
    parts = {
        "[Content_Types].xml": '<?xml version="1.0"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/'
                               'content-types"><Default Extension="rels" ContentType="application/vnd.'
                               'openxmlformats-package.relationships+xml"/><Default Extension="xml" '
                               'ContentType="application/xml"/></Types>',
        "_rels/.rels": '<?xml version="1.0"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/'
                       f'relationships"><Relationship Id="rId1" Type="{rels}/officeDocument" '
                       'Target="xl/workbook.xml"/></Relationships>',
        "xl/workbook.xml": f'<?xml version="1.0"?><workbook xmlns="{main}" xmlns:r="{rels}"><sheets>'
                           '<sheet name="Sheet1" sheetId="1" r:id="rId1"/></sheets></workbook>',
        "xl/_rels/workbook.xml.rels": '<?xml version="1.0"?><Relationships xmlns="http://schemas.openxmlformats.org/'
                                      f'package/2006/relationships"><Relationship Id="rId1" Type="{rels}/worksheet" '
                                      'Target="worksheets/sheet1.xml"/></Relationships>',
        "xl/worksheets/sheet1.xml": f'<?xml version="1.0"?><worksheet xmlns="{main}"><sheetData>'
                                    f'<row r="1"><c r="A1"><v>1</v></c></row>{" " * blanks}'
                                    f'<row r="{last_row}"><c r="J{last_row}"><v>2</v></c></row>'
                                    '</sheetData></worksheet>',
    }
    out = io.BytesIO()
    with zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED) as archive:
        for name, text in parts.items():
            archive.writestr(name, text)
        if padded:
            archive.writestr("xl/media/unused.bin", padding(padded), zipfile.ZIP_STORED)
    return out.getvalue()


@pytest.mark.parametrize("last_row, padded, refused", [
    (210_000, 0, True),
    # A cell takes a byte of file or more: 3 MiB hold 3,145,728 and a little.
    (210_000, 3 * MIB, False),
    (410_000, 3 * MIB, True),
])
def test_cells_follow_the_file_size(last_row, padded, refused):
    data = corner_cells(last_row, padded)
    if refused:
        bound = max(2_000_000, len(data))
        assert unrecognized(data) == ("Unrecognized statement format (zip file): Failed to open workbook: sheet "
                                      f'"Sheet1" has a used range of more than {bound} cells')
    else:
        # Opened, and no format matched: nothing to say but that.
        assert unrecognized(data) == "Unrecognized statement format (zip file)"


def shared_text_rows(rows, padded):
    """A workbook whose one sheet repeats one shared string of 1,000 bytes in
    `rows` rows, so that its cells' texts hold about a kilobyte a row, with an
    unused part of `padded` bytes."""
    rels = "http://schemas.openxmlformats.org/officeDocument/2006/relationships"
    main = "http://schemas.openxmlformats.org/spreadsheetml/2006/main"
    data = corner_cells(1, padded)
    out = io.BytesIO()
    with zipfile.ZipFile(io.BytesIO(data)) as source, zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED) as archive:
        for item in source.infolist():
            text = source.read(item)
            if item.filename == "xl/_rels/workbook.xml.rels":
                text = text.replace(b"</Relationships>", f'<Relationship Id="rId2" Type="{rels}/sharedStrings" '
                                                         'Target="sharedStrings.xml"/></Relationships>'.encode())
            elif item.filename == "xl/worksheets/sheet1.xml":
                cells = "".join(f'<row r="{r}"><c r="A{r}" t="s"><v>0</v></c></row>' for r in range(1, rows + 1))
                text = f'<?xml version="1.0"?><worksheet xmlns="{main}"><sheetData>{cells}</sheetData></worksheet>'
            archive.writestr(item, text)
        archive.writestr("xl/sharedStrings.xml", f'<?xml version="1.0"?><sst xmlns="{main}"><si><t>{"x" * 1000}'
                                                 '</t></si></sst>')
    return out.getvalue()


@pytest.mark.parametrize("rows, padded, refused", [
    (140_000, 0, True),
    # Texts take a quarter of a byte of file or more: 40 MiB hold 160 MiB.
    (140_000, 40 * MIB, False),
])
def test_texts_follow_the_file_size(rows, padded, refused):
    message = unrecognized(shared_text_rows(rows, padded))
    if refused:
        assert message == ("Unrecognized statement format (zip file): Failed to open workbook: the texts of sheet "
                           '"Sheet1" hold more than 128 MiB')
    else:
        assert message == "Unrecognized statement format (zip file)"


@pytest.mark.parametrize("data, reason", [
    (b"%PDF-1.7\nnothing more", "Failed to load PDF: "),
    (b"PK\x03\x04" + b"\x00" * 64, "Failed to open workbook: "),
    (b"\xd0\xcf\x11\xe0\xa1\xb1\x1a\xe1" + b"\x00" * 64, "Failed to open workbook: "),
])
def test_a_damaged_file_says_why_nothing_matched(data, reason):
    message = unrecognized(data)
    assert message.split(": ", 1)[1].startswith(reason), message


@pytest.mark.parametrize("padded, refused", [
    (0, True),
    # A part may inflate to 32 times the package's bytes.
    (5 * MIB, False),
])
def test_parts_inflate_as_far_as_the_package_size_allows(padded, refused):
    data = corner_cells(2, padded, blanks=129 * MIB)
    if refused:
        assert unrecognized(data) == ("Unrecognized statement format (zip file): Failed to open workbook: part "
                                      '"xl/worksheets/sheet1.xml" inflates to more than 128 MiB')
    else:
        assert unrecognized(data) == "Unrecognized statement format (zip file)"
