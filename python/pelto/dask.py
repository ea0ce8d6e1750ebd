"""pelto on Dask: partitions read and cleaned by pelto, scheduled, shuffled and written by Dask.

``read_csv`` cuts the files into partitions at record starts, types every partition in a first
pass (as Dask computes its meta), folds the types as the reader folds them across rows, and reads
each partition with the folded types. ``clean`` runs pelto transforms on each partition while it
is still a pelto frame; ``drop_duplicates`` gives the result of one in-process drop over all rows
in file order, through Dask's own shuffle. Partitions reach Dask as Arrow-backed pandas frames.

Needs the ``dask`` extra: ``pip install 'pelto-cpp[dask]'``.
"""
# Dask, pandas and pyarrow ship no type information for what is used here.
# mypy: disable-error-code="import-untyped,no-untyped-call,no-any-return"
from __future__ import annotations

import dataclasses
import glob
import os
import weakref
from collections.abc import Callable, Iterable, Mapping, Sequence
from typing import Any, Union, cast

import dask
import dask.dataframe as dd
import numpy as np
import pandas as pd
import pyarrow as pa
from dask.base import compute
from dask.delayed import delayed

import _pelto_cpp
import pelto
from pelto import _native, _operations, _temporal
from pelto._frames import NO_KINDS, Kinds, settled_kinds
from pelto.errors import CsvError
from pelto.reading import REPORTED_LINES, located, reading_setup, warn_ragged

__all__ = ["DEFAULT_BLOCKSIZE", "clean", "drop_duplicates", "read_csv", "sort", "value_counts"]

#: Files larger than this many bytes are split into several partitions.
DEFAULT_BLOCKSIZE = 64 * 2**20

Step = Union[str, tuple[str, Mapping[str, Any]], Callable[[_pelto_cpp.Frame], _pelto_cpp.Frame],
             tuple[Callable[..., _pelto_cpp.Frame], Mapping[str, Any]]]

# CsvConfig does not pickle; its fields do.
_State = tuple[tuple[str, Any], ...]
_CONFIG_FIELDS = ("delimiter", "has_header", "usecols", "nrows", "encoding", "trim_headers")

# A row's place in the data set: partition number in the high bits, row in the partition below.
_ROW_BITS = 40
_ROW_MASK = (1 << _ROW_BITS) - 1
# Up to this many partitions, drop_duplicates shuffles in one round of task-based splits unless a
# shuffle method is configured: its keys and row places are small beside the fixed cost of a
# peer-to-peer shuffle run (Dask's default on a cluster), which pays off at larger counts.
_TASK_SHUFFLE_PARTITIONS = 32
# Up to this many partitions, each partition gathers its kept rows' places from every reducer;
# beyond, the count x count dependencies cost more than a second shuffle that sends them back.
_GATHER_PARTITIONS = 32
# Working columns of drop_duplicates; the NUL byte keeps them apart from any CSV header name.
_POS, _KEY, _HASH, _COUNT, _PART = ("\0pos", "\0key", "\0hash", "\0count", "\0part")


# ---------------------------------------------------------------------------------------------
# Frames to pandas


def _frame_to_pandas(frame: pelto.Table | _pelto_cpp.Frame) -> pd.DataFrame:
    """A pelto table as the pandas frame that every partition and its meta are made of: Arrow-
    backed columns through pelto's Arrow export. (pelto.to_pandas gives NumPy-backed columns,
    where an int64 column with nulls turns float64, so partitions of one column would differ.)"""
    # Text as Arrow's string: pandas and Dask's own kernels take no string_view, and Dask
    # gives large_string columns a dtype of their own.
    data = (frame if isinstance(frame, pelto.Table) else pelto.Table(frame))._data
    table = pa.table(data.to_arrow_large_string())
    table = table.cast(pa.schema([field.with_type(pa.string())
                                  if field.type == pa.large_string() else field
                                  for field in table.schema]))
    data = pd.DataFrame({i: pd.arrays.ArrowExtensionArray(column)
                         for i, column in enumerate(table.columns)})
    data.columns = table.column_names  # names may repeat (usecols naming one column twice)
    return data


# ---------------------------------------------------------------------------------------------
# Partitions and how to make them


