"""Shared helpers for the credit card statement tests."""

import calendar
import datetime as dt
import pathlib

import venra

CARDS = pathlib.Path(__file__).parent / "fixtures" / "cards"


def load(name):
    return (CARDS / name).read_bytes()


def parse_bytes(data, fmt=None, filename=None, schema=None):
    return venra.parse(data, None, filename, None, fmt, schema)


def parse(name, fmt=None, schema=None, filename=None):
    """Parses a fixture, passing its own name as the file name unless told otherwise."""
    return parse_bytes(load(name), fmt, filename or name, schema)


def ist_midnight(text):
    """Own-schema seconds of a YYYY-MM-DD date: 00:00 India time."""
    return calendar.timegm(dt.datetime.strptime(text, "%Y-%m-%d").timetuple()) - 19800


def utc_seconds(text):
    return calendar.timegm(dt.datetime.strptime(text, "%Y-%m-%dT%H:%M:%SZ").timetuple())


def checks(document):
    level = document["validation"]["summary_level"]
    return {c["name"]: c for group in ("declared", "derived") for c in level[group]["checks"]}


def summary_figures_outcome(doc, overall, unread):
    """The report over a statement's summary figures: a tampered figure fails
    its check; one that does not read is named (`unread`) in a warning and
    feeds no closing-balance check. Returns the checks by name."""
    found = checks(doc)
    assert doc["validation"]["overall"] == overall
    if unread is None:
        assert "unread_summary_figures" not in found
    else:
        assert found["unread_summary_figures"]["note"] == "not read: " + unread
        assert "closing_balance_match" not in found
    return found


def error_of(data, fmt, filename=None):
    try:
        parse_bytes(data, fmt, filename)
    except venra.VenraParseError as error:
        return error.kind, str(error)
    raise AssertionError("the parse did not fail")


def maker():
    """The fixture script as a module, for tests that vary one of its layouts."""
    import importlib.util

    found = importlib.util.spec_from_file_location("make_card_statements", CARDS / "make_card_statements.py")
    module = importlib.util.module_from_spec(found)
    found.loader.exec_module(module)
    return module
