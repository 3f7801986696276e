"""What the two CSV formats, the card export and the broker's activity
statement, do with records the CSV reader cannot hand over whole: a quote that
never closes, a field or a file past the bounds. Every such file ends in a
"parse_error" naming the line; none ends "passed" with rows missing. The files
are built here, the way the readers' own tests build theirs."""

import pytest

import venra

CARD_HEAD = (b'Customer Name:,RAHUL VERMA\n"Accountno:",4000XXXXXXXX0001\n'
             b"Date,Sr.No.,Transaction Details,Reward Point Header,Intl.Amount,Amount(in Rs),BillingAmountSign\n"
             b"4000 XXXX XXXX 0001\n")


def card_row(i, narration="UPI PAYMENT"):
    return f"05/03/2024,{1000 + i},{narration} {i},1,,{1000 + i % 1000}.50,\n".encode()


BROKER_HEAD = (b"Statement,Header,Field Name,Field Value\n"
               b"Statement,Data,Period,\"January 1, 2024 - March 31, 2024\"\n"
               b"Open Positions,Total,,Stocks,USD,,,,,10,,11,1\n")


def broker_row(i, symbol=None):
    symbol = symbol or f"SYM{i % 500:03d}"
    return f"Trades,Data,Order,Stocks,USD,{symbol},2024-03-15,1,10,,-10,-1\n".encode()


def failure(data, fmt):
    with pytest.raises(venra.VenraParseError) as caught:
        venra.parse(data, **{"as": fmt})
    return caught.value.kind, str(caught.value)


def card(rows):
    return CARD_HEAD + b"".join(rows)


def broker(rows):
    return BROKER_HEAD + b"".join(rows)


CARD_LINE = 5  # the line of the first row after CARD_HEAD
BROKER_LINE = 4
LONG = "X" * (64 * 1024 + 1)


@pytest.mark.parametrize("fmt, data, message", [
    # Before, a quote left open took every later row with it and the file
    # still read "passed" with one row of four.
    ("cc-icici", card([card_row(0), card_row(1, '"OPEN QUOTE'), card_row(2), card_row(3)]),
     f"ICICI card CSV line {CARD_LINE + 1}: a quoted field opened on this line never closes"),
    ("is-ibkr", broker([broker_row(0, '"AAPL'), broker_row(1), broker_row(2)]),
     f"IBKR activity statement line {BROKER_LINE}: a quoted field opened on this line never closes"),
    # The line is where the field opened, however many lines it swallowed.
    ("is-ibkr", broker([b'Account Information,Data,Name,"Asha\nVerma"\n', broker_row(0, '"AAPL'), broker_row(1)]),
     f"IBKR activity statement line {BROKER_LINE + 2}: a quoted field opened on this line never closes"),
    ("cc-icici", card([card_row(0, LONG)]), f"ICICI card CSV line {CARD_LINE}: a field longer than 65536 bytes"),
    ("is-ibkr", broker([broker_row(0, LONG)]),
     f"IBKR activity statement line {BROKER_LINE}: a field longer than 65536 bytes"),
    # Records follow the text at one per 16 bytes, and any text may hold
    # 75,000: blank lines past those are refused at the 75,001st.
    ("cc-icici", card([b"\n"] * 80_000),
     "ICICI card CSV line 75001: more than 75000 records, more than a statement of its size holds"),
    ("is-ibkr", broker([b"\n"] * 80_000),
     "IBKR activity statement line 75001: more than 75000 records, more than a statement of its size holds"),
], ids=["card-open-quote", "broker-open-quote", "broker-open-quote-after-multiline", "card-long-field",
        "broker-long-field", "card-records", "broker-records"])
def test_unreadable_csv_is_a_parse_error_naming_the_line(fmt, data, message):
    assert failure(data, fmt) == ("parse_error", "Parse Error: " + message)


def test_quote_open_after_the_card_table_ends_is_refused():
    # Statement rows after the end of the table are refused, so the records
    # there are still read: a quote left open could hide such rows.
    kind, message = failure(card([card_row(0), b"Total,,\n", b'"never closed\n']), "cc-icici")
    assert kind == "parse_error" and "a quoted field opened on this line never closes" in message


def test_tiny_records_stop_at_what_their_bytes_hold():
    # 48 MiB of four-byte records where each reader looks at all of them (no
    # card header; too few fields for a broker section): refused once they
    # pass one per 16 bytes of the text, not built whole first
    # (bench/bench_csv_memory.py shows the peak memory and the time).
    tiny = b"1,2\n" * (12 * 1024 * 1024)
    for fmt, data in (("cc-icici", CARD_HEAD.split(b"Date,")[0] + tiny), ("is-ibkr", BROKER_HEAD + tiny)):
        kind, message = failure(data, fmt)
        bound = len(data) // 16
        assert kind == "parse_error" and message.endswith(f": more than {bound} records, more than a statement of "
                                                          "its size holds")


@pytest.mark.parametrize("fmt, data, count", [
    # A corporate card's year and an active trader's run past the 75,000
    # records any text may hold; their bytes hold them.
    ("cc-icici", card([card_row(i) for i in range(100_000)]), 100_000),
    # Each order with a closed lot and a subtotal, as real statements print them.
    ("is-ibkr", broker([row for i in range(30_000)
                        for row in (broker_row(i), broker_row(i).replace(b"Order", b"ClosedLot"),
                                    broker_row(i).replace(b"Data,Order", b"SubTotal,"))]), 30_000),
], ids=["card", "broker"])
def test_the_longest_real_statements_still_read(fmt, data, count):
    doc = venra.parse(data, **{"as": fmt})
    assert len(doc["data"]["transactions"]["transaction"]) == count
