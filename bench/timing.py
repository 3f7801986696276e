"""Timing shared by the parse benchmarks: repeated runs after a warm-up, and one
line of minimum, median and mean with a figure per unit of input."""

import statistics
import time


def timed(call, runs):
    call()  # warm-up: the first call pays for imports and page faults
    seconds = []
    for _ in range(runs):
        start = time.perf_counter()
        call()
        seconds.append(time.perf_counter() - start)
    return seconds


def report(label, seconds, units=None, unit_name="unit", width=22):
    ms = [s * 1000 for s in seconds]
    median = statistics.median(ms)
    line = f"{label:<{width}} min {min(ms):8.2f} ms   median {median:8.2f} ms   mean {statistics.mean(ms):8.2f} ms"
    if units:
        line += f"   per {unit_name} {median / units:8.4f} ms"
    print(line)
