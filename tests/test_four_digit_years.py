"""A date written "dd/mm/yyyy" takes a four-digit year: "05/03/24" is no date
of the year 24. What no longer reads follows the reader's own rule for a date
it cannot read."""

from card_statements import error_of, maker, parse_bytes

CARD_CSV = (b'Customer Name:,RAHUL VERMA\n"Accountno:",4000XXXXXXXX0001\n'
            b"Date,Sr.No.,Transaction Details,Reward Point Header,Intl.Amount,Amount(in Rs),BillingAmountSign\n")


def test_card_csv_row_with_a_two_digit_year_is_an_unreadable_row():
    # It used to read as 0024-03-05 in a "passed" statement.
    data = CARD_CSV + b"05/03/2024,1,FIRST,,,10.00,\n05/03/24,2,SECOND,,,20.00,\n"
    assert error_of(data, "cc-icici") == ("parse_error", "Parse Error: unreadable transaction row in ICICI card CSV "
                                                         "at line 5: date '05/03/24' does not read")


def test_hdfc_card_statement_date_with_a_two_digit_year_is_no_statement_date():
    # It used to set the statement date, the period and its start in the year 24.
    make = maker()
    rows = [list(r) for r in make.HDFC_MAIN]
    rows[rows.index(["Statement Date", None, "20 Mar, 2024"])] = ["Statement Date", None, "15/03/24"]
    data = parse_bytes(make.xls_bytes(rows), "cc-hdfc")["data"]
    assert "lastStatementDate" not in data["summary"]
    # The period falls back on the rows' own dates, as with any unreadable statement date.
    assert data["transactions"]["venra"] == {"startDateDerived": True, "endDateDerived": True}
    assert data["transactions"]["startDate"] > 0
