"""How long the module takes to read a long broker activity statement.

    PYTHONPATH=build-dev python3 bench/bench_broker.py [--trades 20000] [--symbols 500] [--runs 10]

The statement is laid out by the fixture script's builders: one open position
and one Mark-to-Market row per symbol, and `--trades` stock orders spread over
the symbols and over a year, so that both sides of each clock change occur.
It is parsed through venra.parse, once with detection and once with the
format stated. Prints the minimum, median and mean of the runs and the median
time per thousand trades.
"""

import argparse
import sys
import csv
import datetime as dt
import io
import pathlib
import runpy
import types

import venra

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
from timing import report, timed  # noqa: E402

ROOT = pathlib.Path(__file__).resolve().parent.parent
SCRIPT = ROOT / "tests" / "fixtures" / "broker" / "make_broker_statements.py"


def statement(trades, symbols):
    make = types.SimpleNamespace(**runpy.run_path(str(SCRIPT)))
    rows = make.head("Bench Holder", "Activity Statement", "January 1, 2024 - December 31, 2024",
                     "2025-01-02, 08:00:00 EST")
    rows += make.account("Bench Holder", "U0000001")
    names = [f"SYM{i:04d}" for i in range(symbols)]
    # Each symbol's prior quantity is what its buys of one share bring to the
    # one share it holds, so that its units chain and every check holds.
    bought = [trades // symbols + (1 if i < trades % symbols else 0) for i in range(symbols)]
    rows += [make.mtm(name, str(1 - count), "0") for name, count in zip(names, bought)]
    rows += [make.position("USD", name, "1", "10", "10", "11", "11", "1") for name in names]
    rows.append(make.position_total("USD", str(10 * symbols), str(11 * symbols), str(symbols)))
    start = dt.datetime(2024, 1, 2, 9, 30)
    for i in range(trades):
        when = start + dt.timedelta(minutes=(i * 7919) % (360 * 24 * 60))
        rows.append(make.trade("USD", names[i % symbols], f"{when:%Y-%m-%d, %H:%M:%S}", "1", "10", "-10", "-1"))
    rows += [make.instrument(name, f"{name} INC", str(100000 + i), f"US{i:010d}") for i, name in enumerate(names)]
    text = io.StringIO()
    csv.writer(text, lineterminator="\n").writerows(rows)
    return text.getvalue().encode()



def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--trades", type=int, default=20000)
    parser.add_argument("--symbols", type=int, default=500)
    parser.add_argument("--runs", type=int, default=10)
    args = parser.parse_args()
    data = statement(args.trades, args.symbols)
    print(f"{len(data)} bytes, {args.trades} trades over {args.symbols} symbols")
    for label, kwargs in (("detected", {}), ("stated", {"as": "is-ibkr"})):
        report(label, timed(lambda: venra.parse(data, **kwargs), args.runs), args.trades, "trade")


if __name__ == "__main__":
    main()
