"""A bank statement's header block read where the sheet puts it: a note row
above the statement, blank rows above the holder block or the whole sheet
shifted right of a title move no field into another and lose none."""

import pytest

from bank_statements import parse


@pytest.mark.parametrize("name, twin", [
    ("hdfc_note_above.xls", "Acct_Statement_XXXXXXXX6789_15042024.xls"),
    ("hdfc_one_blank_above_holder.xls", "Acct_Statement_XXXXXXXX6789_15042024.xls"),
    # The period line, too, moves two rows down.
    ("hdfc_two_blanks_above_holder.xls", "Acct_Statement_XXXXXXXX6789_15042024.xls"),
    ("hdfc_note_above_shifted.xls", "Acct_Statement_XXXXXXXX6789_15042024.xls"),
    # A title in the name's column is no name.
    ("hdfc_title_in_column_a.xls", "Acct_Statement_XXXXXXXX6789_15042024.xls"),
    ("hdfc_title_in_column_a_one_blank.xls", "Acct_Statement_XXXXXXXX6789_15042024.xls"),
    # The period line, printed just above the table, moves past row 20.
    ("hdfc_period_above_table_two_blanks.xls", "hdfc_period_above_table.xls"),
    ("bob_note_above.xls", "OpTransactionHistoryUX5_31-10-2024.xls"),
    ("bob_shifted.xls", "OpTransactionHistoryUX5_31-10-2024.xls"),
    ("axis_note_above.xls", "Axis Bank Statement_30-04-2024.xls"),
    ("axis_shifted.xls", "Axis Bank Statement_30-04-2024.xls"),
])
def test_a_moved_header_block_reads_as_its_plain_twin(name, twin):
    moved, plain = parse(name, filename=twin), parse(twin)
    assert moved["data"]["profile"] == plain["data"]["profile"]
    assert moved["data"] == plain["data"]
    assert moved["validation"] == plain["validation"]


def test_a_name_printed_blank_is_left_out_and_the_address_kept():
    holder = parse("hdfc_blank_holder_name.xls")["data"]["profile"]["holders"]["holder"][0]
    assert holder["name"] == ""
    assert holder["address"] == "FLAT 12 SUNRISE APARTMENTS, LANE 5 KOREGAON PARK, PUNE 411001, MAHARASHTRA INDIA"
