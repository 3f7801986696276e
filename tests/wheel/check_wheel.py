"""Run by a fresh virtual environment that holds only the installed wheel:
parses a statement through each of the libraries the wheel bundles (a
workbook, a zipped workbook, PDFs under RC4 and AES-256), then checks that
every one of those libraries was loaded from the wheel's own copies.

    python check_wheel.py REPOSITORY_ROOT
"""

import pathlib
import sys

import venra

BUNDLED = ("libqpdf", "libre2", "libzip", "libpugixml", "libutf8proc")
SBI_PASSWORD = "12345010190"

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

# Each bundled library must be mapped, and only from venra.libs beside the
# module: a copy from anywhere else means the wheel leans on the machine.
libs = pathlib.Path(venra.__file__).resolve().parent / "venra.libs"
mapped = {pathlib.Path(line.split()[-1]) for line in open("/proc/self/maps") if "/" in line}
for name in BUNDLED:
    found = sorted(str(p) for p in mapped if p.name.startswith(name + "-") or p.name.startswith(name + "."))
    assert found and all(pathlib.Path(p).parent == libs for p in found), (name, found)
print(f"venra {venra.version()} from {venra.__file__} on Python {sys.version.split()[0]}: "
      f"{len(statements)} statements parsed; {', '.join(BUNDLED)} loaded from {libs.name}")
