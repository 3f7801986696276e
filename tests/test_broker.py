"""The broker's CSV activity statement: stacked section tables read into
holdings, trades and their checks. Fixtures are written by
fixtures/broker/make_broker_statements.py."""

import calendar
import datetime

import pytest

import venra
from conftest import FIXTURES

QUARTER = "broker/U1234567_20240101_20240331.csv"
YEAR = "broker/U7654321_20240101_20241231.csv"
GROUPED = "broker/U2468013_20240601_20240630.csv"


def utc_seconds(text):
    return calendar.timegm(datetime.datetime.fromisoformat(text.replace("Z", "+00:00")).utctimetuple())


def ist_midnight(day):
    return calendar.timegm(datetime.date.fromisoformat(day).timetuple()) - 19800


def read(name, **kwargs):
    return venra.parse((FIXTURES / name).read_bytes(), filename=name.split("/")[-1], **kwargs)


def read_text(text, **kwargs):
    return venra.parse(text.encode(), **{"as": "is-ibkr"}, **kwargs)


def checks(document):
    return {c["name"]: c for c in document["validation"]["summary_level"]["declared"]["checks"]}


def parse_error(call):
    with pytest.raises(venra.VenraParseError) as caught:
        call()
    return caught.value


HEAD = "Statement,Header,Field Name,Field Value\n"
# The instrument table every statement the broker writes closes with: without it, a statement naming instruments
# may have been cut before it.
INSTRUMENTS = ("Financial Instrument Information,Header,Asset Category,Symbol,Description\n"
               "Financial Instrument Information,Data,Stocks,ABC,ABC CORP\n"
               "Financial Instrument Information,Data,Stocks,XYZ,XYZ CORP\n")


def trade_row(symbol, when, quantity, proceeds, fee="-1", price="10"):
    return f'Trades,Data,Order,Stocks,USD,{symbol},"{when}",{quantity},{price},{price},{proceeds},{fee},,0,0,O\n'


def position_row(symbol, quantity, cost_basis, value, close="10"):
    return f"Open Positions,Data,Summary,Stocks,USD,{symbol},{quantity},1,0,{cost_basis},{close},{value},0,\n"


@pytest.fixture(scope="module")
def quarter():
    return read(QUARTER)


def test_quarter_statement_detected_and_read(quarter):
    found = venra.detect((FIXTURES / QUARTER).read_bytes(), filename="U1234567_20240101_20240331.csv")
    assert (found["format"], found["confidence"], found["reason"]) == ("is-ibkr", "strong", "ibkr-section-grid")
    assert found["filename_hint"] == "is-ibkr"
    assert (quarter["format"], quarter["category"], quarter["institution"]) == (
        "is-ibkr", "intl_stocks", "Interactive Brokers")
    data = quarter["data"]
    assert (data["type"], data["version"], data["maskedAccNumber"]) == ("equities", 1.1, "U1XX4567")
    assert "linkedAccRef" not in data
    assert data["profile"]["holders"]["holder"] == [{"name": "Asha Verma"}]
    assert data["venra"] == {"institutionName": "Interactive Brokers",
                             "generatedDate": utc_seconds("2024-04-01T14:15:30Z")}
    block = data["transactions"]
    assert (block["startDate"], block["endDate"]) == (ist_midnight("2024-01-01"), ist_midnight("2024-03-31"))


def test_quarter_transactions_in_symbol_then_time_order(quarter):
    rows = quarter["data"]["transactions"]["transaction"]
    # Lots, forex and the cancelled order are not trades; the sell printed first sorts after the buy.
    assert [(r["txnId"], r["symbol"], r["type"], r["units"], r["tradeValue"]) for r in rows] == [
        ("IBKR-1", "AAPL", "BUY", 10.0, 1701.0),
        ("IBKR-2", "AAPL", "SELL", 5.0, 861.48),
        ("IBKR-3", "BRK B", "BUY", 2.0, 701.0),
        ("IBKR-4", "SAP", "SELL", 4.0, 757.0),
    ]
    # 15:59:58 before the March change is EST, 09:30:05 after it EDT.
    assert [r["transactionDateTime"] for r in rows] == [
        utc_seconds("2024-03-08T20:59:58Z"), utc_seconds("2024-03-11T13:30:05Z"),
        utc_seconds("2024-02-01T15:00:00Z"), utc_seconds("2024-01-15T09:00:00Z")]
    assert rows[0] == {
        "txnId": "IBKR-1", "companyName": "APPLE INC", "symbol": "AAPL", "isin": "US0378331005",
        "transactionDateTime": utc_seconds("2024-03-08T20:59:58Z"), "exchange": "OTHERS",
        "equityCategory": "EQUITY", "shareHolderEquityType": "COMMON_STOCK", "narration": "Trade",
        "rate": 170.0, "totalCharge": 1.0, "tradeValue": 1701.0, "type": "BUY", "units": 10.0,
    }
    # An instrument printed without a security id gives transactions without one.
    assert "isin" not in rows[2] and rows[2]["companyName"] == "BERKSHIRE HATHAWAY INC-CL B"


def test_quarter_holdings(quarter):
    summary = quarter["data"]["summary"]
    assert (summary["investmentValue"], summary["currentValue"]) == (3740.5, 4271.7)
    holdings = summary["investment"]["holdings"]
    assert "type" not in holdings
    by_symbol = {h["description"]: h for h in holdings["holding"]}
    # SAP was sold out: transactions and checks, but no holding.
    assert list(by_symbol) == ["AAPL", "ACME", "BRK B"]
    assert by_symbol["AAPL"] == {
        "issuerName": "APPLE INC", "isin": "US0378331005", "units": 15.0, "rate": 150.03333333333333,
        "lastTradedPrice": 171.48, "description": "AAPL",
        "venra": {"openingBalance": 10.0, "closingBalance": 15.0, "periodInvestedValue": 1701.0,
                  "periodRealizedValue": 861.48, "periodBuyUnits": 10.0, "periodSellUnits": 5.0,
                  "periodBuyCount": 1, "periodSellCount": 1},
    }
    # The old and new names of a renamed instrument fold into one holding priced as the last name.
    acme = by_symbol["ACME"]
    assert (acme["units"], acme["rate"], acme["lastTradedPrice"], acme["isin"]) == (8.0, 98.75, 109.5, "US0009000018")
    assert acme["venra"]["openingBalance"] == 8.0 and acme["venra"]["periodBuyCount"] == 0
    assert by_symbol["BRK B"]["isin"] == ""


def test_quarter_checks_pass(quarter):
    validation = quarter["validation"]
    assert validation["overall"] == "passed"
    assert validation["row_level"] == {"passed": True, "checked_rows": 4, "failed_rows": []}
    assert validation["summary_level"]["derived"]["checks"] == []
    found = checks(quarter)
    # Each position row printed is held to its quantity at its close price, each symbol's orders to
    # their quantities at their prices.
    assert list(found) == [
        "AAPL_opening_units_match", "AAPL_units_match", "AAPL_position_value_match", "AAPL_trade_proceeds_match",
        "ACME_opening_units_match", "ACME_units_match", "ACME_position_value_match",
        "ACME.OLD_position_value_match", "BRK_B_opening_units_match", "BRK_B_units_match",
        "BRK_B_position_value_match", "BRK_B_trade_proceeds_match", "SAP_opening_units_match", "SAP_units_match",
        "SAP_trade_proceeds_match", "total_cost_basis_match", "total_current_value_match", "txn_dates_in_period"]
    assert all(c["passed"] for c in found.values())
    # The value and proceeds checks keep their difference, passed or not; the others only when they fail.
    assert {n: c["delta"] for n, c in found.items() if "delta" in c} == {
        "AAPL_position_value_match": 0.0, "AAPL_trade_proceeds_match": 0.0, "ACME_position_value_match": 0.0,
        "ACME.OLD_position_value_match": 0.0, "BRK_B_position_value_match": 0.0, "BRK_B_trade_proceeds_match": 0.0,
        "SAP_trade_proceeds_match": 0.0}
    assert found["BRK_B_opening_units_match"]["note"] == "symbol: BRK B (Prior Quantity from MTM)"
    assert found["SAP_opening_units_match"]["declared"] == 4.0
    assert "note" not in found["total_cost_basis_match"]


