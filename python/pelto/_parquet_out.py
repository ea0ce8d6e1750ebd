"""Parquet output of `pelto clean`, through pyarrow, which is imported only when asked for;
written beside the target and renamed into place."""
from __future__ import annotations

import os
import tempfile

import _pelto_cpp as core

from pelto.interchange import write_parquet

MISSING_PYARROW = "Parquet output needs pyarrow, which is not installed (pip install pyarrow)"


def require_pyarrow() -> None:
    try:
        import pyarrow.parquet  # noqa: F401
    except ImportError:
        raise ImportError(MISSING_PYARROW) from None


def write_parquet_file(frame: core.Frame, path: str) -> None:
    """Writes beside the target and renames, so a failed write leaves no partial file."""
    require_pyarrow()
    directory = os.path.dirname(os.path.abspath(path))
    handle, temporary = tempfile.mkstemp(dir=directory, prefix=".pelto-", suffix=".parquet")
    os.close(handle)
    umask = os.umask(0)
    os.umask(umask)
    try:
        os.chmod(temporary, 0o666 & ~umask)  # as any new file, not mkstemp's private mode
        write_parquet(frame, temporary)
        os.replace(temporary, path)
    except BaseException:
        os.unlink(temporary)
        raise
