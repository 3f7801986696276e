"""The module's face: functions, arguments, errors, descriptors, detection."""
import copy
import gc
import os
import random
import sys

import pytest

import venra

BROKER_GRID = b"Statement,Header,Field Name,Field Value\nStatement,Data,Title,Activity Statement\n"
BROKER_ONE_ROW = b"Statement,Data,Title,Activity Statement\nnot,a,section\n"


def raises_parse_error(call, kind):
    with pytest.raises(venra.VenraParseError) as info:
        call()
    assert info.value.kind == kind
    return info.value


def test_version_and_module_shape():
    assert venra.version() == "0.8.1"
    assert venra.__doc__ == ""
    assert venra.VenraParseError.__qualname__ == "VenraParseError"
    assert venra.VenraParseError.__module__ == "venra"
    assert venra.VenraParseError.__doc__ == "Raised when a statement cannot be read or identified."
    assert issubclass(venra.VenraParseError, Exception)


@pytest.mark.parametrize(
    "function, signature, summary",
    [
        (venra.parse, "(bytes, password=None, filename=None, modified_timestamp=None, as=..., schema=None)",
         "Parses a statement, working out what it is.\n\n"
         "Returns a dict with `format`, `category`, `institution`, `detection`,\n"
         "`validation` and `data`. Raises `VenraParseError` if the file cannot be\n"
         "read or is not a statement we recognise."),
        (venra.detect, "(bytes, password=None, filename=None, modified_timestamp=None)",
         "Reports what a file is without parsing it."),
        (venra.formats, "()", "Every format this build knows, with whether it is compiled in."),
    ],
)
def test_docstrings(function, signature, summary):
    # The interpreter splits "name(...)\n--\n\n" off as the text signature.
    assert function.__doc__ == summary
    assert function.__text_signature__ in (signature, None)


def test_formats_order_and_keys():
    descriptors = venra.formats()
    assert [d["id"] for d in descriptors] == [
        "ba-axis", "ba-bob", "ba-hdfc", "ba-icici", "ba-sbi",
        "cc-axis", "cc-hdfc", "cc-icici", "mf-cams", "is-ibkr", "rt-sbi-forex-card",
    ]
    for d in descriptors:
        assert list(d) == ["category", "containers", "download_path", "download_url", "enabled",
                           "extension", "id", "institution", "password_protected"]
        assert d["enabled"] is True
        assert d["download_url"].startswith("https://")
        assert "\u2192" in d["download_path"] or d["id"] == "rt-sbi-forex-card"
    by_id = {d["id"]: d for d in descriptors}
    assert by_id["cc-icici"]["containers"] == ["zip", "ole2", "text"]
    assert by_id["cc-axis"]["containers"] == ["zip", "ole2"]
    assert by_id["ba-hdfc"]["containers"] == ["ole2", "zip"]
    assert by_id["mf-cams"]["category"] == "mutual_funds" and by_id["mf-cams"]["password_protected"] is True
    assert by_id["is-ibkr"]["extension"] == "csv"


@pytest.mark.parametrize(
    "args, kwargs, error",
    [
        ((bytearray(b"x"),), {}, TypeError),
        ((memoryview(b"x"),), {}, TypeError),
        (("text",), {}, TypeError),
        ((), {}, TypeError),
        ((b"x", None, None, None, None, None, None), {}, TypeError),
        ((b"x",), {"nope": 1}, TypeError),
        ((b"x",), {"password": 5}, TypeError),
        ((b"x",), {"filename": b"a.xls"}, TypeError),
        ((b"x",), {"modified_timestamp": 2**63}, OverflowError),
        ((b"x",), {"modified_timestamp": -(2**63) - 1}, OverflowError),
        ((b"x",), {"modified_timestamp": "12"}, TypeError),
        ((b"x",), {"modified_timestamp": 1.5}, TypeError),
        ((b"x",), {"filename": "\ud800"}, UnicodeEncodeError),
        ((b"x",), {"as": "BA-HDFC"}, ValueError),
        ((b"x",), {"schema": 1}, TypeError),
    ],
)
def test_argument_errors(args, kwargs, error):
    with pytest.raises(error):
        venra.parse(*args, **kwargs)


def test_unknown_format_comes_first():
    with pytest.raises(ValueError, match=r"^Unknown format 'BA-HDFC'$"):
        venra.parse(b"", None, None, None, "BA-HDFC")
    # The message keeps every character of the name, U+0000 and what follows included.
    with pytest.raises(ValueError) as raised:
        venra.parse(b"", **{"as": "ba-hdfc\0x"})
    assert str(raised.value) == "Unknown format 'ba-hdfc\0x'"
    # An argument error earlier in the list still wins over the lookup.
    with pytest.raises(TypeError):
        venra.parse(bytearray(), **{"as": "nope"})


