import venra


def test_version():
    assert venra.version() == "0.8.1"
