"""The errors and warnings of reading: where in which file a read went wrong."""
from __future__ import annotations

import os

__all__ = ["CsvError", "ReadWarning"]


class CsvError(ValueError):
    """A CSV input that cannot be read as asked. `path` names the file (or "<bytes>", "<stdin>"
    for other sources) and `line` is the 1-based physical line where the fault is, or None
    where no one line is at fault. The message starts with "<path>, line <n>: "."""

    def __init__(self, path: str | os.PathLike[str], line: int | None, what: str) -> None:
        self.path = os.fspath(path)
        self.line = line
        self.what = what
        where = self.path if line is None else f"{self.path}, line {line}"
        super().__init__(f"{where}: {what}")

    def __reduce__(self) -> tuple[type[CsvError], tuple[str, int | None, str]]:
        # Dask workers send errors back pickled; the default would lose path and line.
        return (CsvError, (self.path, self.line, self.what))


class ReadWarning(UserWarning):
    """A read that kept going past rows it had to change (rows wider than the header with
    ragged_rows="truncate" or "skip"): how many, and the first few line numbers."""
