"""Forex card rate sheets: PDFs whose table is read from word positions. The
fixtures are drawn by fixtures/rates/make_rate_sheets.py."""

import calendar
import datetime
import random

import pytest

import venra

FORMAT = "rt-sbi-forex-card"
MAIN = "rates/sbi_forex_card_rates.pdf"
PASSWORD = "forex-2024"
COLUMNS = ["tt_buy", "tt_sell", "bill_buy", "bill_sell", "forex_card_buy", "forex_card_sell"]


def ist_midnight(day):
    d = datetime.date.fromisoformat(day)
    return calendar.timegm(d.timetuple()) - 19800


def parse(fixture_bytes, name, **kwargs):
    return venra.parse(fixture_bytes(name), **kwargs)


def parse_error(fixture_bytes, name, **kwargs):
    kwargs.setdefault("as", FORMAT)
    with pytest.raises(venra.VenraParseError) as caught:
        parse(fixture_bytes, name, **kwargs)
    return caught.value


def test_main_sheet_read_end_to_end(fixture_bytes):
    # A modification time fills no date: the sheet has no metadata block.
    doc = parse(fixture_bytes, MAIN, filename="sbi_forex_card_rates.pdf", modified_timestamp=1_700_000_000)
    assert set(doc["data"]) == {"columns", "currencies", "date", "publishedAt"}
    assert (doc["format"], doc["category"], doc["schema"]) == (FORMAT, "reference_rates", "venra")
    assert doc["detection"]["reason"] == "sbi-forex-card-rates"
    data = doc["data"]
    # DATE 02/01/2024 is 2 January because the PDF was created that day; TIME
    # 10:15 AM is India time.
    assert data["date"] == ist_midnight("2024-01-02") == calendar.timegm((2024, 1, 1, 18, 30, 0))
    assert data["publishedAt"] == calendar.timegm((2024, 1, 2, 4, 45, 0))
    assert data["columns"] == COLUMNS
    assert "figuresMatchedByOrder" not in data
    assert [c["currency"] for c in data["currencies"]] == ["USD", "EUR", "GBP", "JPY", "KRW", "CHF"]
    assert data["currencies"][0] == {
        "currency": "USD",
        "name": "UNITED STATES DOLLAR",
        "unit": 1,
        "rates": dict(zip(COLUMNS, [82.85, 83.70, 82.80, 83.75, 82.60, 84.10])),
    }
    jpy = data["currencies"][3]
    # Quoted per 100 units, and its 0.00 FOREX CARD BUY figure is no rate.
    assert jpy["unit"] == 100 and "forex_card_buy" not in jpy["rates"] and jpy["rates"]["tt_buy"] == 58.20
    assert data["currencies"][4]["unit"] == 100
    # A bare code left of the table is a currency too.
    assert data["currencies"][5]["name"] == "SWISS FRANC" and data["currencies"][5]["rates"]["forex_card_sell"] == 97.95
    assert doc["validation"] == {
        "overall": "passed",
        "row_level": {"checked_rows": 0, "failed_rows": [], "passed": True},
        "summary_level": {
            "declared": {"checks": [], "passed": True},
            "derived": {"checks": [], "passed": True},
            "passed": True,
        },
    }


@pytest.mark.parametrize("schema", ["rebit", "REBIT", "Rebit"])
def test_rebit_schema_cannot_hold_a_rate_sheet(fixture_bytes, schema):
    error = parse_error(fixture_bytes, MAIN, schema=schema)
    assert error.kind == "schema_unsupported"
    assert str(error) == "The rebit schema cannot represent a reference rate sheet"


