"""Writing frames as CSV files."""
from __future__ import annotations

import os

from pelto import _native
from pelto._frames import TableLike, frame_and_kinds


def write_csv(data: TableLike, path: str | os.PathLike[str], delimiter: str = ",",
              header: bool = True) -> None:
    """Write a Table or Frame as CSV that the reader reads back to the same values; dates and
    timestamps as ISO 8601 text."""
    frame, kinds = frame_and_kinds(data, "write_csv")
    if kinds:
        frame = _native.format_temporal(frame, dict(kinds))
    _native._write_csv_path(frame, os.fsencode(path), delimiter, header)