def test_arguments_are_read_in_order():
    # password is read before modified_timestamp, so its error is the one raised.
    with pytest.raises(TypeError, match="password"):
        venra.detect(b"", 1, None, "x")


def test_empty_input_is_unrecognized():
    error = raises_parse_error(lambda: venra.parse(b""), "unrecognized_format")
    assert str(error) == "Unrecognized statement format (unknown file)"
    assert error.format is None


def test_error_format_attribute_is_the_filename_hint():
    error = raises_parse_error(lambda: venra.parse(b"", filename="Acct_Statement_2024.xls"), "unrecognized_format")
    assert error.format == "ba-hdfc"
    error = raises_parse_error(lambda: venra.detect(b"\x00\x01", filename="x/2024_cc_statement.xlsx"),
                               "unrecognized_format")
    assert error.format == "cc-axis"


def test_timestamp_accepts_index_objects():
    class Seconds:
        def __index__(self):
            return -5

    for value, expected in [(True, 1), (Seconds(), -5), (0, 0), (2**63 - 1, 2**63 - 1)]:
        record = venra.detect(BROKER_GRID, modified_timestamp=value)
        assert record["file"]["modified_timestamp"] == expected


def test_detect_broker_strong_and_weak():
    strong = venra.detect(BROKER_GRID)
    assert strong == {
        "candidates": [],
        "confidence": "strong",
        "container": "text",
        "file": {"modified_timestamp": None, "name": None, "size": len(BROKER_GRID)},
        "filename_hint": None,
        "format": "is-ibkr",
        "reason": "ibkr-section-grid",
    }
    weak = venra.detect(b"\xef\xbb\xbf" + BROKER_ONE_ROW, filename="dir/U1234567_20240101_20241231.csv")
    assert (weak["format"], weak["confidence"], weak["reason"]) == ("is-ibkr", "weak", "ibkr-single-section")
    assert weak["filename_hint"] == "is-ibkr"
    assert weak["file"]["name"] == "dir/U1234567_20240101_20241231.csv"


@pytest.mark.parametrize(
    "text",
    [
        b"Statement , Data,x\n",         # fields are compared as written
        b'"Statement",Data,x\n',
        b"statement,Data,x\n",
        b"Statement,data,x\n",
        b"Statement\n",
        b"Trades,Data",                  # no second comma still counts: this one matches
    ],
)
def test_broker_fingerprint_compares_fields_exactly(text):
    if text == b"Trades,Data":
        assert venra.detect(text)["reason"] == "ibkr-single-section"
    else:
        raises_parse_error(lambda: venra.detect(text), "unrecognized_format")


def test_broker_fingerprint_reads_only_the_first_200_lines():
    late = b"x\n" * 200 + BROKER_GRID
    raises_parse_error(lambda: venra.detect(late), "unrecognized_format")
    just_in_time = b"x\n" * 198 + BROKER_GRID
    assert venra.detect(just_in_time)["confidence"] == "strong"


def test_stated_format_wins_outright():
    detection = venra.detect(BROKER_GRID, filename="Acct_Statement.xls")
    assert detection["filename_hint"] == "ba-hdfc"
    # A stated format skips detection; the reader then meets the file first.
    error = raises_parse_error(lambda: venra.parse(b"%PDF-1.4 junk", None, "cams.pdf", None, "is-ibkr"),
                               "invalid_format")
    assert "Not an IBKR activity statement" in str(error)
    assert error.format == "mf-cams"


@pytest.mark.parametrize(
    "prefix, container",
    [
        (b"\xd0\xcf\x11\xe0\xa1\xb1\x1a\xe1", "ole2"),
        (b"PK\x03\x04", "zip"),
        (b"%PDF-1.7\n", "pdf"),
        (b"\x00\x01\x02", "unknown"),
        (b"plain text, nothing more\n", "text"),
    ],
)
def test_random_bytes_of_every_container_are_unrecognized(prefix, container):
    rng = random.Random(container)
    for _ in range(5):
        data = prefix + bytes(rng.getrandbits(8) for _ in range(rng.randrange(0, 4096)))
        if container == "text":
            data = prefix * rng.randrange(1, 50)
        error = raises_parse_error(lambda: venra.parse(data), "unrecognized_format")
        template = f"Unrecognized statement format ({container} file)"
        # Bytes that no workbook or PDF view could open say why after it.
        if container in ("unknown", "text"):
            assert str(error) == template
        else:
            assert str(error).startswith(template + ": ")
        raises_parse_error(lambda: venra.detect(data), "unrecognized_format")


def keys_sorted_everywhere(value):
    if isinstance(value, dict):
        keys = [key.encode() for key in value]
        return keys == sorted(keys) and all(keys_sorted_everywhere(v) for v in value.values())
    if isinstance(value, list):
        return all(keys_sorted_everywhere(v) for v in value)
    return True