@dataclasses.dataclass(frozen=True)
class _Part:
    """The data records of bytes [begin, end) of one file; `number` is the partition's place."""

    number: int
    path: str
    begin: int
    end: int


@dataclasses.dataclass(frozen=True)
class _Source:
    """Everything a task needs to make one partition: plain, picklable data."""

    config: _State
    options: _native.ReadOptions
    parts: tuple[_Part, ...]
    names: tuple[str, ...]
    positions: tuple[int, ...]
    types: tuple[int, ...]
    steps: tuple[Step, ...] = ()
    # The header's width, where rows wider than it are to be checked (files with a header).
    header_width: int | None = None
    # The date and timestamp kinds by column position that the steps give over all
    # partitions, where they depend on the cells: every partition is widened to them.
    kinds: Kinds = NO_KINDS


def _config_state(config: _pelto_cpp.CsvConfig) -> _State:
    return tuple((name, getattr(config, name)) for name in _CONFIG_FIELDS)


def _config_from_state(state: _State) -> _pelto_cpp.CsvConfig:
    config = _pelto_cpp.CsvConfig()
    for name, value in state:
        setattr(config, name, value)
    return config


class _FileError(RuntimeError):
    """A file failed to read: its path, then the reader's message."""


def _on_file(path: str, call: Callable[..., Any], *args: Any) -> Any:
    try:
        return located(path, call, *args)
    except (RuntimeError, OSError, ValueError) as error:
        if isinstance(error, (_FileError, CsvError)):
            raise
        raise _FileError(f"{path}: {error}") from None


@dataclasses.dataclass(frozen=True)
class _Layout:
    """A file's head (header names, whether it has a header record) and its partition bounds."""

    head: _native.FileHead
    starts: list[int]


def _file_layout(path: str, state: _State, options: _native.ReadOptions,
                 blocksize: int) -> _Layout:
    """Offsets are those of the bytes the options read: a file they rewrite (decompressed,
    decoded, lines left out) is one partition, as every partition would have to rewrite the
    whole file."""
    config = _config_from_state(state)
    head = _on_file(path, _native.file_head, path, config, options)
    rewritten = _on_file(path, _native.input_rewritten, path, options)
    cuts = ([] if rewritten
            else _on_file(path, _native.record_starts_near, path, head.data_start, blocksize,
                          config, options))
    return _Layout(head, [head.data_start, *cuts, head.size])


@dataclasses.dataclass(frozen=True)
class _Typed:
    """A partition's types, and its rows wider than the header that the read keeps going past:
    how many, and the file lines of the first few."""

    types: _native.RangeTypes
    ragged: int = 0
    lines: tuple[int, ...] = ()


def _partition_types(part: _Part, state: _State, options: _native.ReadOptions,
                     header_width: int | None) -> _Typed:
    config = _config_from_state(state)
    types, ragged, lines = _on_file(part.path, _native.partition_types, part.path, config,
                                    part.begin, part.end, options, header_width)
    return _Typed(types, ragged, tuple(lines))


def _bounds(starts: list[int]) -> list[int]:
    # Every file gives a partition, an empty one included, so partitions follow the files.
    return starts if len(starts) > 1 else starts * 2


def _checked_width(layout: _Layout, ragged_rows: str) -> int | None:
    """The header width the typing pass checks rows against: where the read keeps going past
    wider rows (their count is warned of, and skipped rows must not type a column). With
    "error", the partition's read raises."""
    head = layout.head
    return len(head.names) if ragged_rows != "error" and head.has_header_record else None


def _file_plan(path: str, state: _State, options: _native.ReadOptions, blocksize: int,
               ragged_rows: str) -> tuple[_Layout, _Typed | None]:
    """The file's layout and, when the whole file is one partition, that partition's types:
    the common case then needs one round trip before reading, not two."""
    layout = _file_layout(path, state, options, blocksize)
    bounds = _bounds(layout.starts)
    if len(bounds) > 2:
        return layout, None
    return layout, _partition_types(_Part(0, path, bounds[0], bounds[1]), state, options,
                                    _checked_width(layout, ragged_rows))


