"""What the statement model adds after any reader: the generated date from the
file's modified time, and the written document in both schemas."""

import pytest

import venra
from bank_statements import load


# Its reader takes the generated date from the file name only, so without a
# name the model is the one to fill it.
ICICI = "OpTransactionHistory05-05-2024.xls"


def parse_unnamed(timestamp, schema=None):
    return venra.parse(load(ICICI), modified_timestamp=timestamp, schema=schema, **{"as": "ba-icici"})


@pytest.mark.parametrize("timestamp, expected", [
    (1714900000, {"generatedDate": 1714900000, "generatedDateDerived": True}),
    (-1, {"generatedDate": -1, "generatedDateDerived": True}),
    (0, {"generatedDate": 0, "generatedDateDerived": True}),
    # Beyond any calendar date: left out, neither a crash nor a made-up date.
    (2**63 - 1, {}),
    (-(2**63), {}),
])
def test_modified_time_becomes_the_generated_date(timestamp, expected):
    meta = parse_unnamed(timestamp)["data"]["venra"]
    assert {k: meta[k] for k in ("generatedDate", "generatedDateDerived") if k in meta} == expected


def test_a_generated_date_from_the_statement_wins():
    data = venra.parse(load(ICICI), filename=ICICI, modified_timestamp=0)["data"]
    assert data["venra"]["generatedDate"] != 0


def test_rebit_renders_listed_date_times_as_india_dates_and_drops_extensions():
    own = parse_unnamed(None)
    rebit = parse_unnamed(None, schema="REBIT")
    assert sorted(rebit) == ["category", "data", "detection", "format", "institution", "schema", "validation"]
    assert (own["schema"], rebit["schema"]) == ("venra", "rebit")
    own_rows = own["data"]["transactions"]["transaction"]
    rebit_rows = rebit["data"]["transactions"]["transaction"]
    assert "venra" not in rebit["data"]
    for own_row, rebit_row in zip(own_rows, rebit_rows):
        # Own schema: 00:00 India time as Unix seconds; rebit: that India date.
        assert (own_row["transactionTimestamp"] + 19800) % 86400 == 0
        assert rebit_row["transactionTimestamp"] == rebit_row["valueDate"]
    assert rebit["validation"] == own["validation"]
