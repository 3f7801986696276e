"""Cost of every format in one run: the fixed cost of a call, and how time and
memory grow with the input.

    PYTHONPATH=build/dev python3 bench/bench_formats.py [--runs 5] [--only ba-hdfc,cc-axis]
        [--decode-bench build-bench]   # optional: where workbook_bench and pdf_extract_bench live

For each of the formats `venra.formats()` lists it prints
  - the second-call time of parse() on the format's small test fixture (the
    least of the calls after the first, which pays for one-time set-up);
  - for a 1x and a 10x input laid out by the fixture scripts' builders: the
    parse time and time per row, the peak memory a parse adds beyond the
    dict it returns, and that dict's size;
  - for workbooks, python-calamine (load_workbook plus to_python on every sheet)
    reading the same file in the same run;
and at the end the issue's three goals, each with its figures and met / not met.

Times are the calling thread's processor time, the least of the runs; the
1x and 10x inputs take turns for --rounds rounds, each round in fresh
children, and the least time over the rounds is kept. Beside each time, the
page faults per call: what a larger input adds is mostly those. Beside each
parse, and in turns with it, Python's own making of the same result
(pickle.loads of it): the floor any reader returning those objects pays, and
how that floor grows with the input on this machine.
Every measured case runs in a fresh child process so that the peak resident set
it reports (VmHWM, which sees the C++ allocations tracemalloc cannot) is that
case's alone: peak minus the resident set just before the parse.
"""

import argparse
import datetime as dt
import io
import json
import mmap
import os
import pathlib
import pickle
import resource
import runpy
import subprocess
import sys
import tempfile
import time
import types

ROOT = pathlib.Path(__file__).resolve().parent.parent
BENCH = ROOT / "bench"
FIXTURES = ROOT / "tests" / "fixtures"
MB = 1024 * 1024

# --- the child: one case, fresh process ---------------------------------------


def resident_bytes():
    with open("/proc/self/statm") as statm:
        return int(statm.read().split()[1]) * os.sysconf("SC_PAGE_SIZE")


def peak_resident_bytes():
    # VmHWM rather than ru_maxrss: the latter survives exec, so a child would
    # inherit the parent's peak from building the inputs.
    with open("/proc/self/status") as status:
        for line in status:
            if line.startswith("VmHWM:"):
                return int(line.split()[1]) * 1024
    raise RuntimeError("no VmHWM")


def deep_size(value, seen=None):
    seen = set() if seen is None else seen
    if id(value) in seen:
        return 0
    seen.add(id(value))
    size = sys.getsizeof(value)
    if isinstance(value, dict):
        size += sum(deep_size(k, seen) + deep_size(v, seen) for k, v in value.items())
    elif isinstance(value, (list, tuple)):
        size += sum(deep_size(v, seen) for v in value)
    return size


def longest_list(value):
    if isinstance(value, dict):
        return max((longest_list(v) for v in value.values()), default=0)
    if isinstance(value, list):
        return max([len(value)] + [longest_list(v) for v in value])
    return 0


def calamine_read(path):
    from python_calamine import load_workbook

    book = load_workbook(path)
    return [book.get_sheet_by_index(i).to_python() for i in range(len(book.sheet_names))]


def minor_faults():
    return resource.getrusage(resource.RUSAGE_SELF).ru_minflt


def best_ms(call, runs):
    # The least processor time of the calling thread over the runs: on a
    # machine shared with other work, wall time mostly measures the others.
    seconds = []
    for _ in range(runs):
        start = time.thread_time()
        call()
        seconds.append(time.thread_time() - start)
    return min(seconds) * 1000


def best_ms_and_faults(call, runs):
    # Page faults per call beside the time: memory handed back to the system
    # by one call and taken again by the next is faulted in afresh, and that,
    # not the work per row, is what a larger input mostly adds.
    before = minor_faults()
    ms = best_ms(call, runs)
    return ms, (minor_faults() - before) / runs


def fault_cost_ms():
    # What the kernel takes to hand this process one fresh page and to take
    # it back, measured here because it differs tenfold between a bare
    # machine and a busy virtual one: a page a call cannot reuse was given
    # back by an earlier call and is faulted in again by this one.
    size = 32 * MB
    best = float("inf")
    for _ in range(5):
        pages = mmap.mmap(-1, size)
        before, start = minor_faults(), time.thread_time()
        for offset in range(0, size, mmap.PAGESIZE):
            pages[offset] = 1
        pages.close()
        elapsed, faults = time.thread_time() - start, minor_faults() - before
        start = time.thread_time()
        for offset in range(0, size, mmap.PAGESIZE):
            pass
        elapsed -= time.thread_time() - start
        best = min(best, elapsed * 1000 / max(faults, 1))
    return best


