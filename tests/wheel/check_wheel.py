"""Run by a fresh virtual environment that holds only the installed wheel:
parses a statement through each of the libraries linked into the module (a
workbook, a zipped workbook, PDFs under RC4 and AES-256), then checks that
importing and using the module loaded no shared library but the C library's
own: everything else it needs must be inside it.

    python check_wheel.py REPOSITORY_ROOT
"""

import pathlib
import platform
import sys


def mapped_files():
    return {pathlib.Path(line.split()[-1]) for line in open("/proc/self/maps") if " /" in line}


before = mapped_files()
import venra  # noqa: E402

SBI_PASSWORD = "12345010190"
# What glibc itself may load for the module; the loader and libc are mapped
# by the interpreter already.
C_LIBRARY = ("libm.so", "libpthread.so", "libdl.so", "librt.so")

root = pathlib.Path(sys.argv[1])
statements = [
    (root / "samples/Acct_Statement_XXXXXXXX6789_15042024.xls", None, "ba-hdfc"),
    (root / "tests/fixtures/cards/stmt_2024_05-31.xlsx", None, "cc-axis"),
    (root / "tests/fixtures/sbi/AccountStatement_01052024_103015.pdf", SBI_PASSWORD, "ba-sbi"),
    (root / "tests/fixtures/sbi/sbi_aes256.pdf", SBI_PASSWORD, "ba-sbi"),
]
for path, password, expected in statements:
    record = venra.parse(path.read_bytes(), password=password, filename=path.name)
    assert (record["format"], record["validation"]["overall"]) == (expected, "passed"), (path.name, record["validation"])

module = pathlib.Path(venra.__file__).resolve()
loaded = sorted(str(p) for p in mapped_files() - before - {module} if not p.name.startswith(C_LIBRARY))
assert not loaded, f"the module loaded shared libraries beside the C library: {loaded}"
print(f"venra {venra.version()} from {venra.__file__} on Python {sys.version.split()[0]} ({platform.machine()}): "
      f"{len(statements)} statements parsed with no shared library loaded but the C library's")