@pytest.mark.parametrize(
    "name, changed",
    [
        # Rate table on page 2: date from page 1, everything else from page 2.
        ("rates/rates_table_on_page_two.pdf", {}),
        # No TIME: the key is left out, never null.
        ("rates/rates_no_time.pdf", {"publishedAt": None}),
        # One row printed askew, two figures under TT BUY: every row by order.
        ("rates/rates_shifted_row.pdf", {"figuresMatchedByOrder": True}),
        # A 12-hour clock has no 25 or 13 o'clock: no time rather than a made-up one.
        ("rates/rates_time_25_pm.pdf", {"publishedAt": None}),
        ("rates/rates_time_13_am.pdf", {"publishedAt": None}),
        # "DATE", ":", "15-04-2024" and "TIME", ":", "4:30", "PM" drawn as words of their own.
        ("rates/rates_labels_as_words.pdf", {"date": ist_midnight("2024-04-15"),
                                             "publishedAt": ist_midnight("2024-04-15") + 16 * 3600 + 30 * 60}),
        # Dates with the month's name used to be refused as unreadable.
        *[(f"rates/rates_date_month_{shape}.pdf", {"date": ist_midnight("2024-04-15"),
                                                   "publishedAt": ist_midnight("2024-04-15") + 10 * 3600 + 15 * 60})
          for shape in ("abbreviated", "blanks", "name_first")],
        # The code column left of the names: its rows used to be refused.
        ("rates/rates_code_before_name.pdf", {}),
        # Every glyph painted on its own, the page's last first: the words are those the page shows.
        ("rates/rates_reversed_stream.pdf", {}),
        # The reference-rate sentence wrapped over three lines used to leave the sheet with no table.
        ("rates/rates_reference_wrapped.pdf", {}),
        # Each code set 2 before its first figure: its row used to be refused.
        ("rates/rates_code_close_to_figures.pdf", {}),
        # Times to the second: 03:40:30 PM used to give 03:40, and DATE and TIME in one text run no time.
        ("rates/rates_time_seconds.pdf", {"publishedAt": ist_midnight("2024-01-02") + 15 * 3600 + 40 * 60 + 30}),
        ("rates/rates_date_time_one_run.pdf", {"publishedAt": ist_midnight("2024-01-02") + 10 * 3600 + 15 * 60 + 20}),
        # A signature stamp's "Date: 2024.05.01 10:20:30 +05'30'" above the DATE line used to be read as the
        # sheet's date and refused as unreadable.
        ("rates/rates_signed_above_date.pdf", {}),
    ],
)
def test_sheet_variants(fixture_bytes, name, changed):
    main = parse(fixture_bytes, MAIN)["data"]
    data = parse(fixture_bytes, name, **{"as": FORMAT})["data"]
    expected = dict(main)
    for key, value in changed.items():
        if value is None:
            expected.pop(key)
        else:
            expected[key] = value
    assert data == expected


def test_sheet_painted_backwards_is_detected(fixture_bytes):
    # Detection reads page 1's lines as placed, not the order the glyphs were painted in.
    found = venra.detect(fixture_bytes("rates/rates_reversed_stream.pdf"))
    assert (found["format"], found["reason"]) == (FORMAT, "sbi-forex-card-rates")


AED = {"currency": "AED", "name": "UAE DIRHAM", "unit": 1,
       "rates": dict(zip(COLUMNS, [22.50, 22.85, 22.48, 22.88, 22.40, 23.00]))}


@pytest.mark.parametrize(
    "name, more",
    [
        # Four rows on page 1, six carried to page 2 under no heading row.
        ("rates/rates_rows_over_pages.pdf", ["AUD", "SGD", "AED", "CAD"]),
        # Names and the note set without blank glyphs: UAE, YEN, FOR and ARE are no codes.
        ("rates/rates_unspaced_words.pdf", ["AED"]),
        ("rates/rates_unspaced_bare_codes.pdf", ["AED"]),
    ],
)
def test_every_printed_row_is_read(fixture_bytes, name, more):
    main = parse(fixture_bytes, MAIN)["data"]
    data = parse(fixture_bytes, name)["data"]
    assert data["columns"] == COLUMNS and "figuresMatchedByOrder" not in data
    assert data["currencies"][:6] == main["currencies"]
    assert [c["currency"] for c in data["currencies"][6:]] == more
    assert AED in data["currencies"]


IDR = {"currency": "IDR", "name": "INDONESIAN RUPIAH", "unit": 100,
       "rates": dict(zip(COLUMNS, [0.52, 0.55, 0.51, 0.56, 0.50, 0.57]))}


