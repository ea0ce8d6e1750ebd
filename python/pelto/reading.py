"""Reading CSV files as users have them, on several cores.

``read_csv`` takes a path, bytes or a file object, the module's ``CsvConfig`` and keywords for
messy files: null markers, other encodings, comment lines, a preamble, broken headers, an unknown
delimiter, quotes inside fields and rows wider than the header. Compressed input (gzip, zstd,
bzip2, xz) is recognised by its first bytes. Text is checked to be UTF-8 as it is read (or
decoded from the encoding given, or a byte-order mark's). With ``quotes="anywhere"`` and
``ragged_rows="truncate"`` valid UTF-8 whose lines end in LF reads as
``_pelto_cpp.CsvReader(config).read(path)`` reads it. The options run in the
native reader, on every read path: a large file is cut into byte ranges at line ends, every
range is read at once with its own types, the types are folded as one read folds them across
rows, the ranges that typed a column otherwise are read again, and the pieces are joined.
"""
from __future__ import annotations

import errno
import os
import stat
import warnings
from collections.abc import Callable, Iterable, Sequence
from typing import Any, TypeVar

import _pelto_cpp
from pelto import _arguments, _native
from pelto._frames import unknown_column
from pelto._sources import Source, is_text_stream, opened
from pelto.errors import CsvError, ReadWarning
from pelto.table import Table

_Result = TypeVar("_Result")

__all__ = [
    "MIN_PART_BYTES", "Schema", "read_csv", "read_table_data", "reading_setup", "scan_schema"]

#: A file is cut into parts of at least this many bytes; a smaller file is read on one thread,
#: where starting threads would cost more than they save.
MIN_PART_BYTES = 2 * 2**20
PARTS_PER_THREAD = 4

_CONFIG_FIELDS = ("delimiter", "has_header", "usecols", "nrows", "encoding", "trim_headers")

# The header faults that header_names="repair" mends; the command names its own flag instead.
_REPAIRED_FAULTS = ("CSV header contains an empty column name", "Duplicate column name")
REPAIR_HINT = '(header_names="repair" renames them)'


def located(path: str | os.PathLike[str], call: Callable[..., _Result], *args: Any) -> _Result:
    """call(*args), a native read of `path`, with its faults of the input raised as CsvError
    naming `path` and the line."""
    try:
        return call(*args)
    except _native.InputError as error:
        what, line = error.args
        if what.startswith(_REPAIRED_FAULTS):
            what = f"{what} {REPAIR_HINT}"
        raise CsvError(path, line, what) from None


#: A warning of rows wider than the header names the lines of this many of them (as many as
#: the native reads report).
REPORTED_LINES = 5


def warn_ragged(path: str | os.PathLike[str], rows: int, lines: Sequence[int | str],
                ragged_rows: str, stacklevel: int = 3) -> None:
    """One ReadWarning for the rows wider than the header a read kept going past."""
    if rows == 0:
        return
    done = "truncated to the header's width" if ragged_rows == "truncate" else "skipped"
    noun = "row" if rows == 1 else "rows"
    where = "line" if rows == 1 else "lines"
    shown = ", ".join(str(line) for line in lines) + (", ..." if rows > len(lines) else "")
    warnings.warn(ReadWarning(f"{os.fspath(path)}: {rows} {noun} wider than the header {done} "
                              f"({where} {shown})"), stacklevel=stacklevel)


def _choice(name: str, value: Any, choices: tuple[str, ...]) -> str:
    if value not in choices:
        shown = ", ".join(f'"{choice}"' for choice in choices)
        raise ValueError(f"{name} must be one of {shown}, not {value!r}")
    return str(value)


class Schema(dict[str, str]):
    """Column names and type names, as ``CsvReader.scan_schema`` gives them, the delimiter the
    read used (the one chosen, with ``delimiter="auto"``) and the encoding it read (a byte-order
    mark's, or the one ``encoding="auto"`` chose)."""

    def __init__(self, columns: dict[str, str], delimiter: str, encoding: str = "utf-8"):
        super().__init__(columns)
        self.delimiter = delimiter
        self.encoding = encoding


