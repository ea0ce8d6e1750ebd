"""`Table.profile()`: a row per column with its counts, extremes, most frequent value and a hint
on what to clean, from the counts the native profile makes in one pass per column."""
from __future__ import annotations

from typing import TYPE_CHECKING, Any

import _pelto_cpp as core
from pelto import _native, _temporal
from pelto._frames import Kinds, bool_text

if TYPE_CHECKING:
    from pelto.table import Table

PROFILE_COLUMNS = ("column", "type", "nulls", "distinct", "min", "max", "top", "top_count", "hint")


def profile(data: _native.TableData, types: list[tuple[str, str]], kinds: Kinds) -> Table:
    """`types` gives each column's name (escaped where it is not UTF-8) and type by position,
    `kinds` the date and timestamp kinds by position."""
    from pelto.table import Table  # the Table's method calls this

    rows: dict[str, list[Any]] = {name: [] for name in PROFILE_COLUMNS}
    for position, ((name, type_name), column) in enumerate(zip(types,
                                                            _native.profile_columns(data))):
        kind = kinds[position] if kinds else None
        rows["column"].append(name)
        rows["type"].append(type_name)
        rows["nulls"].append(column.nulls)
        rows["distinct"].append(column.distinct)
        for field in ("min", "max", "top"):
            rows[field].append(value_text(getattr(column, field), kind))
        rows["top_count"].append(column.top_count)
        text = column.type == "string"
        rows["hint"].append(hint(column, len(data) - column.nulls) if text else "")
    hints = {"column": core.STRING, "type": core.STRING, "nulls": core.INT64,
             "distinct": core.INT64, "min": core.STRING, "max": core.STRING, "top": core.STRING,
             "top_count": core.INT64, "hint": core.STRING}
    return Table(core.Frame.from_dict(rows, hints))


def value_text(value: Any, kind: str | None) -> str | None:
    """A value as the profile shows it: text as it is, dates and timestamps in ISO 8601."""
    if value is None:
        return None
    if kind:
        shown = _temporal.from_storage(kind, value)
        if kind == _temporal.TIMESTAMP_UTC:
            return f"{shown.replace(tzinfo=None).isoformat()}Z"
        return str(shown.isoformat())
    if isinstance(value, bool):
        return bool_text(value)
    return value if isinstance(value, str) else repr(value)


def share(count: int, total: int) -> str:
    """A percentage that says 100% and 0% only when it means all and none."""
    if count == total:
        return "100%"
    percent = 100 * count / total
    if percent < 1:
        return "<1%"
    return f"{min(round(percent), 99)}%"


def hint(column: Any, total: int) -> str:
    """What a text column's `total` non-null cells look like: the share that parse_numbers,
    parse_dates and cast would accept, and texts that look like null markers, e.g.
    "98% numbers; 'NA' in 2%: null marker?"."""
    if total <= 0:
        return ""
    parts = []
    if column.numbers:
        parts.append(f"{share(column.numbers, total)} numbers")
    if column.dates:
        parts.append(f"{share(column.dates, total)} dates")
    if column.casts and column.casts != column.numbers:
        parts.append(f"{share(column.casts, total)} castable")
    for text, count in sorted(column.markers.items(), key=lambda item: (-item[1], item[0])):
        parts.append(f"{text!r} in {share(count, total)}: null marker?")
    return "; ".join(parts)