def _apply_steps(table: pelto.Table, steps: Iterable[Step]) -> pelto.Table:
    for step in steps:
        if isinstance(step, str):
            table = _operations.run(table, step, {})[0]
        elif isinstance(step, tuple) and isinstance(step[0], str):
            table = _operations.run(table, step[0], step[1])[0]
        else:
            frame = step[0](table.frame, **step[1]) if isinstance(step, tuple) else step(
                table.frame)
            if not isinstance(frame, _pelto_cpp.Frame):
                raise TypeError(f"a clean step returned {type(frame).__name__}, not a Frame")
            table = _with_kinds_kept(frame, table)
    return table


def _with_kinds_kept(frame: _pelto_cpp.Frame, before: pelto.Table) -> pelto.Table:
    """A frame from a Frame-level step keeps the dates and timestamps of columns that are
    still there, still as int64 storage: by position where the names stand as they stood,
    else by name (the last column of a repeated one, as operations resolve names)."""
    if not before._kinds:
        return pelto.Table(frame)
    after = pelto.Table(frame)
    names, old_names = after.columns, before.columns
    kinds = []
    for i, name in enumerate(names):
        kind = before._kinds[i] if names == old_names else before._kind_of(name)
        kinds.append(kind if frame.column_by_index(i).dtype() == _pelto_cpp.INT64 else None)
    return pelto.Table._of(frame, settled_kinds(kinds))


# ---------------------------------------------------------------------------------------------
# Dates and timestamps whose kind the cells decide

# From narrow to wide: a date is a timestamp at midnight, and a timestamp without an offset in a
# UTC column is taken as UTC, as one parse of all rows takes it.
_KIND_ORDER = (_temporal.DATE, _temporal.TIMESTAMP, _temporal.TIMESTAMP_UTC)


def _kinds_depend_on_cells(steps: Iterable[Step]) -> bool:
    """Whether a step gives dates or timestamps by what the cells hold: ISO 8601 without a
    format (dates, times, offsets), or a list of formats."""
    return any(isinstance(step, tuple) and step[0] == "parse_dates"
               and not isinstance(step[1].get("format"), str) for step in steps)


def _kinds_of(task: _PartitionTask, part: _Part) -> Kinds:
    return task.frame(part)._kinds


def _folded_kinds(source: _Source) -> Kinds:
    """The widest kind each column has in any partition: what one parse of all rows gives.
    It costs one more pass over the data, as the typing of read_csv does."""
    task = _PartitionTask(dataclasses.replace(source, kinds=NO_KINDS))
    folded: list[str | None] = []
    for kinds in compute(*[delayed(_kinds_of)(task, part) for part in source.parts]):
        if len(folded) < len(kinds):
            folded.extend([None] * (len(kinds) - len(folded)))
        for i, kind in enumerate(kinds):
            if kind and (folded[i] is None or
                         _KIND_ORDER.index(kind) > _KIND_ORDER.index(folded[i])):
                folded[i] = kind
    return settled_kinds(folded)


def _widened(table: pelto.Table, kinds: Kinds) -> pelto.Table:
    """`table` with each column that this partition gave a narrower kind than `kinds` (by
    position) widened to it, through Arrow's casts of dates and timestamps."""
    own = table._kinds
    narrow = [i for i, kind in enumerate(kinds)
              if kind and own and i < len(own) and own[i] and own[i] != kind]
    if not narrow:
        return table
    arrow = pa.table(table.to_arrow())
    for i in narrow:
        unit = pa.timestamp("us", tz="UTC" if kinds[i] == _temporal.TIMESTAMP_UTC else None)
        arrow = arrow.set_column(i, arrow.column_names[i], arrow.column(i).cast(unit))
    return pelto.Table.from_arrow(arrow)


def _empty_frame(source: _Source) -> pelto.Table:
    frame = _pelto_cpp.Frame()
    for name, type_value in zip(source.names, source.types):
        frame.add_column(_pelto_cpp.Column(name, _pelto_cpp.DType(type_value)))
    return pelto.Table(frame)


class _PartitionTask:
    """Reads one partition, runs the clean steps on the pelto frame, then hands it to pandas."""

    def __init__(self, source: _Source):
        self.source = source

    def frame(self, part: _Part) -> pelto.Table:
        source = self.source
        config = _config_from_state(source.config)
        data = _on_file(part.path, _native.read_table_partition, part.path, config, part.begin,
                        part.end, list(source.names), list(source.positions), list(source.types),
                        source.options, source.header_width)
        return _widened(_apply_steps(pelto.Table(data), source.steps), source.kinds)

    def __call__(self, part: _Part) -> pd.DataFrame:
        return _frame_to_pandas(self.frame(part))


