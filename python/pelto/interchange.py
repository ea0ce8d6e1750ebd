"""Conveniences around the Arrow exchange: pandas, polars and Parquet files. Each imports its
library only when called, so pelto itself needs nothing beyond NumPy."""
from __future__ import annotations

import importlib
import os
from types import ModuleType
from typing import Any, BinaryIO

from _pelto_cpp import Frame

from pelto.arrow import from_arrow, to_arrow


def _require(module: str, package: str, caller: str) -> ModuleType:
    try:
        return importlib.import_module(module)
    except ImportError as error:
        raise ImportError(
            f"pelto.{caller} needs {package}, which is not installed: pip install {package}"
        ) from error


def to_pandas(frame: Frame) -> Any:
    """A pandas DataFrame of the frame, built by pandas from the Arrow export."""
    pandas = _require("pandas", "pandas", "to_pandas")
    from_arrow_method = getattr(pandas.DataFrame, "from_arrow", None)
    if from_arrow_method is not None:
        return from_arrow_method(to_arrow(frame))
    # pandas before 3.0 reads Arrow data only through pyarrow.
    pyarrow = _require("pyarrow", "pyarrow", "to_pandas")
    return pyarrow.table(to_arrow(frame)).to_pandas()


def to_polars(frame: Frame) -> Any:
    """A polars DataFrame of the frame; polars keeps the numeric buffers without a copy."""
    polars = _require("polars", "polars", "to_polars")
    return polars.DataFrame(to_arrow(frame))


def write_parquet(frame: Frame, path: str | os.PathLike[str] | BinaryIO, **options: Any) -> None:
    """Writes the frame to a Parquet file (a path, or a file open for binary writing) through
    pyarrow; ``options`` go to ``pyarrow.parquet.write_table`` (compression and the like)."""
    pyarrow = _require("pyarrow", "pyarrow", "write_parquet")
    parquet = _require("pyarrow.parquet", "pyarrow", "write_parquet")
    parquet.write_table(pyarrow.table(to_arrow(frame)), path, **options)


def read_parquet(path: str | os.PathLike[str], *, columns: list[str] | None = None,
                 as_text: bool = False) -> Frame:
    """A frame from a Parquet file read through pyarrow; ``as_text`` as in ``from_arrow``."""
    parquet = _require("pyarrow.parquet", "pyarrow", "read_parquet")
    return from_arrow(parquet.read_table(path, columns=columns), as_text=as_text)
