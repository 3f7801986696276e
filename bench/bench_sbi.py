"""How long the module takes to read a locked SBI account statement.

    PYTHONPATH=build-dev python3 bench/bench_sbi.py [--pages 50] [--runs 20]
    PYTHONPATH=build-dev python3 bench/bench_sbi.py --rows 200000 [--runs 3]

With --pages the statement is drawn by the fixture script (about 31 rows a
page, wrapped narrations, RC4 lock). With --rows it is a merchant's year of
that many rows, laid out by the same script but written by the plain PDF
writer below (reportlab needs minutes for thousands of pages), with a wider
row gap so that 200,000 rows fill some 7,300 pages; such statements are kept
under /tmp/venra-bench for the next run. Each is parsed through venra.parse,
once with detection and once with the format stated. Prints the minimum,
median and mean of the runs.
"""

import argparse
import io
import pathlib
import sys
import zlib

import venra

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
from timing import report, timed  # noqa: E402

ROOT = pathlib.Path(__file__).resolve().parent.parent
sys.path.insert(0, str(ROOT / "tests" / "fixtures" / "sbi"))

import make_sbi_statements as fixtures  # noqa: E402

CACHE = pathlib.Path("/tmp/venra-bench")
MERCHANT_ROW_GAP = 18  # 27 rows a continuation page, where the fixtures fit 31


class PlainCanvas:
    """The few canvas calls the fixture script makes, written straight into a
    PDF of standard fonts: one Flate content stream a page, text at the same
    places and in the same widths as reportlab would set it."""

    FONTS = {fixtures.FONT: "F1", fixtures.FONT_BOLD: "F2"}

    def __init__(self, out, pagesize, invariant=1):
        from reportlab.pdfbase.pdfmetrics import stringWidth

        self.stringWidth = stringWidth
        self.out = out
        self.width, self.height = pagesize
        self.pages = []
        self.ops = []
        self.font = ("F1", 8)

    def setTitle(self, title):
        pass

    def setFont(self, font, size):
        self.font = (self.FONTS[font], size)
        self.font_name = font

    def drawString(self, x, y, text):
        quoted = text.replace("\\", "\\\\").replace("(", "\\(").replace(")", "\\)")
        self.ops.append(f"BT /{self.font[0]} {self.font[1]} Tf 1 0 0 1 {x:.4f} {y:.4f} Tm ({quoted}) Tj ET\n")

    def drawRightString(self, x, y, text):
        self.drawString(x - self.stringWidth(text, self.font_name, self.font[1]), y, text)

    def showPage(self):
        self.pages.append(zlib.compress("".join(self.ops).encode("latin-1"), 6))
        self.ops = []

    def save(self):
        objects = [b"<< /Type /Catalog /Pages 2 0 R >>", None,
                   b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
                   b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica-Bold /Encoding /WinAnsiEncoding >>",
                   b"<< /Title (Account Statement) /CreationDate (D:20240501103015+05'30') >>"]
        kids = []
        for content in self.pages:
            number = len(objects) + 1
            kids.append(f"{number} 0 R")
            objects.append(f"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 {self.width:.4f} {self.height:.4f}] "
                           f"/Resources << /Font << /F1 3 0 R /F2 4 0 R >> >> /Contents {number + 1} 0 R >>"
                           .encode())
            objects.append(b"<< /Length %d /Filter /FlateDecode >>\nstream\n" % len(content) + content +
                           b"\nendstream")
        objects[1] = f"<< /Type /Pages /Count {len(self.pages)} /Kids [{' '.join(kids)}] >>".encode()
        pdf = io.BytesIO()
        pdf.write(b"%PDF-1.4\n%\xe2\xe3\xcf\xd3\n")
        offsets = []
        for number, body in enumerate(objects, 1):
            offsets.append(pdf.tell())
            pdf.write(b"%d 0 obj\n" % number + body + b"\nendobj\n")
        xref = pdf.tell()
        pdf.write(b"xref\n0 %d\n0000000000 65535 f \n" % (len(objects) + 1))
        pdf.write(b"".join(b"%010d 00000 n \n" % offset for offset in offsets))
        pdf.write(b"trailer\n<< /Size %d /Root 1 0 R /Info 5 0 R >>\nstartxref\n%d\n%%%%EOF\n"
                  % (len(objects) + 1, xref))
        self.out.write(pdf.getvalue())


def merchant_statement(rows):
    """Locked statement bytes of a year of `rows` rows, cached by row count."""
    path = CACHE / f"sbi-{rows}-rows.pdf"
    if path.exists():
        return path.read_bytes()
    per_month = -(-rows // 12)
    listed = []
    for month in range(12):
        listed += fixtures.month_rows(min(per_month, rows - len(listed)), month="%02d" % (month + 1), year="2024",
                                      days=28)
    st = fixtures.Statement(listed, "500000.00", period=("01-01-2024", "31-12-2024"))
    st.row_gap = MERCHANT_ROW_GAP
    pages = fixtures.render(st, None, PlainCanvas)[1]
    data = fixtures.lock(fixtures.render(st, pages, PlainCanvas)[0], fixtures.RC4)
    CACHE.mkdir(exist_ok=True)
    path.write_bytes(data)
    return data


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--pages", type=int, default=50)
    parser.add_argument("--rows", type=int, help="a merchant's year of this many rows instead of --pages")
    parser.add_argument("--runs", type=int, default=20)
    args = parser.parse_args()

    if args.rows:
        data = merchant_statement(args.rows)
    else:
        data = fixtures.lock(fixtures.long_statement(args.pages), fixtures.RC4)
    password = fixtures.PASSWORD
    doc = venra.parse(data, password=password)
    rows = len(doc["data"]["transactions"]["transaction"])
    with fixtures.pikepdf.open(io.BytesIO(data), password=password) as pdf:
        pages = len(pdf.pages)
    print(f"statement: {pages} pages, {rows} transactions, {len(data)} bytes, "
          f"validation {doc['validation']['overall']}")

    units, unit = (rows / 1000, "1000 rows") if args.rows else (args.pages, "page")
    report("parse (detected)", timed(lambda: venra.parse(data, password=password), args.runs), units, unit)
    report("parse (as ba-sbi)", timed(lambda: venra.parse(data, password, None, None, "ba-sbi"), args.runs),
           units, unit)
    report("detect", timed(lambda: venra.detect(data, password=password), args.runs), units, unit)


if __name__ == "__main__":
    main()