def _from_source(source: _Source) -> dd.DataFrame:
    meta = _frame_to_pandas(_widened(_apply_steps(_empty_frame(source), source.steps),
                                     source.kinds))
    ddf = dd.from_map(_PartitionTask(source), source.parts, meta=meta, label="pelto-read-csv",
                      enforce_metadata=False)
    _remember(ddf, source)
    return ddf


# Which pelto source a Dask frame came from, so clean and drop_duplicates can reach back to
# pelto frames; entries go when their Dask frame does.
_SOURCES: dict[int, tuple[weakref.ref[dd.DataFrame], _Source]] = {}


def _remember(ddf: dd.DataFrame, source: _Source) -> None:
    key = id(ddf)
    _SOURCES[key] = (weakref.ref(ddf, lambda _: _SOURCES.pop(key, None)), source)


def _source_of(ddf: dd.DataFrame, caller: str) -> _Source:
    entry = _SOURCES.get(id(ddf))
    if entry is None or entry[0]() is not ddf:
        raise TypeError(f"pelto.dask.{caller} takes a frame from pelto.dask.read_csv or "
                        "pelto.dask.clean")
    return entry[1]


# ---------------------------------------------------------------------------------------------
# read_csv


def _expand_paths(paths: str | os.PathLike[str] | Sequence[str | os.PathLike[str]]) -> list[str]:
    items = [paths] if isinstance(paths, (str, os.PathLike)) else list(paths)
    files: list[str] = []
    for item in items:
        text = os.fspath(item)
        matches = sorted(glob.glob(text)) if glob.has_magic(text) else [text]
        if not matches:
            raise FileNotFoundError(f"No file matches {text}")
        files.extend(matches)
    if not files:
        raise ValueError("read_csv needs at least one path")
    return files


def _common_names(files: list[str], layouts: list[_Layout]) -> list[str]:
    """The header names every file with a header record shares."""
    first: tuple[str, list[str]] | None = None
    for path, layout in zip(files, layouts):
        if not layout.head.has_header_record:
            continue
        names = layout.head.names
        if first is None:
            first = (path, names)
        elif names != first[1]:
            raise _FileError(f"{path}: header {names} differs from {first[1]} in {first[0]}")
    return first[1] if first else []


def _settled_delimiter(files: list[str], config: _pelto_cpp.CsvConfig,
                       options: _native.ReadOptions) -> str:
    """The delimiter "auto" chooses for the files: the one chosen from the first file with
    any bytes, which is where one read of the files one after the other would look."""
    first = next((path for path in files if os.path.exists(path) and os.path.getsize(path)),
                 files[0])
    return cast(str, _on_file(first, _native.scan_schema, first, config, options)[1])


