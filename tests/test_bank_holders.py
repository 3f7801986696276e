"""Every holder and balance an account statement prints, as printed: joint
holders named under the first holder's block, a minor's name, an Axis account
with no rows in its period and one moved to another branch in it."""

import pytest

import venra
from bank_statements import parse
from conftest import FIXTURES
from test_sbi import PASSWORD


def read(path, schema=None):
    password = PASSWORD if path.endswith(".pdf") else None
    return venra.parse((FIXTURES / path).read_bytes(), password=password, schema=schema)


@pytest.mark.parametrize("path", [
    "banks/hdfc_joint_holders.xls",  # JOINT HOLDERS : ...
    "banks/bob_joint_holders.xls",  # Joint Holder: ...
    "banks/axis_joint_holders.xls",  # Joint Holder :- ...
    "sbi/sbi_joint_holders.pdf",  # Joint Holder(s) : ...
])
@pytest.mark.parametrize("schema", [None, "rebit"])
def test_each_joint_holder_is_a_holder_by_name(path, schema):
    doc = read(path, schema)
    holders = doc["data"]["profile"]["holders"]
    assert holders["type"] == "JOINT"
    first, *others = holders["holder"]
    # The statement prints the first holder's address alone.
    assert first["name"] and first["address"]
    assert others == [{"name": "PRIYA SHARMA"}, {"name": "ARJUN SHARMA"}]
    assert doc["validation"]["overall"] == "passed"


def test_a_minors_name_and_address_without_the_guardian():
    holder, = read("sbi/sbi_minor.pdf")["data"]["profile"]["holders"]["holder"]
    assert holder["name"] == "ARJUN SHARMA"  # "MASTER ARJUN SHARMA", then "U/G MR RAHUL SHARMA"
    assert holder["address"] == "FLAT 12 GREEN PARK APARTMENTS, 100 FEET ROAD, INDIRANAGAR, BENGALURU 560038"


def test_an_axis_account_without_rows_keeps_its_printed_balances():
    doc = parse("axis_no_rows.xls")
    summary = doc["data"]["summary"]
    assert (summary["currentBalance"], summary["venra"]) == (12345.67, {"openingBalance": 12345.67})
    assert doc["data"]["transactions"]["transaction"] == []
    assert doc["validation"]["overall"] == "passed"


@pytest.mark.parametrize("name, branch", [
    # The rows carry the old branch's code; the address line after the legend names the new one.
    ("axis_moved_branch.xls", "INDIRANAGAR [BANGALORE]"),
    ("Axis Bank Statement_30-04-2024.xls", "KORAMANGALA [BANGALORE]"),
    # No branch address printed: the code of the branch the rows were booked at.
    ("axis_branch_row.xls", "0456"),
])
def test_the_axis_branch_is_the_one_the_statement_names(name, branch):
    assert parse(name)["data"]["summary"]["branch"] == branch
