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
    """Every name in snake case; an empty result becomes column_<position> (1-based, as the
    reader's header repair names an empty header), and a repeat gets _2, _3, ... in column
    order."""
    taken: set[str] = set()
    cleaned = []
    for position, name in enumerate(names, start=1):
        base = snake_case(name) or f"column_{position}"
        candidate, number = base, 1
        while candidate in taken:
            number += 1
            candidate = f"{base}_{number}"
        taken.add(candidate)
        cleaned.append(candidate)
    return cleaned
