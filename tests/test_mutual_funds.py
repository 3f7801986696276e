"""Consolidated mutual-fund account statements: locked PDFs listing an
investor's folios and schemes across fund houses. The fixtures are drawn by
fixtures/mutual_funds/make_cas_statements.py."""

import calendar
import datetime
import json
import random

import pytest

import venra
from conftest import FIXTURES

PASSWORD = "Cas@2025"
USUAL_NAME = "CAS_01042025103000_0042.pdf"
MAIN = "mutual_funds/" + USUAL_NAME


def ist_midnight(day):
    d = datetime.date.fromisoformat(day)
    return calendar.timegm(d.timetuple()) - 19800


def parse(name, **kwargs):
    kwargs.setdefault("password", PASSWORD)
    kwargs.setdefault("filename", USUAL_NAME)
    return venra.parse((FIXTURES / "mutual_funds" / name).read_bytes(), **kwargs)


def parse_error(name, **kwargs):
    with pytest.raises(venra.VenraParseError) as caught:
        parse(name, **kwargs)
    return caught.value


@pytest.fixture(scope="module")
def main_doc():
    return parse(USUAL_NAME)


@pytest.fixture(scope="module")
def rebit_doc():
    return parse(USUAL_NAME, schema="rebit")


def holdings_of(doc):
    return doc["data"]["summary"]["investment"]["holdings"]["holding"]


def transactions_of(doc):
    return doc["data"]["transactions"]["transaction"]


def test_detected_by_title_and_read_whole(main_doc):
    found = venra.detect((FIXTURES / MAIN).read_bytes(), password=PASSWORD, filename="statement.pdf")
    assert (found["format"], found["confidence"], found["reason"]) == ("mf-cams", "strong", "cas-title")
    assert (main_doc["format"], main_doc["category"], main_doc["institution"]) == ("mf-cams", "mutual_funds", "CAMS")
    data = main_doc["data"]
    assert (data["type"], data["version"], data["maskedAccNumber"], data["linkedAccRef"]) == ("mutualfunds", "1.1", "", "")
    assert data["profile"]["holders"]["holder"] == [{
        "name": "ANANYA RAO",
        "address": "FLAT 12B, LAKE VIEW APARTMENTS\nMG ROAD, BENGALURU 560001",
        "mobile": "+919800000001",
        "pan": "ABCPR1234K",
    }]
    assert data["venra"] == {"generatedDate": calendar.timegm((2025, 4, 1, 5, 0, 0)), "generatedDateDerived": True}
    block = data["transactions"]
    assert (block["startDate"], block["endDate"]) == (ist_midnight("2024-04-01"), ist_midnight("2025-03-31"))
    assert data["summary"]["investmentValue"] == 544649.77
    assert data["summary"]["currentValue"] == 594377.14


def test_holdings_carry_heading_and_closing_figures(main_doc):
    holdings = holdings_of(main_doc)
    assert [(h["amc"], h["folioNo"], h["schemeCode"], h["isin"], h["registrar"], h["venra"]["schemeName"])
            for h in holdings] == [
        ("Axis Mutual Fund", "91034567/12", "AXBCG", "INF846K01164", "KFINTECH", "Axis Bluechip Fund - Regular Growth"),
        ("Axis Mutual Fund", "91034567/12", "CFGPG", "INF846K01CH7", "KFINTECH", "Axis Liquid Fund - Regular Growth"),
        ("HDFC Mutual Fund", "1234567/89", "HFCGR", "INF179K01608", "CAMS",
         "HDFC Flexi Cap Fund - Regular Plan - Growth"),
        ("HDFC Mutual Fund", "7654321/01", "HBADR", "INF179K01BB8", "CAMS",
         "HDFC Balanced Advantage Fund - Regular IDCW Reinvestment"),
        ("ICICI Prudential Mutual Fund", "4455667/22", "P8003", "INF109K01BL4", "CAMS",
         "ICICI Prudential Bluechip Fund - Growth"),
    ]
    bluechip = holdings[0]
    assert {k: bluechip[k] for k in ("units", "closingUnits", "nav", "rate", "lienUnits", "lockingUnits")} == {
        "units": 922.215, "closingUnits": 922.215, "nav": 47.1234, "rate": 47.1234, "lienUnits": 0, "lockingUnits": 0}
    assert bluechip["venra"] == {
        "schemeName": "Axis Bluechip Fund - Regular Growth",
        "advisor": "ARN-54321",
        "nominees": ["Priya Rao"],
        "kyc": "OK",
        "panKyc": "OK",
        "openingBalance": 1000.0,
        "totalInvested": 45000.0,
        "currentValue": 43457.91,
        "unrealizedPl": -1542.09,
        "navDate": ist_midnight("2025-03-31"),
        "periodBuyUnits": 222.215,
        "periodBuyCount": 2,
        "periodSellUnits": 300.0,
        "periodSellCount": 2,
    }
    balanced = holdings[3]["venra"]
    # The second HDFC folio prints no KYC; the dividend payout moves no units.
    assert (balanced["kyc"], balanced["periodBuyCount"], balanced["periodSellCount"]) == ("OK", 1, 1)