def test_output_dicts_keep_sorted_keys(fixture_bytes):
    record = venra.detect(BROKER_GRID)
    assert list(record) == sorted(record)
    assert list(record["file"]) == ["modified_timestamp", "name", "size"]
    # Records are written field by field in their own order; every dict at
    # every depth still lists its keys in byte order, printed keys (card
    # owners, rate columns) included.
    for name in ("cards/4321XXXXXXXX1234_15-03-2024.xls", "rates/sbi_forex_card_rates.pdf"):
        for schema in (None, "rebit") if name.startswith("cards") else (None,):
            assert keys_sorted_everywhere(venra.parse(fixture_bytes(name), schema=schema)), (name, schema)


def long_card_statement(rows):
    """A card statement of `rows` transactions: more dicts than the interpreter keeps spare."""
    from card_statements import maker

    cards = maker()
    total = f"{10 * rows:,.2f}"
    head = list(cards.HDFC_MAIN[:19])
    head[3] = ["0.00", "0.00", "0.00", "0.00", total]
    head[11] = ["Total Amount Due", None, total]
    head[18] = ["0.00", "0.00", total, "0.00", total]
    body = [["Domestic", "RAVI KUMAR", "19/03/2024 / 10:25", f"UPI PAYMENT {i}", "10.00", "+1", None] for i in range(rows)]
    return cards.xls_bytes(head + [cards.HDFC_TXN_HEADER] + body)


@pytest.mark.parametrize("enabled", [True, False])
def test_collector_rests_while_the_dict_is_built_and_is_left_as_found(fixture_bytes, enabled):
    card = long_card_statement(300)
    rates = fixture_bytes("rates/sbi_forex_card_rates.pdf")
    runs = []

    def count(phase, info):
        if phase == "start":
            runs.append(info["generation"])

    threshold, was_enabled = gc.get_threshold(), gc.isenabled()
    gc.enable() if enabled else gc.disable()
    # With a threshold of one, every dict or list made while the collector
    # runs would start a collection.
    gc.set_threshold(1)
    gc.callbacks.append(count)
    try:
        before = len(runs)
        venra.parse(card)
        during = len(runs) - before
        assert gc.isenabled() == enabled
        # Failing after the pause began (the rate sheet has no rebit form)
        # leaves the collector as it was too.
        raises_parse_error(lambda: venra.parse(rates, schema="rebit"), "schema_unsupported")
        assert gc.isenabled() == enabled
    finally:
        gc.callbacks.remove(count)
        gc.set_threshold(*threshold)
        gc.enable() if was_enabled else gc.disable()
    assert during == 0


def test_changing_a_result_leaves_later_results_whole(fixture_bytes):
    # Dicts of one kind are copied from one pattern and numbers and texts a
    # statement repeats are shared: none of that may carry a caller's change
    # into the next result.
    data = fixture_bytes("cards/4321XXXXXXXX1234_15-03-2024.xls")
    first = venra.parse(data)
    expected = copy.deepcopy(first)

    def spoil(value):
        children = list(value.values()) if isinstance(value, dict) else value if isinstance(value, list) else []
        for child in children:
            spoil(child)
        if isinstance(value, (dict, list)):
            value.clear()
        if isinstance(value, dict):
            value["amount"] = "spoilt"

    spoil(first)
    assert venra.parse(data) == expected


def test_no_dict_or_list_is_shared_within_a_result_or_kept_after_the_call():
    # A dict is copied from the last one of its kind in the same document,
    # with only the values that differ put in: no container may come along
    # with the copy, and the call may hold on to none of the result.
    rows = venra.parse(long_card_statement(300))["data"]["transactions"]["transaction"]
    seen = set()

    def walk(value):
        if isinstance(value, (dict, list)):
            assert id(value) not in seen
            seen.add(id(value))
            for child in value.values() if isinstance(value, dict) else value:
                walk(child)

    walk(rows)
    assert len(rows) == 300 and all(isinstance(row["venra"], dict) for row in rows)
    rows[0]["venra"]["spoilt"] = True
    assert "spoilt" not in rows[1]["venra"]
    # Held by the list (or the row) and by getrefcount's argument only.
    counts = sys.getrefcount(rows[-1]), sys.getrefcount(rows[-1]["venra"])
    assert counts == (2, 2)


def test_second_initialisation_fails():
    import ctypes

    # Calling the already loaded extension's initialiser again, as an embedding
    # host could, is refused instead of handing out a second module.
    init = ctypes.PyDLL(venra.__file__).PyInit_venra
    init.restype = ctypes.py_object
    with pytest.raises(ImportError):
        init()
