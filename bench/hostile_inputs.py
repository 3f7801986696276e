"""Small crafted files that stay just under the decoders' caps: the inputs of
bench_hostile.py, made here so that anyone can look at how each one is built.

Every maker returns (file name, bytes, parse keyword arguments). The PDFs are
written by hand: a page's content is a Flate stream of one construct repeated,
so a few kilobytes of file unfold into millions of glyphs or operators.
"""

import io
import pathlib
import sys
import zipfile

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent.parent / "tests" / "fixtures" / "pdf"))
from make_hostile_pdfs import (CAS_HEADER, CAS_NAME, RATES_NAME, SBI_HEADER, SBI_NAME, glyph_lines,  # noqa: E402
                               glyph_run, header, operators, padding, page_listed, pages_below_chain, pdf,
                               replaced_glyphs)

MIB = 1 << 20

CARD_CSV_HEAD = (b"Customer Name:,MR RAHUL VERMA\r\n\"Accountno:\",4000XXXXXXXX0001\r\n\r\n"
                 b"Date,Sr.No.,Transaction Details,Reward Point Header,Intl.Amount,Amount(in Rs),BillingAmountSign\r\n"
                 b"4000 XXXX XXXX 0001\r\n")


def card_csv(rows):
    """An ICICI card CSV of `rows` purchases."""
    row = b"10/03/2024,1001,AMAZON PURCHASE BENGALURU,15,,\"1,234.50\",\r\n"
    return CARD_CSV_HEAD + row * rows


BROKER_HEAD = (b"Statement,Header,Field Name,Field Value\n"
               b"Statement,Data,BrokerName,Interactive Brokers LLC\n"
               b"Statement,Data,Title,Activity Statement\n"
               b"Statement,Data,Period,\"January 1, 2024 - March 31, 2024\"\n"
               b"Statement,Data,WhenGenerated,\"2024-04-01, 10:15:30 EDT\"\n"
               b"Account Information,Header,Field Name,Field Value\n"
               b"Account Information,Data,Name,Asha Verma\n"
               b"Account Information,Data,Account,U1234567\n"
               b"Account Information,Data,Base Currency,USD\n"
               b"Trades,Header,DataDiscriminator,Asset Category,Currency,Symbol,Date/Time,Quantity,T. Price,"
               b"C. Price,Proceeds,Comm/Fee,Basis,Realized P/L,MTM P/L,Code\n")


def broker_trades(rows, symbol=b"AAPL"):
    """A broker activity statement of `rows` stock trades of `symbol`."""
    row = (b"Trades,Data,Order,Stocks,USD," + symbol +
           b",\"2024-03-08, 15:59:58\",10,170.00,170.00,-1700,-1.00,,0,0,O\n")
    return BROKER_HEAD + row * rows


def blanks(size):
    """`size` bytes of white space: nothing to do but read it."""
    return b" " * size


def xlsx(rows, columns, cell=b"<c t=\"n\"><v>1234.5</v></c>", shared_strings=b"", sheets=1):
    """An xlsx of `sheets` sheets, each of `rows` rows of `columns` copies of `cell`."""
    parts = {
        "[Content_Types].xml": b'<?xml version="1.0"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/'
                               b'content-types"><Default Extension="rels" ContentType="application/vnd.openxmlformats-'
                               b'package.relationships+xml"/><Default Extension="xml" ContentType="application/xml"/>'
                               b'<Override PartName="/xl/workbook.xml" ContentType="application/vnd.openxmlformats-'
                               b'officedocument.spreadsheetml.sheet.main+xml"/></Types>',
        "_rels/.rels": b'<?xml version="1.0"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/'
                       b'relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/'
                       b'officeDocument/2006/relationships/officeDocument" Target="xl/workbook.xml"/></Relationships>',
        "xl/workbook.xml": b'<?xml version="1.0"?><workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/'
                           b'2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">'
                           b"<sheets>" + b"".join(b'<sheet name="Sheet%d" sheetId="%d" r:id="rId%d"/>' % (i, i, i + 2)
                                                  for i in range(sheets)) + b"</sheets></workbook>",
        "xl/_rels/workbook.xml.rels": b'<?xml version="1.0"?><Relationships xmlns="http://schemas.openxmlformats.org/'
                                      b'package/2006/relationships">' +
                                      b"".join(b'<Relationship Id="rId%d" Type="http://schemas.openxmlformats.org/'
                                               b'officeDocument/2006/relationships/worksheet" '
                                               b'Target="worksheets/sheet%d.xml"/>' % (i + 2, i) for i in range(sheets)) +
                                      b'<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/'
                                      b'2006/relationships/sharedStrings" Target="sharedStrings.xml"/></Relationships>',
        "xl/sharedStrings.xml": b'<?xml version="1.0"?><sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/'
                                b'2006/main">' + shared_strings + b'</sst>',
    }
    row = b"<row>" + cell * columns + b"</row>"
    sheet = (b'<?xml version="1.0"?><worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">'
             b"<sheetData>" + row * rows + b"</sheetData></worksheet>")
    out = io.BytesIO()
    with zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED) as archive:
        for name, data in parts.items():
            archive.writestr(name, data)
        for i in range(sheets):
            archive.writestr(f"xl/worksheets/sheet{i}.xml", sheet)
    return out.getvalue()


