"""Whole-document glyph extraction: ours against pypdfium2 and pdfminer.six.

Makes a 100-page text-heavy statement-like PDF, then extracts every glyph's
text and origin with each extractor and prints the times and the ratios.
Ours runs in the C++ harness (build with -DVENRA_BUILD_BENCH=ON), which
reports its best in-process time over several runs, file loading included.

    python3 bench/bench_pdf_extract.py [--harness build-dev/pdf_extract_bench] [--pdf FILE]
"""

import argparse
import ctypes
import os
import subprocess
import tempfile
import time

PAGES = 100


def make_document(path: str) -> None:
    from reportlab.lib.pagesizes import A4
    from reportlab.pdfgen import canvas

    c = canvas.Canvas(path, pagesize=A4, invariant=1)
    for page in range(PAGES):
        c.setFont("Helvetica-Bold", 12)
        c.drawString(40, 810, f"Statement of account - page {page + 1}")
        y = 790
        for row in range(60):
            c.setFont("Times-Roman", 8)
            c.drawString(40, y, f"{(row % 28) + 1:02d}/03/2024")
            c.drawString(95, y, f"UPI/{400000 + page * 100 + row}/PAYMENT TO MERCHANT {row:03d}/REF")
            c.setFont("Helvetica", 8)
            c.drawRightString(420, y, f"{(row + 1) * 917.35:,.2f}")
            c.drawRightString(490, y, f"{(row + 3) * 77.10:,.2f}")
            c.drawRightString(560, y, f"{(page * 60 + row) * 1234.56:,.2f}")
            y -= 12.5
        c.showPage()
    c.save()


def time_ours(harness: str, path: str, repeat: int) -> tuple[float, int]:
    out = subprocess.run([harness, path, "--repeat", str(repeat)], check=True, capture_output=True, text=True).stdout
    glyphs, seconds = out.split()
    return float(seconds), int(glyphs)


def time_pdfium(path: str, repeat: int) -> tuple[float, int]:
    import pypdfium2 as pdfium
    import pypdfium2.raw as raw

    best, count = float("inf"), 0
    for _ in range(repeat):
        start = time.perf_counter()
        document = pdfium.PdfDocument(path)
        count = 0
        x, y = ctypes.c_double(), ctypes.c_double()
        for index in range(len(document)):
            textpage = document[index].get_textpage()
            for i in range(raw.FPDFText_CountChars(textpage)):
                text = chr(raw.FPDFText_GetUnicode(textpage, i))
                raw.FPDFText_GetCharOrigin(textpage, i, x, y)
                count += 1
        best = min(best, time.perf_counter() - start)
        document.close()
    return best, count


def time_pdfminer(path: str) -> tuple[float, int]:
    from pdfminer.high_level import extract_pages
    from pdfminer.layout import LTChar

    def walk(item):
        if isinstance(item, LTChar):
            yield item
        for child in getattr(item, "_objs", []):
            yield from walk(child)

    start = time.perf_counter()
    count = 0
    for page in extract_pages(path):
        for char in walk(page):
            _ = (char.get_text(), char.matrix[4], char.matrix[5])
            count += 1
    return time.perf_counter() - start, count


def main() -> None:
    parser = argparse.ArgumentParser()
    parser.add_argument("--harness", default=os.path.join("build-dev", "pdf_extract_bench"))
    parser.add_argument("--pdf", help="an existing PDF to use instead of the generated one")
    parser.add_argument("--repeat", type=int, default=5)
    args = parser.parse_args()
    with tempfile.TemporaryDirectory() as tmp:
        path = args.pdf or os.path.join(tmp, "statement-100.pdf")
        if not args.pdf:
            make_document(path)
        ours, our_glyphs = time_ours(args.harness, path, args.repeat)
        pdfium, pdfium_glyphs = time_pdfium(path, args.repeat)
        miner, miner_glyphs = time_pdfminer(path)
    print(f"{'extractor':<12}{'seconds':>10}{'glyphs':>10}{'ours faster by':>16}")
    print(f"{'ours':<12}{ours:>10.4f}{our_glyphs:>10}{1:>15.1f}x")
    print(f"{'pypdfium2':<12}{pdfium:>10.4f}{pdfium_glyphs:>10}{pdfium / ours:>15.1f}x")
    print(f"{'pdfminer':<12}{miner:>10.4f}{miner_glyphs:>10}{miner / ours:>15.1f}x")


if __name__ == "__main__":
    main()
