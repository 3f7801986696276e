#!/usr/bin/env bash
# Tries a wheel that scripts/build-wheel.sh left in build/wheel/ as a user
# would get it. Its module is first held to manylinux2014 by its own ELF
# tables. The x86-64 wheel is then installed into fresh virtual environments
# under the oldest and the newest CPython (3.8 or newer) this machine has, and
# each parses statements with the machine's own libqpdf, libre2, libzip,
# libjpeg, libpugixml and libutf8proc hidden and checks that the module loaded
# no shared library but the C library's; then mypy and pyright, installed
# beside the wheel, check the README's calls against the wheel's type stub.
# The aarch64 wheel is installed for that platform and read the same way by
# Debian's arm64 python3 under the user-mode emulator, where no copy of the
# libraries exists.
#
#   scripts/test-wheel.sh [x86_64|aarch64]     (x86_64 unless named)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
arch=${1:-x86_64}
wheel=$(ls build/wheel/venra-*-manylinux_2_17_"$arch".*.whl)
work=$root/build/wheel-test-$arch
rm -rf "$work"
mkdir -p "$work"

.venv/bin/python tests/wheel/check_policy.py "$wheel"

if [ "$arch" = aarch64 ]; then
  # Debian's arm64 python3 and what it needs, unpacked once into a folder of
  # their own and kept; the emulator finds their libraries there.
  python_root=$root/build/static/aarch64/python
  if [ ! -x "$python_root/usr/bin/python3" ]; then
    . scripts/wheel/debian-apt.sh
    debian_apt "$root/build/static/aarch64/apt" deb arm64
    apt-get "${apt_options[@]}" -qq install --download-only -y --no-install-recommends python3
    rm -rf "$python_root"
    for deb in "$root"/build/static/aarch64/apt/cache/archives/*.deb; do dpkg-deb -x "$deb" "$python_root"; done
  fi
  .venv/bin/python -m pip install -q --disable-pip-version-check --no-deps --only-binary=:all: \
    --platform manylinux2014_aarch64 --target "$work/site" "$wheel"
  (cd "$work" && PYTHONPATH="$work/site" qemu-aarch64-static -L "$python_root" "$python_root/usr/bin/python3" \
     "$root/tests/wheel/check_wheel.py" "$root")
  rm -rf "$work"
  exit 0
fi

# Every released CPython 3.8 or newer that can be found, oldest first.
candidates=(/usr/bin/python3 /usr/local/bin/python3)
pyenv_root=$(pyenv root 2>/dev/null || echo "$HOME/.pyenv")
candidates+=("$pyenv_root"/versions/*/bin/python3)
found=$(for python in "${candidates[@]}"; do
  [ -x "$python" ] && "$python" -c 'import sys, venv
v = sys.version_info
if v >= (3, 8) and v.releaselevel == "final": print(v.major, v.minor, v.micro, sys.argv[1])' "$python" 2>/dev/null
done | sort -n -k1,1 -k2,2 -k3,3 | uniq)
oldest=$(echo "$found" | head -n 1 | cut -d' ' -f4)
newest=$(echo "$found" | tail -n 1 | cut -d' ' -f4)
echo "CPythons found: $(echo "$found" | awk '{printf "%s.%s.%s ", $1, $2, $3}')"
[ "$("$oldest" -c 'import sys; print(sys.version_info[:2] == (3, 8))')" = True ] ||
  echo "no CPython 3.8 here: the oldest tried is $("$oldest" -V)"

# The machine's copies of the libraries; in a private mount namespace an
# empty file is bound over each, so the loader can find none of them.
ldconfig=$(command -v ldconfig || echo /sbin/ldconfig)
hidden=$("$ldconfig" -p | awk '$NF ~ /\/lib(qpdf|re2|zip|jpeg|pugixml|utf8proc)\.so/ {print $NF}' | xargs -r realpath | sort -u)
[ -n "$hidden" ] || { echo "the system libraries to hide were not found"; exit 1; }
: > "$work/empty"
hide='for f in $HIDDEN; do mount --bind "$EMPTY" "$f"; done
      for f in $HIDDEN; do [ ! -s "$f" ] || { echo "could not hide $f"; exit 1; }; done
      exec "$@"'
if unshare --mount true 2>/dev/null; then
  without_system_libs() { HIDDEN="$hidden" EMPTY="$work/empty" unshare --mount bash -c "$hide" hide "$@"; }
elif unshare --map-root-user --mount true 2>/dev/null; then
  without_system_libs() { HIDDEN="$hidden" EMPTY="$work/empty" unshare --map-root-user --mount bash -c "$hide" hide "$@"; }
else
  echo "no private mount namespace here: the system libraries stay visible, and only where each was loaded from is checked"
  without_system_libs() { "$@"; }
fi

for python in $(printf '%s\n' "$oldest" "$newest" | uniq); do
  env=$work/venv-$("$python" -c 'import sys; print("%d.%d" % sys.version_info[:2])')
  "$python" -m venv "$env"
  "$env/bin/python" -m pip install -q --disable-pip-version-check "$wheel"
  (cd "$work" && without_system_libs "$env/bin/python" "$root/tests/wheel/check_wheel.py" "$root")
done

# The checkers go into the newest environment, at the versions the tests use.
"$env/bin/python" -m pip install -q --disable-pip-version-check $(grep -E '^(mypy|basedpyright)==' requirements-test.txt)
"$env/bin/python" tests/wheel/check_types.py "$work"
# The environments hold 400 MB, most of it pyright's Node.js; they are kept
# only when a check failed.
rm -rf "$work"
