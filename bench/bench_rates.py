"""How long the module takes to read a forex card rate sheet.

    PYTHONPATH=build-dev python3 bench/bench_rates.py [--rows 1000] [--runs 20]

The sheet is drawn by the fixture script on one tall page with as many
currency rows as asked, and parsed through venra.parse, once with detection and
once with the format stated. Prints the minimum, median and mean of the runs.
"""

import argparse
import pathlib
import statistics
import sys
import time

import venra

ROOT = pathlib.Path(__file__).resolve().parent.parent
sys.path.insert(0, str(ROOT / "tests" / "fixtures" / "rates"))

import make_rate_sheets as fixtures  # noqa: E402


def timed(call, runs):
    call()  # warm-up
    seconds = []
    for _ in range(runs):
        start = time.perf_counter()
        call()
        seconds.append(time.perf_counter() - start)
    return seconds


def report(label, seconds):
    ms = [s * 1000 for s in seconds]
    print(f"{label:<30} min {min(ms):8.2f} ms   median {statistics.median(ms):8.2f} ms   "
          f"mean {statistics.mean(ms):8.2f} ms")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--rows", type=int, default=1000)
    parser.add_argument("--runs", type=int, default=20)
    args = parser.parse_args()

    data = fixtures.long_sheet(args.rows)
    doc = venra.parse(data)
    print(f"sheet: {len(doc['data']['currencies'])} currencies, {len(data)} bytes")
    report("parse (detected)", timed(lambda: venra.parse(data), args.runs))
    report("parse (as rt-sbi-forex-card)", timed(lambda: venra.parse(data, None, None, None, "rt-sbi-forex-card"),
                                                 args.runs))
    report("detect", timed(lambda: venra.detect(data), args.runs))


if __name__ == "__main__":
    main()
