"""
Native helpers of the pelto package
"""
from __future__ import annotations
import _pelto_cpp
import collections.abc
import numpy
import numpy.typing
import typing
import typing_extensions
__all__: list[str] = ['CastResult', 'ColumnProfile', 'DatesResult', 'DistinctRows', 'FileHead', 'Imported', 'InputError', 'KeyGroups', 'LargeStringTable', 'MemoryInput', 'OutputFile', 'ParseResult', 'RangeColumns', 'RangeTypes', 'ReadOptions', 'TableData', 'cast_strict', 'cell_changes', 'change_case', 'column_values', 'columns_at', 'concat_frames', 'concat_tables', 'distinct_rows', 'drop_duplicates', 'drop_nulls', 'evaluate_expression', 'export_array', 'export_schema', 'export_stream', 'extract_text', 'file_head', 'fill_nulls', 'filter_by_column', 'filter_by_condition', 'filter_rows', 'format_temporal', 'group_keys', 'import_array', 'import_array_typed', 'import_stream', 'import_stream_typed', 'input_rewritten', 'normalize_unicode', 'parse_dates', 'parse_numbers', 'partition_types', 'profile_columns', 'range_columns', 'read_csv', 'read_in_parts', 'read_partition', 'read_table', 'read_table_partition', 'record_starts_near', 'rename_columns', 'repaired_names', 'replace_text', 'replace_values', 'scan_schema', 'side_by_side', 'sort_rows', 'split_text', 'strip_text', 'table_column', 'take_range', 'text_values', 'value_counts', 'with_names', 'written_null_counts']
class Imported:
    """
    An imported frame, and the kind of each column by position: 'date', 'timestamp', 'timestamp[UTC]' or None.
    """
    @property
    def frame(self) -> _pelto_cpp.Frame:
        ...
    @property
    def logical(self) -> list[str | None]:
        ...
class LargeStringTable:
    """
    A TableData exported with its text as large_string (offsets and one data buffer, a copy), for consumers that cannot take string_view, such as pandas.
    """
    def __arrow_c_array__(self, requested_schema: typing.Any = None) -> tuple[typing_extensions.CapsuleType, typing_extensions.CapsuleType]:
        """
        A pair of 'arrow_schema' and 'arrow_array' capsules: the table as a struct array.
        """
    def __arrow_c_schema__(self) -> typing_extensions.CapsuleType:
        """
        An 'arrow_schema' capsule: the columns as a struct schema.
        """
    def __arrow_c_stream__(self, requested_schema: typing.Any = None) -> typing_extensions.CapsuleType:
        """
        An 'arrow_array_stream' capsule of one batch holding the whole table.
        """