def test_rebit_schema_drops_extensions_and_keeps_texts():
    data = read(QUARTER, schema="rebit")["data"]
    assert "venra" not in data
    assert all("venra" not in h for h in data["summary"]["investment"]["holdings"]["holding"])
    block = data["transactions"]
    assert (block["startDate"], block["endDate"]) == ("2024-01-01", "2024-03-31")
    assert block["transaction"][0]["transactionDateTime"] == "2024-03-08T20:59:58Z"


def test_two_currency_year_statement():
    found = venra.detect((FIXTURES / YEAR).read_bytes())  # byte-order mark and CRLF lines
    assert (found["format"], found["confidence"]) == ("is-ibkr", "strong")
    document = read(YEAR)
    data = document["data"]
    assert (data["maskedAccNumber"], data["profile"]["holders"]["holder"][0]["name"]) == ("U7XX4321", "Karan Mehta")
    assert data["venra"]["generatedDate"] == utc_seconds("2025-01-02T13:00:00Z")
    rows = data["transactions"]["transaction"]
    # Both sides of the November change, with and without a zone suffix.
    assert [(r["symbol"], r["transactionDateTime"]) for r in rows] == [
        ("MSFT", utc_seconds("2024-11-01T19:00:00Z")), ("MSFT", utc_seconds("2024-11-04T15:00:00Z")),
        ("SAP", utc_seconds("2024-03-28T07:30:00Z"))]
    # No Mark-to-Market section: openings are worked out from the trades, unchecked.
    assert [h["venra"]["openingBalance"] for h in data["summary"]["investment"]["holdings"]["holding"]] == [0.0, 0.0]
    # Each currency's positions are held to that currency's total row, and the
    # summary adds no euros to dollars.
    found = checks(document)
    assert [(c["name"], c["declared"], c["computed"], c["passed"], c.get("note")) for c in found.values()] == [
        ("MSFT_position_value_match", 1686.0, 1686.0, True, "symbol: MSFT"),
        ("MSFT_trade_proceeds_match", 1500.0, 1500.0, True, "symbol: MSFT"),
        ("SAP_position_value_match", 2258.0, 2258.0, True, "symbol: SAP"),
        ("SAP_trade_proceeds_match", 1800.0, 1800.0, True, "symbol: SAP"),
        ("EUR_total_cost_basis_match", 1800.0, 1800.0, True, "currency: EUR"),
        ("EUR_total_current_value_match", 2258.0, 2258.0, True, "currency: EUR"),
        ("USD_total_cost_basis_match", 1500.0, 1500.0, True, "currency: USD"),
        ("USD_total_current_value_match", 1686.0, 1686.0, True, "currency: USD"),
        ("txn_dates_in_period", 0.0, 0.0, True, None),
    ]
    assert "investmentValue" not in data["summary"] and "currentValue" not in data["summary"]
    [mixed] = document["validation"]["summary_level"]["derived"]["checks"]
    assert (mixed["name"], mixed["passed"], mixed["computed"]) == ("position_currencies", False, 2.0)
    assert mixed["note"] == "positions in EUR, USD; no summary totals across currencies"
    assert document["validation"]["overall"] == "warning"


@pytest.mark.parametrize("totals, failing", [
    # A currency without its total row is held to zero.
    ("Open Positions,Total,,Stocks,USD,,,,,100,,110,0\n", ["EUR_total_cost_basis_match",
                                                          "EUR_total_current_value_match"]),
    # A total in a currency no position is priced in (the base-currency conversion) is no one's.
    ("Open Positions,Total,,Stocks,USD,,,,,100,,110,0\nOpen Positions,Total,,Stocks,EUR,,,,,50,,60,0\n"
     "Open Positions,Total,,Stocks,Total in USD,,,,,155,,176,0\n", []),
    # Each total against its own currency: swapped figures fail.
    ("Open Positions,Total,,Stocks,USD,,,,,50,,60,0\nOpen Positions,Total,,Stocks,EUR,,,,,100,,110,0\n",
     ["EUR_total_cost_basis_match", "EUR_total_current_value_match", "USD_total_cost_basis_match",
      "USD_total_current_value_match"]),
])
def test_totals_per_currency(totals, failing):
    text = (HEAD + position_row("ABC", "10", "100", "110", close="11")
            + "Open Positions,Data,Summary,Stocks,EUR,XYZ,5,1,0,50,12,60,0,\n" + totals)
    found = checks(read_text(text))
    assert [name for name, check in found.items() if not check["passed"]] == failing
    assert len(found) == 6


def test_grouped_figures_and_late_trades():
    document = read(GROUPED)
    data = document["data"]
    rows = data["transactions"]["transaction"]
    # 21:30 on 3 June in New York is 4 June in UTC, yet it came before that day's trades.
    assert [(r["type"], r["units"], r["tradeValue"], r.get("transactionDateTime")) for r in rows] == [
        ("BUY", 1000.0, 118005.0, utc_seconds("2024-06-04T01:30:00Z")),
        ("SELL", 500.0, 60497.5, None),
        ("SELL", 200.0, 24399.0, None),
        ("BUY", 200.0, 24001.0, utc_seconds("2024-06-05T14:00:00Z")),
    ]
    [holding] = data["summary"]["investment"]["holdings"]["holding"]
    assert (holding["units"], holding["rate"], holding["venra"]["openingBalance"]) == (1700.0, 118.25, 1200.0)
    assert (data["summary"]["investmentValue"], data["summary"]["currentValue"]) == (201025.0, 210018.0)
    found = checks(document)
    assert [(c["name"], c["declared"], c["computed"]) for c in found.values()] == [
        ("NVDA_opening_units_match", 1200.0, 1200.0), ("NVDA_units_match", 1700.0, 1700.0),
        ("NVDA_position_value_match", 210018.0, 210018.0), ("NVDA_trade_proceeds_match", 226900.0, 226900.0),
        ("total_cost_basis_match", 201025.0, 201025.0), ("total_current_value_match", 210018.0, 210018.0),
        ("txn_dates_in_period", 0.0, 0.0)]
    assert document["validation"]["overall"] == "passed"


@pytest.mark.parametrize("row, message", [
    (position_row("ABC", "1.0.0", "10", "10"), "line 2 (Open Positions): unreadable Quantity '1.0.0'"),
    (position_row("ABC", "1", "10", "ten"), "line 2 (Open Positions): unreadable Value 'ten'"),
    ("Open Positions,Total,,Stocks,USD,,,,,12O,,10,0\n", "line 2 (Open Positions): unreadable Cost Basis '12O'"),
    ("Mark-to-Market Performance Summary,Data,Stocks,ABC,n/a,1\n",
     "line 2 (Mark-to-Market Performance Summary): unreadable Prior Quantity 'n/a'"),
    (trade_row("ABC", "2024-01-02, 10:00:00", "1", "-10", fee="1 USD"), "line 2 (Trades): unreadable Comm/Fee '1 USD'"),
    # A field over two lines pushes the lines after it down by one.
    ('Account Information,Data,Name,"Asha\nVerma"\n' + trade_row("ABC", "2024-01-02, 10:00:00", "x", "-10"),
     "line 4 (Trades): unreadable Quantity 'x'"),
    # A quote never closed would take the trade after it into a note.
    ('Open Positions,Notes,"Shown in their own currency\n' + trade_row("ABC", "2024-01-02, 10:00:00", "1", "-10"),
     "line 2: a quote opened there is never closed and takes in the records after it"),
])
def test_unreadable_figures_are_named(row, message):
    error = parse_error(lambda: read_text(HEAD + row))
    assert (error.kind, str(error)) == ("parse_error", "Parse Error: IBKR activity statement " + message)