def _usable_cores() -> int:
    try:
        return len(os.sched_getaffinity(0))  # the cores this process may run on
    except AttributeError:  # not offered on every platform
        return os.cpu_count() or 1


def _null_values(null_values: str | Iterable[str] | None) -> list[str]:
    if null_values is None:
        return []
    if isinstance(null_values, str):
        return [null_values]  # one marker, as pandas and polars take it
    markers = list(_arguments.iterable("null_values", null_values, "a text or a list of texts"))
    for marker in markers:
        if not isinstance(marker, str):
            raise TypeError(f"null_values must be texts, not {type(marker).__name__}")
    return markers


def _usecols(usecols: Any) -> list[str]:
    """One column name or a list of them, each named once."""
    names = _arguments.column_names("usecols", usecols)
    if len(set(names)) < len(names):
        repeated = next(name for name in names if names.count(name) > 1)
        raise ValueError(f"usecols names column {repeated!r} twice")
    return names


def _text_or_none(name: str, value: Any) -> str | None:
    if value is not None and not isinstance(value, str):
        raise TypeError(f"{name} must be a text or None, not {type(value).__name__}")
    return value


_CANNOT_OPEN = "Cannot open file: "


def _raise_open_error(path: str) -> None:
    """The OSError of the kind that kept the file from opening (FileNotFoundError,
    IsADirectoryError, PermissionError), with the path; nothing for any other cause."""
    if stat.S_ISDIR(os.stat(path).st_mode):
        raise IsADirectoryError(errno.EISDIR, os.strerror(errno.EISDIR), path)
    if not os.access(path, os.R_OK):
        raise PermissionError(errno.EACCES, os.strerror(errno.EACCES), path)


def _reading(path: str, read: Callable[[], _Result]) -> _Result:
    """The read's result; a file that does not open is the OSError of its cause, and an
    unknown usecols name the KeyError every Table method raises for one."""
    try:
        return read()
    except RuntimeError as error:
        name = unknown_column(error)
        if name is not None:
            raise KeyError(name) from None
        if str(error).startswith(_CANNOT_OPEN):
            try:
                _raise_open_error(path)
            except OSError as cause:
                raise cause from None
        raise


def reading_setup(config: _pelto_cpp.CsvConfig | None = None, *,
                  delimiter: str | None = None, has_header: bool | None = None,
                  usecols: list[str] | None = None, nrows: int | None = None,
                  null_values: str | Iterable[str] | None = None, encoding: str | None = None,
                  comment: str | None = None, skip_rows: int = 0,
                  header_names: str = "strict", quotes: str = "field-start",
                  ragged_rows: str = "error", encoding_errors: str = "strict",
                  ) -> tuple[_pelto_cpp.CsvConfig, _native.ReadOptions]:
    """A new config with the keywords over the given one's fields, and the checked options.
    Raises TypeError and ValueError for bad options, before any file is opened."""
    settled = _pelto_cpp.CsvConfig()
    if config is not None:
        for name in _CONFIG_FIELDS:
            setattr(settled, name, getattr(config, name))
    auto = delimiter == "auto"
    if delimiter is not None and not auto:
        settled.delimiter = _arguments.text("delimiter", delimiter)
    if has_header is not None:
        settled.has_header = _arguments.flag("has_header", has_header)
    if usecols is not None:
        settled.usecols = _usecols(usecols)
    if nrows is not None:
        settled.nrows = _arguments.integer("nrows", nrows, minimum=0)
    if isinstance(skip_rows, bool) or not isinstance(skip_rows, int):
        raise TypeError(f"skip_rows must be an integer, not {type(skip_rows).__name__}")
    header_names = _text_or_none("header_names", header_names) or ""
    if encoding is None and config is not None and config.encoding.lower() not in _DEFAULT_ENCODINGS:
        encoding = config.encoding
    options = _native.ReadOptions(
        null_values=_null_values(null_values),
        encoding=_text_or_none("encoding", encoding),
        comment=_text_or_none("comment", comment), skip_rows=skip_rows,
        header_names=header_names, auto_delimiter=auto,
        quotes=_choice("quotes", quotes, ("field-start", "anywhere")),
        ragged_rows=_choice("ragged_rows", ragged_rows, ("error", "truncate", "skip")),
        encoding_errors=_choice("encoding_errors", encoding_errors, ("strict", "replace")))
    return settled, options


