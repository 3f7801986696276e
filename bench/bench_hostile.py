"""Time and peak memory of one parse of each near-cap input of hostile_inputs.py,
each in a process of its own, as a caller would meet it.

    PYTHONPATH=build/rel python3 bench/bench_hostile.py [--only TEXT]

Every input must end within 2 s and 512 MB (the whole process, input
included) with a record or a VenraParseError; a line that does not is marked
OVER. The seconds judged are the parse's processor time, since on a machine
shared with other work the wall time mostly measures the others; the wall
time of the parse and of the whole child are printed beside it. The inputs
are made in memory and handed to the child through a temporary file.
"""

import argparse
import pathlib
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
from hostile_inputs import near_cap_inputs  # noqa: E402

SECONDS, MEGABYTES = 2.0, 512

CHILD = """
import sys, time, venra
data = open(sys.argv[1], "rb").read()
kwargs = eval(sys.argv[3])
start, cpu_start = time.perf_counter(), time.process_time()
try:
    doc = venra.parse(data, filename=sys.argv[2], **kwargs)
    outcome = "record, validation " + doc["validation"]["overall"]
except venra.VenraParseError as error:
    outcome = f"{error.kind}: {str(error)[:90]}"
seconds, cpu_seconds = time.perf_counter() - start, time.process_time() - cpu_start
# The high-water mark of this process image alone: ru_maxrss would count the
# parent's size at the fork as well.
peak_kb = next(int(line.split()[1]) for line in open("/proc/self/status") if line.startswith("VmHWM:"))
print(f"{cpu_seconds:.3f}\\t{seconds:.3f}\\t{peak_kb / 1024:.0f}\\t{outcome}")
"""


def run(label, name, make, kwargs):
    data = make()
    with tempfile.NamedTemporaryFile(suffix=pathlib.Path(name).suffix) as file:
        file.write(data)
        file.flush()
        start = time.perf_counter()
        child = subprocess.run([sys.executable, "-c", CHILD, file.name, name, repr(kwargs)], capture_output=True,
                               text=True, timeout=120)
        wall = time.perf_counter() - start
    if child.returncode != 0 or not child.stdout:
        cpu_seconds, parse_seconds, peak_mb = wall, wall, float("nan")
        outcome = f"CRASH rc={child.returncode} {child.stderr.strip()[-200:]}"
    else:
        cpu_seconds, parse_seconds, peak_mb, outcome = child.stdout.strip().split("\t", 3)
        cpu_seconds, parse_seconds, peak_mb = float(cpu_seconds), float(parse_seconds), float(peak_mb)
    over = "" if cpu_seconds <= SECONDS and peak_mb <= MEGABYTES else "  OVER"
    print(f"{label:<50} {len(data) / 1024:10.1f} KB  cpu {cpu_seconds:6.2f} s  parse {parse_seconds:6.2f} s  "
          f"process {wall:6.2f} s  peak {peak_mb:6.0f} MB{over}\n    {outcome}", flush=True)
    return not over


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--only", help="run only the inputs whose label holds this text")
    args = parser.parse_args()
    ok = True
    for label, name, make, kwargs in near_cap_inputs():
        if args.only and args.only not in label:
            continue
        ok = run(label, name, make, kwargs) and ok
    sys.exit(0 if ok else 1)


if __name__ == "__main__":
    main()