def read_csv(paths: str | os.PathLike[str] | Sequence[str | os.PathLike[str]],
             config: _pelto_cpp.CsvConfig | None = None,
             blocksize: int | None = None, *, delimiter: str | None = None,
             has_header: bool | None = None, usecols: list[str] | None = None,
             nrows: int | None = None, null_values: str | Iterable[str] | None = None,
             encoding: str | None = None, comment: str | None = None, skip_rows: int = 0,
             header_names: str = "strict", quotes: str = "field-start",
             ragged_rows: str = "error", encoding_errors: str = "strict") -> dd.DataFrame:
    """A Dask frame of CSV files read by pelto: one partition per file, and files larger than
    `blocksize` bytes (default DEFAULT_BLOCKSIZE) cut into several at record starts.

    `paths` is a path, a glob pattern or a list of either. The rows are those of one read of
    the files' data records one after the other under one header, with the same names and
    types: the files' headers must agree, and a column holding integers in one file and text
    in another is text everywhere, with its original text. Finding the cuts and typing the
    partitions run at once, on the current Dask scheduler; the paths must be readable there.
    The reading keywords are pelto.read_csv's and apply to every file; a file that is read
    through a rewritten copy (compressed, another encoding or a byte-order mark's UTF-16,
    encoding_errors="replace", comment lines, a preamble) is one partition. A row wider than
    the header fails its partition's task with CsvError (`ragged_rows="error"`), or is left out
    or truncated: then read_csv itself issues one ReadWarning with the number of such rows in
    all partitions and the file lines of the first few, as pelto.read_csv does (computing the
    frame issues none). A skipped row takes no part in the columns' types.
    """
    config, options = reading_setup(
        config, delimiter=delimiter, has_header=has_header, usecols=usecols, nrows=nrows,
        null_values=null_values, encoding=encoding, comment=comment, skip_rows=skip_rows,
        header_names=header_names, quotes=quotes, ragged_rows=ragged_rows,
        encoding_errors=encoding_errors)
    if config.nrows is not None:
        raise ValueError("pelto.dask.read_csv reads whole files; take rows with .head(n) "
                         "instead of nrows")
    blocksize = DEFAULT_BLOCKSIZE if blocksize is None else int(blocksize)
    if blocksize <= 0:
        raise ValueError("blocksize must be positive")
    files = _expand_paths(paths)
    if delimiter == "auto":
        config.delimiter = _settled_delimiter(files, config, options)
        config, options = reading_setup(
            config, null_values=null_values, encoding=encoding, comment=comment,
            skip_rows=skip_rows, header_names=header_names, quotes=quotes,
            ragged_rows=ragged_rows, encoding_errors=encoding_errors)
    state = _config_state(config)

    plans = compute(*[delayed(_file_plan)(path, state, options, blocksize, ragged_rows)
                      for path in files])
    names = _common_names(files, [layout for layout, _ in plans])
    parts: list[_Part] = []
    typed: list[_Typed | None] = []
    widths: list[int | None] = []
    for path, (layout, types) in zip(files, plans):
        bounds = _bounds(layout.starts)
        for begin, end in zip(bounds, bounds[1:]):
            parts.append(_Part(len(parts), path, begin, end))
            typed.append(types)
            widths.append(_checked_width(layout, ragged_rows))
    # Partitions of files that were cut are typed in a second round.
    untyped = [part for part, types in zip(parts, typed) if types is None]
    for part, types in zip(untyped, compute(*[
            delayed(_partition_types)(part, state, options, widths[part.number])
            for part in untyped])):
        typed[part.number] = types
    known = cast(list[_Typed], typed)
    # The typing pass sees every row, so the warning comes here, once, when the frame is made:
    # computing the frame (once or many times) adds none.
    _warn_ragged(parts, known, ragged_rows)
    # Names, selection and types as one read of all the partitions in order gives them.
    columns = _native.range_columns(names, config, [entry.types for entry in known])
    source = _Source(state, options, tuple(parts), tuple(columns.names),
                     tuple(columns.positions), tuple(columns.types),
                     header_width=len(names) if config.has_header else None)
    return _from_source(source)


def _warn_ragged(parts: list[_Part], typed: list[_Typed], ragged_rows: str) -> None:
    """One ReadWarning for the rows wider than the header over all partitions, worded as
    pelto.read_csv words it: the file lines of the first few, in partition order."""
    rows = sum(entry.ragged for entry in typed)
    if rows == 0:
        return
    files = list(dict.fromkeys(part.path for part, types in zip(parts, typed) if types.ragged))
    affected = [(part.path, line) for part, types in zip(parts, typed) for line in types.lines]
    shown: list[int | str]
    if len(files) == 1:
        where, shown = files[0], [line for _, line in affected]
    else:  # lines of several files are each named with their file
        where, shown = f"{len(files)} files", [f"{path}:{line}" for path, line in affected]
    warn_ragged(where, rows, shown[:REPORTED_LINES], ragged_rows, stacklevel=4)


# ---------------------------------------------------------------------------------------------
# clean


