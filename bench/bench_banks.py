"""How long the module takes to read a long account statement of each workbook bank.

    PYTHONPATH=build-dev python3 bench/bench_banks.py [--rows 10000] [--runs 10]

Each statement is laid out by the fixture script's builders (the same holder
block, headings and closing lines as the test fixtures) with `--rows`
transactions whose balances chain, spread over the year its period prints,
with the opening, totals and closing it prints agreeing, so that each reads
"passed" and the time is that of a valid statement's whole checking; parsed through
venra.parse, once with detection and once with the format stated. Prints the
minimum, median and mean of the runs and the median time per thousand rows.
"""

import argparse
import sys
import datetime as dt
import pathlib
import runpy
import types

import venra

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
from timing import report, timed  # noqa: E402

ROOT = pathlib.Path(__file__).resolve().parent.parent
SCRIPT = ROOT / "tests" / "fixtures" / "banks" / "make_bank_statements.py"

NARRATIONS = [
    "UPI/409112345678/PAYMENT TO SHOP",
    "NEFT-SBIN424093456789-ACME LTD-SALARY",
    "IMPS/P2A/409312345678/RAVI KUMAR",
    "ATM CASH WDL PUNE MG ROAD",
    "ACH D- HDFCLIFE-1234567",
]


def load_fixture_script():
    return types.SimpleNamespace(**runpy.run_path(str(SCRIPT)))


# The period every statement prints: a year, before the day each file name gives.
FIRST_DAY, LAST_DAY = dt.date(2023, 4, 1), dt.date(2024, 3, 31)


def movements(count):
    """(date, narration, is_credit, amount, balance after), oldest first, from 1,00,000.00,
    spread evenly over the period's days."""
    balance = 100000.0
    days = (LAST_DAY - FIRST_DAY).days + 1
    rows = []
    for i in range(count):
        is_credit = i % 3 == 1
        amount = round(150 + (i * 37) % 4000 + (i % 100) / 100, 2)
        balance = round(balance + amount if is_credit else balance - amount, 2)
        rows.append((FIRST_DAY + dt.timedelta(days=i * days // count), NARRATIONS[i % len(NARRATIONS)], is_credit,
                     amount, balance))
    return rows


def printed_period(rows, old, new):
    """The rows with the period text `old` in any cell replaced by `new`."""
    return [[cell.replace(old, new) if isinstance(cell, str) else cell for cell in row] for row in rows]


def hdfc_statement(fx, count):
    txns = [(d.strftime("%d/%m/%y"), narration, f"{i:016d}", None if credit else amount, amount if credit else None,
             balance) for i, (d, narration, credit, amount, balance) in enumerate(movements(count))]
    debits = sum(t[3] or 0 for t in txns)
    credits = sum(t[4] or 0 for t in txns)
    summary = ("1,00,000.00", str(sum(1 for t in txns if t[3])), str(sum(1 for t in txns if t[4])),
               f"{debits:.2f}", f"{credits:.2f}", f"{txns[-1][5]:.2f}")
    period = f"Statement From : {FIRST_DAY:%d/%m/%Y}  To : {LAST_DAY:%d/%m/%Y}"
    return fx.xls_bytes(fx.hdfc_rows(txns, summary=summary, period=period))


def bob_statement(fx, count):
    txns = [(d.strftime("%d/%m/%Y") + " 10:00", narration, "" if credit else f"{amount:,.2f}",
             f"{amount:,.2f}" if credit else "", f"{balance:,.2f}Cr")
            for d, narration, credit, amount, balance in movements(count)]
    rows = printed_period(fx.bob_rows(txns), "Statement Period from 01/10/2024 to 31/10/2024",
                          f"Statement Period from {FIRST_DAY:%d/%m/%Y} to {LAST_DAY:%d/%m/%Y}")
    return fx.xls_bytes(rows)


def axis_statement(fx, count):
    txns = [(d.strftime("%d-%m-%Y"), "-", narration, "" if credit else f"{amount:.2f}",
             f"{amount:.2f}" if credit else "", f"{balance:.2f}")
            for d, narration, credit, amount, balance in movements(count)]
    debits = sum(amount for _, _, credit, amount, _ in movements(count) if not credit)
    credits = sum(amount for _, _, credit, amount, _ in movements(count) if credit)
    rows = fx.axis_rows(txns, opening="100000.00", totals=(f"{debits:.2f}", f"{credits:.2f}"))
    rows = printed_period(rows, "(From : 01-04-2024 To : 30-04-2024)",
                          f"(From : {FIRST_DAY:%d-%m-%Y} To : {LAST_DAY:%d-%m-%Y})")
    return fx.xls_bytes(rows)


def icici_statement(fx, count):
    txns = [(d.strftime("%d/%m/%Y"), "", narration, "0.00" if credit else f"{amount:,.2f}",
             f"{amount:,.2f}" if credit else "0.00", f"{balance:,.2f}", None)
            for d, narration, credit, amount, balance in movements(count)]
    return fx.xls_bytes(fx.icici_rows(txns))




def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--rows", type=int, default=10000)
    parser.add_argument("--runs", type=int, default=10)
    args = parser.parse_args()

    fx = load_fixture_script()
    banks = [
        ("ba-hdfc", "Acct_Statement_XXXXXXXX6789_15042024.xls", hdfc_statement),
        ("ba-bob", "OpTransactionHistoryUX5_31-10-2024.xls", bob_statement),
        ("ba-axis", "Axis Bank Statement_30-04-2024.xls", axis_statement),
        ("ba-icici", "OpTransactionHistory05-05-2024.xls", icici_statement),
    ]
    for fmt, filename, build in banks:
        data = build(fx, args.rows)
        doc = venra.parse(data, filename=filename)
        rows = len(doc["data"]["transactions"]["transaction"])
        assert doc["format"] == fmt and rows == args.rows, (fmt, doc["format"], rows)
        print(f"{fmt}: {rows} transactions, {len(data)} bytes, validation {doc['validation']['overall']}")
        report("parse (detected)", timed(lambda: venra.parse(data, filename=filename), args.runs), rows, "row")
        report(f"parse (as {fmt})", timed(lambda: venra.parse(data, None, filename, None, fmt), args.runs), rows, "row")


if __name__ == "__main__":
    main()
