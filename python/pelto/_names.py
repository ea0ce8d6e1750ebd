"""Column names as code can use them: lower snake case, never empty, never repeated."""
from __future__ import annotations

import re

# A lower-case letter or digit followed by a capital ("customerId"), or the last capital of an
# acronym before a word ("HTTPServer"): places where a word starts inside a name.
_WORD_START = re.compile(r"(?<=[^\W_A-Z])(?=[A-Z])|(?<=[A-Z])(?=[A-Z][^\W_A-Z\d])")
_SEPARATORS = re.compile(r"[\W_]+")


def snake_case(name: str) -> str:
    """'Postal Code' -> 'postal_code', 'Sub-Category' -> 'sub_category', 'customerID' ->
    'customer_id'; letters of every script are kept, everything else separates words."""
    words = _WORD_START.sub("_", name)
    return _SEPARATORS.sub("_", words).strip("_").lower()


def clean_names(names: list[str]) -> list[str]:
    """Every name in snake case, then made unique by the reader's header repair: an empty
    result becomes column_<position> (from 1), and a repeat <name>_<k> with the smallest
    k >= 2 that names no other column."""
    from pelto import _native

    return _native.repaired_names([snake_case(name) for name in names])
