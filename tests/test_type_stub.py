"""The type stub (python/venra.pyi) against the module itself, as mypy and
pyright read it: every call the stub accepts runs without a TypeError, and the
calls the module refuses for their argument types or keywords the stub
refuses too."""

import pathlib

import pytest

import venra
from type_checkers import CHECKERS

pytest.importorskip("mypy")
pytest.importorskip("basedpyright")

STUB_DIR = pathlib.Path(__file__).resolve().parent.parent / "python"

# (call, the stub accepts it, what the module does: "runs", "TypeError", or
# None where only the types are at stake)
CASES = [
    ("venra.parse(data)", True, "runs"),
    ("venra.parse(data, 'pw', 'x.pdf', 1700000000, 'ba-sbi', 'rebit')", True, "runs"),
    ("venra.parse(data, filename='x.csv', schema='rebit', **{'as': 'cc-icici'})", True, "runs"),
    ("venra.parse(data, **{'as': 'ba-hdfc'})", True, "runs"),
    ("venra.parse(data, 'pw', modified_timestamp=1700000000, **{'as': 'ba-hdfc'})", True, "runs"),
    ("venra.parse(data, None, 'x.xls', None, 'ba-hdfc', schema='rebit')", True, "runs"),
    ("venra.parse(data, None, None, True, None)", True, "runs"),
    ("venra.parse(bytes=data, password=None, filename=None, modified_timestamp=None, schema=None)", True, "runs"),
    ("venra.detect(data, password=None, filename='a.xls', modified_timestamp=None)", True, "runs"),
    ("venra.formats()[0]['id'].upper()", True, "runs"),
    ("venra.version().upper()", True, "runs"),
    ("venra.parse('text')", False, "TypeError"),
    ("venra.parse(data, b'password')", False, "TypeError"),
    ("venra.parse(data, modified_timestamp=b'1')", False, "TypeError"),
    ("venra.parse(data, modified_timestamp=1.5)", False, "TypeError"),
    ("venra.detect(data, schema='rebit')", False, "TypeError"),
    ("venra.detect(data, None, None, None, 'ba-sbi')", False, "TypeError"),
    ("venra.version(1)", False, "TypeError"),
    # Misspelt keywords, "as" among them.
    ("venra.parse(data, as_='ba-hdfc')", False, "TypeError"),
    ("venra.parse(data, pasword='pw')", False, "TypeError"),
    ("venra.parse(data, filename='x.csv', schema='rebit', format='cc-icici')", False, "TypeError"),
    ("venra.detect(data, filenme='a.xls')", False, "TypeError"),
    ("len(venra.version()) + venra.version()", False, None),
    ("[e.kind.upper() for e in [venra.VenraParseError('m')]]", True, None),
    # The format is None when the file name suggests nothing.
    ("[e.format.upper() for e in [venra.VenraParseError('m')]]", False, None),
]


@pytest.fixture(scope="module")
def stub_verdicts(tmp_path_factory):
    """For each checker, the indexes of the calls it refuses."""
    source = tmp_path_factory.mktemp("stub") / "calls.py"
    head = ["import venra", "data = b''"]
    source.write_text("\n".join(head + [call for call, _, _ in CASES]) + "\n")
    verdicts = {}
    for name, errors in CHECKERS.items():
        lines, _ = errors(source, STUB_DIR)
        verdicts[name] = {line - len(head) - 1 for line in lines}
    return verdicts


@pytest.mark.parametrize("index", range(len(CASES)), ids=[call for call, _, _ in CASES])
def test_stub_and_module_agree(index, stub_verdicts):
    call, accepted, runtime = CASES[index]
    assert {name: index not in refused for name, refused in stub_verdicts.items()} == \
        {name: accepted for name in CHECKERS}
    if runtime is None:
        return
    namespace = {"venra": venra, "data": b""}
    try:
        eval(call, namespace)
        outcome = "runs"
    except venra.VenraParseError:
        outcome = "runs"
    except TypeError:
        outcome = "TypeError"
    assert outcome == runtime
