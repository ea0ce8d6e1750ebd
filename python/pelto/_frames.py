"""What the package's functions accept as a table: a `pelto.Table` or a `_pelto_cpp.Frame`."""
from __future__ import annotations

from collections.abc import Iterable
from typing import TYPE_CHECKING, Union

import _pelto_cpp
from _pelto_cpp import Column, Frame

if TYPE_CHECKING:
    from pelto.table import Table

TableLike = Union["Table", Frame]
# The logical kind ("date", "timestamp", "timestamp[UTC]") of each column by position, None
# for a column of its storage type; by position, as repeated names keep their own types. A
# table without dates and timestamps holds the empty tuple.
Kinds = tuple[Union[str, None], ...]
NO_KINDS: Kinds = ()


def settled_kinds(kinds: Iterable[str | None]) -> Kinds:
    """The kinds as a table keeps them: NO_KINDS when no column has one."""
    settled = tuple(kinds)
    return settled if any(settled) else NO_KINDS


def frame_and_kinds(data: TableLike, caller: str) -> tuple[Frame, Kinds]:
    """The frame beneath and its columns' logical kinds (date, timestamp) by position."""
    if isinstance(data, Frame):
        return data, NO_KINDS
    # Imported here: the Table builds on the modules that call this.
    from pelto.table import Table

    if isinstance(data, Table):
        return data.frame, data._kinds
    raise TypeError(f"{caller} expects a pelto.Table or a _pelto_cpp.Frame, "
                    f"not {type(data).__name__}")


# The name a Table shows for each storage type (a date or timestamp shows its kind instead).
TYPE_NAMES = {_pelto_cpp.STRING: "string", _pelto_cpp.INT64: "int64",
              _pelto_cpp.FLOAT64: "float64", _pelto_cpp.BOOL: "bool",
              _pelto_cpp.NULL_TYPE: "null"}

def bool_text(value: bool) -> str:
    """A bool as every path writes it: the reader reads it back, the CSV holds it."""
    return "true" if value else "false"


# How the native code starts the message of a name no column has (an IndexError from the
# module's transforms, a RuntimeError from the reader's usecols); the package raises
# KeyError(name) for it everywhere, and the command shows it with this text again.
COLUMN_NOT_FOUND = "Column not found: "


def unknown_column(error: Exception) -> str | None:
    """The column name a native error says no column has, or None for another error."""
    message = str(error)
    return message[len(COLUMN_NOT_FOUND):] if message.startswith(COLUMN_NOT_FOUND) else None


def name_text(column: Column) -> str:
    """A column's name; bytes that are not UTF-8 as backslash escapes."""
    try:
        return column.name()
    except UnicodeDecodeError as error:
        return bytes(error.object).decode("utf-8", "backslashreplace")