class TableData:
    """
    An immutable table: column names, each column's logical type, and storage shared between tables; text as 16-byte views over shared blocks.
    """
    @staticmethod
    def from_arrow(data: typing.Any, as_text: bool = False) -> TableData:
        """
        A table from an object with __arrow_c_stream__ or __arrow_c_array__; text is adopted without copying its bytes, dates and timestamps keep their types.
        """
    @staticmethod
    def from_frame(frame: _pelto_cpp.Frame, logical: collections.abc.Sequence[str | None] = []) -> TableData:
        """
        A table of the frame's columns; an int64 column gets its position's kind in logical ('date', 'timestamp', 'timestamp[UTC]' or None, one per column). Text must be valid UTF-8.
        """
    def __arrow_c_array__(self, requested_schema: typing.Any = None) -> tuple[typing_extensions.CapsuleType, typing_extensions.CapsuleType]:
        """
        A pair of 'arrow_schema' and 'arrow_array' capsules: the table as a struct array.
        """
    def __arrow_c_schema__(self) -> typing_extensions.CapsuleType:
        """
        An 'arrow_schema' capsule: the columns as a struct schema.
        """
    def __arrow_c_stream__(self, requested_schema: typing.Any = None) -> typing_extensions.CapsuleType:
        """
        An 'arrow_array_stream' capsule of one batch holding the whole table.
        """
    def __len__(self) -> int:
        ...
    def casefold(self, columns: collections.abc.Sequence[str] | None = None) -> TableData:
        """
        Text as Python's str.casefold() gives it.
        """
    def cast_strict(self, mapping: dict[str, str], errors_null: bool) -> tuple[TableData, dict[str, int]]:
        """
        As pelto._native.cast_strict: the cast table and per cast column the cells that became nulls. A date or timestamp cast to 'string' is ISO 8601 text, to a number its storage; to 'bool' a ValueError.
        """
    def drop(self, columns: collections.abc.Sequence[str]) -> TableData:
        """
        Every column but these, sharing their storage.
        """
    def drop_duplicates(self, subset: collections.abc.Sequence[str] | None, keep: str) -> TableData:
        """
        Without repeated rows over the subset (None: every column), keeping 'first', 'last' or 'none' of each group; doubles equal by value, so 0.0 equals -0.0 and NaN equals NaN. KeyError for an unknown column.
        """
    def drop_nulls(self, subset: collections.abc.Sequence[str] | None = None) -> TableData:
        """
        Without the rows holding a null in any column of subset (None: every column).
        """
    def evaluate_expression(self, plan: tuple[typing.Any, ...], name: str, logical_type: str | None = None) -> TableData:
        """
        The expression's value in every row, as the one column, named `name`, of a table; a bare column shares its storage and keeps its type, any other result has its storage's type or logical_type ('date', 'timestamp', 'timestamp[UTC]') over int64.
        """
    def extract(self, column: str, pattern: str, into: collections.abc.Sequence[str] | None = None) -> TableData:
        """
        New text columns after column: the groups of each text's first match (nulls where none), named by into, else by the groups' names, else <column>_1, ...
        """
    def fill_nulls(self, values: dict[str, typing.Any]) -> TableData:
        """
        Each named column's nulls filled with its value (None leaves it): a bool fills bool, an int int64, float64, date and timestamp columns (their int64 storage), a float float64, a str text; TypeError for a value the column's type does not take.
        """
    def filter(self, mask: typing.Any) -> TableData:
        """
        The rows whose mask entry is true; the mask holds one bool per row.
        """
    def filter_by_condition(self, plan: tuple[typing.Any, ...]) -> TableData:
        """
        The rows where the condition is true.
        """
    def format_temporal(self, kinds: collections.abc.Sequence[str | None]) -> TableData:
        """
        The int64-stored columns whose position has a kind in kinds (one entry per column, None for none) as ISO 8601 text columns.
        """
    def head(self, n: typing.SupportsInt | typing.SupportsIndex = 5) -> TableData:
        """
        The first n rows (all of them when there are fewer).
        """
    def lower(self, columns: collections.abc.Sequence[str] | None = None) -> TableData:
        """
        Text as Python's str.lower() gives it (columns None: every text column).
        """
    def memory_usage(self) -> int:
        """
        Bytes of the storage the table references, shared storage included.
        """
    def normalize_unicode(self, columns: collections.abc.Sequence[str] | None = None, form: str = 'NFC') -> TableData:
        """
        Text in Unicode normalization form NFC, NFD, NFKC or NFKD.
        """
    def parse_dates(self, columns: collections.abc.Sequence[str], formats: collections.abc.Sequence[str] | None, errors_null: bool, assume_offset_minutes: typing.SupportsInt | typing.SupportsIndex | None = None) -> tuple[TableData, dict[str, int]]:
        """
        As pelto._native.parse_dates: the parsed table, whose parsed columns have their date or timestamp type, and the failures per column.
        """
    def parse_numbers(self, columns: collections.abc.Sequence[str], thousands: str, decimal: str, errors_null: bool) -> tuple[TableData, dict[str, int]]:
        """
        As pelto._native.parse_numbers: the parsed table and the failures per column.
        """
    def rename(self, mapping: dict[str, str]) -> TableData:
        """
        Columns renamed all at once (a swap is fine), sharing their storage; KeyError for an unknown name, ValueError for an empty name or two columns of one name.
        """
    def replace_text(self, columns: collections.abc.Sequence[str], pattern: str, replacement: str, regex: bool = False) -> TableData:
        """
        Every occurrence of pattern replaced: a literal text, or with regex a pattern in Python's re syntax whose replacement may use \\1 and \\g<name>.
        """
    def replace_values(self, columns: collections.abc.Sequence[str], mapping: dict[typing.Any, typing.Any]) -> TableData:
        """
        As pelto._native.replace_values; dates and timestamps take their int64 storage.
        """
    def select(self, columns: collections.abc.Sequence[str]) -> TableData:
        """
        These columns in this order, sharing their storage.
        """
    def slice(self, start: typing.SupportsInt | typing.SupportsIndex, stop: typing.SupportsInt | typing.SupportsIndex) -> TableData:
        """
        Rows [start, stop), both clamped to the row count.
        """
    def sort_rows(self, by: collections.abc.Sequence[str], descending: collections.abc.Sequence[bool], nulls_last: bool) -> TableData:
        """
        The rows in the order of the key columns; stable.
        """
    def split(self, column: str, separator: str, into: collections.abc.Sequence[str], regex: bool = False, drop: bool = False) -> TableData:
        """
        New text columns named into after column: each text's parts, cut at most len(into) - 1 times; missing parts are nulls. With drop, they replace column.
        """
    def strip(self, columns: collections.abc.Sequence[str] | None = None, chars: str | None = None) -> TableData:
        """
        Text without Python's white space at both ends, or without the code points of chars.
        """
    def take(self, rows: typing.Any) -> TableData:
        """
        The listed rows, in list order (repeats allowed); IndexError for a row past the end.
        """
    def title(self, columns: collections.abc.Sequence[str] | None = None) -> TableData:
        """
        Each word's first character in title case, the rest in lower case; a word is a run of letters, digits and apostrophes.
        """
    def to_arrow_large_string(self) -> LargeStringTable:
        """
        The table for Arrow consumers that take large_string but not string_view (pandas): an object with the Arrow PyCapsule methods.
        """
    def to_frame(self) -> _pelto_cpp.Frame:
        """
        The table as a frame; date and timestamp columns come out as int64.
        """
    def upper(self, columns: collections.abc.Sequence[str] | None = None) -> TableData:
        """
        Text as Python's str.upper() gives it.
        """
    def value_counts(self, column: str, count_name: str, first_name: str = '') -> TableData:
        """
        The column's values and how often each occurs, most frequent first; with first_name, each value's first row too.
        """
    @property
    def column_names(self) -> list[str]:
        ...
    @property
    def logical_types(self) -> list[str]:
        """
        Each column's type name, in column order.
        """
    @property
    def shape(self) -> tuple[int, int]:
        ...
