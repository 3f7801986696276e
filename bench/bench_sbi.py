"""How long the module takes to read a 50-page locked SBI account statement.

    PYTHONPATH=build-dev python3 bench/bench_sbi.py [--pages 50] [--runs 20]

The statement is drawn by the fixture script (about 31 rows a page, wrapped
narrations, RC4 lock) and parsed through venra.parse, once with detection and
once with the format stated. Prints the minimum, median and mean of the runs.
"""

import argparse
import pathlib
import sys

import venra

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
from timing import report, timed  # noqa: E402

ROOT = pathlib.Path(__file__).resolve().parent.parent
sys.path.insert(0, str(ROOT / "tests" / "fixtures" / "sbi"))

import make_sbi_statements as fixtures  # noqa: E402




def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--pages", type=int, default=50)
    parser.add_argument("--runs", type=int, default=20)
    args = parser.parse_args()

    data = fixtures.lock(fixtures.long_statement(args.pages), fixtures.RC4)
    password = fixtures.PASSWORD
    doc = venra.parse(data, password=password)
    rows = len(doc["data"]["transactions"]["transaction"])
    print(f"statement: {args.pages} pages, {rows} transactions, {len(data)} bytes, "
          f"validation {doc['validation']['overall']}")

    report("parse (detected)", timed(lambda: venra.parse(data, password=password), args.runs), args.pages, "page")
    report("parse (as ba-sbi)", timed(lambda: venra.parse(data, password, None, None, "ba-sbi"), args.runs),
           args.pages, "page")
    report("detect", timed(lambda: venra.detect(data, password=password), args.runs), args.pages, "page")


if __name__ == "__main__":
    main()
