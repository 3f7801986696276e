import pytest

import venra


@pytest.mark.parametrize(
    "name, password, kind",
    [
        ("enc-aes-128.pdf", None, "password_required"),
        ("enc-aes-256.pdf", "wrong", "incorrect_password"),
        ("enc-rc4-40.pdf", "", "incorrect_password"),
        ("statement.pdf", "user-pw", "incorrect_password"),  # a password for an unlocked file
        ("enc-rc4-128.pdf", "user-pw", "unrecognized_format"),  # opens; no format claims it
        # The right password followed by U+0000 is another password, not a shorter one.
        ("enc-rc4-128.pdf", "user-pw\0junk", "incorrect_password"),
        ("enc-aes-128.pdf", "user-pw\0", "incorrect_password"),
        ("owner-only.pdf", None, "unrecognized_format"),  # opens without a password
    ],
)
def test_detect_reports_the_password_outcome(fixture_bytes, name, password, kind):
    with pytest.raises(venra.VenraParseError) as raised:
        venra.detect(fixture_bytes("pdf/" + name), password=password)
    assert raised.value.kind == kind