def _checked_step(step: Any) -> Step:
    name = step[0] if isinstance(step, tuple) and step else step
    per_partition = set(_operations.OPERATIONS) - _operations.WHOLE_TABLE
    if isinstance(name, str) and name in _operations.WHOLE_TABLE:
        raise ValueError(f"{name!r} needs every row at once; use pelto.dask.{name} on the "
                         "cleaned frame")
    if isinstance(name, str) and name not in per_partition:
        raise ValueError(f"{name!r} is not a Table method a clean step can name; those are "
                         f"{', '.join(sorted(per_partition))}")
    if isinstance(step, str):
        return step
    if isinstance(step, tuple) and len(step) == 2 and (isinstance(step[0], str) or callable(
            step[0])) and isinstance(step[1], Mapping):
        return (step[0], dict(step[1]))
    if callable(step):
        return step
    raise TypeError("each clean step is a Table method's name, a (name, kwargs) pair, a "
                    f"(function, kwargs) pair or a callable from Frame to Frame, not {step!r}")


def clean(ddf: dd.DataFrame, steps: Iterable[Step]) -> dd.DataFrame:
    """`ddf` (from read_csv or clean) with the pelto transforms of `steps` run on each partition.

    A step names a Table method, alone ("strip") or with its keywords (("parse_numbers",
    {"columns": ["price"]})), called on the partition's Table; or it is a pair (function,
    kwargs), called as function(frame, **kwargs), or a callable from Frame to Frame, both of
    which must pickle. The steps run one after the other on the partition's pelto table, which
    becomes a pandas frame only after the last (dates and timestamps as Arrow dates and
    timestamps). They run once at once on an empty frame, so a step that cannot apply to the
    columns fails here rather than in a worker. Where the cells decide whether a column holds
    dates or timestamps (``parse_dates`` without a format, or with several), the steps run once
    more over all partitions here, and every partition gets the kind one parse of all rows
    would give; a single format avoids that pass.
    """
    source = _source_of(ddf, "clean")
    steps = tuple(_checked_step(step) for step in steps)
    source = dataclasses.replace(source, steps=source.steps + steps, kinds=NO_KINDS)
    if _kinds_depend_on_cells(source.steps):
        source = dataclasses.replace(source, kinds=_folded_kinds(source))
    return _from_source(source)


# ---------------------------------------------------------------------------------------------
# drop_duplicates


class _DistinctRowsTask:
    """Reads one partition as _PartitionTask does and also gives its distinct rows over
    `subset`: while the pelto frame is at hand, equal rows are grouped on their cells, and only
    one key per group is written for the shuffle."""

    def __init__(self, source: _Source, subset: list[str] | None, keep: str):
        self.read = _PartitionTask(source)
        self.subset = subset
        self.keep = keep

    def __call__(self, part: _Part) -> tuple[pd.DataFrame, pd.DataFrame]:
        frame = self.read.frame(part)
        return _frame_to_pandas(frame), _distinct_rows(frame.frame, part.number, self.subset,
                                                       self.keep)


def _distinct_rows(frame: _pelto_cpp.Frame, number: int, subset: list[str] | None,
                   keep: str) -> pd.DataFrame:
    """Per group of equal rows of one partition: the key's hash, the key, the chosen row's
    place in the data set and, where the rule needs it ("none"), the group's size."""
    rows = _native.distinct_rows(frame, subset, keep == "last")
    keys = pa.LargeBinaryArray.from_buffers(
        pa.large_binary(), len(rows.rows), [None, pa.py_buffer(rows.offsets),
                                            pa.py_buffer(rows.data)])
    distinct = pd.DataFrame({_HASH: rows.hashes, _KEY: pd.arrays.ArrowExtensionArray(keys),
                             _POS: (np.int64(number) << _ROW_BITS) + rows.rows})
    if keep == "none":
        distinct[_COUNT] = rows.counts
    return distinct


def _key_buffers(keys: pd.Series) -> tuple[np.ndarray, pa.Buffer | bytes]:
    """The offsets and bytes of an Arrow binary column, as distinct_rows made them."""
    array = pa.array(keys.array)
    if isinstance(array, pa.ChunkedArray):
        array = array.combine_chunks()
    array = array.cast(pa.large_binary())
    offsets = np.frombuffer(array.buffers()[1], dtype=np.int64)
    data = array.buffers()[2]
    return offsets[array.offset: array.offset + len(array) + 1], data if data else b""