# The least a statement prints: its Statement section and one after it.
SMALLEST = "Statement,Header,x\nAccount Information,Header,x\n"


def test_smallest_statement_gives_defaults():
    document = read_text(SMALLEST)
    data = document["data"]
    assert (data["maskedAccNumber"], data["profile"]["holders"]["holder"]) == ("IBKR", [{"name": "IBKR Investor"}])
    assert data["summary"]["investment"]["holdings"]["holding"] == []
    assert data["transactions"] == {"transaction": []}
    assert data["venra"] == {"institutionName": "Interactive Brokers"}
    assert list(checks(document)) == ["total_cost_basis_match", "total_current_value_match"]
    assert document["validation"]["overall"] == "passed"
    assert document["validation"]["row_level"]["checked_rows"] == 0
    # Without a printed time, the caller's file time stands in and says so.
    data = read_text(SMALLEST, modified_timestamp=1711965600)["data"]
    assert data["venra"] == {"institutionName": "Interactive Brokers", "generatedDate": 1711965600,
                             "generatedDateDerived": True}


@pytest.mark.parametrize("text, reason", [
    (b"Statement,Header,x\r\n", "ibkr-single-section"),
    (b"Statement,Header,x\r\nStatement,Data,WhenGenerated,2024-04-01, 10:15:30 EDT\r\n", "ibkr-section-grid"),
    (b"Trades,Header,a\nTrades,Header,b", "ibkr-section-grid"),  # one section twice; no final line feed
    (b"Trades,Data\r", None),  # a carriage return is part of the line unless a line feed follows
])
def test_fingerprint_lines(text, reason):
    if reason is None:
        assert parse_error(lambda: venra.detect(text)).kind == "unrecognized_format"
    else:
        assert venra.detect(text)["reason"] == reason


@pytest.mark.parametrize("row, start, end, generated", [
    ('Statement,Data,Period,"January 1, 2024 - March 31, 2024"\n', "2024-01-01", "2024-03-31", None),
    # One day's statement: the day is both ends. Both used to be lost under "passed".
    ('Statement,Data,Period,"March 31, 2025"\n', "2025-03-31", "2025-03-31", None),
    # A dash inside each date splits it into more than two ends: neither is read.
    ("Statement,Data,Period,2024-01-01 - 2024-03-31\n", None, None, None),
    ('Statement,Data,WhenGenerated,"2024-04-01, 10:15:30 EDT"\n', None, None, "2024-04-01T14:15:30Z"),
    ('Statement,Data,WhenGenerated,"2024-01-15, 10:15:30 EST"\n', None, None, "2024-01-15T15:15:30Z"),
    ('Statement,Data,WhenGenerated,"  2024-07-04, 09:00:00  "\n', None, None, "2024-07-04T13:00:00Z"),
    # The zone's own offset wins over a suffix that contradicts it.
    ('Statement,Data,WhenGenerated,"2024-07-04, 09:00:00 EST"\n', None, None, "2024-07-04T13:00:00Z"),
    ("Statement,Data,WhenGenerated,2024-04-01\n", None, None, None),  # a date alone is no time
    ("Statement,Data,WhenGenerated,garbage\n", None, None, None),
])
def test_statement_period_and_generated_time(row, start, end, generated):
    data = read_text(HEAD + row + "Account Information,Header,Field Name,Field Value\n")["data"]
    assert data["transactions"].get("startDate") == (start and ist_midnight(start))
    assert data["transactions"].get("endDate") == (end and ist_midnight(end))
    assert data["venra"].get("generatedDate") == (generated and utc_seconds(generated))


@pytest.mark.parametrize("when, expected", [
    ("2024-03-10, 01:59:59", "2024-03-10T06:59:59Z"),
    ("2024-03-10, 02:30:00", None),                    # skipped when clocks go forward
    ("2024-03-10, 03:00:00", "2024-03-10T07:00:00Z"),
    ("2024-11-03, 01:30:00", "2024-11-03T05:30:00Z"),  # repeated: the daylight-time reading
    ("2024-11-03, 02:00:00", "2024-11-03T07:00:00Z"),
    ("2006-04-02, 03:00:00", "2006-04-02T07:00:00Z"),  # the rule before 2007: first Sunday of April
    ("2006-10-29, 01:30:00", "2006-10-29T05:30:00Z"),
    ("1944-12-25, 12:00:00", "1944-12-25T16:00:00Z"),  # war time all year
    ("1883-11-18, 12:00:00", "1883-11-18T16:56:02Z"),  # the local-mean-time noon came before standard time
    ("2100-07-01, 12:00:00", "2100-07-01T17:00:00Z"),  # beyond the zone's table: standard time
    ("2024-02-30, 10:00:00", None),
    ("15/03/2024 10:00", None),
])
def test_trade_times_in_new_york(when, expected):
    rows = read_text(HEAD + trade_row("XYZ", when, "1", "-10"))["data"]["transactions"]["transaction"]
    assert rows[0].get("transactionDateTime") == (expected and utc_seconds(expected))


def test_trades_without_a_time_follow_those_with_one():
    # The skipped hour has no instant: it follows every trade that has one, then texts in byte order.
    text = (HEAD + trade_row("XYZ", "2024-03-10, 02:30:00", "2", "-20")
            + trade_row("XYZ", "2024-03-10, 01:00:00", "1", "-10")
            + trade_row("XYZ", "2024-03-09, 02:30:00", "4", "-40")
            + trade_row("XYZ", "2024-03-12", "3", "-30"))
    rows = read_text(text)["data"]["transactions"]["transaction"]
    assert [(r["units"], "transactionDateTime" in r) for r in rows] == [
        (4.0, True), (1.0, True), (3.0, False), (2.0, False)]


def test_trades_at_one_instant_follow_their_texts():
    # One instant printed four ways: a date alone (its New York midnight), the
    # wall time twice, and two UTC texts kept as given. Equal texts keep the
    # file's order.
    text = (HEAD + trade_row("XYZ", "2024-03-12T04:00:00+00:00", "5", "-50")
            + trade_row("XYZ", "2024-03-12T04:00:00Z", "1", "-10")
            + trade_row("XYZ", "2024-03-12, 00:00:00 EDT", "2", "-20")
            + trade_row("XYZ", "2024-03-12", "3", "-30")
            + trade_row("XYZ", "2024-03-12, 00:00:00", "4", "-40"))
    rows = read_text(text)["data"]["transactions"]["transaction"]
    midnight = utc_seconds("2024-03-12T04:00:00Z")
    assert [(r["units"], r.get("transactionDateTime")) for r in rows] == [
        (3.0, None), (5.0, midnight), (2.0, midnight), (4.0, midnight), (1.0, midnight)]


