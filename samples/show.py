"""Runs the installed module on a bundled sample statement and prints what it finds."""
import json
import pathlib
import sys

import venra

here = pathlib.Path(__file__).parent
name = sys.argv[1] if len(sys.argv) > 1 else "Acct_Statement_XXXXXXXX6789_15042024.xls"
data = (here / name).read_bytes()
print("venra", venra.version())
print(json.dumps(venra.detect(data, filename=name), indent=2))
try:
    print(json.dumps(venra.parse(data, filename=name), indent=2))
except venra.VenraParseError as error:
    print(f"parse: {error.kind}: {error}")