def _kept_places(rows: pd.DataFrame, keep: str) -> pd.Series:
    """The rule over all rows of each key, which the shuffle has brought together: the places
    of every row that stays, sorted, so each partition finds its own as one run."""
    offsets, data = _key_buffers(rows[_KEY])
    counts = (rows[_COUNT].to_numpy(dtype=np.int64) if keep == "none"
              else np.ones(len(rows), dtype=np.int64))
    groups = _native.group_keys(
        offsets, data, rows[_HASH].to_numpy(dtype=np.uint64),
        rows[_POS].to_numpy(dtype=np.int64), counts, keep == "last")
    places = groups.places[groups.counts == 1] if keep == "none" else groups.places
    return pd.Series(np.sort(places), name=_POS, dtype=np.int64)


def _shuffle_method(partitions: int) -> str | None:
    """The shuffle method for drop_duplicates; None leaves the choice to Dask."""
    if dask.config.get("dataframe.shuffle.method", None) or partitions > _TASK_SHUFFLE_PARTITIONS:
        return None
    return "tasks"


def _rows_at(data: pd.DataFrame, places: np.ndarray) -> pd.DataFrame:
    mask = np.zeros(len(data), dtype=bool)
    mask[places & _ROW_MASK] = True
    return data.loc[mask].reset_index(drop=True)


def _keep_gathered_rows(data: pd.DataFrame, number: int, *kept: pd.Series) -> pd.DataFrame:
    """The rows of partition `number` whose places some reducer kept: each reducer's places are
    sorted, so this partition's are one run of each."""
    bounds = [np.int64(number) << _ROW_BITS, np.int64(number + 1) << _ROW_BITS]
    runs = []
    for places in kept:
        values = places.to_numpy(dtype=np.int64)
        begin, end = np.searchsorted(values, bounds)
        runs.append(values[begin:end])
    return _rows_at(data, np.concatenate(runs) if runs else np.zeros(0, dtype=np.int64))


def _keep_shuffled_rows(data: pd.DataFrame, kept: pd.DataFrame) -> pd.DataFrame:
    return _rows_at(data, kept[_POS].to_numpy(dtype=np.int64))


def _by_partition(places: pd.Series) -> pd.DataFrame:
    return pd.DataFrame({_PART: places.to_numpy() >> _ROW_BITS, _POS: places.to_numpy()})


def drop_duplicates(ddf: dd.DataFrame, subset: Sequence[str] | None = None,
                    keep: str = "first") -> dd.DataFrame:
    """`ddf` (from read_csv or clean) without repeated rows, exactly as one in-process
    drop_duplicates over all its rows in order: "first", "last" or "none" of each group of equal
    rows (over the `subset` columns) stays, and the rows keep their order.

    Each partition first keeps one row per key; Dask's shuffle then brings equal keys together
    on a hash of the key, where the rule is applied; the surviving row places go back to their
    partitions (gathered from every reducer, or by a second shuffle when the partitions are
    many), which keep those rows in their own order.
    """
    if isinstance(subset, str):
        raise TypeError("subset is a sequence of column names, not one name")
    source = _source_of(ddf, "drop_duplicates")
    subset = None if subset is None else [str(name) for name in subset]
    # The in-process drop over the empty frame checks subset and keep, with its own errors.
    empty = _apply_steps(_empty_frame(source), source.steps)
    _pelto_cpp.drop_duplicates(empty.frame, subset, keep)
    keys_meta = _distinct_rows(empty.frame, 0, subset, keep)
    task = _DistinctRowsTask(source, subset, keep)
    # One task per partition reads it once; the rows and the keys are its two outputs.
    pairs = [delayed(task, nout=2, pure=True)(part) for part in source.parts]
    data = dd.from_delayed([pair[0] for pair in pairs], meta=ddf._meta, verify_meta=False)
    keys = dd.from_delayed([pair[1] for pair in pairs], meta=keys_meta, verify_meta=False)

    count = len(source.parts)
    method = _shuffle_method(count)
    grouped = keys.shuffle(_HASH, npartitions=count, ignore_index=True, shuffle_method=method)
    kept = grouped.map_partitions(_kept_places, keep, meta=_kept_places(keys_meta, keep))
    if count <= _GATHER_PARTITIONS:
        # Every partition reads its run of every reducer's places: count x count small inputs,
        # cheaper than a second shuffle while count is small.
        reduced = kept.to_delayed()
        return dd.from_delayed([delayed(_keep_gathered_rows, pure=True)(pair[0], part.number,
                                                                        *reduced)
                                for part, pair in zip(source.parts, pairs)],
                               meta=ddf._meta, verify_meta=False)
    by_partition = kept.map_partitions(_by_partition, meta=_by_partition(kept._meta)).set_index(
        _PART, divisions=list(range(count + 1)), shuffle_method=method)
    return dd.map_partitions(_keep_shuffled_rows, data, by_partition, meta=ddf._meta,
                             align_dataframes=False)