@pytest.mark.parametrize("name", [
    # Codes named without brackets, in one bracket, before "ETC.", and "PER 100 UNITS": JPY, KRW and IDR used to
    # get unit 1 under "passed", their rates read a hundred times too large, or the wording was refused.
    "rates/rates_per_hundred_unbracketed.pdf",
    "rates/rates_per_hundred_one_bracket.pdf",
    "rates/rates_per_hundred_after_etc.pdf",
    "rates/rates_per_hundred_per_units.pdf",
])
def test_every_code_the_per_hundred_sentence_names_is_per_hundred(fixture_bytes, name):
    main = parse(fixture_bytes, MAIN)
    doc = parse(fixture_bytes, name)
    assert doc["data"]["currencies"] == main["data"]["currencies"] + [IDR]
    assert doc["validation"]["overall"] == "passed"


@pytest.mark.parametrize("name, per_hundred", [
    # "NONE ARE QUOTED IN TERMS OF 100 FC UNITS" under the table or above it: every rate per unit, as it read
    # before it came to be refused.
    ("rates/rates_per_hundred_none_below.pdf", set()),
    ("rates/rates_per_hundred_none_above.pdf", set()),
    # "ALL RATES ARE PER UNIT OF FOREIGN CURRENCY" alone used to be refused.
    ("rates/rates_per_unit_only.pdf", set()),
    # "USD AND OTHER RATES ARE PER UNIT, EXCEPT ... (JPY) AND ... (KRW) WHICH ARE QUOTED ...": USD got unit 100.
    ("rates/rates_per_unit_except.pdf", {"JPY", "KRW"}),
    # A starred note without a full stop names USD for its mark-up, above the note naming JPY and KRW: USD got
    # unit 100.
    ("rates/rates_per_hundred_starred_notes.pdf", {"JPY", "KRW"}),
    ("rates/rates_per_hundred_starred_notes_bare.pdf", {"JPY", "KRW"}),
])
def test_what_the_sentence_says_of_each_code(fixture_bytes, name, per_hundred):
    main = parse(fixture_bytes, MAIN)["data"]
    doc = parse(fixture_bytes, name)
    assert doc["data"]["currencies"] == [dict(c, unit=100 if c["currency"] in per_hundred else 1)
                                         for c in main["currencies"]]
    assert doc["validation"]["overall"] == "passed"


def without(currency, *keys):
    return dict(currency, rates={k: v for k, v in currency["rates"].items() if k not in keys})


def test_rates_not_offered_are_absent(fixture_bytes):
    # Cells printed empty, "-" and "N.A.", and a row with no rate, used to refuse the sheet.
    main = parse(fixture_bytes, MAIN)["data"]
    doc = parse(fixture_bytes, "rates/rates_not_offered.pdf")
    assert doc["validation"]["overall"] == "passed"
    data = doc["data"]
    assert data["currencies"][:6] == main["currencies"] and "figuresMatchedByOrder" not in data
    assert data["currencies"][6:] == [
        {"currency": "CNY", "name": "CHINESE YUAN", "unit": 1,
         "rates": {"tt_buy": 11.40, "forex_card_buy": 11.30, "forex_card_sell": 11.85}},
        {"currency": "THB", "name": "THAI BAHT", "unit": 1, "rates": {}},
    ]


@pytest.mark.parametrize("name, row, missing", [
    # A dash under TT SELL: EUR has no TT SELL rate; it used to refuse the sheet.
    ("rates/rates_dash_in_row.pdf", 1, ["tt_sell"]),
    # SGD's FOREX CARD SELL cell left empty on page 2, under page 1's columns; it used to refuse the sheet.
    ("rates/rates_rows_over_pages_short_row.pdf", 7, ["forex_card_sell"]),
])
def test_a_cell_not_offered_leaves_its_rate_out(fixture_bytes, name, row, missing):
    full = parse(fixture_bytes, "rates/rates_rows_over_pages.pdf")["data"]["currencies"]
    data = parse(fixture_bytes, name, **{"as": FORMAT})["data"]
    want = [without(c, *missing) if i == row else c for i, c in enumerate(full[:len(data["currencies"])])]
    assert data["currencies"] == want and "figuresMatchedByOrder" not in data


def test_marks_hold_their_cells_when_rows_go_by_order(fixture_bytes):
    data = parse(fixture_bytes, "rates/rates_not_offered_in_order.pdf")["data"]
    assert data["figuresMatchedByOrder"] is True
    assert data["currencies"][-1] == {"currency": "CNY", "name": "CHINESE YUAN", "unit": 1,
                                      "rates": {"tt_buy": 11.40, "bill_sell": 11.76}}