class OutputFile:
    """
    A file that appears under its name complete or not at all: written through fd, moved into place by commit(), removed when the with block ends without it.
    """
    def __enter__(self) -> OutputFile:
        ...
    def __exit__(self, exc_type: typing.Any, exc: typing.Any, traceback: typing.Any) -> None:
        ...
    def __init__(self, path: bytes) -> None:
        ...
    def commit(self) -> None:
        ...
    @property
    def fd(self) -> int:
        ...
class InputError(ValueError):
    """
    A fault of the input, for pelto.reading to raise as CsvError with the path the user gave: args are (message, line or None).
    """
class ReadOptions:
    """
    Checked reading options for messy files (see pelto.read_csv).
    """
    def __getstate__(self) -> tuple[list[str], str | None, str | None, int, str, bool, str, str, str]:
        ...
    def __init__(self, null_values: collections.abc.Sequence[str], encoding: str | None, comment: str | None, skip_rows: typing.SupportsInt | typing.SupportsIndex, header_names: str, auto_delimiter: bool, quotes: str = 'field-start', ragged_rows: str = 'error', encoding_errors: str = 'strict') -> None:
        ...
    def __setstate__(self, arg0: tuple[collections.abc.Sequence[str], str | None, str | None, typing.SupportsInt | typing.SupportsIndex, str, bool, str, str, str]) -> None:
        ...
    def rewrites_input(self) -> bool:
        """
        Whether the bytes read differ from the file's (decoding, lines left out).
        """
class MemoryInput:
    """
    Bytes held in memory under a path that every read opens like a file (a bytes source or a stream read into it).
    """
    def __init__(self) -> None:
        ...
    def append(self, bytes: typing_extensions.Buffer) -> None:
        ...
    @property
    def path(self) -> str:
        ...
    @property
    def size(self) -> int:
        ...
class FileHead:
    """
    Header names, whether a header record was there, where the data records start, and the file size.
    """
    def __getstate__(self) -> tuple[list[str], bool, int, int]:
        ...
    def __setstate__(self, arg0: tuple[collections.abc.Sequence[str], bool, typing.SupportsInt | typing.SupportsIndex, typing.SupportsInt | typing.SupportsIndex]) -> None:
        ...
    @property
    def data_start(self) -> int:
        ...
    @property
    def has_header_record(self) -> bool:
        ...
    @property
    def names(self) -> list[str]:
        ...
    @property
    def size(self) -> int:
        ...