def test_transactions_classified_with_fees(main_doc):
    rows = [(t["narration"], t["type"], t["venra"]["transactionCategory"], t["venra"]["units"], t["venra"]["fees"],
             t["venra"].get("dividendRate")) for t in transactions_of(main_doc)]
    assert rows == [
        ("Purchase - Instalment 3/12", "BUY", "PURCHASE_SIP", 112.345, 0.25, None),
        ("Purchase - Instalment 4/12", "BUY", "PURCHASE_SIP", 109.87, 0.25, None),
        ("Redemption (Online)", "SELL", "REDEMPTION", -200.0, 0.09, None),
        ("Switch Out - To Axis Liquid Fund Growth", "SELL", "SWITCH_OUT", -100.0, 0.0, None),
        ("Switch In - From Axis Bluechip Fund", "BUY", "SWITCH_IN", 1.741, 0.23, None),
        ("Purchase SIP through NACH", "BUY", "PURCHASE_SIP", 6.123, 0.5, None),
        ("Systematic Investment Purchase", "BUY", "PURCHASE_SIP", 5.432, 0.5, None),
        ("IDCW Reinvestment @ Rs.2.50 per unit", "BUY", "DIVIDEND_REINVEST", 98.765, 0.0, 2.5),
        ("Div. Paid @ Rs. 1.5 per unit", "OTHERS", "DIVIDEND_PAYOUT", 0.0, 0.0, 1.5),
        ("Redemption", "SELL", "REDEMPTION", -500.0, 0.2, None),  # its STT line stands on the next page
        ("Systematic Transfer Plan In - From ICICI Prudential Liquid Fund", "BUY", "SWITCH_IN", 20.45, 0.1, None),
        ("Switch Out - Merger", "SELL", "SWITCH_OUT_MERGER", -30.0, 0.0, None),
    ]
    first, last = transactions_of(main_doc)[0], transactions_of(main_doc)[-1]
    assert first == {
        "amount": 4999.75, "closingUnits": 1112.345, "lienUnits": 0.0, "nav": 44.5035,
        "isin": "INF846K01164", "narration": "Purchase - Instalment 3/12", "type": "BUY",
        "orderDate": ist_midnight("2024-04-10"), "executionDate": ist_midnight("2024-04-10"),
        "venra": {"units": 112.345, "fees": 0.25, "transactionCategory": "PURCHASE_SIP", "folioNo": "91034567/12"},
    }
    assert (last["amount"], last["closingUnits"], last["orderDate"]) == (-3200.0, 290.45, ist_midnight("2024-08-02"))


