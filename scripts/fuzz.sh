#!/usr/bin/env bash
# Builds the libFuzzer harnesses (fuzz/) with clang, AddressSanitizer and
# UndefinedBehaviorSanitizer, and runs each for SECONDS (default 60) with the
# family's dictionary, seeded with each test fixture under the calls that
# open it (fuzz/seeds.cpp):
#
#   scripts/fuzz.sh [SECONDS] [FAMILY...]        FAMILY: workbook pdf csv
#
# JOBS (default: every core) bounds the compile jobs.
#
# A crash, sanitizer report, exception leaving the core, input slower than
# the timeout or larger than the memory limits stops that harness and fails
# the script; the input is kept in build/fuzz/findings/FAMILY/. The corpus
# grows in build/fuzz/corpus/FAMILY/ from run to run.
#
# A run longer than a minute also fuzzes PDFs at full speed, for SECONDS
# more: the PDF harness built without the sanitizers (build/fuzz-speed/) runs
# some ten times as many inputs, and every input that takes it more than
# SLOW_SECONDS (default 1) is a finding, kept in build/fuzz/findings/pdf-slow/
# with the seconds it took, whatever it ends in, and so is an input that
# crashes it. That run ends within SECONDS plus STALL_SECONDS (default 30)
# and a minute whatever its jobs do, and says how many inputs it ran. CI's
# minute keeps to the sanitizer builds.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
shift || true
families=("$@")
[ ${#families[@]} -eq 0 ] && families=(workbook pdf csv)

slow_seconds=${SLOW_SECONDS:-1}
speed_run=false
if [ "$seconds" -gt 60 ] && printf '%s\n' "${families[@]}" | grep -qx pdf; then speed_run=true; fi

cmake -S . -B build/fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++-14 -DVENRA_BUILD_FUZZERS=ON -DVENRA_BUILD_MODULE=OFF \
      -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build/fuzz -j "${JOBS:-$(nproc)}"
if $speed_run; then
  cmake -S . -B build/fuzz-speed -G Ninja -DCMAKE_CXX_COMPILER=clang++-14 -DVENRA_BUILD_FUZZERS=ON \
        -DVENRA_FUZZ_SANITIZERS=OFF -DVENRA_BUILD_MODULE=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build build/fuzz-speed -j "${JOBS:-$(nproc)}" --target fuzz_pdf
fi

seed_patterns() {
  case "$1" in
    workbook) echo "*.xls *.xlsx *.xlsb *.ods" ;;
    pdf) echo "*.pdf" ;;
    csv) echo "*.csv" ;;
  esac
}

# The sanitizers' settings of the project's other sanitizer runs; leaks are
# looked for too.
export ASAN_OPTIONS=abort_on_error=1:alloc_dealloc_mismatch=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

# The passwords that the fixtures' expectations name; the seed writer tries
# them besides the harness's own on each locked fixture.
password_args=()
while IFS= read -r -d '' password; do
  password_args+=(-p "$password")
done < <(python3 - <<'EOF'
import json, pathlib, sys
found = set()
def walk(value):
    if isinstance(value, dict):
        for key, item in value.items():
            if key == "password" and isinstance(item, str):
                found.add(item)
            walk(item)
    elif isinstance(value, list):
        for item in value:
            walk(item)
for path in pathlib.Path("tests/fixtures").rglob("*.json"):
    walk(json.loads(path.read_text(encoding="utf-8")))
sys.stdout.write("".join(password + "\0" for password in sorted(found)))
EOF
)

status=0
for family in "${families[@]}"; do
  seeds=build/fuzz/seeds/$family
  corpus=build/fuzz/corpus/$family
  findings=build/fuzz/findings/$family
  rm -rf "$seeds"
  mkdir -p "$seeds" "$corpus" "$findings"
  # Each fixture once for every call that opens it (fuzz/seeds.cpp); one made
  # to reach a cap takes many seconds a run here, and is seeded once.
  for pattern in $(seed_patterns "$family"); do
    find tests/fixtures -name "$pattern" -not -path "*/hostile/*" -print0
  done | xargs -0 -r build/fuzz/venra_fuzz_seeds "$family" "$seeds" "${password_args[@]}"
  for pattern in $(seed_patterns "$family"); do
    find tests/fixtures -name "$pattern" -path "*/hostile/*" -print0
  done | xargs -0 -r build/fuzz/venra_fuzz_seeds "$family" "$seeds" --detection-only
  echo "== fuzzing $family for ${seconds}s ($(ls "$seeds" | wc -l) seeds)"
  # Coverage and the sanitizers make an input run up to twenty times slower
  # than the release build: a crafted input that ends there within its 2 s
  # bound may take 40 s here, and a hostile fixture took 56 s on a machine
  # loaded to three times its cores. 120 s still tells a hang from that. No
  # single allocation may pass the 512 MB bound.
  if ! "build/fuzz/fuzz_$family" -max_total_time="$seconds" -timeout=120 -rss_limit_mb=2560 -malloc_limit_mb=512 \
       -dict="fuzz/$family.dict" -artifact_prefix="$findings/" -print_final_stats=1 "$corpus" "$seeds" \
       > "build/fuzz/$family.log" 2>&1; then
    tail -n 60 "build/fuzz/$family.log"
    echo "== fuzzing $family FAILED; the input is in $findings/"
    status=1
  else
    grep -E "^stat::number_of_executed_units|^stat::peak_rss_mb|^#[0-9]+[[:space:]]+DONE" \
         "build/fuzz/$family.log" || true
  fi
