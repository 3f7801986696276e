# Type hints for the venra extension module: what editors and type checkers
# see of its four functions and its exception.
from typing import Any, Dict, List, Optional, SupportsIndex, overload

class VenraParseError(Exception):
    """Raised when a statement cannot be read or identified."""

    # The error kind: "invalid_format", "parse_error", "password_required", ...
    kind: str
    # The format id the file name suggests, or None.
    format: Optional[str]

@overload
def parse(
    bytes: bytes,
    password: Optional[str] = None,
    filename: Optional[str] = None,
    modified_timestamp: Optional[SupportsIndex] = None,
    *,
    schema: Optional[str] = None,
) -> Dict[str, Any]:
    """Parses a statement, working out what it is.

    Returns a dict with `format`, `category`, `institution`, `detection`,
    `validation` and `data`. Raises `VenraParseError` if the file cannot be
    read or is not a statement we recognise."""

# "as", the stated format id, is a Python keyword: it goes by position, or in
# a keyword dictionary, parse(data, **{"as": "cc-icici"}), which a type
# checker sees as a plain dict of text that might fill any parameter.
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
    *,
    schema: Optional[str] = None,
    **stated_format: Optional[str],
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
