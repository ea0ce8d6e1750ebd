"""Conveniences around the Arrow exchange: pandas, polars and Parquet files. Each imports its
library only when called, so pelto itself needs nothing beyond NumPy."""
from __future__ import annotations

import importlib
import os
from collections.abc import Sequence
from types import ModuleType
from typing import TYPE_CHECKING, Any, BinaryIO

from pelto._frames import TableLike, frame_and_kinds
from pelto._temporal import DATE
from pelto.arrow import ArrowFrame, to_arrow

if TYPE_CHECKING:
    from pelto.table import Table


def _require(module: str, package: str, caller: str) -> ModuleType:
    try:
        return importlib.import_module(module)
    except ImportError as error:
        raise ImportError(
            f"pelto.{caller} needs {package}, which is not installed: pip install {package}"
        ) from error


def to_pandas(frame: TableLike) -> Any:
    """A pandas DataFrame of the Table or Frame, built by pandas from the Arrow export.
    Timestamps become datetime64[us] columns; dates, which pandas would make Python objects,
    stay Arrow date32 columns (``date32[pyarrow]``, with the ``.dt`` accessor)."""
    pandas = _require("pandas", "pandas", "to_pandas")
    exported, kinds = _pandas_export(frame)
    from_arrow_method = getattr(pandas.DataFrame, "from_arrow", None)
    if from_arrow_method is not None and DATE not in kinds:
        return from_arrow_method(exported)
    # pandas before 3.0 reads Arrow data only through pyarrow, and so do dates kept as dates.
    pyarrow = _require("pyarrow", "pyarrow", "to_pandas")
    date32 = pyarrow.date32()
    return pyarrow.table(exported).to_pandas(
        types_mapper=lambda arrow_type: pandas.ArrowDtype(date32) if arrow_type == date32
        else None)


def _pandas_export(frame: TableLike) -> tuple[Any, Sequence[str | None]]:
    """The export pandas reads, and each column's kind: a Table's text as large_string, which
    pandas' string methods take (it would copy string_view)."""
    from pelto.table import Table  # the Table builds on this module

    if isinstance(frame, Table):
        data = frame._data
        return data.to_arrow_large_string(), data.logical_types
    exported = ArrowFrame(*frame_and_kinds(frame, "to_pandas"))
    return exported, exported.kinds


def to_polars(frame: TableLike) -> Any:
    """A polars DataFrame of the Table or Frame; polars keeps the numeric buffers without a copy."""
    polars = _require("polars", "polars", "to_polars")
    return polars.DataFrame(_exported(frame))


def write_parquet(frame: TableLike, path: str | os.PathLike[str] | BinaryIO,
                  **options: Any) -> None:
    """Writes the Table or Frame to a Parquet file (a path, or a file open for binary writing)
    through pyarrow; ``options`` go to ``pyarrow.parquet.write_table`` (compression and the
    like)."""
    pyarrow = _require("pyarrow", "pyarrow", "write_parquet")
    parquet = _require("pyarrow.parquet", "pyarrow", "write_parquet")
    parquet.write_table(pyarrow.table(_exported(frame)), path, **options)


def _exported(frame: TableLike) -> Any:
    """What Arrow consumers read: a Table as itself (text as string_view), a Frame through
    `to_arrow`."""
    from pelto.table import Table  # the Table builds on this module

    return frame if isinstance(frame, Table) else to_arrow(frame)


def read_parquet(path: str | os.PathLike[str], *, columns: list[str] | None = None,
                 as_text: bool = False) -> Table:
    """A Table from a Parquet file read through pyarrow; ``as_text`` as in ``from_arrow``."""
    parquet = _require("pyarrow.parquet", "pyarrow", "read_parquet")
    from pelto.table import Table  # the Table builds on this module

    return Table.from_arrow(parquet.read_table(path, columns=columns), as_text=as_text)