class RangeTypes:
    """
    A byte range's type values folded per field position, its record count and its first record's width (None without records).
    """
    def __getstate__(self) -> tuple[list[int], int, int | None]:
        ...
    def __setstate__(self, arg0: tuple[collections.abc.Sequence[typing.SupportsInt | typing.SupportsIndex], typing.SupportsInt | typing.SupportsIndex, typing.SupportsInt | typing.SupportsIndex | None]) -> None:
        ...
    @property
    def first_width(self) -> int | None:
        ...
    @property
    def rows(self) -> int:
        ...
    @property
    def types(self) -> list[int]:
        ...
class RangeColumns:
    """
    The columns of a read of byte ranges: names, field positions and type values, in result order.
    """
    @property
    def names(self) -> list[str]:
        ...
    @property
    def positions(self) -> list[int]:
        ...
    @property
    def types(self) -> list[int]:
        ...
class DistinctRows:
    """
    Per group of equal rows: its first (or last) row, its size, key offsets, key bytes and key hashes.
    """
    def __iter__(self) -> collections.abc.Iterator[typing.Any]:
        ...
    @property
    def counts(self) -> numpy.typing.NDArray[numpy.int64]:
        ...
    @property
    def data(self) -> bytes:
        ...
    @property
    def hashes(self) -> numpy.typing.NDArray[numpy.uint64]:
        ...
    @property
    def offsets(self) -> numpy.typing.NDArray[numpy.int64]:
        ...
    @property
    def rows(self) -> numpy.typing.NDArray[numpy.int64]:
        ...
class KeyGroups:
    """
    Per distinct key: the chosen row, its place and the summed counts.
    """
    def __iter__(self) -> collections.abc.Iterator[typing.Any]:
        ...
    @property
    def counts(self) -> numpy.typing.NDArray[numpy.int64]:
        ...
    @property
    def places(self) -> numpy.typing.NDArray[numpy.int64]:
        ...
    @property
    def rows(self) -> numpy.typing.NDArray[numpy.int64]:
        ...
class CastResult:
    """
    The cast frame, and per cast column the cells that became nulls.
    """
    @property
    def failures(self) -> dict[str, int]:
        ...
    @property
    def frame(self) -> _pelto_cpp.Frame:
        ...
class ParseResult:
    """
    The parsed frame, and per parsed column the cells that became nulls.
    """
    @property
    def failures(self) -> dict[str, int]:
        ...
    @property
    def frame(self) -> _pelto_cpp.Frame:
        ...
class DatesResult:
    """
    The parsed frame, per parsed column the cells that became nulls, and each column's kind by position: 'date', 'timestamp', 'timestamp[UTC]', or None for a column not parsed.
    """
    @property
    def failures(self) -> dict[str, int]:
        ...
    @property
    def frame(self) -> _pelto_cpp.Frame:
        ...
    @property
    def kinds(self) -> list[str | None]:
        ...
class ColumnProfile:
    """
    One column's summary; numbers, dates, casts and markers are None for columns that are not text.
    """
    @property
    def casts(self) -> int | None:
        ...
    @property
    def dates(self) -> int | None:
        ...
    @property
    def distinct(self) -> int:
        ...
    @property
    def markers(self) -> dict[str, int] | None:
        ...
    @property
    def max(self) -> typing.Any:
        ...
    @property
    def min(self) -> typing.Any:
        ...
    @property
    def name(self) -> str:
        ...
    @property
    def nulls(self) -> int:
        ...
    @property
    def numbers(self) -> int | None:
        ...
    @property
    def top(self) -> typing.Any:
        ...
    @property
    def top_count(self) -> int:
        ...
    @property
    def type(self) -> str:
        ...
@typing.overload
def _write_csv_fd(frame: _pelto_cpp.Frame, fd: typing.SupportsInt | typing.SupportsIndex, delimiter: str = ',', header: bool = True) -> None:
    """
    The same bytes to an open file descriptor (stdout in the pelto command).
    """
@typing.overload
def _write_csv_fd(table: TableData, fd: typing.SupportsInt | typing.SupportsIndex, delimiter: str = ',', header: bool = True) -> None:
    """
    The same for a TableData; dates and timestamps as ISO 8601 text.
    """
