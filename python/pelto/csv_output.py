"""Writing frames as CSV files."""
from __future__ import annotations

import os

from _pelto_cpp import Frame

from pelto._native import _write_csv_path


def write_csv(frame: Frame, path: str | os.PathLike[str], delimiter: str = ",",
              header: bool = True) -> None:
    """Write a frame as CSV that the reader reads back to the same values."""
    _write_csv_path(frame, os.fsencode(path), delimiter, header)
