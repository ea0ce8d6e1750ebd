"""Reading one CSV file on several cores.

``_pelto_cpp.CsvReader.read`` keeps one core busy. ``read_csv`` cuts a large file into byte
ranges at line ends, reads every range at once with its own types, folds the types as one read
folds them across rows, reads again the ranges that typed a column otherwise, and joins the
pieces: the frame is the one ``CsvReader(config).read(path)`` gives. Text columns are written in
place by every range; a cut inside a quoted field is caught by the range before it, and the cuts
are then made at exact record starts.
"""
from __future__ import annotations

import os

import _pelto_cpp
from pelto import _native
from pelto.table import Table

__all__ = ["MIN_PART_BYTES", "read_csv"]

#: A file is cut into parts of at least this many bytes; a smaller file is read on one thread,
#: where starting threads would cost more than they save.
MIN_PART_BYTES = 8 * 2**20


def _usable_cores() -> int:
    try:
        return len(os.sched_getaffinity(0))  # the cores this process may run on
    except AttributeError:  # not offered on every platform
        return os.cpu_count() or 1


def read_csv(path: str | os.PathLike[str], config: _pelto_cpp.CsvConfig | None = None, *,
             threads: int | None = None) -> Table:
    """The frame ``_pelto_cpp.CsvReader(config).read(path)`` gives, read on up to `threads`
    threads (default: the cores this process may run on).

    Names, types, values and nulls are exactly the plain read's, and so are its errors: where a
    part fails, or the file changes while it is read, the file is read once more the plain way.
    A file under 2 x MIN_PART_BYTES, a pipe, and a read of the first `nrows` records take one
    thread. The work runs without the interpreter lock.
    """
    config = config if config is not None else _pelto_cpp.CsvConfig()
    threads = _usable_cores() if threads is None else int(threads)
    if threads < 1:
        raise ValueError("threads must be at least 1")
    path = os.fspath(path)
    try:
        size = os.stat(path).st_size
    except OSError:
        size = 0  # the reader reports the path
    parts = min(threads, size // MIN_PART_BYTES)
    if parts < 2:
        return Table(_pelto_cpp.CsvReader(config).read(path))
    return Table(_native.read_in_parts(path, config, parts, threads))
