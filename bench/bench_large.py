"""Merchant-size statements: whether each family reads its largest honest
statements whole, and how time and memory per row there compare with a
10,000-row statement of the same format.

    PYTHONPATH=build/rel python3 bench/bench_large.py [--runs 2] [--only ba-sbi,is-ibkr] [--instructions]

The statements are laid out by the other benches' builders (bench_sbi's plain
writer for the locked SBI statement, bench_card_csv, bench_broker through
bench_formats, bench_banks for the workbooks) and kept under /tmp/venra-bench,
since the largest take minutes to make. Each size is parsed in fresh child
processes by bench_formats' child: the least thread time of the runs, and the
peak resident set the first parse adds beyond the dict it returns, and
apart from it the peak that detection alone adds ("open MB": the decoded
container, a workbook's every sheet, before any statement is read). Beside
each parse, in turns with it, Python's own making of the same result
(pickle.loads of it), which any reader returning those objects pays and which
on its own grows faster than the rows; and the page faults of each parse, at
what a fresh page costs this machine (bench_formats measures it): memory a
large parse cannot reuse is faulted in afresh, which on a busy virtual
machine is most of what a larger input adds. The time per row less each of
the two is judged beside the raw figure.

With --instructions, each size is also parsed once under callgrind (valgrind
must be installed; minutes for the largest): the instructions of venra's
parse call and of pickle.loads of its result, per row. Instruction counts do
not move with the machine's load or its page faults, so they say whether the
work per row grows where the times cannot: the parse call's figure is judged
beside the others.

The goals, each printed met / not met at the end:
  - each large statement reads whole (every row in the record) and "passed";
  - its time per row within 15 % of the 10,000-row statement's: raw, less
    Python's own making of the result, and less the page faults (and with
    --instructions, the parse call's instructions per row);
  - its peak memory beyond the returned dict at most twice the file plus 100 MB.
"""

import argparse
import json
import os
import pathlib
import re
import subprocess
import sys
import tempfile

BENCH = pathlib.Path(__file__).resolve().parent
sys.path.insert(0, str(BENCH))

import bench_formats  # noqa: E402
import bench_sbi  # noqa: E402

MB = 1024 * 1024
CACHE = pathlib.Path("/tmp/venra-bench")
XLS_LAST_ROW = 65536  # an xls sheet's last row
XLSX_LAST_ROW = 1_048_576  # an xlsx sheet's


def hdfc_xls_rows(rows):
    """The HDFC workbook of `rows` transactions, or at the sheet's row limit for None."""
    fx = bench_formats.script("banks/make_bank_statements.py")
    banks = bench_formats.bench_module("bench_banks")
    if rows is None:
        furniture = len(fx.hdfc_rows([], summary=("0", "0", "0", "0", "0", "0")))
        rows = XLS_LAST_ROW - furniture
    return banks.hdfc_statement(fx, rows)


def icici_xlsx_rows(rows):
    """The ICICI workbook of `rows` transactions, or at the sheet's row limit for None."""
    if rows is None:
        furniture = len(bench_formats.script("banks/make_bank_statements.py").icici_rows([]))
        rows = XLSX_LAST_ROW - furniture
    return bench_formats.icici_bank_xlsx(rows)


# format, file name, password, the builder of `rows` rows (None: at the format's
# limit), the large sizes, each judged beside 10,000 rows.
CASES = [
    ("ba-sbi", "AccountStatement_01012025_103015.pdf", bench_sbi.fixtures.PASSWORD, bench_sbi.merchant_statement,
     (200_000,)),
    ("cc-icici", "CCStatement.csv", None, bench_formats.icici_card_csv, (250_000,)),
    ("is-ibkr", "U1234567_20240101_20241231.csv", None, bench_formats.broker_csv, (250_000,)),
    ("ba-hdfc", "Acct_Statement_XXXXXXXX6789_15042024.xls", None, hdfc_xls_rows, (None,)),
    ("ba-icici", "OpTransactionHistory05-05-2024.xlsx", None, icici_xlsx_rows, (300_000, None)),
]


# Changes whenever the builders make other statements: the cache outlives a checkout.
BUILDERS = "valid"


def cached(fmt, build, rows, suffix):
    path = CACHE / f"large-{fmt}-{rows or 'limit'}-{BUILDERS}{suffix}"
    if not path.exists():
        CACHE.mkdir(exist_ok=True)
        path.write_bytes(build(rows))
    return path


