#!/usr/bin/env bash
# Installs everything the build and the tests need on a fresh Debian machine:
# the compiler and libraries from Debian, and the Python tools in a virtual
# environment in the checkout (.venv), made from the python3 first on PATH.
# Debian's own python3 refuses installs into itself, so the tools never go
# there; any other Python 3.8 or newer serves the same way.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(g++ cmake ninja-build pkg-config libqpdf-dev libre2-dev libzip-dev zlib1g-dev libpugixml-dev
          libutf8proc-dev libgtest-dev python3-venv python3-dev)
# The portable wheel builds its static libraries from Debian's sources
# (scripts/build-static-libs.sh): RE2's Unicode tables are made from unicode-data
# by Debian's python3.
packages+=(dpkg-dev unicode-data python3-six)
# The aarch64 wheel is tried by Debian's arm64 python3 under this emulator.
packages+=(qemu-user-static)
# clang with libFuzzer and the sanitizer runtimes, for scripts/fuzz.sh.
packages+=(clang-14 libclang-rt-14-dev)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${missing[@]}"
fi

# An environment made from another Python than today's python3 (or a broken
# one) is made again rather than mixed with it.
wanted=$(python3 -c 'import sys; print(sys.base_prefix, sys.version)')
found=$(.venv/bin/python -c 'import sys; print(sys.base_prefix, sys.version)' 2>/dev/null || true)
if [ "$wanted" != "$found" ]; then
  rm -rf .venv
  python3 -m venv .venv
fi
.venv/bin/python -m pip install -q --disable-pip-version-check -r requirements-test.txt