# ---------------------------------------------------------------------------------------------
# sort and value_counts across partitions


def _partition_table(source: _Source, part: _Part) -> pelto.Table:
    return _PartitionTask(source).frame(part)


def _sorted_whole(source: _Source, by: list[str], descending: Any, nulls_last: bool,
                  *tables: pelto.Table) -> pd.DataFrame:
    return _frame_to_pandas(pelto.concat(tables).sort(by, descending=descending,
                                                      nulls_last=nulls_last))


def sort(ddf: dd.DataFrame, by: str | Sequence[str], *, descending: bool | Sequence[bool] = False,
         nulls_last: bool = True) -> dd.DataFrame:
    """`ddf` (from read_csv or clean) with its rows in the order `Table.sort` gives one table
    of all rows: stable in file order, nulls last (or first), text in code point order. The
    sorted rows form one partition, gathered in one worker."""
    source = _source_of(ddf, "sort")
    names = [by] if isinstance(by, str) else list(by)
    meta_table = _widened(_apply_steps(_empty_frame(source), source.steps), source.kinds)
    meta = _frame_to_pandas(meta_table.sort(names, descending=descending, nulls_last=nulls_last))
    parts = [delayed(_partition_table)(source, part) for part in source.parts]
    whole = delayed(_sorted_whole)(source, names, descending, nulls_last, *parts)
    return dd.from_delayed([whole], meta=meta, verify_meta=False)


_FIRST = "\0first"


def _partial_counts(source: _Source, part: _Part, column: str) -> pelto.Table:
    table = _partition_table(source, part)
    frame = _native.value_counts(table.frame, column, "count", _FIRST)
    return pelto.Table._of(frame, settled_kinds((table._kind_of(column), None, None)))


def _merged_counts(column: str, meta: pd.DataFrame, *partials: pelto.Table) -> pd.DataFrame:
    """The partitions' counts summed per value; a value's first row is its first partition's
    (partition number high, row low), so ties keep the order of one count of all rows."""
    import math

    totals: dict[Any, list[Any]] = {}
    for number, partial in enumerate(partials):
        counts = partial.to_list("count")
        firsts = partial.to_list(_FIRST)
        for value, counted, first in zip(partial.to_list(column), counts, firsts):
            key = ("nan",) if isinstance(value, float) and math.isnan(value) else value
            place = (number << _ROW_BITS) | first
            entry = totals.setdefault(key, [value, 0, place])
            entry[1] += counted
            entry[2] = min(entry[2], place)
    ordered = sorted(totals.values(), key=lambda entry: (-entry[1], entry[2]))
    hints = {}
    if partials and partials[0]._kind_of(column) is None:
        hints = {column: partials[0].frame.column_by_name(column).dtype()}
    table = pelto.Table.from_dict({column: [entry[0] for entry in ordered],
                                   "count": [entry[1] for entry in ordered]},
                                  dtype_hints={**hints, "count": _pelto_cpp.INT64})
    return _frame_to_pandas(table) if len(table) else meta


def value_counts(ddf: dd.DataFrame, column: str) -> dd.DataFrame:
    """The values of `column` over every partition of `ddf` (from read_csv or clean) and
    `count`, as `Table.value_counts` of all rows gives them: most frequent first, ties in
    order of first appearance, nulls counted as one value. Each partition counts its own
    rows; only the counts travel."""
    source = _source_of(ddf, "value_counts")
    meta_table = _widened(_apply_steps(_empty_frame(source), source.steps), source.kinds)
    meta = _frame_to_pandas(meta_table.value_counts(column))
    partials = [delayed(_partial_counts)(source, part, column) for part in source.parts]
    merged = delayed(_merged_counts)(column, meta, *partials)
    return dd.from_delayed([merged], meta=meta, verify_meta=False)
