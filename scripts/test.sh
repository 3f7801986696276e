#!/usr/bin/env bash
# Builds and runs every test: the C++ unit tests and the Python tests against
# the module installed into the checkout's virtual environment (.venv), the
# statement kits of ../shared/kits where they exist, the portable wheels for
# x86-64 and aarch64 in fresh environments, then the C++ and Python tests
# again under AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)

scripts/install-deps.sh
# The environment's CMake and Python come first: a stock Debian CMake is too
# old for the stable-ABI module.
export PATH="$PWD/.venv/bin:$PATH"
python="$PWD/.venv/bin/python"

echo "== build and install the module"
"$python" -m pip install -q --disable-pip-version-check --no-build-isolation .

echo "== C++ unit tests"
cmake -S . -B build/tests -G Ninja -DVENRA_BUILD_TESTS=ON -DVENRA_BUILD_MODULE=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build/tests -j "$jobs"
ctest --test-dir build/tests --output-on-failure -j "$jobs"

echo "== Python tests"
(cd tests && "$python" -m pytest -q -p no:cacheprovider --benchmark-disable .)

# The statement kits beside the checkout hold valid statements that read: a
# probe that falls short, unless tests/kit-exemptions.txt names it with its
# reason, fails the run.
if [ -d ../shared/kits ]; then
  echo "== statement kits"
  ../shared/kits/run --python "$python"
fi

echo "== the portable wheels, tried where the system's libraries cannot be found"
scripts/build-wheel.sh
scripts/test-wheel.sh
scripts/build-wheel.sh aarch64
scripts/test-wheel.sh aarch64

echo "== sanitizer build"
cmake -S . -B build/asan -G Ninja -DVENRA_BUILD_TESTS=ON -DVENRA_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug \
  -DPython_EXECUTABLE="$python" >/dev/null
cmake --build build/asan -j "$jobs"
export ASAN_OPTIONS=detect_leaks=0:abort_on_error=1:alloc_dealloc_mismatch=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
ctest --test-dir build/asan --output-on-failure -j "$jobs"
echo "== Python tests under the sanitizers"
asan_runtime=$(g++ -print-file-name=libasan.so)
ubsan_runtime=$(g++ -print-file-name=libubsan.so)
(cd tests && LD_PRELOAD="$asan_runtime $ubsan_runtime" PYTHONPATH="$PWD/../build/asan" \
   "$python" -m pytest -q -p no:cacheprovider --benchmark-disable .)

echo "== fuzzing: each harness for 60 s"
scripts/fuzz.sh 60
