#!/usr/bin/env bash
# Builds the stable-ABI wheel for Linux of glibc 2.17 and newer
# (manylinux2014): the module is compiled for glibc 2.17 and every library it
# uses, with the C++ runtime, is linked into it from static copies that
# scripts/build-static-libs.sh builds from Debian's sources, so the wheel
# holds the module alone and leans on nothing but the C library. The repair
# tool checks the module against the policy and tags the wheel. The wheel is
# left in build/wheel/.
#
#   scripts/build-wheel.sh [x86_64|aarch64]     (x86_64 unless named)
set -euo pipefail
cd "$(dirname "$0")/.."
arch=${1:-x86_64}
plat=manylinux_2_17_$arch

scripts/install-deps.sh
export PATH="$PWD/.venv/bin:$PATH"
scripts/build-static-libs.sh "$arch"

static=$PWD/build/static/$arch
linked=build/wheel/linked-$arch
rm -rf "$linked" build/wheel/venra-*_"$arch".whl
# The platform the build tool names the wheel for, when it is not this
# machine's.
_PYTHON_HOST_PLATFORM=linux-$arch python -m pip wheel -q --disable-pip-version-check --no-build-isolation \
  --no-deps -w "$linked" -C build-dir="$static/module" -C cmake.define.CMAKE_TOOLCHAIN_FILE="$static/toolchain.cmake" .
wheel=$(ls "$linked"/venra-*.whl)
# The repair tool judges a wheel by the policy of the machine it runs on: it
# is told the wheel's architecture instead.
audit() {
  ARCH=$arch python - "$@" <<'EOF'
import os, platform, sys
from auditwheel.main import main
platform.machine = lambda: os.environ["ARCH"]
sys.exit(main())
EOF
}
# The report must name the manylinux2014 tag as the wheel's own; repair then
# only retags, as there is no library left to copy in.
audit show "$wheel" | tee "$linked/report"
tr -s ' \n' ' ' < "$linked/report" | grep -q "is consistent with the following platform tag: \"$plat\"" ||
  { echo "the module does not keep to $plat"; exit 1; }
audit repair --plat "$plat" -w build/wheel "$wheel"
rm -rf "$linked"
ls -l build/wheel/venra-*_"$arch".whl