# A config's encoding that says nothing more than the default: a byte-order mark still decides.
_DEFAULT_ENCODINGS = ("utf-8", "utf8")


def native_read(name: str, path: str, call: Callable[..., _Result], *args: Any) -> _Result:
    """The native read's faults in the input as CsvError naming the source as the user did."""
    try:
        return located(name, call, *args)
    except (RuntimeError, ValueError) as error:
        if isinstance(error, CsvError) or path == name or path not in str(error):
            raise
        raise type(error)(str(error).replace(path, name)) from None


def _text_source_encoding(source: Any, encoding: str | None) -> str | None:
    """A text stream is decoded already: it reaches the reader as UTF-8."""
    if not is_text_stream(source):
        return encoding
    if encoding is not None and encoding.lower().replace("_", "-") not in ("utf-8", "utf8"):
        raise ValueError(f"encoding={encoding!r} applies to bytes; a text stream is decoded "
                         "already (open it in binary mode to choose the encoding here)")
    return None


def read_csv(path: Source, config: _pelto_cpp.CsvConfig | None = None, *,
             threads: int | None = None, delimiter: str | None = None,
             has_header: bool | None = None, usecols: list[str] | None = None,
             nrows: int | None = None, null_values: str | Iterable[str] | None = None,
             encoding: str | None = None, comment: str | None = None, skip_rows: int = 0,
             header_names: str = "strict", quotes: str = "field-start",
             ragged_rows: str = "error", encoding_errors: str = "strict") -> Table:
    """The CSV input `path` as a Table, read on up to `threads` threads (default: the cores
    this process may run on).

    `path` is a path (str or os.PathLike), `bytes`, or a binary or text file object
    (``io.BytesIO``, ``io.StringIO``, an open file, ``sys.stdin.buffer``). gzip, zstd, bzip2 and
    xz input is decompressed, whatever its name. Faults in the input raise pelto.CsvError naming
    the source (the path, "<bytes>", "<stdin>" or the file object's name) and the line.
    Ctrl-C stops a read within a fraction of a second.

    Keywords override the fields of `config`:

    - `null_values`: texts that stand for a missing value; a field equal to one of them (after
      its quotes are removed) is a null and takes no part in typing. Empty fields are nulls too.
    - `encoding`: "utf-8" (the default: text is checked as it is read, and the first invalid
      byte raises CsvError naming its line and column), "latin-1", "cp1252", "utf-16"
      (byte-order mark required), "utf-16-le", "utf-16-be", or "auto": a byte-order mark if
      there is one, else UTF-8 when the first 64 KiB are valid UTF-8, else cp1252. A byte-order
      mark (UTF-8, UTF-16 LE or BE) is always followed; one that contradicts an encoding given
      is an error.
    - `encoding_errors`: "strict" (the default) or "replace": each invalid UTF-8 sequence
      becomes U+FFFD, as Python's ``bytes.decode("utf-8", "replace")`` does.
    - `comment`: a character; lines that start with it where a record would start are skipped.
    - `skip_rows`: lines cut from the start of the file before anything else (a preamble).
    - `header_names`: "strict" (empty and repeated names are errors) or "repair" (an empty name
      becomes column_<position>, a repeated one <name>_<k>).
    - `delimiter`: one character, or "auto" to choose among , ; tab | from the first records.
    - `quotes`: "field-start" (a double quote opens a quoted field only as the field's first
      character; elsewhere it is text, as in ``5" screen``) or "anywhere" (a quote opens a quoted
      section anywhere in a field, ``CsvReader``'s rule).
    - `ragged_rows`: what a row with more fields than the header does: "error" (a CsvError
      naming the line), "truncate" (the fields beyond the header are dropped) or "skip" (the row
      is left out); both of the latter issue one ReadWarning with the count and first lines.
      Shorter rows get nulls in the columns they lack.

    LF, CR LF and a lone CR each end a record. Faults of the input raise CsvError (a ValueError)
    naming the source and the line; a file that does not open is the OSError of its cause
    (FileNotFoundError, IsADirectoryError, PermissionError) with the path, and a `usecols` name
    the file lacks is a KeyError. `usecols` takes one name or a list of names, each once. An
    input under 2 x MIN_PART_BYTES, a pipe, and a read of the first `nrows` records take one
    thread. The work runs without the interpreter lock.
    """
    return Table(_read_with(_native.read_table, path, config, threads=threads, delimiter=delimiter,
                            has_header=has_header, usecols=usecols, nrows=nrows,
                            null_values=null_values, encoding=encoding, comment=comment,
                            skip_rows=skip_rows, header_names=header_names, quotes=quotes,
                            ragged_rows=ragged_rows, encoding_errors=encoding_errors))