def test_first_row_close_under_the_headings(fixture_bytes):
    # 9 below the headings: its figures are no heading, CURRENCY is no part of its name.
    main = parse(fixture_bytes, MAIN)["data"]
    data = parse(fixture_bytes, "rates/rates_first_row_close.pdf")["data"]
    assert data["columns"] == COLUMNS[:4] and "figuresMatchedByOrder" not in data
    assert data["currencies"] == [
        dict(c, rates={k: v for k, v in c["rates"].items() if k in COLUMNS[:4]}) for c in main["currencies"]
    ]


def test_headings_that_run_together_are_read_in_drawing_order(fixture_bytes):
    data = parse(fixture_bytes, "rates/rates_touching_headings.pdf")["data"]
    assert data["columns"] == ["tt_buy", "tt_sell", "bill_buy", "bill_sell"]
    assert data["figuresMatchedByOrder"] is True
    assert data["currencies"][1]["rates"] == {"tt_buy": 90.40, "tt_sell": 91.45, "bill_buy": 90.35, "bill_sell": 91.50}


@pytest.mark.parametrize(
    "name, day",
    [
        ("rates/rates_date_created_apr.pdf", "2024-04-03"),  # 03/04/2024, created 3 April
        ("rates/rates_date_created_mar.pdf", "2024-03-04"),  # 03/04/2024, created 4 March
        ("rates/rates_date_dashes.pdf", "2024-04-03"),       # 03-04-2024: dashes put the day first
        ("rates/rates_date_month_first.pdf", "2024-01-13"),  # 01/13/2024: only one order is a day
    ],
)
def test_day_and_month_settled(fixture_bytes, name, day):
    data = parse(fixture_bytes, name, **{"as": FORMAT})["data"]
    assert data["date"] == ist_midnight(day)
    assert data["publishedAt"] == ist_midnight(day) + 10 * 3600 + 15 * 60


@pytest.mark.parametrize(
    "name, kind, message",
    [
        ("rates/rates_shapes_only.pdf", "invalid_format",
         "No text layer: every page of this PDF is drawn as shapes or images, with no text to read, "
         "so it cannot be read as an SBI forex card rate sheet without OCR"),
        # The title must be on page 1, even when page 2 carries the whole sheet.
        ("rates/rates_title_on_page_two.pdf", "invalid_format",
         "Not an SBI forex card rate sheet: no rate card title found"),
        ("rates/rates_no_title.pdf", "invalid_format", "Not an SBI forex card rate sheet: no rate card title found"),
        ("rates/rates_date_missing.pdf", "parse_error", "SBI forex card rate sheet prints no date"),
        ("rates/rates_date_mixed.pdf", "parse_error",
         "SBI forex card rate sheet prints an unreadable date: '03-04/2024'"),
        ("rates/rates_date_not_real.pdf", "parse_error",
         "SBI forex card rate sheet prints a date that is not a real day"),
        # Nothing settles 3 April against 4 March: no guess.
        ("rates/rates_date_undecided.pdf", "parse_error",
         "SBI forex card rate sheet prints '03/04/2024', which is 2024-04-03 or 2024-03-04 "
         "and nothing in the file says which"),
        ("rates/rates_no_table.pdf", "parse_error", "SBI forex card rate sheet has no reference rates table"),
        ("rates/rates_no_per_hundred.pdf", "parse_error",
         "SBI forex card rate sheet does not say which currencies are quoted per hundred units"),
        # Names where codes belong: never unit 1 for a currency quoted per hundred.
        ("rates/rates_per_hundred_names.pdf", "parse_error",
         "SBI forex card rate sheet quotes some currencies per hundred units without codes that can be told: "
         "'RATES FOR JAPANESE YEN ARE QUOTED IN TERMS OF 100 FC UNITS'"),
        ("rates/rates_per_thousand.pdf", "parse_error",
         "SBI forex card rate sheet quotes some currencies per 1000 units, which is not a size this reads"),
        # A figure more than there are columns: two under FOREX CARD SELL, and seven by order.
        ("rates/rates_row_extra_figure.pdf", "parse_error",
         "SBI forex card rate sheet prints 7 EUR figures across 6 columns"),
        ("rates/rates_no_currencies.pdf", "parse_error", "SBI forex card rate sheet quotes no currencies"),
        # Bare codes set outside page 1's code column on page 2: their rows are named, not lost.
        ("rates/rates_rows_over_pages_codes_moved.pdf", "parse_error",
         "SBI forex card rate sheet prints figures in no currency row on page 2: "
         "'KOREAN WON KRW 6.25 6.55 6.24 6.56 6.10 6.70'"),
        # Page 2 heads its rows with a heading that reads as no rate column: refused, not
        # passed over with its rows.
        ("rates/rates_rows_over_pages_bad_headings.pdf", "parse_error",
         "Could not place the column headings on this SBI forex card rate sheet; read 'forex_card_rate' as one heading"),
        # Page 2 quotes another product under other keys: the table ends, its figures are named.
        ("rates/rates_other_table_after.pdf", "parse_error",
         "SBI forex card rate sheet prints figures in no rate table on page 2: "
         "'UNITED STATES DOLLAR USD/INR 82.85 83.70 82.80 83.75'"),
        # Two days' sheets merged into one file used to read as the first day's sheet with every currency
        # twice, the second day's rates filed under the first day.
        ("rates/rates_two_days_merged.pdf", "parse_error",
         "SBI forex card rate sheet holds a second sheet on page 2, dated '03/01/2024' where page 1 is dated "
         "2024-01-02: pass each day's sheet as a file of its own"),
        ("rates/rates_currency_twice.pdf", "parse_error",
         "SBI forex card rate sheet lists USD twice, on page 1, each time at its own rates"),
    ],
)
def test_refusals(fixture_bytes, name, kind, message):
    error = parse_error(fixture_bytes, name)
    assert error.kind == kind
    prefix = "Invalid Format: " if kind == "invalid_format" else "Parse Error: "
    assert str(error) == prefix + message