done

# PDFs at full speed: in fork mode libFuzzer goes on past an input that runs
# out its time and keeps it, so the run gathers every slow input it meets.
# Each is timed again alone (processor seconds, on a busy machine the wall
# clock mostly measures the others) and reported with its time.
#
# A job of that run can stop for good: the handler of an input's timeout may
# wait on a lock the interrupted input holds, and the run then waits on the
# job, using no processor, for as long as nobody kills it. A watchdog kills
# any job that uses no processor for STALL_SECONDS (default 30): the corpus
# merge that starts the run skips the input it was on, and the run counts a
# fuzzing job so ended as a crash it goes past (a real crash still leaves its
# input in the findings). At its time plus that much the run is ended
# whatever its jobs do; what it merged into the corpus and found stays.
stall_seconds=${STALL_SECONDS:-30}

descendants() {
  local child
  for child in $(pgrep -P "$1" || true); do
    echo "$child"
    descendants "$child"
  done
}

# Processor ticks a process has used, or nothing once it is gone.
cpu_ticks() { awk '{print $14 + $15}' "/proc/$1/stat" 2>/dev/null || true; }

watch_jobs() {  # PARENT END
  local parent=$1 end=$2 pid ticks now
  declare -A seen_ticks seen_at
  while kill -0 "$parent" 2>/dev/null; do
    now=$(date +%s)
    if [ "$now" -ge "$end" ]; then
      echo "watchdog: the run went past its time; its jobs are ended"
      for pid in $(descendants "$parent"); do kill -KILL "$pid" 2>/dev/null || true; done
      # Given its jobs' ends, the run stops by itself and prints its figures.
      sleep 10
      for pid in $(descendants "$parent") "$parent"; do kill -KILL "$pid" 2>/dev/null || true; done
      return
    fi
    for pid in $(descendants "$parent"); do
      [ "$(cat "/proc/$pid/comm" 2>/dev/null)" = fuzz_pdf ] || continue
      ticks=$(cpu_ticks "$pid")
      [ -n "$ticks" ] || continue
      if [ "${seen_ticks[$pid]:-}" != "$ticks" ]; then
        seen_ticks[$pid]=$ticks
        seen_at[$pid]=$now
      elif [ $((now - seen_at[$pid])) -ge "$stall_seconds" ]; then
        echo "watchdog: job $pid used no processor for ${stall_seconds}s; killed"
        kill -KILL "$pid" 2>/dev/null || true
      fi
    done
    sleep 2
  done
}

if $speed_run; then
  slow=build/fuzz/findings/pdf-slow
  rm -rf "$slow"
  mkdir -p "$slow"
  echo "== fuzzing pdf at full speed for ${seconds}s (inputs slower than ${slow_seconds}s are findings)"
  build/fuzz-speed/fuzz_pdf -max_total_time="$seconds" -fork=1 -ignore_timeouts=1 -ignore_crashes=1 \
      -timeout="$slow_seconds" -rss_limit_mb=2560 -malloc_limit_mb=512 -dict=fuzz/pdf.dict -artifact_prefix="$slow/" \
      -print_final_stats=1 build/fuzz/corpus/pdf build/fuzz/seeds/pdf > build/fuzz/pdf-speed.log 2>&1 &
  fuzzer=$!
  watch_jobs "$fuzzer" $(($(date +%s) + seconds + stall_seconds + 60)) | tee build/fuzz/pdf-speed-watchdog.log
  wait "$fuzzer" || true
  grep -E "^#[0-9]+: cov|^INFO: fuzzed for|crash|oom" build/fuzz/pdf-speed.log | tail -n 3 || true
  runs=$( (grep -oE "^#[0-9]+: cov" build/fuzz/pdf-speed.log || true) | tail -n 1 | tr -dc 0-9)
  echo "== fuzzed pdf at full speed: ${runs:-0} inputs run"
  found=0
  TIMEFORMAT='%U %S'
  for input in "$slow"/timeout-*; do
    [ -e "$input" ] || continue
    cpu=$( { time timeout -s KILL 120 build/fuzz-speed/fuzz_pdf -runs=1 "$input" >/dev/null 2>&1; } 2>&1 | awk '{print $1 + $2}')
    echo "slow input: $input (${cpu} s of processor time alone)"
    found=1
  done
  for input in "$slow"/crash-* "$slow"/oom-*; do
    [ -e "$input" ] || continue
    echo "input that fails: $input"
    found=1
  done
  if [ "$found" -ne 0 ]; then
    echo "== fuzzing pdf at full speed FOUND SLOW OR FAILING INPUTS; they are in $slow/"
    status=1
  fi
fi
exit $status
