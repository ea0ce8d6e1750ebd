"""What the package's functions accept as a table: a `pelto.Table` or a `_pelto_cpp.Frame`."""
from __future__ import annotations

from collections.abc import Mapping
from typing import TYPE_CHECKING, Union

from _pelto_cpp import Column, Frame

if TYPE_CHECKING:
    from pelto.table import Table

TableLike = Union["Table", Frame]
NO_KINDS: Mapping[str, str] = {}


def frame_and_kinds(data: TableLike, caller: str) -> tuple[Frame, Mapping[str, str]]:
    """The frame beneath and its columns' logical kinds (date, timestamp) by name."""
    if isinstance(data, Frame):
        return data, NO_KINDS
    # Imported here: the Table builds on the modules that call this.
    from pelto.table import Table

    if isinstance(data, Table):
        return data.frame, data._kinds
    raise TypeError(f"{caller} expects a pelto.Table or a _pelto_cpp.Frame, "
                    f"not {type(data).__name__}")


def name_text(column: Column) -> str:
    """A column's name; bytes that are not UTF-8 as backslash escapes."""
    try:
        return column.name()
    except UnicodeDecodeError as error:
        return bytes(error.object).decode("utf-8", "backslashreplace")
