# Type hints for the venra extension module: what editors and type checkers
# see of its four functions and its exception. The wheel installs this file
# as the stub package venra-stubs, where both mypy and pyright look for it.
from typing import Any, Dict, List, Optional, SupportsIndex, overload

class VenraParseError(Exception):
    """Raised when a statement cannot be read or identified."""

    # The error kind: "invalid_format", "parse_error", "password_required", ...
    kind: str
    # The format id the file name suggests, or None.
    format: Optional[str]

# "as", the stated format id, is a Python keyword: it goes by position, or in
# a keyword dictionary, parse(data, **{"as": "cc-icici"}). A checker matches
# such a dictionary against every keyword parameter left unnamed, so the first
# two forms take only text keywords (and the timestamp when it is named); the
# module accepts no other keyword, so a misspelt one matches no form.
@overload
def parse(
    bytes: bytes,
    password: Optional[str] = None,
    filename: Optional[str] = None,
    *,
    schema: Optional[str] = None,
) -> Dict[str, Any]:
    """Parses a statement, working out what it is.

    Returns a dict with `format`, `category`, `institution`, `detection`,
    `validation` and `data`. Raises `VenraParseError` if the file cannot be
    read or is not a statement we recognise."""

@overload
def parse(
    bytes: bytes,
    password: Optional[str] = None,
    filename: Optional[str] = None,
    *,
    modified_timestamp: SupportsIndex,
    schema: Optional[str] = None,
) -> Dict[str, Any]: ...
@overload
def parse(
    bytes: bytes,
    password: Optional[str],
    filename: Optional[str],
    modified_timestamp: Optional[SupportsIndex],
    as_: Optional[str],
    /,
    schema: Optional[str] = None,
) -> Dict[str, Any]: ...
@overload
def parse(
    bytes: bytes,
    password: Optional[str] = None,
    filename: Optional[str] = None,
    modified_timestamp: Optional[SupportsIndex] = None,
    *,
    schema: Optional[str] = None,
) -> Dict[str, Any]: ...

def detect(
    bytes: bytes,
    password: Optional[str] = None,
    filename: Optional[str] = None,
    modified_timestamp: Optional[SupportsIndex] = None,
) -> Dict[str, Any]:
    """Reports what a file is without parsing it."""

def formats() -> List[Dict[str, Any]]:
    """Every format this build knows, with whether it is compiled in."""

def version() -> str: ...
