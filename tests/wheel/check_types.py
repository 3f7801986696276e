"""Run by a fresh virtual environment that holds the installed wheel, mypy and
pyright: both checkers must find the wheel's type stub, accept every call of
the README, and report each misspelt keyword.

    python check_types.py WORK_FOLDER
"""

import pathlib
import sys

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent.parent))
from readme_code import python_blocks  # noqa: E402
from type_checkers import CHECKERS  # noqa: E402

MISSPELT = [
    'venra.parse(data, as_="ba-hdfc")',
    'venra.parse(data, pasword="secret")',
    'venra.parse(data, filename="a.xls", shema="rebit")',
    'venra.detect(data, filenme="a.xls")',
]

work = pathlib.Path(sys.argv[1])
uses = work / "readme_calls.py"
uses.write_text("".join(source for _, source in python_blocks()))
misspelt = work / "misspelt.py"
head = ["import venra", "data = b''"]
misspelt.write_text("\n".join(head + MISSPELT) + "\n")
wanted = set(range(len(head) + 1, len(head) + len(MISSPELT) + 1))
for name, errors in CHECKERS.items():
    found, out = errors(uses)
    assert not found, f"{name} refuses the README's calls:\n{out}"
    found, out = errors(misspelt)
    assert found == wanted, f"{name} let a misspelt keyword through:\n{out}"
    print(f"{name}: the README's calls pass; each of {len(MISSPELT)} misspelt keywords is reported")
