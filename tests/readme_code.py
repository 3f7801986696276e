"""The Python examples of the README, as (first line number, source) pairs."""

import pathlib
import re

README = pathlib.Path(__file__).resolve().parent.parent / "README.md"


def python_blocks(readme=README):
    text = readme.read_text(encoding="utf-8")
    return [(text.count("\n", 0, found.start(1)) + 1, found.group(1))
            for found in re.finditer(r"^```python\n(.*?)^```$", text, re.M | re.S)]
