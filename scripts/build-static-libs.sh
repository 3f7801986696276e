#!/usr/bin/env bash
# Builds static copies of every library the module links, for the portable
# wheel: from Debian's source packages at the versions the development build
# links (those of the -dev packages installed here, Debian's patches applied),
# with the Zig toolchain targeting glibc 2.17, so that the wheel and a build
# from source run the same library code and the wheel loads on any Linux of
# glibc 2.17 or newer. qpdf takes its own crypto provider, which needs no
# other library.
#
#   scripts/build-static-libs.sh [x86_64|aarch64]
#
# The libraries are installed under build/static/ARCH/prefix, beside a CMake
# toolchain file (toolchain.cmake) that builds the module against them. The
# source packages are fetched once into build/static/sources and a build is
# kept until a version, the toolchain or this script changes; after the fetch
# nothing is downloaded. VENRA_JOBS sets the parallel jobs (all cores unless
# set).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
arch=${1:-x86_64}
case "$arch" in
  x86_64 | aarch64) ;;
  *) echo "usage: $0 [x86_64|aarch64]"; exit 2 ;;
esac
jobs=${VENRA_JOBS:-$(nproc)}
python=$root/.venv/bin/python
top=$root/build/static
out=$top/$arch
prefix=$out/prefix
sources=$top/sources

# Each Debian source package, named by the -dev package whose version the
# development build links; libjpeg is qpdf's own dependency.
declare -A dev_package=(
  [zlib]=zlib1g-dev [libjpeg-turbo]=libjpeg62-turbo-dev [qpdf]=libqpdf-dev [re2]=libre2-dev
  [libzip]=libzip-dev [pugixml]=libpugixml-dev [utf8proc]=libutf8proc-dev)
declare -A version
for package in "${!dev_package[@]}"; do
  version[$package]=$(dpkg-query -W -f='${source:Version}' "${dev_package[$package]}")
  [ -n "${version[$package]}" ] || { echo "${dev_package[$package]} is not installed"; exit 1; }
done

zig=$("$python" -c 'import pathlib, ziglang; print(pathlib.Path(ziglang.__file__).parent / "zig")')
stamp="zig $("$zig" version); $(cat "$root/scripts/build-static-libs.sh" "$root"/scripts/wheel/* | sha256sum | cut -d' ' -f1)"
for package in $(printf '%s\n' "${!version[@]}" | sort); do stamp+="; $package ${version[$package]}"; done
if [ -f "$out/stamp" ] && [ "$(cat "$out/stamp")" = "$stamp" ]; then
  exit 0
fi

# The source packages, fetched from the Debian archive this machine installs
# from.
dsc_name() { local v=${version[$1]}; echo "$1_${v#*:}.dsc"; }
wanted=()
for package in "${!version[@]}"; do
  [ -f "$sources/$(dsc_name "$package")" ] || wanted+=("$package=${version[$package]}")
done
if [ ${#wanted[@]} -gt 0 ]; then
  . scripts/wheel/debian-apt.sh
  debian_apt "$top/apt" deb-src
  mkdir -p "$sources"
  (cd "$sources" && apt-get "${apt_options[@]}" -qq source --download-only "${wanted[@]}")
fi

# The toolchain: Zig's clang for the target and glibc 2.17, its libc++ linked
# in statically.
target=$arch-linux-gnu.2.17
rm -rf "$out"
mkdir -p "$out/bin" "$out/src" "$prefix"
for tool in cc c++ ar ranlib; do
  case $tool in cc | c++) args="$tool -target $target" ;; *) args=$tool ;; esac
  printf '#!/bin/sh\nZIG_GLOBAL_CACHE_DIR="%s" ZIG_LOCAL_CACHE_DIR="%s" exec "%s" %s "$@"\n' \
    "$top/zig-cache" "$top/zig-cache" "$zig" "$args" > "$out/bin/$tool"
  chmod +x "$out/bin/$tool"
done
# Only the module's entry point is exported: the libraries and the C++
# runtime linked into it stay its own.
printf '{\n  global: PyInit_venra;\n  local: *;\n};\n' > "$out/module.map"
# Zig keeps frame pointers, which GCC's optimised builds give up: a few per
# cent of a parse.
flags="-ffunction-sections -fdata-sections -fomit-frame-pointer"
python_include=$("$python" -c 'import sysconfig; print(sysconfig.get_paths()["include"])')
cat > "$out/toolchain.cmake" <<EOF
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR $arch)
set(CMAKE_C_COMPILER $out/bin/cc)
set(CMAKE_CXX_COMPILER $out/bin/c++)
set(CMAKE_AR $out/bin/ar CACHE FILEPATH "")
set(CMAKE_RANLIB $out/bin/ranlib CACHE FILEPATH "")
set(CMAKE_FIND_ROOT_PATH $prefix)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(CMAKE_POSITION_INDEPENDENT_CODE ON)
# The module's own code is optimised across its files at the link (the
# libraries are not: they are built as Debian builds them).
set(CMAKE_C_FLAGS_INIT "$flags")
set(CMAKE_CXX_FLAGS_INIT "$flags -flto")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-flto -Wl,--gc-sections -Wl,--version-script=$out/module.map -s")
# Static libraries name their own dependencies only among their private ones.
set(PKG_CONFIG_ARGN --static)
set(ENV{PKG_CONFIG_LIBDIR} $prefix/lib/pkgconfig)
set(ENV{PKG_CONFIG_PATH} "")
# The limited API's headers are the same for every CPython 3.8 or newer, and
# its types the same on both 64-bit targets.
set(Python_INCLUDE_DIR $python_include)
EOF

