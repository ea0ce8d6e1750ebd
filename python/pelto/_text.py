"""Checks and assembly around the Table's text operations: patterns are checked against
Python's own re syntax first, so a mistake is reported as Python reports it, with its
position; new columns from extract and split go in beside their source column."""
from __future__ import annotations

import re
from collections.abc import Sequence
from typing import Any

import _pelto_cpp as core

from pelto._frames import name_text


def checked_regex(pattern: str, what: str = "pattern") -> str:
    if not isinstance(pattern, str):
        raise TypeError(f"{what} must be str, not {type(pattern).__name__}")
    try:
        re.compile(pattern)
    except re.error as error:
        place = f" at position {error.pos}" if error.pos is not None else ""
        raise ValueError(f"invalid {what} {pattern!r}: {error.msg}{place}") from None
    return pattern


def checked_text(value: Any, what: str) -> str:
    if not isinstance(value, str):
        raise TypeError(f"{what} must be str, not {type(value).__name__}")
    return value


def names_list(into: str | Sequence[str] | None, what: str = "into") -> list[str]:
    if into is None:
        return []
    names = [into] if isinstance(into, str) else list(into)
    for name in names:
        if not isinstance(name, str) or not name:
            raise ValueError(f"{what} holds column names, not {name!r}")
    if len(set(names)) < len(names):
        repeated = next(name for name in names if names.count(name) > 1)
        raise ValueError(f"{what} names column {repeated!r} twice")
    return names


def with_columns_beside(frame: core.Frame, source: str, added: core.Frame,
                        drop: bool) -> tuple[core.Frame, list[int | None]]:
    """The frame with the columns of `added` right after column `source` (in its place with
    `drop`), and for each result column the position it had (None for an added one); a new
    name another column holds is a ValueError."""
    columns = [frame.column_by_index(i) for i in range(frame.num_cols())]
    new = [added.column_by_index(i) for i in range(added.num_cols())]
    names = [name_text(column) for column in columns]
    position = len(names) - 1 - names[::-1].index(source)
    kept = [name for i, name in enumerate(names) if not (drop and i == position)]
    new_names = [name_text(column) for column in new]
    clash = next((name for name in new_names if name in kept), None)
    if clash is not None:
        raise ValueError(f"column {clash!r} already exists")
    result = core.Frame()
    origins: list[int | None] = []
    for i, column in enumerate(columns):
        if not (drop and i == position):
            result.add_column(column)
            origins.append(i)
        if i == position:
            for new_column in new:
                result.add_column(new_column)
            origins.extend([None] * len(new))
    return result, origins