def corner_cells_xlsx(last_row, padded):
    """An xlsx whose one sheet holds a number in A1 and in J`last_row`, with an
    unused part of `padded` bytes that do not compress."""
    data = xlsx(0, 0)
    sheet = (b'<?xml version="1.0"?><worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">'
             b'<sheetData><row r="1"><c r="A1"><v>1</v></c></row><row r="%d"><c r="J%d"><v>2</v></c></row>'
             b"</sheetData></worksheet>" % (last_row, last_row))
    out = io.BytesIO()
    with zipfile.ZipFile(io.BytesIO(data)) as source, zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED) as archive:
        for info in source.infolist():
            archive.writestr(info.filename, sheet if info.filename.endswith("sheet0.xml") else source.read(info))
        archive.writestr("xl/media/unused.bin", padding(padded), zipfile.ZIP_STORED)
    return out.getvalue()


def near_cap_inputs():
    """(label, file name, maker of the bytes, parse keyword arguments) for each input."""
    sbi = {"as": "ba-sbi"}
    cas = {"as": "mf-cams"}
    rates = {"as": "rt-sbi-forex-card"}
    return [
        # The inputs of the issue that asked for these bounds.
        ("one page, 4.9 M glyphs on one line (SBI)", SBI_NAME,
         lambda: pdf([header(SBI_HEADER) + glyph_run(4_900_000)]), sbi),
        ("2 pages of 2.4 M glyphs (CAS)", CAS_NAME,
         lambda: pdf([header(CAS_HEADER) + glyph_run(2_400_000, line_every=20)] * 2), cas),
        ("25 pages of 3.9 M operators", SBI_NAME, lambda: pdf([header(SBI_HEADER) + operators(3_900_000)] * 25), sbi),
        ("100,000 pages of 50 glyphs", SBI_NAME,
         lambda: pdf([header(SBI_HEADER) + glyph_run(50, per_show=50)] * 100_000, shared=True), sbi),
        # Just under the caps: 0.5 M glyphs a page, 5 M a document, 2 M
        # operators a page, 16 M a document, 10,000 pages, 32 MB a stream.
        ("one page, 0.49 M glyphs on one line (SBI)", SBI_NAME,
         lambda: pdf([header(SBI_HEADER) + glyph_run(490_000)]), sbi),
        ("one page, 0.49 M one-glyph lines (SBI)", SBI_NAME,
         lambda: pdf([header(SBI_HEADER) + glyph_lines(490_000, b"7")]), sbi),
        ("10 pages of 0.49 M glyphs in rows (SBI)", SBI_NAME,
         lambda: pdf([header(SBI_HEADER) + glyph_lines(13_900)] * 10), sbi),
        ("5 pages of 0.49 M one-glyph lines (CAS)", CAS_NAME,
         lambda: pdf([header(CAS_HEADER) + glyph_lines(490_000, b"7")] * 5), cas),
        ("1,000 pages of 4,900 glyphs (CAS)", CAS_NAME,
         lambda: pdf([header(CAS_HEADER) + glyph_run(4_900, per_show=70, line_every=1)] * 1000, shared=True), cas),
        ("5 pages of 0.49 M one-glyph words (rate sheet)", RATES_NAME,
         lambda: pdf([header("FOREX CARD RATES") + glyph_lines(490_000, b"7")] * 5), rates),
        ("8 pages of 1.99 M cheap operators", SBI_NAME,
         lambda: pdf([header(SBI_HEADER) + operators(1_490_000)] * 8), sbi),
        ("8 pages of 1.99 M font changes to no font", SBI_NAME,
         lambda: pdf([header(SBI_HEADER) + b"BT " + operators(1_490_000, b"/F9 9 Tf\n", 1) + b"ET\n"] * 8), sbi),
        ("8 pages of 1.99 M font changes to new names", SBI_NAME,
         lambda: pdf([header(SBI_HEADER) + b"BT " + b"".join(b"/F%d 9 Tf\n" % i for i in range(1_490_000)) + b"ET\n"] * 8),
         sbi),
        ("8 pages of 1.99 M draws of no form", SBI_NAME,
         lambda: pdf([header(SBI_HEADER) + operators(1_490_000, b"/X9 Do\n", 1)] * 8), sbi),
        ("4 pages of 31 MB of blanks", SBI_NAME, lambda: pdf([header(SBI_HEADER) + blanks(31 << 20)] * 4), sbi),
        ("one page listed 200,000 times in the page tree", SBI_NAME,
         lambda: page_listed(200_000, header(SBI_HEADER)), sbi),
        # A page of many entries listed many times, and pages below a long
        # chain of page-tree nodes: each cost (places) x (entries or nodes).
        ("a page of 2,000 entries listed 3,000 times", SBI_NAME,
         lambda: page_listed(3_000, header(SBI_HEADER), entries=2_000), sbi),
        ("a page of 2,000 entries listed 9,000 times", SBI_NAME,
         lambda: page_listed(9_000, header(SBI_HEADER), entries=2_000), sbi),
        ("a page of 5,000 entries listed 9,999 times", SBI_NAME,
         lambda: page_listed(9_999, header(SBI_HEADER), entries=5_000), sbi),
        ("5,000 pages below a chain of 5,000 page-tree nodes", SBI_NAME,
         lambda: pages_below_chain(5_000, 5_000, header(SBI_HEADER)), sbi),
        ("a 100 kB replacement text named 20,000 times", SBI_NAME,
         lambda: page_listed(1, header(SBI_HEADER) + replaced_glyphs(20_000, b"/P1"),
                             b"/Properties << /P1 << /ActualText (" + b"X" * 100_000 + b") >> >>"), sbi),
        ("10,000 pages of 490 glyphs", SBI_NAME,
         lambda: pdf([header(SBI_HEADER) + glyph_run(490, per_show=70, line_every=1)] * 10_000, shared=True), sbi),
        # Just under the bounds that follow a larger file's size: a page for
        # 256 bytes, 3 glyphs and 8 operators a byte, a line of text for 8
        # bytes, a cell a byte, a CSV record for 16 bytes. Each should cost no more than
        # an honest statement of its size (bench_large.py).
        ("20,000 pages of 490 glyphs in 5.2 MB (SBI)", SBI_NAME,
         lambda: pdf([header(SBI_HEADER) + glyph_run(490, per_show=70, line_every=1)] * 20_000, shared=True,
                     padded=2 * MIB), sbi),
        ("30 pages of 0.4 M glyphs in 4 MB (SBI)", SBI_NAME,
         lambda: pdf([header(SBI_HEADER) + glyph_run(400_000, per_show=100, line_every=40)] * 30, shared=True,
                     padded=4 * MIB), sbi),
        ("33 pages of 1.99 M cheap operators in 8 MB", SBI_NAME,
         lambda: pdf([header(SBI_HEADER) + operators(1_990_000)] * 33, shared=True, padded=8 * MIB), sbi),
        ("4 pages of 0.25 M one-glyph lines in 8 MB (SBI)", SBI_NAME,
         lambda: pdf([header(SBI_HEADER) + glyph_lines(250_000, b"7")] * 4, padded=8 * MIB), sbi),
        ("4 pages of 0.25 M one-glyph words in 8 MB (rate sheet)", RATES_NAME,
         lambda: pdf([header("FOREX CARD RATES") + glyph_lines(250_000, b"7")] * 4, padded=8 * MIB), rates),
        ("xlsx range of 3.1 M cells in 3 MB (HDFC)", "Acct_Statement_XXXXXXXX6789_15042024.xlsx",
         lambda: corner_cells_xlsx(310_000, 3 * MIB), {"as": "ba-hdfc"}),
        ("card CSV of 8 M four-byte records (32 MB)", "icici_card_statement.csv",
         lambda: CARD_CSV_HEAD.split(b"Date,")[0] + b"1,2\n" * (8 * MIB), {"as": "cc-icici"}),
        # Workbooks just under their caps: 2 M cells a sheet, 128 MB of
        # text a sheet.
        ("xlsx of 1.99 M number cells (HDFC)", "Acct_Statement_XXXXXXXX6789_15042024.xlsx",
         lambda: xlsx(199_000, 10), {"as": "ba-hdfc"}),
        ("xlsx of 1.99 M cells of one 60-byte text (ICICI)", "OpTransactionHistory05-05-2024.xlsx",
         lambda: xlsx(199_000, 10, b'<c t="s"><v>0</v></c>', b"<si><t>" + b"N" * 60 + b"</t></si>"),
         {"as": "ba-icici"}),
        ("xlsx of 2 sheets of 1.99 M cells of one 60-byte text (ICICI)", "OpTransactionHistory05-05-2024.xlsx",
         lambda: xlsx(199_000, 10, b'<c t="s"><v>0</v></c>', b"<si><t>" + b"N" * 60 + b"</t></si>", sheets=2),
         {"as": "ba-icici"}),
        ("xlsx of 0.45 M cells of 250-byte texts (card)", "CC_Statement_2024_05-31.xlsx",
         lambda: xlsx(45_000, 10, b'<c t="inlineStr"><is><t>' + b"T" * 250 + b"</t></is></c>"), {"as": "cc-axis"}),
        ("card CSV of 300,000 rows", "icici_card_statement.csv", lambda: card_csv(300_000), {"as": "cc-icici"}),
        ("broker CSV of 300,000 trades", "U1234567_20240101_20240331.csv", lambda: broker_trades(300_000),
         {"as": "is-ibkr"}),
        ("broker CSV with a 100 MB symbol", "U1234567_20240101_20240331.csv",
         lambda: broker_trades(1, b"S" * 100_000_000), {"as": "is-ibkr"}),
    ]