def test_trade_rows_taken_and_left():
    text = (HEAD
            + trade_row("XYZ", "2024-01-02, 10:00:00", "5", "-50", fee="0")
            + trade_row("XYZ", "2024-01-03, 10:00:00", "-2", "20", fee="-20")  # nothing changed hands
            + trade_row("XYZ", "2024-01-04, 10:00:00", "0", "7", fee="-1")     # no units: a sell of none
            + "Trades,Data,Order\n")                                           # recognised, too short to read
    rows = read_text(text)["data"]["transactions"]["transaction"]
    assert [(r["type"], r["units"], r["tradeValue"], r["totalCharge"]) for r in rows] == [
        ("BUY", 5.0, 50.0, 0.0), ("SELL", 0.0, 6.0, 1.0)]


def test_symbol_checks_positions_and_prior_quantities():
    text = (HEAD
            + position_row("ABC X", "6", "60", "66", close="11")
            + position_row("FLAT", "0", "5", "0")      # checks and totals, no holding
            + "Open Positions,Total,,Stocks,USD,,,,,65,,66,0\n"
            + "Mark-to-Market Performance Summary,Data,Stocks,ABC X,3,6\n"
            + "Mark-to-Market Performance Summary,Data,Stocks,GONE,9,0\n"  # no position, no trade
            + trade_row("ABC X", "2024-01-02, 10:00:00", "4", "-40"))
    document = read_text(text)
    found = checks(document)
    # Without a prior quantity there is nothing to hold FLAT's units to.
    assert list(found) == ["ABC_X_opening_units_match", "ABC_X_units_match", "ABC_X_position_value_match",
                           "ABC_X_trade_proceeds_match", "FLAT_position_value_match",
                           "total_cost_basis_match", "total_current_value_match"]
    opening = found["ABC_X_opening_units_match"]
    # 6 held after buying 4 means 2 at the start, against the 3 the statement prints.
    assert (opening["declared"], opening["computed"], opening["delta"], opening["passed"]) == (3.0, 2.0, 1.0, False)
    assert opening["note"] == "symbol: ABC X (Prior Quantity from MTM)"
    # The same break seen from the end: 3 at the start and 4 bought make 7, not the 6 held.
    closing = found["ABC_X_units_match"]
    assert (closing["declared"], closing["computed"], closing["passed"]) == (6.0, 7.0, False)
    assert closing["note"] == "symbol: ABC X"
    assert found["total_cost_basis_match"]["passed"]
    holdings = document["data"]["summary"]["investment"]["holdings"]["holding"]
    assert [(h["description"], h["venra"]["openingBalance"]) for h in holdings] == [("ABC X", 3.0)]
    assert document["validation"]["overall"] == "failed"


def test_missing_totals_hold_computed_figures_to_zero():
    document = read_text(HEAD + position_row("XYZ", "1", "0.5", "0.99", close="0.99") + INSTRUMENTS)
    assert document["validation"]["overall"] == "passed"      # below 1 either way
    document = read_text(HEAD + position_row("XYZ", "1", "1", "0"))
    assert checks(document)["total_cost_basis_match"]["delta"] == -1.0
    assert document["validation"]["overall"] == "failed"


@pytest.mark.parametrize("data, message", [
    (b"Statement,Data\nTrades,Data\n", "Invalid Format: Not an IBKR activity statement: no recognised section header"),
    (b"Date,Amount,Balance\n01/01/2024,5,5\n", "Invalid Format: Not an IBKR activity statement: no recognised section header"),
    (b"", "Invalid Format: Not an IBKR activity statement: no recognised section header"),
    (b'"Statement",Header,x\n"Account Information",Header,x\n', None),  # quotes are undone by the CSV reading, unlike the fingerprint
    (b"Statement,Header,x\n\xff", "Invalid Format: Invalid UTF-8: invalid utf-8 sequence of 1 bytes from index 19"),
    (b"Statement,Header,x\n\xe2\x82", "Invalid Format: Invalid UTF-8: incomplete utf-8 byte sequence from index 19"),
])
def test_not_a_statement(data, message):
    call = lambda: venra.parse(data, **{"as": "is-ibkr"})  # noqa: E731
    if message is None:
        assert call()["data"]["maskedAccNumber"] == "IBKR"
    else:
        error = parse_error(call)
        assert (error.kind, str(error)) == ("invalid_format", message)


def test_figures_beyond_the_decimal_range_end_cleanly():
    huge = "79228162514264337593543950335"
    text = HEAD + position_row("A", huge, huge, "0") + position_row("B", huge, huge, "0")
    error = parse_error(lambda: read_text(text))
    assert error.kind == "parse_error"
    # A tiny quantity makes the cost per unit overflow.
    error = parse_error(lambda: read_text(HEAD + position_row("A", "0.0000000000000000000000000001", huge, "0")))
    assert error.kind == "parse_error"


def test_truncated_and_mangled_statements_never_crash():
    whole = (FIXTURES / QUARTER).read_bytes()
    for cut in range(0, len(whole), 97):
        for data in (whole[:cut], whole[:cut] + b'"', whole[cut:]):
            try:
                document = venra.parse(data, **{"as": "is-ibkr"})
            except venra.VenraParseError as error:
                # A figure cut in half, or run into a stray quote, is refused by name.
                assert error.kind in ("invalid_format", "parse_error")
            else:
                assert document["validation"]["overall"] in ("passed", "warning", "failed")


def test_columns_found_by_their_header_names(quarter):
    # An "Account" column after DataDiscriminator moves every figure one field on.
    document = read("broker/U1234567_account_column.csv")
    assert (document["data"], document["validation"]) == (quarter["data"], quarter["validation"])


POSITIONS_HEADER = "Open Positions,Header,DataDiscriminator,Asset Category,Currency,Symbol,Quantity,Cost Basis,Value\n"
FOREX_HEADER = ("Trades,Header,DataDiscriminator,Asset Category,Currency,Symbol,Date/Time,Quantity,T. Price,Proceeds,"
                "Comm in USD\n")


@pytest.mark.parametrize("text, message", [
    (POSITIONS_HEADER + "Open Positions,Data,Summary,Stocks,USD,ABC,1,10,10\n",
     "line 2 (Open Positions): the Header row prints no 'Close Price' column"),
    (POSITIONS_HEADER.replace("Value", "Close Price") + "Open Positions,Total,,Stocks,USD,,,10,\n",
     "line 2 (Open Positions): the Header row prints no 'Value' column"),
    ("Trades,Header,Asset Category,Symbol\n" + trade_row("ABC", "2024-01-02, 10:00:00", "1", "-10"),
     "line 2 (Trades): the Header row prints no 'DataDiscriminator' column"),
    # A forex Header row names its commission otherwise: a stock row under it cannot be read.
    (FOREX_HEADER + trade_row("ABC", "2024-01-02, 10:00:00", "1", "-10"),
     "line 2 (Trades): the Header row prints no 'Comm/Fee' column"),
    ("Financial Instrument Information,Header,Asset Category,Symbol,Conid\n"
     "Financial Instrument Information,Data,Stocks,ABC,1\n",
     "line 2 (Financial Instrument Information): the Header row prints no 'Description' column"),
    ("Account Information,Data,Account,U1234567\nAccount Information,Data,Account,U7654321\n",
     "line 3 (Account Information) belongs to account U7654321, the rows before it to U1234567: "
     "one statement is read per account"),
])
def test_headers_without_a_needed_name_and_second_accounts_are_named(text, message):
    error = parse_error(lambda: read_text(HEAD + text))
    assert (error.kind, str(error)) == ("parse_error", "Parse Error: IBKR activity statement " + message)