def read_table_data(path: Source, config: _pelto_cpp.CsvConfig | None = None, *,
                    threads: int | None = None, **keywords: Any) -> _native.TableData:
    """read_csv's read as the package's own table: the same keywords, names, types, values,
    nulls, errors and warnings, text in blocks of the table's own."""
    return _read_with(_native.read_table, path, config, threads=threads, **keywords)


def _read_with(entry: Callable[..., tuple[_Result, int, list[int]]], path: Source,
               config: _pelto_cpp.CsvConfig | None, *, threads: int | None,
               delimiter: str | None = None, has_header: bool | None = None,
               usecols: list[str] | None = None, nrows: int | None = None,
               null_values: str | Iterable[str] | None = None, encoding: str | None = None,
               comment: str | None = None, skip_rows: int = 0, header_names: str = "strict",
               quotes: str = "field-start", ragged_rows: str = "error",
               encoding_errors: str = "strict") -> _Result:
    """What the native read `entry` (read_csv or read_table) gives for read_csv's arguments,
    with its ragged rows warned about."""
    settled, options = reading_setup(
        config, delimiter=delimiter, has_header=has_header, usecols=usecols, nrows=nrows,
        null_values=null_values, encoding=_text_source_encoding(path, encoding),
        comment=comment, skip_rows=skip_rows, header_names=header_names, quotes=quotes,
        ragged_rows=ragged_rows, encoding_errors=encoding_errors)
    threads = _usable_cores() if threads is None else _arguments.integer("threads", threads, 1)
    with opened(path) as (readable, name):
        try:
            size = os.stat(readable).st_size
        except OSError:
            size = 0  # the read tells why
        # Four parts per thread: a thread done with its part takes another, so one slow part
        # (denser rows, a busy core) holds the others up less; with two, a 150 MB file made
        # 17 parts of 8 MiB, two of which ran after the other threads were done.
        parts = min(threads * PARTS_PER_THREAD, size // MIN_PART_BYTES) if threads > 1 else 1
        result, ragged, lines = _reading(readable, lambda: native_read(
            name, readable, entry, readable, settled, options, parts, threads))
    warn_ragged(name, ragged, lines, ragged_rows)
    return result


def scan_schema(path: Source, config: _pelto_cpp.CsvConfig | None = None, *,
                delimiter: str | None = None, has_header: bool | None = None,
                null_values: str | Iterable[str] | None = None, encoding: str | None = None,
                comment: str | None = None, skip_rows: int = 0,
                header_names: str = "strict", quotes: str = "field-start",
                ragged_rows: str = "error", encoding_errors: str = "strict") -> Schema:
    """The names and types a read with the same keywords gives, from the header and at most
    100 records, as ``CsvReader.scan_schema`` finds them; ``.delimiter`` is the delimiter used
    and ``.encoding`` the encoding read. Takes the sources read_csv takes. Rows wider than the
    header are what `ragged_rows` says: with "error" the CsvError read_csv raises, with "skip"
    rows that take no part in the types. Without a header
    (`has_header=False`) the names are col_0, col_1... as a read gives them."""
    settled, options = reading_setup(
        config, delimiter=delimiter, has_header=has_header, null_values=null_values,
        encoding=_text_source_encoding(path, encoding), comment=comment, skip_rows=skip_rows,
        header_names=header_names, quotes=quotes, ragged_rows=ragged_rows,
        encoding_errors=encoding_errors)
    with opened(path) as (readable, name):
        columns, used, read_in = _reading(readable, lambda: native_read(
            name, readable, _native.scan_schema, readable, settled, options))
    return Schema(columns, used, read_in)
