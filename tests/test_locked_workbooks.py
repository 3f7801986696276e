"""Password-protected xls: one under the default password that spreadsheet
programs write for protected sheets reads as the plain workbook does; any
other is refused as locked. Fixtures: tests/fixtures/workbook/make_locked_workbooks.py."""
import pytest

import venra

PLAIN = "banks/Acct_Statement_XXXXXXXX6789_15042024.xls"
CANNOT_DETECT = "Failed to open workbook: Cannot detect file format"
SAVE_WITHOUT = ": open it in a spreadsheet program with its password and save a copy without one"


@pytest.mark.parametrize("name", ["hdfc_default_password_rc4.xls", "hdfc_default_password_cryptoapi.xls",
                                  "hdfc_default_password_cryptoapi_40.xls"])
def test_default_password_reads_as_the_plain_workbook(fixture_bytes, name):
    plain = venra.parse(fixture_bytes(PLAIN))
    locked = venra.parse(fixture_bytes("workbook/" + name))
    assert (locked["format"], locked["data"], locked["validation"]) == (plain["format"], plain["data"],
                                                                         plain["validation"])


@pytest.mark.parametrize(
    "name, how",
    [
        ("workbook/hdfc_password_rc4.xls", ""),
        ("workbook/hdfc_password_cryptoapi.xls", ""),
        ("workbook/encrypted_lo.xls", ""),  # the office suite's own, under "secret"
        ("workbook/encrypted.xls", ""),     # a FILEPASS whose verifier no password opens
        ("workbook/encrypted_lo.ods", ""),
        ("workbook/hdfc_xor.xls", " (the older XOR obfuscation, which venra does not read)"),
    ],
)
def test_any_other_password_is_refused_as_locked(fixture_bytes, name, how):
    words = CANNOT_DETECT + "; this workbook is locked with a password" + how + SAVE_WITHOUT
    container = "zip" if name.endswith(".ods") else "ole2"
    for stated, expected in [(None, ("unrecognized_format", f"Unrecognized statement format ({container} file): "
                                     + words)),
                             ("ba-hdfc", ("invalid_format", "Invalid Format: " + words))]:
        with pytest.raises(venra.VenraParseError) as raised:
            venra.parse(fixture_bytes(name), None, None, None, stated)
        assert (raised.value.kind, str(raised.value)) == expected


def test_an_encrypted_package_is_refused_as_locked(fixture_bytes):
    with pytest.raises(venra.VenraParseError) as raised:
        venra.parse(fixture_bytes("workbook/encrypted_package.xlsx"))
    assert (raised.value.kind, str(raised.value)) == (
        "unrecognized_format",
        "Unrecognized statement format (ole2 file): " + CANNOT_DETECT
        + "; this office document is locked with a password" + SAVE_WITHOUT)