def test_report_checks_every_row_and_fund_house(main_doc):
    report = main_doc["validation"]
    assert report["overall"] == "passed"
    assert report["row_level"] == {"checked_rows": 12, "failed_rows": [], "passed": True}
    checks = report["summary_level"]["declared"]["checks"]
    assert [(c["name"], c["passed"], c.get("delta")) for c in checks] == [
        # Each scheme's closing units against its rows and its market value against those units at
        # its NAV, as the schemes close, each keeping its difference.
        ("inf846k01164_closing_units_match", True, 0.0),
        ("inf846k01164_market_value_match", True, 0.0),
        ("inf846k01ch7_closing_units_match", True, 0.0),
        ("inf846k01ch7_market_value_match", True, 0.0),
        ("inf179k01608_closing_units_match", True, 0.0),
        ("inf179k01608_market_value_match", True, 0.0),
        ("inf179k01bb8_closing_units_match", True, 0.0),
        ("inf179k01bb8_market_value_match", True, 0.0),
        ("inf109k01bl4_closing_units_match", True, 0.0),
        ("inf109k01bl4_market_value_match", True, 0.0),
        ("axis_mutual_fund_invested_match", True, 0.0),
        ("axis_mutual_fund_value_match", True, 0.0),
        ("hdfc_mutual_fund_invested_match", True, 0.0),
        ("hdfc_mutual_fund_value_match", True, 0.0),
        ("icici_prudential_mutual_fund_invested_match", True, 0.0),
        ("icici_prudential_mutual_fund_value_match", True, 0.0),
        ("overall_invested_match", True, 0.0),
        ("overall_value_match", True, 0.0),
        ("txn_dates_in_period", True, None),
    ]
    assert checks[0]["note"] == ("scheme: Axis Bluechip Fund - Regular Growth (ISIN INF846K01164) "
                                 "in folio 91034567/12")
    assert checks[1]["note"] == checks[0]["note"]
    assert checks[12]["note"] == "amc: HDFC Mutual Fund" and checks[-2]["note"] == "overall portfolio"
    assert report["summary_level"]["derived"]["checks"] == []


def test_rebit_schema_drops_extensions_and_keeps_date_texts(rebit_doc):
    text = json.dumps(rebit_doc["data"])
    assert '"venra"' not in text
    data = rebit_doc["data"]
    assert data["version"] == "1.1"
    assert (data["transactions"]["startDate"], data["transactions"]["endDate"]) == ("2024-04-01", "2025-03-31")
    first = data["transactions"]["transaction"][0]
    assert (first["orderDate"], first["executionDate"]) == ("2024-04-10", "2024-04-10")
    assert len(holdings_of(rebit_doc)) == 5 and len(data["transactions"]["transaction"]) == 12


@pytest.mark.parametrize(
    "password, stated, kind",
    [
        (None, None, "password_required"),
        ("wrong", None, "incorrect_password"),
        (None, "mf-cams", "password_required"),
        ("wrong", "mf-cams", "incorrect_password"),
    ],
)
def test_password_outcomes(password, stated, kind):
    kwargs = {"password": password}
    if stated:
        kwargs["as"] = stated
    assert parse_error(USUAL_NAME, **kwargs).kind == kind


def test_summary_mismatch_fails_the_report():
    report = parse("cas_summary_mismatch.pdf")["validation"]
    assert report["overall"] == "failed"
    failed = {c["name"]: (c["declared"], c["computed"], c["delta"], c["note"])
              for c in report["summary_level"]["declared"]["checks"] if not c["passed"]}
    assert failed == {
        "hdfc_mutual_fund_value_match": (515775.53, 515770.53, 5.0, "amc: HDFC Mutual Fund"),
        "nippon_india_mutual_fund_invested_match":
            (12000.0, 0.0, 12000.0, "amc: Nippon India Mutual Fund (no parsed schemes found)"),
        # The fund house without schemes counts in the printed total only.
        "overall_invested_match": (556649.77, 544649.77, 12000.0, "overall portfolio"),
        "overall_value_match": (606882.14, 594377.14, 12505.0, "overall portfolio"),
    }


def test_unit_balance_break_warns_and_resyncs(capfd):
    report = parse("cas_balance_break.pdf")["validation"]
    assert capfd.readouterr().err == ("WARNING: Row-by-row checksum mismatch in Axis Bluechip Fund - Regular Growth. "
                                      "Computed 1222.215, Printed 1222.225. Resyncing.\n")
    assert report["overall"] == "warning"
    assert report["row_level"] == {
        "checked_rows": 12,
        "passed": False,
        "failed_rows": [{"row_index": 1, "narration": "Purchase - Instalment 4/12", "expected_balance": "1222.215",
                         "actual_balance": "1222.225", "delta": "-0.010"}],
    }


def test_unreadable_last_page_fails_the_statement_without_warnings(capfd):
    # The same balance break as above, on a page read before the bad one.
    error = parse_error("cas_unreadable_last_page.pdf")
    assert (error.kind, str(error)) == ("parse_error",
                                        "Parse Error: Extraction failed: page 3: a Form XObject draws itself")
    assert capfd.readouterr().err == ""


