"""How long the module takes to read a 50-page locked SBI account statement.

    PYTHONPATH=build-dev python3 bench/bench_sbi.py [--pages 50] [--runs 20]

The statement is drawn by the fixture script (about 31 rows a page, wrapped
narrations, RC4 lock) and parsed through venra.parse, once with detection and
once with the format stated. Prints the minimum, median and mean of the runs.
"""

import argparse
import pathlib
import statistics
import sys
import time

import venra

ROOT = pathlib.Path(__file__).resolve().parent.parent
sys.path.insert(0, str(ROOT / "tests" / "fixtures" / "sbi"))

import make_sbi_statements as fixtures  # noqa: E402


def timed(call, runs):
    call()  # warm-up
    seconds = []
    for _ in range(runs):
        start = time.perf_counter()
        call()
        seconds.append(time.perf_counter() - start)
    return seconds


def report(label, seconds, pages):
    ms = [s * 1000 for s in seconds]
    print(f"{label:<22} min {min(ms):8.2f} ms   median {statistics.median(ms):8.2f} ms   "
          f"mean {statistics.mean(ms):8.2f} ms   per page {statistics.median(ms) / pages:6.3f} ms")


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

    report("parse (detected)", timed(lambda: venra.parse(data, password=password), args.runs), args.pages)
    report("parse (as ba-sbi)", timed(lambda: venra.parse(data, password, None, None, "ba-sbi"), args.runs),
           args.pages)
    report("detect", timed(lambda: venra.detect(data, password=password), args.runs), args.pages)


if __name__ == "__main__":
    main()