unpack() {
  (cd "$out/src" && dpkg-source -q -x "$sources/$(dsc_name "$1")" "$1" >/dev/null)
}
cmake_build() {
  local package=$1
  shift
  cmake -S "$out/src/$package" -B "$out/build/$package" -G Ninja --log-level=ERROR -Wno-unused-cli -Wno-deprecated \
    -DCMAKE_TOOLCHAIN_FILE="$out/toolchain.cmake" -DCMAKE_POLICY_VERSION_MINIMUM=3.5 \
    -DCMAKE_C_FLAGS="-w $flags" -DCMAKE_CXX_FLAGS="-w $flags" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_C_FLAGS_RELEASE="-O2 -DNDEBUG" -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" \
    -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_INSTALL_LIBDIR="$prefix/lib" -DBUILD_SHARED_LIBS=OFF "$@" >/dev/null
}
for package in "${!version[@]}"; do unpack "$package"; done

# zlib's CMake build makes a shared library too; its configure makes only the
# static one.
(cd "$out/src/zlib" && CC="$out/bin/cc" AR="$out/bin/ar" RANLIB="$out/bin/ranlib" CHOST=$arch-linux-gnu \
   CFLAGS="-O2 -w -fPIC $flags" ./configure --static --prefix="$prefix" >/dev/null &&
 make -s -j "$jobs" libz.a >/dev/null && make -s install >/dev/null)

# libjpeg's SIMD decoders need an assembler; qpdf only decodes images when
# asked to, which the module never does.
cmake_build libjpeg-turbo -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_SIMD=OFF -DWITH_TURBOJPEG=OFF \
  -DWITH_JAVA=OFF
cmake --build "$out/build/libjpeg-turbo" -j "$jobs" >/dev/null
cmake --install "$out/build/libjpeg-turbo" >/dev/null

# The random device is named, as the build would look for it among the
# target's files.
cmake_build qpdf -DCMAKE_CXX_FLAGS="-w $flags -include $root/scripts/wheel/uchar-traits.hpp" -DBUILD_STATIC_LIBS=ON \
  -DUSE_IMPLICIT_CRYPTO=OFF -DREQUIRE_CRYPTO_NATIVE=ON -DDEFAULT_CRYPTO=native -DRANDOM_DEVICE=/dev/urandom \
  -DBUILD_DOC=OFF -DINSTALL_MANUAL=OFF -DINSTALL_EXAMPLES=OFF
cmake --build "$out/build/qpdf" -j "$jobs" --target libqpdf >/dev/null
cmake --install "$out/build/qpdf" --component dev >/dev/null

# Debian's RE2 source leaves out the generated Unicode tables: they are made
# again from the Unicode data Debian ships, as Debian's own build does.
(cd "$out/src/re2" && perl re2/make_perl_groups.pl > re2/perl_groups.cc &&
 /usr/bin/python3 re2/make_unicode_casefold.py > re2/unicode_casefold.cc &&
 /usr/bin/python3 re2/make_unicode_groups.py > re2/unicode_groups.cc)
cmake_build re2 -DRE2_BUILD_TESTING=OFF
cmake --build "$out/build/re2" -j "$jobs" >/dev/null
cmake --install "$out/build/re2" >/dev/null
# RE2's CMake build writes no pkg-config file; this is the one Debian ships.
cat > "$prefix/lib/pkgconfig/re2.pc" <<PC
prefix=$prefix
includedir=\${prefix}/include
libdir=\${prefix}/lib

Name: re2
Description: RE2 is a fast, safe, thread-friendly regular expression engine.
Version: 0.0.0
Cflags: -pthread -I\${includedir}
Libs: -pthread -L\${libdir} -lre2
PC

# Only the deflate and stored methods are read: no other compression or crypto
# library is built in.
cmake_build libzip -DENABLE_BZIP2=OFF -DENABLE_LZMA=OFF -DENABLE_ZSTD=OFF -DENABLE_OPENSSL=OFF -DENABLE_GNUTLS=OFF \
  -DENABLE_MBEDTLS=OFF -DENABLE_COMMONCRYPTO=OFF -DENABLE_WINDOWS_CRYPTO=OFF -DBUILD_TOOLS=OFF -DBUILD_REGRESS=OFF \
  -DBUILD_EXAMPLES=OFF -DBUILD_DOC=OFF
cmake --build "$out/build/libzip" -j "$jobs" >/dev/null
cmake --install "$out/build/libzip" >/dev/null

cmake_build pugixml -DPUGIXML_BUILD_TESTS=OFF
cmake --build "$out/build/pugixml" -j "$jobs" >/dev/null
cmake --install "$out/build/pugixml" >/dev/null

cmake_build utf8proc
cmake --build "$out/build/utf8proc" -j "$jobs" >/dev/null
cmake --install "$out/build/utf8proc" >/dev/null

# Only the installed libraries are kept: the sources and builds take 0.6 GB.
rm -rf "$out/src" "$out/build"
echo "$stamp" > "$out/stamp"