def test_statement_without_summary_or_investor():
    doc = parse("cas_plain_no_summary.pdf", password=None, filename="statement.pdf", modified_timestamp=1_700_000_000)
    data = doc["data"]
    assert "profile" not in data
    assert data["venra"] == {"generatedDate": 1_700_000_000, "generatedDateDerived": True}
    assert [h["amc"] for h in holdings_of(doc)] == ["ICICI Prudential Mutual Fund"]
    assert [c["name"] for c in doc["validation"]["summary_level"]["declared"]["checks"]] == [
        "inf109k01bl4_closing_units_match", "inf109k01bl4_market_value_match", "txn_dates_in_period"]
    assert doc["validation"]["overall"] == "passed"


def test_layout_that_misleads_a_careless_reading():
    doc = parse("cas_layout_faults.pdf", password=None)
    # Words painted without blank glyphs stay apart by their gaps.
    assert doc["data"]["profile"]["holders"]["holder"][0] == {
        "name": "JOHN DOE", "address": "12 MG ROAD\nBENGALURU 560001", "mobile": "+919800000002", "pan": "ABCPD1234K"}
    assert [(h["amc"], h["venra"]["schemeName"], h["venra"].get("nominees"), h["isin"], h["registrar"])
            for h in holdings_of(doc)] == [
        ("HDFC Mutual Fund", "HDFC Liquid Fund - Regular Plan - Growth", None, "INF179KB1HK0", "CAMS"),
        # The heading runs on after the page turns; nothing the new page repeats, nor the second nominee, joins the name.
        ("HDFC Mutual Fund", "HDFC Flexi Cap Fund - Regular Plan - Growth", ["Jane Doe"], "INF179K01608", "CAMS"),
    ]
    # "Axis Mutual Fund" continues a narration; it heads no fund house.
    assert [t["narration"] for t in transactions_of(doc)] == ["Switch In - From Axis Mutual Fund", "Purchase"]
    assert doc["validation"]["overall"] == "passed"


@pytest.mark.parametrize(
    "name, detected, parsed",
    [
        # Detection reads page 1's rendered text, the reader's gate the bare glyphs of pages 1 and 2.
        ("gate_folio_on_page_two.pdf", None, True),
        ("gate_needle_on_page_three.pdf", None, False),
        ("gate_words_apart.pdf", ("strong", "cas-title"), False),
        ("registrar_with_folio.pdf", ("weak", "cas-registrar"), False),  # no folio line, no scheme: refused
        ("registrar_without_folio.pdf", None, False),  # passes the gate on the name, but holds nothing
        ("not_a_cas.pdf", None, False),
    ],
)
def test_gate_and_fingerprint(name, detected, parsed):
    data = (FIXTURES / "mutual_funds" / name).read_bytes()
    if detected:
        found = venra.detect(data, filename="statement.pdf")
        assert (found["format"], found["confidence"], found["reason"]) == ("mf-cams", *detected)
    else:
        with pytest.raises(venra.VenraParseError):
            venra.detect(data, filename="statement.pdf")
    if parsed:
        assert len(holdings_of(venra.parse(data, **{"as": "mf-cams"}))) == 1
    else:
        with pytest.raises(venra.VenraParseError) as caught:
            venra.parse(data, **{"as": "mf-cams"})
        assert (caught.value.kind, str(caught.value)) == (
            "invalid_format", "Invalid Format: Not a mutual fund consolidated account statement")


def test_statement_painted_backwards_reads_the_same(main_doc):
    # Every glyph painted on its own, the page's last first, and no blank glyphs:
    # detection, the gate, the column headings and the rows read the page as it shows.
    doc = parse("cas_reversed_stream.pdf")
    assert doc["data"] == main_doc["data"]
    assert doc["validation"] == main_doc["validation"]


def test_page_printing_figures_no_table_reads_is_named():
    # After the last scheme a page lists SIP registrations in a table of its own.
    error = parse_error("cas_unread_figures.pdf")
    assert (error.kind, str(error)) == (
        "parse_error", "Parse Error: consolidated account statement: figures that no table reads on page 3, in line: "
        "Axis Bluechip Fund - Growth SIP 5,000.00 monthly from 05-Apr-2024")


