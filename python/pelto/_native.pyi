"""Native helpers of the pelto package"""
from __future__ import annotations

import os

import _pelto_cpp

def write_csv(frame: _pelto_cpp.Frame, path: str | os.PathLike[str], delimiter: str = ",",
              header: bool = True) -> None:
    """Write a frame as CSV that the reader reads back to the same values."""

def _write_csv_fd(frame: _pelto_cpp.Frame, fd: int, delimiter: str = ",",
                  header: bool = True) -> None:
    """The same bytes to an open file descriptor (stdout in the pelto command)."""
