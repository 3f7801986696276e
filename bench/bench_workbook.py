"""Opens a 100,000-row statement-like sheet as xls and as xlsx with our reader
and, in the same run, with xlrd, openpyxl (read-only) and python-calamine, and
prints the time of each and the ratios.

Build the timing executable first (a Release build):
    cmake -S . -B build-bench -G Ninja -DVENRA_BUILD_BENCH=ON -DVENRA_BUILD_MODULE=OFF -DCMAKE_BUILD_TYPE=Release
    cmake --build build-bench -j8 --target workbook_bench
then run:  python3 bench/bench_workbook.py [--bench-exe build-bench/workbook_bench]

An xls sheet holds at most 65,536 rows, so the xls workbook carries the
100,000 rows as two sheets of 50,000; every reader reads every sheet.
"""
import argparse
import datetime as dt
import os
import subprocess
import tempfile
import time

ROWS = 100_000
REPEATS = 3
ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def statement_rows(count, offset=0):
    start = dt.date(2020, 1, 1)
    balance = 100000.0
    for i in range(offset, offset + count):
        amount = round(((i * 7919) % 100000) / 100.0, 2)
        debit = i % 3 == 0
        balance += -amount if debit else amount
        yield (start + dt.timedelta(days=i // 40), "UPI/%d/PAYMENT TO MERCHANT %d" % (900000 + i, i % 977),
               "REF%08d" % i, amount if debit else None, None if debit else amount, round(balance, 2))


def make_xlsx(target):
    import xlsxwriter

    # Shared strings, as spreadsheet applications write them.
    wb = xlsxwriter.Workbook(target)
    ws = wb.add_worksheet("Statement")
    date_format = wb.add_format({"num_format": "dd/mm/yyyy"})
    ws.write_row(0, 0, ["Date", "Narration", "Ref", "Debit", "Credit", "Balance"])
    for r, (date, narration, ref, debit, credit, balance) in enumerate(statement_rows(ROWS), start=1):
        ws.write_datetime(r, 0, dt.datetime.combine(date, dt.time()), date_format)
        ws.write_string(r, 1, narration)
        ws.write_string(r, 2, ref)
        if debit is not None:
            ws.write_number(r, 3, debit)
        if credit is not None:
            ws.write_number(r, 4, credit)
        ws.write_number(r, 5, balance)
    wb.close()


def make_xls(target):
    import xlwt

    wb = xlwt.Workbook()
    date_style = xlwt.easyxf(num_format_str="DD/MM/YYYY")
    half = ROWS // 2
    for part in range(2):
        ws = wb.add_sheet("Statement %d" % (part + 1))
        for c, title in enumerate(["Date", "Narration", "Ref", "Debit", "Credit", "Balance"]):
            ws.write(0, c, title)
        for r, (date, narration, ref, debit, credit, balance) in enumerate(statement_rows(half, part * half), start=1):
            ws.write(r, 0, date, date_style)
            ws.write(r, 1, narration)
            ws.write(r, 2, ref)
            if debit is not None:
                ws.write(r, 3, debit)
            if credit is not None:
                ws.write(r, 4, credit)
            ws.write(r, 5, balance)
            if r % 1000 == 0:
                ws.flush_row_data()
    wb.save(target)


def best_of(fn):
    best = float("inf")
    for _ in range(REPEATS):
        start = time.perf_counter()
        fn()
        best = min(best, time.perf_counter() - start)
    return best * 1000


def read_xlrd(path):
    import xlrd

    book = xlrd.open_workbook(path)
    for sheet in book.sheets():
        for r in range(sheet.nrows):
            sheet.row_values(r)


def read_openpyxl(path):
    import openpyxl

    wb = openpyxl.load_workbook(path, read_only=True, data_only=True)
    for ws in wb.worksheets:
        for _ in ws.iter_rows(values_only=True):
            pass
    wb.close()


def read_calamine(path):
    from python_calamine import CalamineWorkbook

    wb = CalamineWorkbook.from_path(path)
    for name in wb.sheet_names:
        wb.get_sheet_by_name(name).to_python()


def ours(exe, path):
    out = subprocess.run([exe, path, str(REPEATS)], check=True, capture_output=True, text=True).stdout.split()
    return float(out[0])


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--bench-exe", default=os.path.join(ROOT, "build-bench", "workbook_bench"))
    args = parser.parse_args()
    with tempfile.TemporaryDirectory() as tmp:
        files = {"xls": os.path.join(tmp, "statement.xls"), "xlsx": os.path.join(tmp, "statement.xlsx")}
        make_xls(files["xls"])
        make_xlsx(files["xlsx"])
        print("%-5s %-16s %10s %12s" % ("kind", "reader", "ms", "their/ours"))
        for kind, path in files.items():
            mine = ours(args.bench_exe, path)
            print("%-5s %-16s %10.1f %12s" % (kind, "venra", mine, "1.00"))
            others = [("python-calamine", read_calamine)]
            others.append(("xlrd", read_xlrd) if kind == "xls" else ("openpyxl-ro", read_openpyxl))
            for name, reader in others:
                theirs = best_of(lambda: reader(path))
                print("%-5s %-16s %10.1f %12.2f" % (kind, name, theirs, theirs / mine))


if __name__ == "__main__":
    main()