def test_hostile_inputs_end_in_parse_errors():
    whole = (FIXTURES / "mutual_funds" / "cas_plain_no_summary.pdf").read_bytes()
    locked = (FIXTURES / MAIN).read_bytes()
    rng = random.Random(5)
    broken = [whole[:10], locked[:len(locked) // 2], b"%PDF-1.4\n" + bytes(rng.getrandbits(8) for _ in range(3000)),
              b"garbage"]
    for data in broken:
        for password in (None, PASSWORD):
            with pytest.raises(venra.VenraParseError):
                venra.parse(data, password=password, **{"as": "mf-cams"})
    # A cut file may still be repaired into fewer pages; either way no crash and no made-up figures.
    for n in (len(whole) // 3, len(whole) // 2, len(whole) - 40):
        try:
            doc = venra.parse(whole[:n], **{"as": "mf-cams"})
        except venra.VenraParseError:
            continue
        assert doc["data"]["type"] == "mutualfunds"


# ---- One fault each in the usual statement (fixtures/mutual_funds/make_cas_row_faults.py) ----

BLUECHIP = ("consolidated account statement, Axis Bluechip Fund - Regular Growth (ISIN INF846K01164) "
            "in folio 91034567/12")


@pytest.mark.parametrize(
    "name, message",
    [
        # Read as nothing, the amount used to become 0 under "passed".
        ("cas_amount_letter_o.pdf", "unreadable Amount '4,99O.75' in the line "
                                    "'10-May-2024 Purchase - Instalment 4/12 4,99O.75 109.870 45.5060 1,222.215'"),
        # The closing line's market value used to become 0 on the holding.
        ("cas_closing_value_letter_o.pdf", "unreadable Market Value '56,39O.12' in the closing line "
                                           "'Closing Unit Balance: 922.215 NAV on 31-Mar-2025: INR 47.1234 "
                                           "Total Cost Value: 45,000.00 Market Value on 31-Mar-2025: INR 56,39O.12'"),
        # Without a heading no row could be placed, and none was read under "passed".
        ("cas_no_heading_row.pdf", "a dated row that no column heading places in the line "
                                   "'10-Apr-2024 Purchase - Instalment 3/12 4,999.75 112.345 44.5035 1,112.345'"),
    ],
)
def test_rows_that_cannot_be_read_are_named(name, message):
    error = parse_error(name)
    assert (error.kind, str(error)) == ("parse_error", f"Parse Error: {BLUECHIP}: {message}")


def failed_checks(doc):
    return [(c["name"], c.get("declared"), c["computed"], c["note"])
            for c in doc["validation"]["summary_level"]["declared"]["checks"] if not c["passed"]]


BLUECHIP_NOTE = "scheme: " + BLUECHIP.split(", ", 1)[1]


@pytest.mark.parametrize("name, failed", [
    # 7 units more than the rows reach, and 329.86 more than the market value printed beside them.
    ("cas_closing_units_off.pdf", [("inf846k01164_closing_units_match", 929.215, 922.215, BLUECHIP_NOTE),
                                   ("inf846k01164_market_value_match", 43457.91, 43787.77, BLUECHIP_NOTE)]),
    # One in the last place: the closing line repeats the last row's balance, so this is no rounding;
    # at the NAV it moves the market value by less than a rupee.
    ("cas_closing_units_off_last_place.pdf",
     [("inf846k01164_closing_units_match", 922.216, 922.215, BLUECHIP_NOTE)]),
    # The last row prints no balance: the rows' units add up to 290.450, and 0.004 more used to pass as
    # rounding, where the closing line's three places leave none.
    ("cas_closing_units_off_unprinted_balance.pdf",
     [("inf109k01bl4_closing_units_match", 290.454, 290.45,
       "scheme: ICICI Prudential Bluechip Fund - Growth (ISIN INF109K01BL4) in folio 4455667/22")]),
    # The market value raised by 1,000.00, the summary with it: the units at the NAV no longer give it.
    ("cas_market_value_raised.pdf", [("inf846k01164_market_value_match", 44457.91, 43457.91, BLUECHIP_NOTE)]),
])
def test_closing_figures_that_disagree_fail_the_scheme(name, failed):
    for schema in (None, "rebit"):
        doc = parse(name, schema=schema)
        assert doc["validation"]["overall"] == "failed"
        assert failed_checks(doc) == failed


def test_market_value_rounded_for_print_passes_with_its_difference():
    # 45,262.055 units at a NAV of 1,795.432449 printed as 1795.4324: the value the registrar printed is 2.22
    # above the printed figures' product, within the 3.17 their rounding can hide. It used to fail.
    doc = parse("cas_high_nav_rounded.pdf")
    assert doc["validation"]["overall"] == "passed"
    checks = {c["name"]: c for c in doc["validation"]["summary_level"]["declared"]["checks"]}
    flexi_cap = checks["inf179k01608_market_value_match"]
    assert (flexi_cap["passed"], flexi_cap["declared"], flexi_cap["computed"], flexi_cap["delta"]) == \
        (True, 81264962.26, 81264960.04, 2.22)
    # Every scheme's check keeps its difference, passed or not.
    assert [c["delta"] for name, c in checks.items() if name.endswith("_market_value_match")] == [0.0, 0.0, 2.22, 0.0, 0.0]


def test_scheme_without_closing_line_keeps_its_rows_and_fails(main_doc):
    doc = parse("cas_missing_closing_line.pdf")
    # The next scheme's heading closes it: each scheme keeps its own rows and heading.
    assert transactions_of(doc) == transactions_of(main_doc)
    assert holdings_of(doc) == holdings_of(main_doc)[1:]
    assert doc["validation"]["row_level"]["passed"]
    assert failed_checks(doc)[0] == ("inf846k01164_closing_units_match", None, 922.215,
                                     "scheme: " + BLUECHIP.split(", ", 1)[1] + " (no closing unit balance line)")
    assert doc["validation"]["overall"] == "failed"


def test_faults_read_whole(main_doc):
    # The description's last glyph stands in the Amount column: it used to read as the amount 2.
    rows = transactions_of(parse("cas_description_into_amount.pdf"))
    assert (rows[1]["narration"], rows[1]["amount"]) == ("Purchase Systematic Investment Plan Inst 4/12", 4999.75)
    assert rows[2:] == transactions_of(main_doc)[2:]

    # Its last word stands in the Amount column a word gap before the amount: the amount used to be unreadable.
    doc = parse("cas_description_words_in_amount.pdf")
    rows = transactions_of(doc)
    assert (rows[1]["narration"], rows[1]["amount"]) == ("Purchase Systematic Investment Plan Inst 4/12 NACH", 4999.75)
    assert rows[2:] == transactions_of(main_doc)[2:]
    assert doc["validation"]["overall"] == "passed"

    # The name crosses x = 200 at word gaps; it used to be cut at "Subrahm".
    doc = parse("cas_long_investor_name.pdf")
    assert doc["data"]["profile"]["holders"]["holder"][0]["name"] == "Venkatasubramanian Ramakrishnan Subrahmanyam"
    assert doc["data"]["profile"]["holders"]["holder"][0]["address"] == \
        main_doc["data"]["profile"]["holders"]["holder"][0]["address"]

    # The TDS line's amount used to join the payout's narration and vanish.
    doc = parse("cas_undated_tds_line.pdf")
    rows = transactions_of(doc)
    payout = next(i for i, r in enumerate(rows) if r["narration"].startswith("Div. Paid"))
    assert rows[:payout + 1] + rows[payout + 2:] == transactions_of(main_doc)
    assert rows[payout + 1] == {
        "amount": 12.5, "closingUnits": 0.0, "lienUnits": 0.0, "nav": 0.0, "isin": "INF179K01BB8",
        "narration": "*** TDS on IDCW ***", "type": "OTHERS",
        "orderDate": ist_midnight("2024-12-20"), "executionDate": ist_midnight("2024-12-20"),
        "venra": {"units": 0.0, "fees": 0.0, "transactionCategory": "TDS_TAX", "folioNo": "7654321/01"},
    }
    assert doc["validation"]["overall"] == "passed"


# ---- Layouts a little apart from the usual (fixtures/mutual_funds/make_cas_layouts.py) ----

def without_folios(items):
    return [{k: v for k, v in item.items() if k != "folioNo"} for item in items]


@pytest.mark.parametrize("name, summary", [
    # Cost and market value wrapped onto the line below: every scheme used to get 0 for both, under "passed".
    ("cas_closing_figures_wrapped.pdf", False),
    # "Closing Unit Balance :" used to close no scheme: "failed" with no holdings, or refused without a summary.
    ("cas_labels_blank_before_colon.pdf", True),
    ("cas_labels_blank_before_colon_no_summary.pdf", False),
    # "Amount (INR)" and "NAV (INR)" used to move every figure one column along.
    ("cas_headings_with_units.pdf", True),
    # The folio's "(contd.)" banner used to open a new folio and drop the open scheme.
    ("cas_folio_banner_continued.pdf", True),
    # "Grand Total" used to leave the summary open over the next fund house.
    ("cas_summary_grand_total.pdf", True),
])
def test_layouts_read_as_the_usual_statement(name, summary, main_doc):
    doc = parse(name)
    assert holdings_of(doc) == holdings_of(main_doc)
    assert transactions_of(doc) == transactions_of(main_doc)
    assert doc["validation"]["overall"] == "passed"
    if summary:
        assert doc["validation"] == main_doc["validation"]


def test_folio_numbers_are_read_whole():
    # "10007010 / 11" and "10007010 / 12" used to become one folio "10007010".
    doc = parse("cas_folio_blanks_around_slash.pdf")
    folios = [h["folioNo"] for h in holdings_of(doc)]
    assert folios[2:4] == ["10007010 / 11", "10007010 / 12"]
    assert {t["venra"]["folioNo"] for t in transactions_of(doc)} >= {"10007010 / 11", "10007010 / 12"}
    assert doc["validation"]["overall"] == "passed"


def test_information_lines_go_on_the_narration_above(main_doc):
    # Their figures stand inside their own text; such lines used to be refused.
    doc = parse("cas_information_lines.pdf")
    rows, usual = transactions_of(doc), transactions_of(main_doc)
    sip = next(i for i, r in enumerate(usual) if r["narration"] == "Purchase SIP through NACH")
    assert rows[sip]["narration"] == ("Purchase SIP through NACH *** SIP Registered 5,000.00 p.m. instalment 12/60 *** "
                                      "Registered SIP: 05-Jan-2024 to 05-Dec-2028, 5,000.00")
    assert rows[:sip] + rows[sip + 1:] == usual[:sip] + usual[sip + 1:]
    assert doc["validation"] == main_doc["validation"]


# ---- Whose folio is whose (fixtures/mutual_funds/make_cas_holders.py) ----

@pytest.mark.parametrize("name, pan", [
    # A minor's folio listed first, the investor its guardian: the profile used to carry the child's PAN.
    ("cas_minor_folio_first.pdf", "ABCPR1234K"),
    # Only the minor's folio: no PAN rather than the child's.
    ("cas_guardian_only.pdf", None),
])
def test_profile_pan_is_the_investors_own(name, pan, main_doc):
    for schema in (None, "rebit"):
        doc = parse(name, schema=schema)
        assert doc["data"]["profile"]["holders"]["holder"][0].get("pan") == pan
        assert doc["validation"]["overall"] == "passed"
    doc = parse(name)
    holdings = holdings_of(doc)
    assert (holdings[0]["folioNo"], holdings[0]["venra"]["schemeName"]) == \
        ("91088888/01", "Axis Midcap Fund - Regular Growth")
    if pan:
        # The names above the folios' headings are no part of the schemes.
        assert holdings[1:] == holdings_of(main_doc)
        assert transactions_of(doc)[1:] == transactions_of(main_doc)


def test_profile_pan_of_initials_printed_two_ways(main_doc):
    # Page 1 prints "K. S. NARAYANAN", each folio's holder line "K S NARAYANAN": the folios are his, and
    # the profile used to carry no PAN.
    doc = parse("cas_holder_initials_punctuated.pdf")
    holder = doc["data"]["profile"]["holders"]["holder"][0]
    assert (holder["name"], holder.get("pan")) == ("K. S. NARAYANAN", "ABCPR1234K")
    assert holdings_of(doc) == holdings_of(main_doc)
    assert doc["validation"]["overall"] == "passed"


@pytest.mark.parametrize("name", [
    # The whole statement used to be refused: "figures that no table reads on page 2, in line: Date: 2024.05.01
    # 10:20:30 +05'30'".
    "cas_signed_last_page_foot.pdf",
    "cas_signed_page_one_top.pdf",
    # Between two rows of a scheme that goes on over the page.
    "cas_signed_inside_scheme.pdf",
])
def test_signature_stamp_drawn_on_the_page_is_no_part_of_the_statement(name, main_doc):
    doc = parse(name)
    assert doc["data"] == main_doc["data"]
    assert doc["validation"] == main_doc["validation"]


def test_contact_lines_are_no_address(main_doc):
    # "Phone Res:" and "E-mail:" used to become the address's third and fourth lines.
    doc = parse("cas_contact_lines.pdf")
    assert doc["data"]["profile"] == main_doc["data"]["profile"]