def child(case):
    if case["kind"] == "fault-cost":
        print(json.dumps({"fault_ms": fault_cost_ms()}))
        return
    import venra

    data = pathlib.Path(case["path"]).read_bytes()
    call = lambda: venra.parse(data, case.get("password"), case["filename"], None, case["format"])  # noqa: E731
    out = {}
    if case["kind"] == "once":
        # One parse and one pickle.loads of its result and nothing else between
        # them that calls a builtin by tuple and keywords, so that a counter
        # toggled on those two calls (bench_large's instruction counts) sees
        # them and what importing did, which a run with "none" counts alone.
        if case.get("none"):
            return
        blob = pickle.dumps(call(), protocol=pickle.HIGHEST_PROTOCOL)
        pickle.loads(blob)
        return
    if case["kind"] == "open":
        # Detection alone decodes the container (a workbook's every sheet) and
        # reads no statement: the peak it adds is the decoder's own.
        before = resident_bytes()
        venra.detect(data, case.get("password"), case["filename"])
        out["open_peak"] = peak_resident_bytes() - before
    elif case["kind"] == "second":
        call()
        out["second_ms"] = best_ms(call, case["runs"])
    else:
        before = resident_bytes()
        doc = call()
        out["peak_added"] = peak_resident_bytes() - before
        out["dict_bytes"] = deep_size(doc)
        out["rows"] = longest_list(doc.get("data"))
        out["validation"] = doc["validation"]["overall"]
        blob = pickle.dumps(doc, protocol=pickle.HIGHEST_PROTOCOL)
        del doc
        # Beside each parse, Python's own making of this very result: the same
        # dicts, strings and numbers, shared where the parse shares them, with
        # no reading at all. That is what any library returning it pays, and
        # on a machine where fresh memory is dear it grows faster than the
        # rows. The two take turns so that a slow spell falls on both.
        make = lambda: pickle.loads(blob)  # noqa: E731
        timed = {call: [], make: []}
        for _ in range(case["runs"]):
            for each in (call, make):
                timed[each].append(best_ms_and_faults(each, 1))
        out["parse_ms"], out["faults"] = min(timed[call])
        out["python_ms"], out["python_faults"] = min(timed[make])
        if case.get("calamine"):
            calamine_read(case["path"])
            out["calamine_ms"], out["calamine_faults"] = best_ms_and_faults(lambda: calamine_read(case["path"]),
                                                                            case["runs"])
    print(json.dumps(out))


def merged_runs(runs):
    # Times are the least over the rounds; memory is the most that any
    # round's first call added, so that a lucky round does not hide a peak.
    got = dict(runs[0])
    fastest = min(runs, key=lambda run: run["parse_ms"])
    got["parse_ms"], got["faults"] = fastest["parse_ms"], fastest["faults"]
    fastest = min(runs, key=lambda run: run["python_ms"])
    got["python_ms"], got["python_faults"] = fastest["python_ms"], fastest["python_faults"]
    if "calamine_ms" in got:
        fastest = min(runs, key=lambda run: run["calamine_ms"])
        got["calamine_ms"], got["calamine_faults"] = fastest["calamine_ms"], fastest["calamine_faults"]
    worst = max(runs, key=lambda run: run["peak_added"] - run["dict_bytes"])
    got["peak_added"], got["dict_bytes"] = worst["peak_added"], worst["dict_bytes"]
    return got


def run_child(case):
    env = dict(os.environ)
    result = subprocess.run([sys.executable, __file__, "--child", json.dumps(case)], capture_output=True, text=True,
                            env=env)
    if result.returncode:
        return {"error": (result.stderr.strip().splitlines() or ["failed"])[-1]}
    return json.loads(result.stdout.strip().splitlines()[-1])


# --- inputs -----------------------------------------------------------------------


def script(relative):
    return types.SimpleNamespace(**runpy.run_path(str(FIXTURES / relative)))


def bench_module(name):
    sys.path.insert(0, str(BENCH))
    return __import__(name)


def bank_xls(build):
    def make(rows):
        return bench_module("bench_banks").__dict__[build](script("banks/make_bank_statements.py"), rows)

    return make


def icici_bank_xlsx(rows):
    banks = bench_module("bench_banks")
    txns = [(d.strftime("%d/%m/%Y"), "", narration, "0.00" if credit else f"{amount:,.2f}",
             f"{amount:,.2f}" if credit else "0.00", f"{balance:,.2f}", None)
            for d, narration, credit, amount, balance in banks.movements(rows)]
    table = script("banks/make_bank_statements.py").icici_rows(txns)
    return script("cards/make_card_statements.py").xlsx_bytes(table)


