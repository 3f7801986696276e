"""The type stub shipped beside the module (python/venra.pyi) against the
module itself: every call the stub accepts runs without a TypeError, and the
calls the module refuses for their argument types the stub refuses too."""

import os
import pathlib

import pytest

import venra

mypy_api = pytest.importorskip("mypy.api")

STUB_DIR = pathlib.Path(__file__).resolve().parent.parent / "python"

# (call, the stub accepts it, what the module does: "runs", "TypeError", or
# None where only the types are at stake)
CASES = [
    ("venra.parse(data)", True, "runs"),
    ("venra.parse(data, 'pw', 'x.pdf', 1700000000, 'ba-sbi', 'rebit')", True, "runs"),
    ("venra.parse(data, filename='x.csv', schema='rebit', **{'as': 'cc-icici'})", True, "runs"),
    ("venra.parse(data, **{'as': 'ba-hdfc'})", True, "runs"),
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
    ("len(venra.version()) + venra.version()", False, None),
    ("[e.kind.upper() for e in [venra.VenraParseError('m')]]", True, None),
    # The format is None when the file name suggests nothing.
    ("[e.format.upper() for e in [venra.VenraParseError('m')]]", False, None),
]


@pytest.fixture(scope="module")
def stub_verdicts(tmp_path_factory):
    """The line numbers of the calls the stub refuses."""
    source = tmp_path_factory.mktemp("stub") / "calls.py"
    head = ["import venra", "data = b''"]
    source.write_text("\n".join(head + [call for call, _, _ in CASES]) + "\n")
    saved = os.environ.get("MYPYPATH")
    os.environ["MYPYPATH"] = str(STUB_DIR)
    try:
        out, _, _ = mypy_api.run([str(source), "--python-version", "3.8", "--no-incremental",
                                  "--cache-dir", os.devnull, "--no-error-summary"])
    finally:
        if saved is None:
            del os.environ["MYPYPATH"]
        else:
            os.environ["MYPYPATH"] = saved
    refused = set()
    for line in out.splitlines():
        where, _, rest = line.partition(": error:")
        if rest:
            refused.add(int(where.rsplit(":", 1)[1]) - len(head) - 1)
    return refused


@pytest.mark.parametrize("index", range(len(CASES)), ids=[call for call, _, _ in CASES])
def test_stub_and_module_agree(index, stub_verdicts):
    call, accepted, runtime = CASES[index]
    assert (index not in stub_verdicts) == accepted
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