def instructions(case):
    """The instructions of the parse call and of pickle.loads of its result,
    in one run of bench_formats' child under callgrind. Collection is toggled
    on the two calls only: the parse is entered through cfunction_call (a
    builtin taking a tuple and keywords), pickle.loads through _pickle_loads.
    Importing calls builtins that way too: a run that only imports counts
    those, and they are taken off."""
    with tempfile.TemporaryDirectory() as tmp:
        out = os.path.join(tmp, "callgrind.out")
        subprocess.run(["valgrind", "--tool=callgrind", "--collect-atstart=no", "--toggle-collect=cfunction_call",
                        "--toggle-collect=_pickle_loads", f"--callgrind-out-file={out}", sys.executable,
                        bench_formats.__file__, "--child", json.dumps(dict(case, kind="once"))],
                       capture_output=True, check=True)
        annotated = subprocess.run(["callgrind_annotate", "--inclusive=yes", "--threshold=100", out],
                                   capture_output=True, text=True, check=True).stdout

    def count(pattern):
        found = re.search(r"^\s*([\d,]+) .*" + pattern, annotated, re.M)
        return int(found[1].replace(",", "")) if found else 0

    loads = count(r":_pickle_loads\b")
    imports = 0 if case.get("none") else instructions(dict(case, none=True))[0]
    return count("PROGRAM TOTALS") - loads - imports, loads


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--runs", type=int, default=2, help="runs of the largest size; the 10,000 rows get 7")
    parser.add_argument("--only", default="")
    parser.add_argument("--instructions", action="store_true", help="also count each parse's instructions (callgrind)")
    args = parser.parse_args()
    only = set(filter(None, args.only.split(",")))

    goals = []
    counted = []
    fault_ms = bench_formats.run_child({"kind": "fault-cost"})["fault_ms"]
    print(f"a fresh page costs {1000 * fault_ms:.2f} us to fault in and give back on this machine")
    print(f"{'format':<10} {'rows':>7} {'file MB':>8} {'parse s':>8} {'us/row':>8} {'python s':>9} {'less py':>8} "
          f"{'faults':>8} {'less pf':>8} {'peak MB':>8} {'dict MB':>8} {'beyond':>8} {'open MB':>8}  outcome")
    for fmt, filename, password, build, sizes in CASES:
        if only and fmt not in only:
            continue
        per_row, less_python, less_faults, parse_instructions = {}, {}, {}, {}
        for rows in (10_000, *sizes):
            path = cached(fmt, build, rows, os.path.splitext(filename)[1])
            got = bench_formats.run_child({"kind": "grow", "format": fmt, "path": str(path), "filename": filename,
                                           "password": password, "runs": 7 if rows == 10_000 else args.runs})
            size = os.path.getsize(path)
            opened = bench_formats.run_child({"kind": "open", "format": fmt, "path": str(path), "filename": filename,
                                              "password": password})
            if "error" in got:
                print(f"{fmt:<10} {rows or 'limit':>7} {size / MB:8.2f} {got['error']}")
                goals.append((f"{fmt} {rows or 'limit'}", "reads whole", f"{got['error'][:100]}", False))
                break
            beyond = got["peak_added"] - got["dict_bytes"]
            print(f"{fmt:<10} {got['rows']:>7} {size / MB:8.2f} {got['parse_ms'] / 1000:8.2f} "
                  f"{1000 * got['parse_ms'] / got['rows']:8.2f} {got['python_ms'] / 1000:9.2f} "
                  f"{1000 * (got['parse_ms'] - got['python_ms']) / got['rows']:8.2f} {got['faults']:8.0f} "
                  f"{1000 * (got['parse_ms'] - got['faults'] * fault_ms) / got['rows']:8.2f} {got['peak_added'] / MB:8.1f} "
                  f"{got['dict_bytes'] / MB:8.1f} {beyond / MB:8.1f} {opened.get('open_peak', 0) / MB:8.1f}  "
                  f"{got['validation']}")
            if args.instructions:
                parse, loads = instructions({"format": fmt, "path": str(path), "filename": filename,
                                             "password": password})
                parse_instructions[rows] = parse / got["rows"]
                counted.append((fmt, got["rows"], parse / got["rows"], loads / got["rows"]))
            per_row[rows] = got["parse_ms"] / got["rows"]
            less_python[rows] = (got["parse_ms"] - got["python_ms"]) / got["rows"]
            less_faults[rows] = (got["parse_ms"] - got["faults"] * fault_ms) / got["rows"]
            if rows != 10_000:
                expected = rows or got["rows"]
                label = f"{fmt} {rows or 'limit'}"
                goals.append((label, "reads whole", f"{got['rows']} rows, {got['validation']}",
                              got["rows"] >= expected and got["validation"] == "passed"))
                limit = 2 * size + 100 * MB
                goals.append((label, "memory", f"beyond dict {beyond / MB:.1f} MB <= {limit / MB:.1f} MB",
                              beyond <= limit))
        for rows in sizes:
            if rows not in per_row or 10_000 not in per_row:
                continue
            for goal, figures in (("time/row", per_row), ("less python", less_python), ("less faults", less_faults),
                                  ("instructions", parse_instructions)):
                if rows in figures:
                    growth = figures[rows] / figures[10_000]
                    goals.append((f"{fmt} {rows or 'limit'}", goal, f"{growth:.2f}x of the 10,000-row statement's",
                                  growth <= 1.15))

    if counted:
        print()
        print("instructions per row (callgrind): venra's parse call, and Python's own making of its result")
        print(f"{'format':<10} {'rows':>7} {'parse':>9} {'pickle.loads':>13}")
        for fmt, rows, parse, loads in counted:
            print(f"{fmt:<10} {rows:>7} {parse:9.0f} {loads:13.0f}")

    print()
    print("goals")
    for fmt, goal, figures, met in goals:
        print(f"  {fmt:<16} {goal:<12} {figures:<60} {'met' if met else 'NOT met'}")


if __name__ == "__main__":
    main()