def test_header_of_another_asset_category_is_no_fault():
    text = (HEAD + FOREX_HEADER + 'Trades,Data,Order,Forex,USD,EUR.USD,"2024-01-02, 10:00:00",100,1.1,-110,-2\n'
            + "Trades,Header,DataDiscriminator,Asset Category,Currency,Symbol,Date/Time,Quantity,T. Price,Proceeds,"
            "Comm/Fee\n" + 'Trades,Data,Order,Stocks,USD,ABC,"2024-01-02, 10:00:00",3,10,-30,-1\n')
    # An instrument table whose Header row prints no Security ID (as options print it) leaves it empty.
    text += ("Financial Instrument Information,Header,Asset Category,Symbol,Description,Conid,Underlying\n"
             "Financial Instrument Information,Data,Stocks,ABC,ABC CORP,1,US0001\n")
    rows = read_text(text)["data"]["transactions"]["transaction"]
    assert [(r["symbol"], r["companyName"], r.get("isin"), r["units"], r["tradeValue"]) for r in rows] == [
        ("ABC", "ABC CORP", None, 3.0, 31.0)]


def test_rows_of_two_accounts_are_refused():
    error = parse_error(lambda: read("broker/U1234567_two_accounts.csv"))
    assert str(error) == ("Parse Error: IBKR activity statement line 17 (Mark-to-Market Performance Summary) "
                          "belongs to account U7654321, the rows before it to U1234567: one statement is read per "
                          "account")


CUT = "Parse Error: IBKR activity statement line {}: the file ends inside this record, with no line end after it; " \
      "the statement is cut short"


@pytest.mark.parametrize("text, line", [
    (HEAD + trade_row("ABC", "2024-01-02, 10:00:00", "1", "-10")[:-20], 2),  # inside Proceeds
    (HEAD + "Trades,Data,Ord", 2),                                            # before its kind can tell
    (HEAD + "Trad", 2),
    (HEAD + position_row("ABC", "1", "10", "10")[:-5], 2),                   # at the Value, its last field taken
    (HEAD + "Account Information,Data,Name,Asha Ver", 2),
    # Whole records without a final line end are read.
    (HEAD + trade_row("ABC", "2024-01-02, 10:00:00", "1", "-10")[:-1], None),
    (HEAD + position_row("ABC", "1", "10", "10")[:-2], None),                 # cut in the unread columns after Value
    (HEAD + "Open Positions,Notes,Positions are shown in", None),
    (HEAD + "Account Information,Header,Field Name,Field Value", None),
])
def test_a_file_cut_short_is_refused(text, line):
    if line is None:
        read_text(text)
    else:
        error = parse_error(lambda: read_text(text))
        assert (error.kind, str(error)) == ("parse_error", CUT.format(line))


@pytest.mark.parametrize("text, line", [
    # Inside a Header row of a table the reader takes: the names it needs are cut away.
    (HEAD + "Open Positions,Header,DataDiscriminator,Asset Categ", 2),
    # A row of any table with fewer fields than its Header row.
    (HEAD + "Codes,Header,Code,Meaning\nCodes,Data,O", 3),
    # A whole Header row of a table read by its names, and a row as wide as its Header row, are whole.
    (HEAD + "Codes,Header,Code,Meaning\nCodes,Data,O,Opening", None),
    (HEAD + "Net Asset Value,Header,Asset Class,Prior Total,Current Long,Current Short,Current Total,Change", None),
])
def test_a_header_or_row_cut_short_is_refused(text, line):
    if line is None:
        read_text(text)
    else:
        assert str(parse_error(lambda: read_text(text))) == CUT.format(line)


def test_sections_a_cut_leaves_out_are_named():
    # Cut inside the Open Positions Header row: refused by its line.
    error = parse_error(lambda: read("broker/U1234567_cut_in_positions_header.csv"))
    assert str(error) == CUT.format(28)
    # Cut at the line end after that row: the Mark-to-Market table holds stocks that no position is left of.
    whole = (FIXTURES / QUARTER).read_bytes()
    cut = whole[:whole.index(b"\n", whole.index(b"Open Positions,Header")) + 1]
    document = venra.parse(cut, **{"as": "is-ibkr"})
    check = checks(document)["open_positions_printed"]
    assert (check["passed"], check["declared"], check["computed"], check["note"]) == (
        False, 3.0, 0.0, "Mark-to-Market Performance Summary holds AAPL 15, ACME 8, BRK B 2 at the end of the period, "
                         "of which Open Positions prints no row; the statement may be cut short")
    assert document["validation"]["overall"] == "failed"
    # Cut before the instrument table: the trades and the holding read, with no name or ISIN, and say so.
    document = read("broker/U1122334_cut_before_instruments.csv")
    check, = document["validation"]["summary_level"]["derived"]["checks"]
    assert (check["name"], check["passed"], check["note"]) == (
        "instrument_information_printed", False, "no Financial Instrument Information row names NVDA, so the record "
        "gives the symbol as the name and no security id; the statement may be cut short")
    assert document["validation"]["overall"] == "warning"


ENDS_AFTER_STATEMENT = ("Parse Error: IBKR activity statement line {}: the file ends after its Statement section, "
                        "with no Account Information or other section after it; the statement is cut short")


@pytest.mark.parametrize("source, line", [
    ("broker/U1234567_cut_after_first_line.csv", 1),
    ("broker/U1234567_cut_after_statement_section.csv", 5),
    (HEAD, 1),
    ("Statement,Header,x", 1),
    ('"Statement",Header,x\n\n', 1),  # quotes undone, a blank line is no section
    (HEAD + 'Statement,Data,WhenGenerated,"2024-04-01, 10:15:30 EDT"\r\n,,\r\n', 2),
])
def test_a_file_ending_after_its_statement_section_is_refused(source, line):
    call = (lambda: read(source)) if source.startswith("broker/") else (lambda: read_text(source))
    error = parse_error(call)
    assert (error.kind, str(error)) == ("parse_error", ENDS_AFTER_STATEMENT.format(line))


def test_a_statement_of_cash_alone_reads():
    document = read("broker/U1234567_cash_only.csv")
    data = document["data"]
    assert (data["maskedAccNumber"], data["profile"]["holders"]["holder"]) == ("U1XX4567", [{"name": "Asha Verma"}])
    assert data["summary"]["investment"]["holdings"]["holding"] == []
    assert data["transactions"]["transaction"] == []
    assert document["validation"]["overall"] == "passed"
    # Any section after the Statement section shows the file went on, whether the reader knows it or not.
    for rest in ["Account Information,Header,Field Name,Field Value\n", "Codes,Header,Code,Meaning\n",
                 "Account Information,Header\n"]:
        assert read_text(HEAD + rest)["validation"]["overall"] == "passed"


@pytest.mark.parametrize("text", [
    # Nothing held at the start or the end, nothing traded: no Open Positions, no Trades, no instrument table.
    HEAD + "Mark-to-Market Performance Summary,Data,Stocks,ABC,0,0\n",
    # Sold out during the period: nothing left to print in Open Positions.
    HEAD + "Mark-to-Market Performance Summary,Data,Stocks,ABC,5,0\n" + trade_row("ABC", "2024-01-02, 10:00:00", "-5",
                                                                                  "50", price="10") + INSTRUMENTS,
    # Held all along, never traded: no Trades section.
    HEAD + "Mark-to-Market Performance Summary,Data,Stocks,ABC,5,5\n" + position_row("ABC", "5", "50", "50")
    + "Open Positions,Total,,Stocks,USD,,,,,50,,50,0\n" + INSTRUMENTS,
])
def test_statements_that_print_no_such_section_read(text):
    assert read_text(text)["validation"]["overall"] == "passed"


