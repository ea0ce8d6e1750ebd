"""Writing frames as CSV files."""
from __future__ import annotations

import os

from _pelto_cpp import Frame

from pelto import _arguments, _native
from pelto._frames import TableLike, frame_and_kinds


def write_csv(data: TableLike, path: str | os.PathLike[str], delimiter: str = ",",
              header: bool = True) -> None:
    """Write a Table or Frame as CSV that the reader reads back to the same values; dates and
    timestamps as ISO 8601 text."""
    if not isinstance(path, (str, bytes, os.PathLike)):
        raise TypeError(f"path takes a file path (str or os.PathLike), not {type(path).__name__}")
    _arguments.text("delimiter", delimiter)  # its length the writer checks
    _arguments.flag("header", header)
    _native._write_csv_path(csv_source(data), os.fsencode(path), delimiter, header)


def csv_source(data: TableLike) -> Frame | _native.TableData:
    """What the writer writes: a Table's own data (the writer formats its dates and timestamps
    as ISO 8601 text), or a frame."""
    from pelto.table import Table  # the Table builds on this module

    if isinstance(data, Table):
        return data._data
    return csv_frame(data)


def csv_frame(data: TableLike) -> Frame:
    """The frame whose values CSV shows: dates and timestamps as ISO 8601 text."""
    frame, kinds = frame_and_kinds(data, "write_csv")
    return _native.format_temporal(frame, list(kinds)) if kinds else frame
