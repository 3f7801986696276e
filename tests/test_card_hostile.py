"""Damaged card statements end in a clean error or a record, never a crash."""

import pytest

import venra
from card_statements import CARDS

FILES = sorted(p.name for p in CARDS.iterdir() if p.suffix in (".csv", ".xls", ".xlsx"))


def damaged(data):
    yield data[: len(data) // 2]
    yield data[: len(data) - 7]
    for at in range(0, len(data), max(1, len(data) // 23)):
        yield data[:at] + bytes([data[at] ^ 0xA5]) + data[at + 1:]


@pytest.mark.parametrize("name", FILES)
@pytest.mark.parametrize("fmt", ["cc-hdfc", "cc-icici", "cc-axis", None])
def test_damaged_files(name, fmt):
    for data in damaged((CARDS / name).read_bytes()):
        try:
            venra.parse(data, None, name, None, fmt, None)
        except venra.VenraParseError:
            pass