@typing.overload
def _write_csv_path(frame: _pelto_cpp.Frame, path: bytes, delimiter: str = ',', header: bool = True) -> None:
    """
    pelto.write_csv, with the path already encoded as bytes.
    """
@typing.overload
def _write_csv_path(table: TableData, path: bytes, delimiter: str = ',', header: bool = True) -> None:
    """
    The same for a TableData; dates and timestamps as ISO 8601 text.
    """
def cast_strict(frame: _pelto_cpp.Frame, mapping: dict[str, str], errors_null: bool) -> CastResult:
    """
    Columns cast to 'string', 'int64', 'float64' or 'bool', every cell read whole; a cell that does not convert raises ValueError, or with errors_null becomes a null, counted in failures (every cast column listed, 0 included). Blank text becomes a null.
    """
@typing.overload
def cell_changes(before: _pelto_cpp.Frame, after: _pelto_cpp.Frame) -> tuple[int, int]:
    """
    Cells of `after` that differ from `before`, column by column and row by row: (values changed or filled, values made null). The frames must have one shape.
    """
@typing.overload
def cell_changes(before: TableData, after: TableData) -> tuple[int, int]:
    """
    The same for two TableData of one shape.
    """
def change_case(frame: _pelto_cpp.Frame, columns: collections.abc.Sequence[str] | None, case: str) -> _pelto_cpp.Frame:
    """
    Text as Python's str.lower, upper or casefold give it, or in title case (a word's first character title-cased, the rest lower); columns None is every text column.
    """
def column_values(frame: _pelto_cpp.Frame, name: str) -> list[typing.Any]:
    """
    The values of the column the name selects (the last of repeated names), None for nulls; Ctrl-C stops it.
    """
def columns_at(table: TableData, positions: collections.abc.Sequence[typing.SupportsInt | typing.SupportsIndex]) -> TableData:
    """
    The columns at these positions, in this order, their storage shared.
    """
def concat_frames(frames: collections.abc.Sequence[_pelto_cpp.Frame], names: collections.abc.Sequence[str], types: collections.abc.Sequence[str]) -> _pelto_cpp.Frame:
    """
    The frames' rows one after the other, over the named columns of the given types.
    """
def concat_tables(tables: collections.abc.Sequence[TableData]) -> TableData:
    """
    The tables' rows one after the other, columns matched by name in order of first appearance; int64 with float64 gives float64, a missing column is null there, other mismatches a TypeError. Text blocks are shared, not copied.
    """
def distinct_rows(frame: _pelto_cpp.Frame, subset: collections.abc.Sequence[str] | None, keep_last: bool) -> DistinctRows:
    """
    Per group of equal rows: its first (or last) row, its size, key offsets, key bytes and key hashes.
    """
def drop_duplicates(frame: _pelto_cpp.Frame, subset: collections.abc.Sequence[str] | None, keep: str) -> _pelto_cpp.Frame:
    """
    Without repeated rows over the subset (None: every column), keeping 'first', 'last' or 'none' of each group; doubles equal by value, so 0.0 equals -0.0 and NaN equals NaN.
    """
def drop_nulls(frame: _pelto_cpp.Frame, subset: collections.abc.Sequence[str] | None) -> _pelto_cpp.Frame:
    """
    Without the rows that have a null in any of the subset's columns (None: every column).
    """
def evaluate_expression(frame: _pelto_cpp.Frame, plan: tuple[typing.Any, ...], name: str) -> _pelto_cpp.Frame:
    """
    The expression's value in every row, as the one column, named `name`, of a frame.
    """
def export_array(frame: _pelto_cpp.Frame, logical: collections.abc.Sequence[str | None] = []) -> tuple[typing_extensions.CapsuleType, typing_extensions.CapsuleType]:
    """
    A pair of 'arrow_schema' and 'arrow_array' capsules: the frame as a struct array.
    """
def export_schema(frame: _pelto_cpp.Frame, logical: collections.abc.Sequence[str | None] = []) -> typing_extensions.CapsuleType:
    """
    An 'arrow_schema' capsule: the frame's columns as a struct schema; the int64 columns whose position has a kind in logical ('date', 'timestamp', 'timestamp[UTC]', or None, one per column) as date32 or timestamp[us].
    """
