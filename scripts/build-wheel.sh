#!/usr/bin/env bash
# Builds the stable-ABI wheel and makes it self-contained: the repair tool
# copies every shared library the module needs beyond the C and C++ runtimes
# into the wheel (venra.libs/), points the module at those copies, and tags
# the wheel with the oldest manylinux this machine's libraries allow. The
# wheel is left in build/wheel/.
#
#   scripts/build-wheel.sh
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
export PATH="$PWD/.venv/bin:$PATH"

rm -rf build/wheel
python -m pip wheel -q --disable-pip-version-check --no-build-isolation --no-deps -w build/wheel/linked .
auditwheel repair -w build/wheel build/wheel/linked/venra-*.whl
rm -rf build/wheel/linked
ls -l build/wheel/venra-*.whl
