"""How long the module takes to read a long locked consolidated mutual-fund
account statement.

    PYTHONPATH=build-dev python3 bench/bench_cas.py [--folios 100] [--runs 20]

The statement is drawn by the fixture script: one scheme in each folio, 24
purchases with their stamp-duty lines per scheme, pages turned between rows,
AES-128 lock. It is parsed through venra.parse, once with detection and once
with the format stated. Prints the minimum, median and mean of the runs.
"""

import argparse
import pathlib
import sys

import venra

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
from timing import report, timed  # noqa: E402

ROOT = pathlib.Path(__file__).resolve().parent.parent
sys.path.insert(0, str(ROOT / "tests" / "fixtures" / "mutual_funds"))

import make_cas_statements as fixtures  # noqa: E402


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--folios", type=int, default=100)
    parser.add_argument("--runs", type=int, default=20)
    args = parser.parse_args()

    data = fixtures.long_statement(args.folios)
    password = fixtures.PASSWORD
    doc = venra.parse(data, password=password)
    rows = len(doc["data"]["transactions"]["transaction"])
    holdings = len(doc["data"]["summary"]["investment"]["holdings"]["holding"])
    print(f"statement: {holdings} schemes, {rows} transactions, {len(data)} bytes, "
          f"validation {doc['validation']['overall']}")

    report("parse (detected)", timed(lambda: venra.parse(data, password=password), args.runs), rows, "row")
    report("parse (as mf-cams)", timed(lambda: venra.parse(data, password, None, None, "mf-cams"), args.runs),
           rows, "row")
    report("detect", timed(lambda: venra.detect(data, password=password), args.runs), rows, "row")


if __name__ == "__main__":
    main()