def export_stream(frame: _pelto_cpp.Frame, logical: collections.abc.Sequence[str | None] = []) -> typing_extensions.CapsuleType:
    """
    An 'arrow_array_stream' capsule of one batch holding the whole frame.
    """
def extract_text(frame: _pelto_cpp.Frame, column: str, pattern: str, into: collections.abc.Sequence[str]) -> _pelto_cpp.Frame:
    """
    A frame of new text columns: the groups of each text's first match (nulls where none).
    """
def file_head(path: str, config: _pelto_cpp.CsvConfig, options: ReadOptions | None = None) -> FileHead:
    """
    Header names, whether a header record was there, where data starts, and the file size (of the bytes the options read).
    """
def fill_nulls(frame: _pelto_cpp.Frame, value: typing.Any, subset: collections.abc.Sequence[str] | None) -> _pelto_cpp.Frame:
    """
    The nulls of the subset's columns (None: every column) filled with the value, as _pelto_cpp.fill_nulls fills them.
    """
def filter_by_column(frame: _pelto_cpp.Frame, name: str) -> _pelto_cpp.Frame:
    """
    The rows whose value in the bool column is true; a null keeps no row.
    """
def filter_by_condition(frame: _pelto_cpp.Frame, plan: tuple[typing.Any, ...]) -> _pelto_cpp.Frame:
    """
    The rows where the condition is true.
    """
def filter_rows(frame: _pelto_cpp.Frame, mask: typing.Annotated[numpy.typing.ArrayLike, numpy.bool]) -> _pelto_cpp.Frame:
    """
    The rows whose mask entry is true; the mask holds one bool per row.
    """
def format_temporal(frame: _pelto_cpp.Frame, kinds: collections.abc.Sequence[str | None]) -> _pelto_cpp.Frame:
    """
    The int64 columns whose position has a kind in kinds (one entry per column, None for none) as ISO 8601 text columns.
    """
def group_keys(offsets: typing.Annotated[numpy.typing.ArrayLike, numpy.int64], data: typing_extensions.Buffer, hashes: typing.Annotated[numpy.typing.ArrayLike, numpy.uint64], places: typing.Annotated[numpy.typing.ArrayLike, numpy.int64], counts: typing.Annotated[numpy.typing.ArrayLike, numpy.int64], keep_last: bool) -> KeyGroups:
    """
    Per distinct key: the chosen row, its place and the summed counts.
    """
def import_array(schema: typing_extensions.CapsuleType, array: typing_extensions.CapsuleType, as_text: bool = False) -> _pelto_cpp.Frame:
    """
    A new Frame from 'arrow_schema' and 'arrow_array' capsules of a struct array.
    """
def import_array_typed(schema: typing_extensions.CapsuleType, array: typing_extensions.CapsuleType, as_text: bool = False) -> Imported:
    """
    import_array, with dates and timestamps as in import_stream_typed.
    """
def import_stream(stream: typing_extensions.CapsuleType, as_text: bool = False, producer: typing.Any = None) -> _pelto_cpp.Frame:
    """
    A new Frame from an 'arrow_array_stream' capsule, every chunk concatenated; producer is the object that gave the capsule, whose len() says whether the import is long enough for Ctrl-C to be watched.
    """
def import_stream_typed(stream: typing_extensions.CapsuleType, as_text: bool = False, producer: typing.Any = None) -> Imported:
    """
    import_stream, with date32, date64 and timestamps of any unit read as int64 days or microseconds; logical gives their kinds (a zoned timestamp is 'timestamp[UTC]').
    """
def input_rewritten(path: str, options: ReadOptions) -> bool:
    """
    Whether the read goes through a rewritten copy of the input (compressed, decoded, lines left out), whose byte offsets are not the file's.
    """
def normalize_unicode(frame: _pelto_cpp.Frame, columns: collections.abc.Sequence[str] | None, form: str) -> _pelto_cpp.Frame:
    """
    Text in Unicode normalization form NFC, NFD, NFKC or NFKD.
    """
def parse_dates(frame: _pelto_cpp.Frame, columns: collections.abc.Sequence[str], formats: collections.abc.Sequence[str] | None, errors_null: bool, assume_offset_minutes: typing.SupportsInt | typing.SupportsIndex | None = None) -> DatesResult:
    """
    Text columns of dates and times as int64 days ('date') or microseconds ('timestamp', 'timestamp[UTC]' where offsets were given), read with the strftime formats tried in order, or as ISO 8601 when formats is None. A cell that does not read raises ValueError, or with errors_null becomes a null, counted in failures. Blank text becomes a null. A column mixing cells with and without a UTC offset raises ValueError unless assume_offset_minutes gives the offset of those without one.
    """