MTM_HEADER = "Mark-to-Market Performance Summary,Header,Asset Category,Symbol,Prior Quantity,Current Quantity\n"
TRADES_HEADER = ("Trades,Header,DataDiscriminator,Asset Category,Currency,Symbol,Date/Time,Quantity,T. Price,C. Price,"
                 "Proceeds,Comm/Fee,Basis,Realized P/L,MTM P/L,Code\n")


@pytest.mark.parametrize("text, message", [
    # Every section printed again after the first copy's last: each trade would count twice.
    (None, "line 22 (Statement): the section is printed again, after its rows ended at line 5 and other sections "
           "followed"),
    (HEAD + trade_row("ABC", "2024-01-02, 10:00:00", "1", "-10") + "Cash Report,Data,Ending Cash,USD,5\n"
     + trade_row("ABC", "2024-01-02, 10:00:00", "1", "-10"),
     "line 4 (Trades): the section is printed again, after its rows ended at line 2 and other sections followed"),
    (HEAD + MTM_HEADER + "Mark-to-Market Performance Summary,Data,Stocks,ABC,1,1\n" + MTM_HEADER
     + "Mark-to-Market Performance Summary,Data,Stocks,ABC,1,1\n",
     "line 4 (Mark-to-Market Performance Summary): a second Header row after the section's rows, where the section "
     "prints one table"),
])
def test_a_statement_printed_twice_is_refused(text, message):
    call = (lambda: read("broker/U1122334_saved_twice.csv")) if text is None else (lambda: read_text(text))
    assert str(parse_error(call)) == f"Parse Error: IBKR activity statement {message}; a file holds one statement"


def test_sections_of_several_tables_print_a_header_over_each():
    # Trades print one table per asset category, alike or not; the rows under each are read.
    options = 'Trades,Data,Order,Equity and Index Options,USD,ABC 20DEC24 50 C,"2024-01-03, 10:00:00",1,2,2,-200,-1,,0,0,O\n'
    text = (HEAD + TRADES_HEADER + trade_row("ABC", "2024-01-02, 10:00:00", "3", "-30") + TRADES_HEADER + options
            + TRADES_HEADER + trade_row("XYZ", "2024-01-04, 10:00:00", "2", "-20") + INSTRUMENTS)
    rows = read_text(text)["data"]["transactions"]["transaction"]
    assert [(r["symbol"], r["units"]) for r in rows] == [("ABC", 3.0), ("XYZ", 2.0)]


def test_cut_statement_fixture_and_whole_statement_without_a_final_line_end(quarter):
    error = parse_error(lambda: read("broker/U7654321_cut_in_proceeds.csv"))
    assert str(error) == CUT.format(19)
    whole = (FIXTURES / QUARTER).read_bytes().rstrip(b"\n")
    assert venra.parse(whole, **{"as": "is-ibkr"})["data"] == quarter["data"]


def test_a_cut_on_a_line_end_before_a_trade_total_is_refused():
    # Every record left is whole; the EUR trades end in a Total row, the USD ones have lost theirs.
    error = parse_error(lambda: read("broker/U7654321_cut_before_trade_total.csv"))
    assert str(error) == ("Parse Error: IBKR activity statement line 20 (Trades): no Total row follows this trade, "
                          "where the statement ends its other trades in one; the statement is cut short")
    # A forex block's Total row before the stock trades asks for theirs too; a statement printing none is read.
    stocks = trade_row("ABC", "2024-01-02, 10:00:00", "1", "-10")
    forex_total = "Trades,Total,,Forex,USD,,,,,,0,0\n"
    assert read_text(HEAD + forex_total + stocks + "Trades,Total,,Stocks,USD,,,,,,-10,-1\n")["data"] == \
        read_text(HEAD + stocks)["data"]
    assert "line 3 (Trades): no Total row follows" in str(parse_error(lambda: read_text(HEAD + forex_total + stocks)))


@pytest.mark.parametrize("name, missing", [
    ("broker/U1122334_order_without_symbol.csv", "Symbol"),
    ("broker/U1122334_order_without_time.csv", "Date/Time"),
])
def test_a_stock_order_missing_its_symbol_or_time_is_refused(name, missing):
    # Passed over, its sale would vanish from a statement that still reads "passed".
    error = parse_error(lambda: read(name))
    assert (error.kind, str(error)) == (
        "parse_error", f"Parse Error: IBKR activity statement line 15 (Trades): a stock order prints no {missing}")


@pytest.mark.parametrize("name, checks_made", [
    ("broker/U1122334_split.csv", []),
    ("broker/U1122334_split_mtm.csv", [
        ("NVDA_opening_units_match", 68.0, 68.0,
         "symbol: NVDA (Prior Quantity from MTM; 201 units from Corporate Actions)"),
        ("NVDA_units_match", 278.0, 278.0, "symbol: NVDA (201 units from Corporate Actions)")]),
])
def test_split_units_count_toward_the_opening(name, checks_made):
    # 68 at the start, one sold, 201 added by a 4-for-1 split, ten bought: 278 held.
    document = read(name)
    holding, = document["data"]["summary"]["investment"]["holdings"]["holding"]
    assert (holding["units"], holding["venra"]["openingBalance"]) == (278.0, 68.0)
    found = [(c["name"], c["declared"], c["computed"], c.get("note")) for c in checks(document).values()]
    assert [check for check in found if "units" in check[0]] == checks_made
    assert document["validation"]["overall"] == "passed"


def test_a_one_day_statement_keeps_its_day_as_both_ends():
    # "Period: June 30, 2024" alone used to leave both dates out under "passed".
    one_day, month = read("broker/U1122334_20240630.csv"), read("broker/U1122334_split.csv")
    block = one_day["data"]["transactions"]
    assert (block["startDate"], block["endDate"]) == (ist_midnight("2024-06-30"), ist_midnight("2024-06-30"))
    assert one_day["data"]["summary"] == month["data"]["summary"]
    # Its trades of 3 and 12 June stand outside that day: the one check that differs.
    day_checks = one_day["validation"]["summary_level"]["declared"]["checks"]
    month_checks = month["validation"]["summary_level"]["declared"]["checks"]
    assert day_checks[:-1] == month_checks[:-1] and month_checks[-1]["passed"]
    assert (day_checks[-1]["name"], day_checks[-1]["passed"], day_checks[-1]["note"]) == (
        "txn_dates_in_period", False, "2 rows dated outside the statement period 2024-06-30 to 2024-06-30: "
        "transaction 1 (2024-06-03), transaction 2 (2024-06-12)")
    assert one_day["validation"]["overall"] == "failed"


CORPORATE_HEADER = ("Corporate Actions,Header,Asset Category,Currency,Report Date,Date/Time,Description,Quantity,"
                    "Proceeds,Value,Realized P/L,Code\n")


