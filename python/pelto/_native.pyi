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
__all__: list[str] = ['DistinctRows', 'FileHead', 'KeyGroups', 'OutputFile', 'RangeColumns', 'RangeTypes', 'ReadOptions', 'distinct_rows', 'export_array', 'export_schema', 'export_stream', 'file_head', 'group_keys', 'import_array', 'import_stream', 'partition_types', 'range_columns', 'read_csv', 'read_in_parts', 'read_partition', 'record_starts_near', 'scan_schema']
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
class ReadOptions:
    """
    Checked reading options for messy files (see pelto.read_csv).
    """
    def __getstate__(self) -> tuple[list[str], str | None, str | None, int, str, bool]:
        ...
    def __init__(self, null_values: collections.abc.Sequence[str], encoding: str | None, comment: str | None, skip_rows: typing.SupportsInt | typing.SupportsIndex, header_names: str, auto_delimiter: bool) -> None:
        ...
    def __setstate__(self, arg0: tuple[collections.abc.Sequence[str], str | None, str | None, typing.SupportsInt | typing.SupportsIndex, str, bool]) -> None:
        ...
    def rewrites_input(self) -> bool:
        """
        Whether the bytes read differ from the file's (decoding, lines left out).
        """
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
def _write_csv_fd(frame: _pelto_cpp.Frame, fd: typing.SupportsInt | typing.SupportsIndex, delimiter: str = ',', header: bool = True) -> None:
    """
    The same bytes to an open file descriptor (stdout in the pelto command).
    """
def _write_csv_path(frame: _pelto_cpp.Frame, path: bytes, delimiter: str = ',', header: bool = True) -> None:
    """
    pelto.write_csv, with the path already encoded as bytes.
    """
def distinct_rows(frame: _pelto_cpp.Frame, subset: collections.abc.Sequence[str] | None, keep_last: bool) -> DistinctRows:
    """
    Per group of equal rows: its first (or last) row, its size, key offsets, key bytes and key hashes.
    """
def export_array(frame: _pelto_cpp.Frame) -> tuple[typing_extensions.CapsuleType, typing_extensions.CapsuleType]:
    """
    A pair of 'arrow_schema' and 'arrow_array' capsules: the frame as a struct array.
    """
def export_schema(frame: _pelto_cpp.Frame) -> typing_extensions.CapsuleType:
    """
    An 'arrow_schema' capsule: the frame's columns as a struct schema.
    """
def export_stream(frame: _pelto_cpp.Frame) -> typing_extensions.CapsuleType:
    """
    An 'arrow_array_stream' capsule of one batch holding the whole frame.
    """
def file_head(path: str, config: _pelto_cpp.CsvConfig, options: ReadOptions | None = None) -> FileHead:
    """
    Header names, whether a header record was there, where data starts, and the file size (of the bytes the options read).
    """
def group_keys(offsets: typing.Annotated[numpy.typing.ArrayLike, numpy.int64], data: typing_extensions.Buffer, hashes: typing.Annotated[numpy.typing.ArrayLike, numpy.uint64], places: typing.Annotated[numpy.typing.ArrayLike, numpy.int64], counts: typing.Annotated[numpy.typing.ArrayLike, numpy.int64], keep_last: bool) -> KeyGroups:
    """
    Per distinct key: the chosen row, its place and the summed counts.
    """
def import_array(schema: typing_extensions.CapsuleType, array: typing_extensions.CapsuleType, as_text: bool = False) -> _pelto_cpp.Frame:
    """
    A new Frame from 'arrow_schema' and 'arrow_array' capsules of a struct array.
    """
def import_stream(stream: typing_extensions.CapsuleType, as_text: bool = False) -> _pelto_cpp.Frame:
    """
    A new Frame from an 'arrow_array_stream' capsule, every chunk concatenated.
    """
def partition_types(path: str, config: _pelto_cpp.CsvConfig, begin: typing.SupportsInt | typing.SupportsIndex, end: typing.SupportsInt | typing.SupportsIndex, options: ReadOptions | None = None) -> RangeTypes:
    """
    Folded type values per field position, the row count and the first record's width.
    """
def range_columns(header_names: collections.abc.Sequence[str], config: _pelto_cpp.CsvConfig, ranges: collections.abc.Sequence[RangeTypes]) -> RangeColumns:
    """
    The names, positions and types of a read of byte ranges, from the header names and every range's types in file order.
    """
def read_csv(path: str, config: _pelto_cpp.CsvConfig, options: ReadOptions, parts: typing.SupportsInt | typing.SupportsIndex, threads: typing.SupportsInt | typing.SupportsIndex) -> _pelto_cpp.Frame:
    """
    The frame of the file read with the options, in about `parts` byte ranges on up to `threads` threads.
    """
def read_in_parts(path: str, config: _pelto_cpp.CsvConfig, parts: typing.SupportsInt | typing.SupportsIndex, threads: typing.SupportsInt | typing.SupportsIndex) -> _pelto_cpp.Frame:
    """
    The frame CsvReader(config).read(path) gives, the file read in about `parts` byte ranges on up to `threads` threads.
    """
def read_partition(path: str, config: _pelto_cpp.CsvConfig, begin: typing.SupportsInt | typing.SupportsIndex, end: typing.SupportsInt | typing.SupportsIndex, names: collections.abc.Sequence[str], positions: collections.abc.Sequence[typing.SupportsInt | typing.SupportsIndex], types: collections.abc.Sequence[typing.SupportsInt | typing.SupportsIndex], options: ReadOptions | None = None) -> _pelto_cpp.Frame:
    """
    The records of bytes [begin, end) as a frame with the given names, positions and types.
    """
def record_starts_near(path: str, start: typing.SupportsInt | typing.SupportsIndex, blocksize: typing.SupportsInt | typing.SupportsIndex) -> list[int]:
    """
    Record starts at or after each multiple of blocksize past start.
    """
def scan_schema(path: str, config: _pelto_cpp.CsvConfig, options: ReadOptions) -> tuple[dict[str, str], str]:
    """
    Names and type names as the read gives them on the first records, and the delimiter.
    """