def parse_numbers(frame: _pelto_cpp.Frame, columns: collections.abc.Sequence[str], thousands: str, decimal: str, errors_null: bool) -> ParseResult:
    """
    Text columns of formatted numbers ('1,234.50', '$5', '(12)', '12%', '1e5') as int64 when every cell is a whole number, else float64. A cell that does not read raises ValueError, or with errors_null becomes a null, counted in failures. Blank text becomes a null.
    """
def partition_types(path: str, config: _pelto_cpp.CsvConfig, begin: typing.SupportsInt | typing.SupportsIndex, end: typing.SupportsInt | typing.SupportsIndex, options: ReadOptions | None = None, header_width: typing.SupportsInt | typing.SupportsIndex | None = None) -> tuple[RangeTypes, int, list[int]]:
    """
    Folded type values per field position, the row count and the first record's width; with header_width, the number of rows wider than it and the file lines of the first few (rows the options skip take no part in the types).
    """
@typing.overload
def profile_columns(frame: _pelto_cpp.Frame) -> list[ColumnProfile]:
    """
    Per column: type, nulls, distinct values, min, max, the most frequent value and its count; for text columns also how many cells parse_numbers, ISO parse_dates and cast_strict would accept, and the texts that look like null markers.
    """
@typing.overload
def profile_columns(table: TableData) -> list[ColumnProfile]:
    """
    The same for a TableData; a date or timestamp column is profiled as its int64 storage.
    """
def range_columns(header_names: collections.abc.Sequence[str], config: _pelto_cpp.CsvConfig, ranges: collections.abc.Sequence[RangeTypes]) -> RangeColumns:
    """
    The names, positions and types of a read of byte ranges, from the header names and every range's types in file order.
    """
def read_csv(path: str, config: _pelto_cpp.CsvConfig, options: ReadOptions, parts: typing.SupportsInt | typing.SupportsIndex, threads: typing.SupportsInt | typing.SupportsIndex) -> tuple[_pelto_cpp.Frame, int, list[int]]:
    """
    The frame of the file read with the options, in about `parts` byte ranges on up to `threads` threads; the number of rows wider than the header it kept going past, and the lines of the first few. Ctrl-C stops it.
    """
def read_in_parts(path: str, config: _pelto_cpp.CsvConfig, parts: typing.SupportsInt | typing.SupportsIndex, threads: typing.SupportsInt | typing.SupportsIndex) -> _pelto_cpp.Frame:
    """
    The frame CsvReader(config).read(path) gives, the file read in about `parts` byte ranges on up to `threads` threads.
    """
def read_partition(path: str, config: _pelto_cpp.CsvConfig, begin: typing.SupportsInt | typing.SupportsIndex, end: typing.SupportsInt | typing.SupportsIndex, names: collections.abc.Sequence[str], positions: collections.abc.Sequence[typing.SupportsInt | typing.SupportsIndex], types: collections.abc.Sequence[typing.SupportsInt | typing.SupportsIndex], options: ReadOptions | None = None, header_width: typing.SupportsInt | typing.SupportsIndex | None = None) -> _pelto_cpp.Frame:
    """
    The records of bytes [begin, end) as a frame with the given names, positions and types; with header_width, rows wider than it as the options' ragged_rows says (an error, left out, or truncated).
    """
def read_table(path: str, config: _pelto_cpp.CsvConfig, options: ReadOptions, parts: typing.SupportsInt | typing.SupportsIndex, threads: typing.SupportsInt | typing.SupportsIndex) -> tuple[TableData, int, list[int]]:
    """
    read_csv into a TableData: the same names, types, values, nulls, errors and ragged rows, text in blocks of the table's own. Ctrl-C stops it.
    """
def read_table_partition(path: str, config: _pelto_cpp.CsvConfig, begin: typing.SupportsInt | typing.SupportsIndex, end: typing.SupportsInt | typing.SupportsIndex, names: collections.abc.Sequence[str], positions: collections.abc.Sequence[typing.SupportsInt | typing.SupportsIndex], types: collections.abc.Sequence[typing.SupportsInt | typing.SupportsIndex], options: ReadOptions | None = None, header_width: typing.SupportsInt | typing.SupportsIndex | None = None) -> TableData:
    """
    read_partition's records as the package's table.
    """
