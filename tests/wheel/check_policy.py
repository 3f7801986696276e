"""Checks the wheel's module against manylinux2014 by its own ELF tables, not
only by the repair tool's report: it asks for no shared library beyond the
C library's, for no symbol version of glibc newer than 2.17 and none of a C++
or compiler runtime (those are linked in), and it exports nothing but its
entry point, so the libraries linked into it cannot meet another module's.

    python check_policy.py WHEEL
"""

import io
import re
import sys
import zipfile

from elftools.elf.dynamic import DynamicSection
from elftools.elf.elffile import ELFFile
from elftools.elf.gnuversions import GNUVerNeedSection

OLDEST_GLIBC = (2, 17)
ALLOWED_NEEDED = {
    "libc.so.6", "libm.so.6", "libpthread.so.0", "libdl.so.2", "librt.so.1",
    "ld-linux-x86-64.so.2", "ld-linux-aarch64.so.1",
}
ENTRY_POINT = "PyInit_venra"

wheel = zipfile.ZipFile(sys.argv[1])
names = wheel.namelist()
modules = [n for n in names if n.endswith(".so")]
assert modules == ["venra.abi3.so"], f"the wheel must hold the module alone, not {modules}"
elf = ELFFile(io.BytesIO(wheel.read(modules[0])))

needed = {tag.needed for s in elf.iter_sections() if isinstance(s, DynamicSection)
          for tag in s.iter_tags() if tag.entry.d_tag == "DT_NEEDED"}
assert needed <= ALLOWED_NEEDED, f"libraries beyond the C library's: {sorted(needed - ALLOWED_NEEDED)}"

versions = set()
for section in elf.iter_sections():
    if isinstance(section, GNUVerNeedSection):
        for library, auxiliaries in section.iter_versions():
            versions |= {(library.name, aux.name) for aux in auxiliaries}
too_new = sorted((lib, v) for lib, v in versions
                 if not re.fullmatch(r"GLIBC_2\.\d+(\.\d+)?", v)
                 or tuple(int(p) for p in v[6:].split(".")[:2]) > OLDEST_GLIBC)
assert not too_new, f"symbol versions past glibc 2.17 or of another runtime: {too_new}"

dynsym = elf.get_section_by_name(".dynsym")
exported = sorted(s.name for s in dynsym.iter_symbols()
                  if s.name and s["st_shndx"] != "SHN_UNDEF" and s["st_info"]["bind"] != "STB_LOCAL")
assert exported == [ENTRY_POINT], f"the module exports more than its entry point: {exported[:10]}"

newest = max(tuple(int(p) for p in v[6:].split(".")[:2]) for _, v in versions)
print(f"{modules[0]}: needs {', '.join(sorted(needed))}; newest glibc symbol version "
      f"{'.'.join(map(str, newest))}; exports {ENTRY_POINT} alone")