def sbi_pdf(pages):
    sbi = script("sbi/make_sbi_statements.py")
    return sbi.lock(sbi.long_statement(pages), sbi.RC4)


def cas_pdf(folios):
    sys.path.insert(0, str(FIXTURES / "mutual_funds"))
    import make_cas_statements

    return make_cas_statements.long_statement(folios)


def rate_sheet(rows):
    sys.path.insert(0, str(FIXTURES / "rates"))
    import make_rate_sheets

    return make_rate_sheets.long_sheet(rows)


def broker_csv(trades):
    return bench_module("bench_broker").statement(trades, 500)


def icici_card_csv(rows):
    return bench_module("bench_card_csv").export(rows, False)


def hdfc_card_xls(rows):
    cards = script("cards/make_card_statements.py")
    head = [r for r in cards.HDFC_MAIN[:19]]
    total = f"{10 * rows:,.2f}"
    head[3] = ["0.00", "0.00", "0.00", "0.00", total]
    head[11] = ["Total Amount Due", None, total]
    head[18] = ["0.00", "0.00", total, "0.00", total]
    day = dt.date(2024, 3, 19)
    body = [cards.HDFC_TXN_HEADER]
    for i in range(rows):
        when = (day - dt.timedelta(days=i % 28)).strftime("%d/%m/%Y") + " / 10:25"
        body.append(["Domestic", "RAVI KUMAR", when, f"UPI PAYMENT {i}", "10.00", "+1", None])
    return cards.xls_bytes(head + body)


def axis_card_xlsx(rows):
    cards = script("cards/make_card_statements.py")
    total = f"{10 * rows:,.2f}"
    head = [list(r) for r in cards.AXIS_MAIN[:5]]
    head[1] = ["Credit Limit\n10,00,00,000.00", "Opening Balance\n0.00 Dr", "Payment Due Date\n10 Jun '24",
               f"Total Payment Due\n{total} Dr", "Minimum Payment Due\n200.00 Dr"]
    day = dt.date(2024, 5, 20)
    body = [[(day - dt.timedelta(days=i % 28)).strftime("%d %b '%y"), f"AMAZON {i}", "SHOPPING", "10.00 Dr",
             "Debit"] for i in range(rows)]
    return cards.xlsx_bytes(head + body + [["** End of statement"]])


# format, small fixture (path under tests/fixtures, password), builder of a large
# input, its 1x size, the name it is given, password, whether it is a workbook.
CASES = [
    ("ba-axis", "banks/Axis Bank Statement_30-04-2024.xls", None, bank_xls("axis_statement"), 6000,
     "Axis Bank Statement_30-04-2024.xls", None, True),
    ("ba-bob", "banks/OpTransactionHistoryUX5_31-10-2024.xls", None, bank_xls("bob_statement"), 6000,
     "OpTransactionHistoryUX5_31-10-2024.xls", None, True),
    ("ba-hdfc", "banks/Acct_Statement_XXXXXXXX6789_15042024.xls", None, bank_xls("hdfc_statement"), 6000,
     "Acct_Statement_XXXXXXXX6789_15042024.xls", None, True),
    ("ba-icici", "banks/OpTransactionHistory05-05-2024.xls", None, bank_xls("icici_statement"), 6000,
     "OpTransactionHistory05-05-2024.xls", None, True),
    ("ba-sbi", "sbi/AccountStatement_01052024_103015.pdf", "12345010190", sbi_pdf, 10,
     "AccountStatement_01052024_103015.pdf", "12345010190", False),
    ("cc-axis", "cards/stmt_2024_05-31.xlsx", None, axis_card_xlsx, 10000, "stmt_2024_05-31.xlsx", None, True),
    ("cc-hdfc", "cards/4321XXXXXXXX1234_15-03-2024.xls", None, hdfc_card_xls, 6000, "4321XXXXXXXX1234_15-03-2024.xls",
     None, True),
    ("cc-icici", "cards/icici_card_statement.csv", None, icici_card_csv, 6000, "CCStatement.csv", None, False),
    ("mf-cams", "mutual_funds/CAS_01042025103000_0042.pdf", "Cas@2025", cas_pdf, 20, "CAS_01042025103000_0042.pdf",
     "Cas@2025", False),
    ("is-ibkr", "broker/U1234567_20240101_20240331.csv", None, broker_csv, 6000, "U1234567_20240101_20240331.csv",
     None, False),
    ("rt-sbi-forex-card", "rates/sbi_forex_card_rates.pdf", None, rate_sheet, 200, "sbi_forex_card_rates.pdf", None,
     False),
]