def record_starts_near(path: str, start: typing.SupportsInt | typing.SupportsIndex, blocksize: typing.SupportsInt | typing.SupportsIndex, config: _pelto_cpp.CsvConfig | None = None, options: ReadOptions | None = None) -> list[int]:
    """
    Record starts at or after each multiple of blocksize past start (of the bytes the options read, records split by their rules).
    """
def rename_columns(frame: _pelto_cpp.Frame, mapping: collections.abc.Mapping[str, str]) -> _pelto_cpp.Frame:
    """
    The columns under the mapped names, all at once, sharing their storage.
    """
def repaired_names(names: collections.abc.Sequence[str]) -> list[str]:
    """
    The names as the reader repairs a header: an empty one becomes column_<position> (from 1), a repeat <name>_<k> with the smallest k >= 2 that names no other column.
    """
def replace_text(frame: _pelto_cpp.Frame, columns: collections.abc.Sequence[str], pattern: str, replacement: str, regex: bool) -> _pelto_cpp.Frame:
    """
    Every occurrence of pattern replaced: a literal text, or with regex a pattern in Python's re syntax whose replacement may use \\1 and \\g<name>.
    """
def replace_values(frame: _pelto_cpp.Frame, columns: collections.abc.Sequence[str], mapping: dict[typing.Any, typing.Any]) -> _pelto_cpp.Frame:
    """
    Exact values of the named columns replaced: keys and values are of the column's type (str, int, float or int, bool); a value of None makes a null, a key of None replaces the nulls. TypeError for a key or value of another type.
    """
def scan_schema(path: str, config: _pelto_cpp.CsvConfig, options: ReadOptions) -> tuple[dict[str, str], str, str]:
    """
    Names and type names as the read gives them on the first records, the delimiter and the encoding read.
    """
def side_by_side(tables: collections.abc.Sequence[TableData]) -> TableData:
    """
    The columns of the tables side by side, in order, their storage shared.
    """
def sort_rows(frame: _pelto_cpp.Frame, by: collections.abc.Sequence[str], descending: collections.abc.Sequence[bool], nulls_last: bool) -> _pelto_cpp.Frame:
    """
    The rows in the order of the key columns; stable.
    """
def split_text(frame: _pelto_cpp.Frame, column: str, separator: str, into: collections.abc.Sequence[str], regex: bool) -> _pelto_cpp.Frame:
    """
    A frame of new text columns: each text's parts, cut at most len(into) - 1 times.
    """
def strip_text(frame: _pelto_cpp.Frame, columns: collections.abc.Sequence[str] | None, chars: str | None) -> _pelto_cpp.Frame:
    """
    Text without Python's white space at both ends, or without the code points of chars.
    """
def table_column(table: TableData, position: typing.SupportsInt | typing.SupportsIndex) -> _pelto_cpp.Frame:
    """
    A frame of column `position` of the table: numbers and bools share the table's storage, text is copied; dates and timestamps are their int64 storage.
    """
def take_range(frame: _pelto_cpp.Frame, start: typing.SupportsInt | typing.SupportsIndex, stop: typing.SupportsInt | typing.SupportsIndex) -> _pelto_cpp.Frame:
    """
    Rows [start, stop), both clamped to the row count.
    """
def text_values(table: TableData, position: typing.SupportsInt | typing.SupportsIndex) -> list[str | None]:
    """
    The texts of a text column as a list, None for nulls.
    """
def value_counts(frame: _pelto_cpp.Frame, column: str, count_name: str, first_name: str = '') -> _pelto_cpp.Frame:
    """
    The column's values and how often each occurs, most frequent first; with first_name, each value's first row too.
    """
def with_names(table: TableData, names: collections.abc.Sequence[str]) -> TableData:
    """
    The table with its columns named by position, every column's storage shared.
    """
@typing.overload
def written_null_counts(frame: _pelto_cpp.Frame, empty_text_is_null: bool) -> list[int]:
    """
    Nulls per column as the written file reads back: with `empty_text_is_null` (CSV), an empty text counts as a null.
    """
@typing.overload
def written_null_counts(table: TableData, empty_text_is_null: bool) -> list[int]:
    """
    The same for a TableData.
    """