def test_corporate_actions_by_symbol():
    # A merger: the old name's units go, the new name's arrive; a renamed alias folds into its instrument.
    text = (HEAD + position_row("NEW", "30", "300", "300") + "Open Positions,Total,,Stocks,USD,,,,,300,,300,0\n"
            + "Mark-to-Market Performance Summary,Data,Stocks,OLD,10,0\n"
            + CORPORATE_HEADER
            + 'Corporate Actions,Data,Stocks,USD,2024-06-10,"2024-06-07, 20:25:00",'
              '"OLD(US0001) Merged (OLD, OLD CO)",-10,0,0,0,\n'
            + 'Corporate Actions,Data,Stocks,USD,2024-06-10,"2024-06-07, 20:25:00",'
              '"NEW.A(US0002) Merged (NEW, NEW CO)",30,0,0,0,\n'
            + 'Corporate Actions,Data,Bonds,USD,2024-06-10,"2024-06-07, 20:25:00",no symbol here,5,0,0,0,\n'
            + 'Financial Instrument Information,Data,Stocks,"NEW, NEW.A",NEW CO,1,US0002\n')
    document = read_text(text)
    assert [(c["name"], c["declared"], c["computed"]) for c in checks(document).values() if "OLD" in c["name"]] == [
        ("OLD_opening_units_match", 10.0, 10.0), ("OLD_units_match", 0.0, 0.0)]
    holding, = document["data"]["summary"]["investment"]["holdings"]["holding"]
    assert (holding["description"], holding["venra"]["openingBalance"]) == ("NEW", 0.0)
    assert document["validation"]["overall"] == "passed"
    error = parse_error(lambda: read_text(
        HEAD + CORPORATE_HEADER + "Corporate Actions,Data,Stocks,USD,2024-06-10,,Split 4 for 1,201,0,0,0,\n"))
    assert str(error) == ("Parse Error: IBKR activity statement line 3 (Corporate Actions): a change of 201 units "
                          "names no symbol before '(' in 'Split 4 for 1'")


@pytest.mark.parametrize("name, failing, note", [
    # Value raised by 1,000.00, its total with it: 278 at 123.54 is still 34,344.12.
    ("broker/U1122334_value_raised.csv", {"NVDA_position_value_match": (35344.12, 34344.12)}, "symbol: NVDA"),
    # A sell of 1 at 1,150.00 printed as received 1,250.00.
    ("broker/U1122334_proceeds_changed.csv", {"NVDA_trade_proceeds_match": (2450.0, 2350.0)},
     "symbol: NVDA (1 of 2 orders print proceeds other than quantity x price; the first at line 17: -1 at "
     "1150.00 for proceeds 1250.00)"),
    # Half a share more sold, its proceeds to match: half a share is not within the money tolerance.
    ("broker/U1122334_half_share.csv", {"NVDA_opening_units_match": (68.0, 68.5), "NVDA_units_match": (278.0, 277.5)},
     "symbol: NVDA (201 units from Corporate Actions)"),
])
def test_figures_that_no_longer_agree_with_those_beside_them_fail(name, failing, note):
    for schema in ("own", "rebit"):
        document = read(name, schema=schema)
        found = checks(document)
        assert {n: (c["declared"], c["computed"]) for n, c in found.items() if not c["passed"]} == failing
        assert found[list(failing)[-1]]["note"] == note
        assert document["validation"]["overall"] == "failed"


@pytest.mark.parametrize("name, overall, value_check", [
    # 250,000 at a close printed 0.0123 (0.01234) worth 3,085.00: 10.00 off, within 250,000 x 0.00005 + 0.005.
    ("broker/U1122334_rounded_prices.csv", "passed",
     (True, 10.0, "symbol: PNY (within 12.505, what the printed places of the close price and the value can hide)")),
    # The same value raised by 20.00 is more than the rounding can hide.
    ("broker/U1122334_rounded_value_raised.csv", "failed", (False, 30.0, "symbol: PNY")),
])
def test_values_worked_from_rounded_prices(name, overall, value_check):
    document = read(name)
    found = checks(document)
    check = found["PNY_position_value_match"]
    assert (check["passed"], check["delta"], check["note"]) == value_check
    # A buy of 100,000 at an average fill printed 12.3457 for 1,234,567.80: 2.20 off, within 100,000 x 0.00005
    # + 0.005.
    check = found["BIG_trade_proceeds_match"]
    assert (check["passed"], check["declared"], check["computed"], check["delta"], check["note"]) == (
        True, 1234567.8, 1234570.0, -2.2,
        "symbol: BIG (1 of 1 orders print proceeds off quantity x price by what the printed places of their price "
        "and proceeds can hide)")
    assert document["validation"]["overall"] == overall


def test_units_and_values_at_the_precision_printed():
    # Fractional shares add up exactly; a value off by cents from quantity x price is rounding.
    text = (HEAD + "Mark-to-Market Performance Summary,Data,Stocks,ABC,0.25,1.0\n"
            + position_row("ABC", "1.0", "10", "10.33", close="10.3333")
            + "Open Positions,Total,,Stocks,USD,,,,,10,,10.33,0\n"
            + trade_row("ABC", "2024-01-02, 10:00:00", "0.75", "-7.50", price="10") + INSTRUMENTS)
    document = read_text(text)
    assert document["validation"]["overall"] == "passed"
    # A contract multiplier prices a position of contracts.
    text = HEAD + ("Open Positions,Header,DataDiscriminator,Asset Category,Currency,Symbol,Quantity,Mult,"
                   "Cost Basis,Close Price,Value\n"
                   "Open Positions,Data,Summary,Stocks,USD,ABC,2,100,500,3.5,700\n"
                   "Open Positions,Total,,Stocks,USD,,,,500,,700\n" + INSTRUMENTS)
    assert read_text(text)["validation"]["overall"] == "passed"


@pytest.mark.parametrize("name, units", [
    # The spin-off's 10 new shares go to GE Vernova, named in the row's closing bracket, not to GE.
    ("broker/U1122334_spin_off.csv", {"GE": (40.0, "symbol: GE"), "GEV": (10.0, "symbol: GEV (10 units from "
                                                                                  "Corporate Actions)")}),
    # 25 moved in from another broker, 5 bought; the 10 AAPL held moved out.
    ("broker/U1122334_transfers.csv", {"AAPL": (0.0, "symbol: AAPL (-10 units from Transfers)"),
                                       "MSFT": (30.0, "symbol: MSFT (25 units from Transfers)")}),
])
def test_units_moved_without_a_trade(name, units):
    document = read(name)
    found = checks(document)
    assert {n[:-len("_units_match")]: (c["declared"], c["note"]) for n, c in found.items()
            if n.endswith("_units_match") and not n.endswith("opening_units_match")} == units
    assert document["validation"]["overall"] == "passed"


TRANSFERS_HEADER = ("Transfers,Header,Asset Category,Currency,Symbol,Date,Type,Direction,Xfer Company,Xfer Account,"
                    "Qty,Xfer Price,Market Value,Realized P/L,Cash Amount,Code\n")


@pytest.mark.parametrize("rows, opening", [
    # The bracket after the symbol's own ISIN names the instrument moved; without one the symbol does.
    ('Corporate Actions,Data,Stocks,USD,2024-06-10,,"ABC(US0001) Split 2 for 1",5,0,0,0,\n', 0.0),
    ('Corporate Actions,Data,Stocks,USD,2024-06-10,,"XYZ(US0009) Spinoff 1 for 2 (ABC, ABC INC, US0001)",5,0,0,0,\n',
     0.0),
    ('Corporate Actions,Data,Stocks,USD,2024-06-10,,"XYZ(US0009) Spinoff 1 for 2 (ABC)",5,0,0,0,\n', 0.0),
    # A transfer printed without its Direction moves units by the sign of its quantity.
    (TRANSFERS_HEADER.replace("Direction,", "") + "Transfers,Data,Stocks,USD,ABC,2024-06-03,ACATS,Broker,A-1,5,0,"
                                                  "50,0,0,\n", 0.0),
    (TRANSFERS_HEADER + "Transfers,Data,Stocks,USD,ABC,2024-06-03,ACATS,Out,Broker,A-1,5,0,50,0,0,\n", 10.0),
])
def test_moved_units_are_filed_under_the_instrument_they_move(rows, opening):
    text = (HEAD + position_row("ABC", "5", "50", "50") + "Open Positions,Total,,Stocks,USD,,,,,50,,50,0\n"
            + CORPORATE_HEADER + rows)
    holding, = read_text(text)["data"]["summary"]["investment"]["holdings"]["holding"]
    assert holding["venra"]["openingBalance"] == opening


