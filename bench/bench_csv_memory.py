"""Peak memory and time of the two CSV formats, one fresh process per input.

    PYTHONPATH=build/dev python3 bench/bench_csv_memory.py [--mib 48] [--rows 20000]

Each input is written to a temporary file and parsed by a child interpreter
that reads it, calls venra.parse with the format stated, and reports its own
peak resident size, so the figure is the whole process with the input
included. Files of tiny records must stay within three times the file plus
30 MB, whatever the reader makes of them; real-shaped statements, whose
record alone outweighs that, within the bound every input keeps (2 s and
512 MB). Each line shows the time and the outcome (a record, or the error's
kind).

Inputs: a file of four-byte records in each format, placed where each reader
would have to look at all of them (before the card header, and as records of
too few fields for the broker); the same after a card header, where the table
ends at once; real-shaped statements of `--rows` card rows and trades; and the
largest statements the record bound lets through.
"""

import argparse
import datetime as dt
import os
import pathlib
import subprocess
import sys
import tempfile

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
from bench_broker import statement as broker_trades  # noqa: E402

CARD_HEAD = ('"Customer Name:","MR ARJUN MEHTA"\r\n"Accountno:","4375XXXXXXXX1001"\r\n')
CARD_HEADER = "Date,Sr.No.,Transaction Details,Reward Point Header,Intl.Amount,Amount(in Rs),BillingAmountSign\r\n"

# The peak is read from VmHWM: ru_maxrss would also count the parent's memory,
# which a forked child carries until it runs the interpreter.
CHILD = r"""
import sys, time
import venra
data = open(sys.argv[1], "rb").read()
start = time.perf_counter()
try:
    venra.parse(data, **{"as": sys.argv[2]})
    outcome = "record"
except venra.VenraParseError as error:
    outcome = error.kind
seconds = time.perf_counter() - start
peak = next(line.split()[1] for line in open("/proc/self/status") if line.startswith("VmHWM:"))
print(outcome, seconds, peak)
"""


def tiny_records(mib):
    return b"1,2\n" * (mib * 1024 * 1024 // 4)


def card_rows(rows):
    day = dt.date(2024, 3, 15)
    lines = ["4375 XXXX XXXX 1001"]
    for i in range(rows):
        when = (day - dt.timedelta(days=i % 3000)).strftime("%d/%m/%Y")
        lines.append(f'{when},{100000 + i},UPI PAYMENT {i},{i % 7},,"1,{i % 1000:03d}.50",{"CR" if i % 9 == 0 else ""}')
    return (CARD_HEAD + CARD_HEADER + "\r\n".join(lines) + "\r\n").encode()


def measure(label, data, format_id, scaled_goal=True):
    """scaled_goal: hold the peak to three times the file plus 30 MB; otherwise
    to the bound every input keeps, 2 s and 512 MB."""
    with tempfile.NamedTemporaryFile(suffix=".csv", delete=False) as handle:
        handle.write(data)
        path = handle.name
    try:
        out = subprocess.run([sys.executable, "-c", CHILD, path, format_id], check=True, capture_output=True,
                             text=True, env=os.environ).stdout.split()
    finally:
        os.unlink(path)
    outcome, seconds, peak_kib = out[0], float(out[1]), int(out[2])
    size_mb = len(data) / 1e6
    peak_mb = peak_kib * 1024 / 1e6
    if scaled_goal:
        goal = f"3x+30 = {3 * size_mb + 30:.0f} MB: {'ok' if peak_mb <= 3 * size_mb + 30 else 'OVER'}"
    else:
        goal = f"2 s, 512 MB: {'ok' if peak_mb <= 512 and seconds <= 2 else 'OVER'}"
    print(f"{label:<32} {size_mb:6.1f} MB file  peak {peak_mb:7.1f} MB  {seconds:5.2f} s  {outcome:<12} {goal}")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--mib", type=int, default=48)
    parser.add_argument("--rows", type=int, default=20000)
    args = parser.parse_args()
    tiny = tiny_records(args.mib)
    measure(f"card: {args.mib} MiB tiny, no header", CARD_HEAD.encode() + tiny, "cc-icici")
    measure(f"card: {args.mib} MiB tiny after header", (CARD_HEAD + CARD_HEADER).encode() + tiny, "cc-icici")
    measure(f"broker: {args.mib} MiB tiny records", b"Statement,Header,x\n" + tiny, "is-ibkr")
    measure(f"card: {args.rows} rows", card_rows(args.rows), "cc-icici", scaled_goal=False)
    measure(f"broker: {args.rows} trades", broker_trades(args.rows, 500), "is-ibkr", scaled_goal=False)
    # The most the record bound lets through: every record a transaction, or
    # (the costliest broker shape) an instrument with all its rows.
    measure("card: rows up to the bound", card_rows(74_990), "cc-icici", scaled_goal=False)
    measure("broker: symbols up to the bound", broker_trades(14_990, 14_990), "is-ibkr", scaled_goal=False)


if __name__ == "__main__":
    main()
