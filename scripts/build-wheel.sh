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
linked=$(ls build/wheel/linked/venra-*.whl)
# The most widely installable tag the machine's libraries allow: the last tag
# that the report names (it names the linked wheel's own tag first).
plat=$(auditwheel show "$linked" | tr -s ' \n' ' ' |
       grep -o -E '(following platform tag:|constrains the platform tag to) "[^"]*"' | tail -n 1 | cut -d'"' -f2)
case "$plat" in
  manylinux*) ;;
  *) echo "auditwheel found no manylinux tag for the wheel: ${plat:-none}"; exit 1 ;;
esac
auditwheel repair --plat "$plat" -w build/wheel "$linked"
rm -rf build/wheel/linked
ls -l build/wheel/venra-*.whl
