"""Parquet output of `pelto clean`, through pyarrow, which is imported only when asked for."""
from __future__ import annotations

import os
import tempfile

import _pelto_cpp as core

MISSING_PYARROW = "Parquet output needs pyarrow, which is not installed (pip install pyarrow)"


def require_pyarrow() -> None:
    try:
        import pyarrow.parquet  # noqa: F401
    except ImportError:
        raise ImportError(MISSING_PYARROW) from None


def _arrow_array(column: core.Column):
    import pyarrow as pa

    nulls = column.get_null_mask()
    kind = column.dtype()
    if kind == core.DType.INT64:
        return pa.array(column.to_numpy_int(), type=pa.int64(), mask=nulls)
    if kind == core.DType.FLOAT64:
        return pa.array(column.to_numpy_float(), type=pa.float64(), mask=nulls)
    if kind == core.DType.BOOL:
        return pa.array(column.to_numpy_bool(), type=pa.bool_(), mask=nulls)
    if kind == core.DType.STRING:
        return pa.array(column.to_python_list(), type=pa.string())
    return pa.nulls(column.size())


def _arrow_table(frame: core.Frame):
    import pyarrow as pa

    columns = [frame.column_by_index(i) for i in range(frame.num_cols())]
    return pa.table([_arrow_array(column) for column in columns],
                    names=[column.name() for column in columns])


def write_parquet_file(frame: core.Frame, path: str) -> None:
    """Writes beside the target and renames, so a failed write leaves no partial file."""
    require_pyarrow()
    import pyarrow.parquet as pq

    directory = os.path.dirname(os.path.abspath(path))
    handle, temporary = tempfile.mkstemp(dir=directory, prefix=".pelto-", suffix=".parquet")
    os.close(handle)
    umask = os.umask(0)
    os.umask(umask)
    try:
        os.chmod(temporary, 0o666 & ~umask)  # as any new file, not mkstemp's private mode
        pq.write_table(_arrow_table(frame), temporary)
        os.replace(temporary, path)
    except BaseException:
        os.unlink(temporary)
        raise