# The goal's own inputs: 10,000-row bank statements as xls and as xlsx.
GOAL_WORKBOOKS = [
    ("ba-hdfc", "xls", bank_xls("hdfc_statement"), "Acct_Statement_XXXXXXXX6789_15042024.xls"),
    ("ba-icici", "xlsx", icici_bank_xlsx, "OpTransactionHistory05-05-2024.xlsx"),
]


def decode_ms(bench_dir, path, password):
    """The decoder alone on one file (best of 20), or None without the bench executables."""
    if not bench_dir:
        return None
    if path.endswith(".pdf"):
        exe = pathlib.Path(bench_dir) / "pdf_extract_bench"
        args = [str(exe), path, "--repeat", "20"] + (["--password", password] if password else [])
        parse = lambda out: float(out.split()[-1]) * 1000  # noqa: E731
    elif path.endswith((".xls", ".xlsx")):
        exe = pathlib.Path(bench_dir) / "workbook_bench"
        args = [str(exe), path, "20"]
        parse = lambda out: float(out.split()[0])  # noqa: E731
    else:
        return None
    if not exe.exists():
        return None
    result = subprocess.run(args, capture_output=True, text=True)
    return parse(result.stdout) if result.returncode == 0 else None


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--child")
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("--only", default="")
    parser.add_argument("--decode-bench", default="")
    args = parser.parse_args()
    if args.child:
        child(json.loads(args.child))
        return

    import venra

    listed = [f["id"] for f in venra.formats()]
    only = set(filter(None, args.only.split(",")))
    cases = [c for c in CASES if not only or c[0] in only]
    assert sorted(c[0] for c in CASES) == sorted(listed), "a format without a case"

    goals = {"second": [], "memory": [], "growth": [], "calamine": []}
    with tempfile.TemporaryDirectory() as tmp:
        print(f"{'format':<18} {'second call':>12} {'decode':>9}")
        for fmt, fixture, password, *_ in cases:
            path = str(FIXTURES / fixture)
            second = run_child({"kind": "second", "format": fmt, "path": path, "filename": os.path.basename(path),
                                "password": password, "runs": 20})
            decode = decode_ms(args.decode_bench, path, password)
            ms = second.get("second_ms")
            print(f"{fmt:<18} {ms if ms is None else f'{ms:9.3f} ms':>12} "
                  f"{'' if decode is None else f'{decode:6.3f} ms':>9} {second.get('error', '')}")
            if ms is not None:
                # Below 1 ms, or below twice the decoding where that is the larger bar.
                goals["second"].append((fmt, ms, decode, ms < max(1.0, 2 * (decode or 0))))

        fault_ms = run_child({"kind": "fault-cost"})["fault_ms"]
        print()
        print(f"a fresh page costs {1000 * fault_ms:.2f} us to fault in and give back on this machine")
        print(f"{'format':<18} {'size':>4} {'rows':>7} {'file MB':>8} {'parse ms':>9} {'us/row':>8} {'faults':>7} "
              f"{'peak MB':>8} {'dict MB':>8} {'beyond':>8} {'B/row':>7} {'python':>8} {'faults':>7} {'calamine':>9} "
              f"{'faults':>7}")
        for fmt, _, _, build, base, filename, password, workbook in cases:
            paths = {}
            for scale in (1, 10):
                paths[scale] = os.path.join(tmp, f"{fmt}-{scale}x{os.path.splitext(filename)[1]}")
                pathlib.Path(paths[scale]).write_bytes(build(base * scale))
            # The two sizes take turns, round after round, so that a busy
            # spell on the machine falls on both rather than on one.
            runs = {1: [], 10: []}
            for _ in range(args.rounds):
                for scale in (1, 10):
                    runs[scale].append(run_child({"kind": "grow", "format": fmt, "path": paths[scale],
                                                  "filename": filename, "password": password, "runs": args.runs,
                                                  "calamine": workbook}))
            per_row = {}
            for scale in (1, 10):
                failed = [got["error"] for got in runs[scale] if "error" in got]
                if failed:
                    print(f"{fmt:<18} {scale:>3}x {failed[0]}")
                    continue
                got = merged_runs(runs[scale])
                rows = max(got["rows"], 1)
                beyond = got["peak_added"] - got["dict_bytes"]
                per_row[scale] = {
                    "time": got["parse_ms"] / rows,
                    "memory": max(beyond, 0) / rows,
                    "calamine": got.get("calamine_ms", 0) / rows,
                    "less faults": (got["parse_ms"] - got["faults"] * fault_ms) / rows,
                    "python": got["python_ms"] / rows,
                    "less python": (got["parse_ms"] - got["python_ms"]) / rows,
                }
                calamine = f"{got['calamine_ms']:7.1f}ms {got['calamine_faults']:7.0f}" if "calamine_ms" in got else ""
                print(f"{fmt:<18} {scale:>3}x {rows:>7} {os.path.getsize(paths[scale]) / MB:8.2f} "
                      f"{got['parse_ms']:9.1f} {1000 * got['parse_ms'] / rows:8.2f} {got['faults']:7.0f} "
                      f"{got['peak_added'] / MB:8.1f} {got['dict_bytes'] / MB:8.1f} {beyond / MB:8.1f} "
                      f"{max(beyond, 0) / rows:7.0f} {got['python_ms']:8.1f} {got['python_faults']:7.0f} "
                      f"{calamine:>17}  {got['validation']}")
                if scale == 10:
                    size = os.path.getsize(paths[scale])
                    goals["memory"].append((fmt, beyond, size, beyond <= 2 * size + 30 * MB))
            if 1 in per_row and 10 in per_row:
                # Each figure per row at 10x over the same at 1x; calamine's is
                # none where it did not read the file.
                growth = {name: per_row[10][name] / base if base else float("nan") for name, base in per_row[1].items()}
                if not per_row[1]["calamine"]:
                    growth["calamine"] = None
                peer = f", calamine's time/row {growth['calamine']:5.2f}x" if growth["calamine"] else ""
                print(f"{'':<18} growth 1x->10x: time/row {growth['time']:5.2f}x ({growth['less faults']:5.2f}x less "
                      f"page faults, {growth['less python']:5.2f}x less Python's own making of the result, which "
                      f"grows {growth['python']:5.2f}x), memory/row {growth['memory']:5.2f}x{peer}")
                goals["growth"].append((fmt, growth))

        print()
        for fmt, kind, build, filename in GOAL_WORKBOOKS:
            if only and fmt not in only:
                continue
            path = os.path.join(tmp, f"goal-{fmt}.{kind}")
            pathlib.Path(path).write_bytes(build(10000))
            runs = [run_child({"kind": "grow", "format": fmt, "path": path, "filename": filename,
                               "runs": max(args.runs, 7), "calamine": True}) for _ in range(args.rounds)]
            failed = [got["error"] for got in runs if "error" in got]
            if failed:
                print(f"10,000-row {kind} ({fmt}): {failed[0]}")
                continue
            got = merged_runs(runs)
            ratio = got["calamine_ms"] / got["parse_ms"]
            need = 1.0 if kind == "xls" else 1.5
            print(f"10,000-row {kind} ({fmt}): parse {got['parse_ms']:.1f} ms, calamine read {got['calamine_ms']:.1f} "
                  f"ms, calamine/parse {ratio:.2f}x")
            goals["calamine"].append((f"{fmt} {kind}", ratio, need, ratio >= need))

    print()
    print("goals")
    for fmt, ms, decode, met in goals["second"]:
        print(f"  second call {fmt:<18} {ms:7.3f} ms (decode {'-' if decode is None else f'{decode:.3f} ms'})  "
              f"{'met' if met else 'NOT met'}")
    for fmt, beyond, size, met in goals["memory"]:
        print(f"  10x memory  {fmt:<18} beyond dict {beyond / MB:7.1f} MB <= {(2 * size + 30 * MB) / MB:6.1f} MB  "
              f"{'met' if met else 'NOT met'}")
    # Each judged on its own: the raw time per row holds Python's own making
    # of the result, which no reader can make cheaper without returning
    # other objects, so the parse less that making is judged beside it.
    verdict = lambda growth: "met" if growth <= 1.15 else "NOT met"  # noqa: E731
    for fmt, growth in goals["growth"]:
        peer = "" if growth["calamine"] is None else f"; calamine's time/row {growth['calamine']:.2f}x"
        print(f"  1x->10x     {fmt:<18} <= 1.15x: memory/row {growth['memory']:4.2f}x {verdict(growth['memory'])}; "
              f"time/row {growth['time']:4.2f}x {verdict(growth['time'])}; time/row less Python's own making of "
              f"the result {growth['less python']:4.2f}x {verdict(growth['less python'])} (that making grows "
              f"{growth['python']:.2f}x; time/row less page faults {growth['less faults']:.2f}x{peer})")
    for label, ratio, need, met in goals["calamine"]:
        print(f"  vs calamine {label:<18} {ratio:5.2f}x >= {need:.1f}x  {'met' if met else 'NOT met'}")


if __name__ == "__main__":
    main()
