"""Shared helpers for the bank-account statement tests."""

import calendar
import datetime as dt
import pathlib

import pytest

import venra

BANKS = pathlib.Path(__file__).parent / "fixtures" / "banks"


def load(name):
    return (BANKS / name).read_bytes()


def parse(name, fmt=None, schema=None, filename=None):
    """Parses a fixture, passing its own name as the file name unless told otherwise."""
    return venra.parse(load(name), None, filename or name, None, fmt, schema)


def detect(name):
    return venra.detect(load(name), filename=name)


def ist_midnight(text):
    """Own-schema seconds of a YYYY-MM-DD date: 00:00 India time."""
    day = dt.datetime.strptime(text, "%Y-%m-%d")
    return calendar.timegm(day.timetuple()) - 19800


def utc_seconds(text):
    return calendar.timegm(dt.datetime.strptime(text, "%Y-%m-%dT%H:%M:%SZ").timetuple())


def keys_anywhere(value):
    if isinstance(value, dict):
        for key, inner in value.items():
            yield key
            yield from keys_anywhere(inner)
    elif isinstance(value, list):
        for inner in value:
            yield from keys_anywhere(inner)


def checks(document, group):
    return {c["name"]: c for c in document["validation"]["summary_level"][group]["checks"]}


def failed_rows(document):
    return [(r["row_index"], r["expected_balance"], r["actual_balance"], r["delta"])
            for r in document["validation"]["row_level"]["failed_rows"]]
