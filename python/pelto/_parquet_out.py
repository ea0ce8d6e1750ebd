"""Parquet output of `pelto clean`, through pyarrow, which is imported only when asked for;
written beside the target and renamed into place."""
from __future__ import annotations

import importlib
import os

import _pelto_cpp as core

from pelto._native import OutputFile
from pelto.interchange import write_parquet

MISSING_PYARROW = "Parquet output needs pyarrow, which is not installed (pip install pyarrow)"


def require_pyarrow() -> None:
    try:
        importlib.import_module("pyarrow.parquet")
    except ImportError:
        raise ImportError(MISSING_PYARROW) from None


def write_parquet_file(frame: core.Frame, path: str) -> None:
    """Writes beside the target and renames, so a failed write leaves no partial file."""
    require_pyarrow()
    with OutputFile(os.fsencode(path)) as out:
        with os.fdopen(out.fd, "wb", closefd=False) as stream:
            write_parquet(frame, stream)
        out.commit()