@pytest.mark.parametrize("row, message", [
    ("Transfers,Data,Stocks,USD,ABC,2024-06-03,ACATS,Sideways,Broker,A-1,5,0,50,0,0,\n",
     "a transfer of 5 units goes neither In nor Out but 'Sideways'"),
    ("Transfers,Data,Stocks,USD,,2024-06-03,ACATS,In,Broker,A-1,5,0,50,0,0,\n", "a transfer of 5 units names no symbol"),
])
def test_transfers_that_cannot_be_filed_are_named(row, message):
    error = parse_error(lambda: read_text(HEAD + TRANSFERS_HEADER + row))
    assert str(error) == f"Parse Error: IBKR activity statement line 3 (Transfers): {message}"


def test_four_currencies_summed_in_the_base_currency():
    document = read("broker/U7654321_four_currencies.csv")
    summary = document["data"]["summary"]
    # The summary is what the statement prints in dollars; each currency is still held to its own Total row.
    assert (summary["investmentValue"], summary["currentValue"]) == (25652.0, 27790.7)
    found = checks(document)
    assert [n for n in found if "total" in n] == [f"{cur}_total_{what}_match" for cur in ("EUR", "GBP", "HKD", "USD")
                                                  for what in ("cost_basis", "current_value")]
    assert (found["net_asset_value_stock_match"]["declared"], found["net_asset_value_stock_match"]["computed"]) == (
        27790.7, 27790.7)
    assert document["validation"]["summary_level"]["derived"]["checks"] == []
    assert document["validation"]["overall"] == "passed"


def test_several_currencies_without_a_base_currency_total():
    # The Net Asset Value prints the stocks' worth in dollars; their cost is printed in no one currency.
    document = read("broker/U7654321_no_base_total.csv")
    assert document["data"]["summary"]["currentValue"] == 27790.7
    assert "investmentValue" not in document["data"]["summary"]
    assert document["validation"]["overall"] == "passed"
    # Without a Net Asset Value either, the summary gives no figure and says why.
    text = (HEAD + position_row("ABC", "5", "50", "50") + "Open Positions,Data,Summary,Stocks,EUR,XYZ,5,1,0,50,10,50,0,\n"
            + "Open Positions,Total,,Stocks,USD,,,,,50,,50,0\nOpen Positions,Total,,Stocks,EUR,,,,,50,,50,0\n"
            + INSTRUMENTS)
    document = read_text(text)
    assert set(document["data"]["summary"]) == {"investment"}
    assert [c["name"] for c in document["validation"]["summary_level"]["derived"]["checks"]] == ["position_currencies"]


NAV = "Net Asset Value,Header,Asset Class,Prior Total,Current Long,Current Short,Current Total,Change\n"


@pytest.mark.parametrize("rows, compared, overall", [
    # One currency, the base one: the Net Asset Value's stocks against the positions' own total.
    ("Account Information,Data,Base Currency,USD\n" + NAV + "Net Asset Value,Data,Stock,0,110,0,110,110\n",
     (110.0, 110.0), "passed"),
    ("Account Information,Data,Base Currency,USD\n" + NAV + "Net Asset Value,Data,Stock,0,150,0,150,150\n",
     (150.0, 110.0), "failed"),
    # Positions in dollars in a euro account: nothing in euros to hold the stocks' worth to.
    ("Account Information,Data,Base Currency,EUR\n" + NAV + "Net Asset Value,Data,Stock,0,150,0,150,150\n",
     None, "passed"),
])
def test_net_asset_value_of_stocks(rows, compared, overall):
    document = read_text(HEAD + rows + position_row("ABC", "10", "100", "110", close="11")
                         + "Open Positions,Total,,Stocks,USD,,,,,100,,110,0\n" + INSTRUMENTS)
    check = checks(document).get("net_asset_value_stock_match")
    assert (check and (check["declared"], check["computed"])) == compared
    assert document["validation"]["overall"] == overall


def test_tables_of_a_section_that_the_reader_takes_nothing_from():
    # Net Asset Value follows its asset classes with a rate of return under a Header row of its own.
    document = read("broker/U7654321_rate_of_return.csv")
    whole = read("broker/U7654321_four_currencies.csv")
    assert (document["data"], document["validation"]) == (whole["data"], whole["validation"])
    # A row of stocks under such a Header row would be lost: it is named.
    text = (HEAD + NAV + "Net Asset Value,Data,Stock,0,110,0,110,110\n"
            + "Net Asset Value,Header,Time Weighted Rate of Return\nNet Asset Value,Data,Stock,110\n")
    assert str(parse_error(lambda: read_text(text))) == (
        "Parse Error: IBKR activity statement line 5 (Net Asset Value): a row of Stock under the Header row of line 4, "
        "which prints none of the columns such a row is read by")


def test_one_ticker_on_two_listings():
    document = read("broker/U7654321_two_listings.csv")
    data = document["data"]
    holdings = data["summary"]["investment"]["holdings"]["holding"]
    # Xetra in euros and the ADR in dollars stay two holdings, each with the instrument row of its exchange.
    assert [(h["description"], h["isin"], h["units"], h["venra"]["openingBalance"]) for h in holdings] == [
        ("SAP", "DE0007164600", 30.0, 20.0), ("SAP", "US8030542042", 60.0, 100.0)]
    rows = data["transactions"]["transaction"]
    assert [(r["isin"], r["type"]) for r in rows] == [("DE0007164600", "BUY")] * 10 + [("US8030542042", "SELL")] * 40
    found = checks(document)
    assert [n for n in found if "units" in n] == ["SAP_EUR_opening_units_match", "SAP_EUR_units_match",
                                                  "SAP_USD_opening_units_match", "SAP_USD_units_match"]
    assert found["SAP_USD_units_match"]["note"] == "symbol: SAP USD"
    assert document["validation"]["overall"] == "passed"


@pytest.mark.parametrize("rows, outcome", [
    # Both listings end with 5 shares: the Mark-to-Market rows cannot be told apart, and say so.
    ("Mark-to-Market Performance Summary,Data,Stocks,ABC,5,5\nMark-to-Market Performance Summary,Data,Stocks,ABC,5,5\n",
     ["ABC_EUR_prior_quantity_listing", "ABC_USD_prior_quantity_listing"]),
    # A row of the symbol in no currency belongs to neither listing.
    ('Trades,Data,Order,Stocks,,ABC,"2024-01-02, 10:00:00",1,10,10,-10,-1,,0,0,O\n',
     "Parse Error: IBKR activity statement prints ABC in EUR, USD and a row of it in no currency, which cannot be "
     "told to be either listing's"),
])
def test_listings_that_cannot_be_told_apart(rows, outcome):
    text = (HEAD + position_row("ABC", "5", "50", "50")
            + "Open Positions,Data,Summary,Stocks,EUR,ABC,5,1,0,50,10,50,0,\n"
            + "Open Positions,Total,,Stocks,USD,,,,,50,,50,0\nOpen Positions,Total,,Stocks,EUR,,,,,50,,50,0\n"
            + rows + INSTRUMENTS)
    if isinstance(outcome, str):
        assert str(parse_error(lambda: read_text(text))) == outcome
    else:
        document = read_text(text)
        assert [c["name"] for c in document["validation"]["summary_level"]["derived"]["checks"]
                if not c["passed"]] == outcome + ["position_currencies"]
        assert document["validation"]["overall"] == "warning"
