"""Frames through the Arrow PyCapsule protocol: pyarrow, polars, pandas and DuckDB read an
exported frame without a copy of its numbers, and any of their tables can become a frame."""
from __future__ import annotations

from typing import Any

from _pelto_cpp import Frame

from pelto import _native
from pelto._frames import NO_KINDS, Kinds, TableLike, frame_and_kinds


class ArrowFrame:
    """A frame offered to Arrow consumers (``pyarrow.table``, ``polars.DataFrame``,
    ``pandas.DataFrame.from_arrow``, DuckDB's ``FROM name``).

    Every consumer gets its own arrays, made when it asks: INT64 and FLOAT64 values are
    the frame's own memory, shared and kept alive by the arrays (a later append gives the
    frame's column storage of its own), text is written once into Arrow buffers.
    """

    __slots__ = ("_frame", "_kinds")

    def __init__(self, frame: Frame, kinds: Kinds = NO_KINDS) -> None:
        if not isinstance(frame, Frame):
            raise TypeError(f"to_arrow expects a Frame, not {type(frame).__name__}")
        self._frame = frame
        self._kinds = kinds  # date and timestamp columns by position

    @property
    def frame(self) -> Frame:
        return self._frame

    @property
    def kinds(self) -> Kinds:
        """The logical kind ("date", "timestamp", "timestamp[UTC]") of each column by position,
        None for the others (empty when there is none)."""
        return self._kinds

    def __arrow_c_schema__(self) -> object:
        return _native.export_schema(self._frame, list(self._kinds))

    # The requested schema is a hint a producer may ignore; the frame's types are its own.
    def __arrow_c_stream__(self, requested_schema: object | None = None) -> object:
        return _native.export_stream(self._frame, list(self._kinds))

    def __arrow_c_array__(self, requested_schema: object | None = None) -> tuple[object, object]:
        return _native.export_array(self._frame, list(self._kinds))

    def __repr__(self) -> str:
        rows, cols = self._frame.shape()
        return f"<pelto.ArrowFrame of {rows} rows x {cols} columns>"


def to_arrow(data: TableLike) -> ArrowFrame | _native.TableData:
    """The Table or Frame as an object that implements ``__arrow_c_stream__``,
    ``__arrow_c_array__`` and ``__arrow_c_schema__``; dates as date32, timestamps as
    timestamp[us]. A Table's text goes as string_view over its own memory."""
    from pelto.table import Table  # the Table builds on this module

    if isinstance(data, Table):
        return data._data
    return ArrowFrame(*frame_and_kinds(data, "to_arrow"))


def from_arrow(data: Any, *, as_text: bool = False) -> Frame:
    """A new frame from any object that implements ``__arrow_c_stream__`` or
    ``__arrow_c_array__``: a pyarrow Table or RecordBatch, a polars or pandas DataFrame, a
    DuckDB relation. Chunks are concatenated.

    Integers become INT64, floating point FLOAT64, booleans BOOL, strings (dictionary-encoded
    ones decoded) STRING, the null type NULL_TYPE. Other types raise TypeError naming the
    column, unless ``as_text`` is true: then uint64 values beyond int64, binary, dates,
    timestamps and 128-bit decimals are read as text (nested types are always refused).
    """
    stream_or_schema, array = _capsules(data, "from_arrow")
    if array is None:
        return _native.import_stream(stream_or_schema, as_text, data)
    return _native.import_array(stream_or_schema, array, as_text)


def import_typed(data: Any, *, as_text: bool, caller: str) -> _native.Imported:
    """As from_arrow, with dates and timestamps (any unit; with a time zone, converted to UTC)
    read as int64 days or microseconds and their kinds."""
    stream_or_schema, array = _capsules(data, caller)
    if array is None:
        return _native.import_stream_typed(stream_or_schema, as_text, data)
    return _native.import_array_typed(stream_or_schema, array, as_text)


def _capsules(data: Any, caller: str) -> tuple[Any, Any | None]:
    """A stream capsule and None, or a schema and an array capsule."""
    if hasattr(data, "__arrow_c_stream__"):
        return data.__arrow_c_stream__(), None
    if hasattr(data, "__arrow_c_array__"):
        schema, array = data.__arrow_c_array__()
        return schema, array
    raise TypeError(
        f"{caller} expects an object that implements __arrow_c_stream__ or __arrow_c_array__ "
        f"(a pyarrow Table, a polars or pandas DataFrame, a DuckDB relation), not "
        f"{type(data).__name__}")