@pytest.mark.parametrize(
    "name, reason, confidence",
    [
        (MAIN, "sbi-forex-card-rates", "strong"),
        ("rates/rates_bare_codes.pdf", "sbi-forex-card-title", "weak"),
    ],
)
def test_detection(fixture_bytes, name, reason, confidence):
    found = venra.detect(fixture_bytes(name))
    assert (found["format"], found["reason"], found["confidence"]) == (FORMAT, reason, confidence)


def test_detection_passes_over_other_pdfs(fixture_bytes):
    with pytest.raises(venra.VenraParseError) as caught:
        venra.detect(fixture_bytes("sbi/not_sbi.pdf"))
    assert caught.value.kind == "unrecognized_format"


def test_locked_sheet(fixture_bytes):
    with pytest.raises(venra.VenraParseError) as caught:
        venra.detect(fixture_bytes("rates/rates_locked.pdf"))
    assert caught.value.kind == "password_required"
    assert parse_error(fixture_bytes, "rates/rates_locked.pdf").kind == "password_required"
    doc = parse(fixture_bytes, "rates/rates_locked.pdf", password=PASSWORD)
    assert doc["format"] == FORMAT and doc["data"] == parse(fixture_bytes, MAIN)["data"]


def test_hostile_input_ends_in_parse_errors(fixture_bytes):
    whole = fixture_bytes(MAIN)
    for cut in (0, 8, 100, len(whole) // 2, len(whole) - 40):
        with pytest.raises(venra.VenraParseError):
            venra.parse(whole[:cut], **{"as": FORMAT})
    with pytest.raises(venra.VenraParseError):
        venra.parse(b"%PDF-1.4\n" + bytes(range(256)) * 40, **{"as": FORMAT})
    # Another bank's PDF stated as a rate sheet is refused, not read as empty.
    with pytest.raises(venra.VenraParseError) as caught:
        venra.parse(fixture_bytes("sbi/not_sbi.pdf"), **{"as": FORMAT})
    assert caught.value.kind == "invalid_format"


def test_damaged_sheets_parse_or_fail_cleanly(fixture_bytes):
    whole = fixture_bytes(MAIN)
    rng = random.Random(7)
    for _ in range(150):
        damaged = bytearray(whole)
        for _ in range(rng.randint(1, 6)):
            damaged[rng.randrange(len(damaged))] = rng.randrange(256)
        try:
            doc = venra.parse(bytes(damaged), **{"as": FORMAT})
        except venra.VenraParseError:
            continue
        assert doc["data"]["currencies"]
