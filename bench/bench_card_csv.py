"""How long the module takes to read a long card CSV export.

    PYTHONPATH=build-dev python3 bench/bench_card_csv.py [--rows 20000] [--runs 5]

Two shapes of the same size: one card with `--rows` transactions, given newest
first as many exports list them, and a hostile one that names a new card before
every row. Both should grow in a straight line with the row count; run it at two
sizes to see that.
"""

import argparse
import datetime as dt
import pathlib
import sys

import venra

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
from timing import report, timed  # noqa: E402

HEAD = ('"Customer Name:","MR ARJUN MEHTA"\r\n"Accountno:","4375XXXXXXXX1001"\r\n'
        "Date,Sr.No.,Transaction Details,Reward Point Header,Intl.Amount,Amount(in Rs),BillingAmountSign\r\n")


def export(rows, card_per_row):
    day = dt.date(2024, 3, 15)
    lines = [] if card_per_row else ["4375 XXXX XXXX 1001"]
    for i in range(rows):
        if card_per_row:
            lines.append(f"4375XXXXXX{i:08d}")
        when = (day - dt.timedelta(days=i % 3000)).strftime("%d/%m/%Y")
        lines.append(f'{when},{100000 + i},UPI PAYMENT {i},{i % 7},,"1,{i % 1000:03d}.50",{"CR" if i % 9 == 0 else ""}')
    return (HEAD + "\r\n".join(lines) + "\r\n").encode()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--rows", type=int, default=20000)
    parser.add_argument("--runs", type=int, default=5)
    args = parser.parse_args()
    for label, card_per_row in (("newest first", False), ("a card per row", True)):
        data = export(args.rows, card_per_row)
        seconds = timed(lambda: venra.parse(data, filename="CCStatement.csv"), args.runs)
        report(label, seconds, args.rows / 1000, "1000 rows")


if __name__ == "__main__":
    main()
