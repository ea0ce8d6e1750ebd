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
__all__: list[str] = ['cell_changes', 'column_name_bytes', 'distinct_rows', 'export_array', 'export_schema', 'export_stream', 'file_head', 'group_keys', 'import_array', 'import_stream', 'partition_types', 'promote_type', 'read_in_parts', 'read_partition', 'record_starts_near', 'written_null_counts']
def _write_csv_fd(frame: _pelto_cpp.Frame, fd: typing.SupportsInt | typing.SupportsIndex, delimiter: str = ',', header: bool = True) -> None:
    """
    The same bytes to an open file descriptor (stdout in the pelto command).
    """
def _write_csv_path(frame: _pelto_cpp.Frame, path: bytes, delimiter: str = ',', header: bool = True) -> None:
    """
    pelto.write_csv, with the path already encoded as bytes.
    """
def cell_changes(before: _pelto_cpp.Frame, after: _pelto_cpp.Frame) -> tuple[int, int]:
    """
    Cells of `after` that differ from `before`, column by column and row by row: (values changed or filled, values made null). The frames must have one shape.
    """
def column_name_bytes(frame: _pelto_cpp.Frame) -> list[bytes]:
    """
    The frame's column names in order, as bytes.
    """
def distinct_rows(frame: _pelto_cpp.Frame, subset: collections.abc.Sequence[str] | None, keep_last: bool) -> tuple[numpy.typing.NDArray[numpy.int64], numpy.typing.NDArray[numpy.int64], numpy.typing.NDArray[numpy.int64], bytes, numpy.typing.NDArray[numpy.uint64]]:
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
def file_head(path: str, config: _pelto_cpp.CsvConfig) -> tuple[list[str], bool, int, int]:
    """
    Header names, whether a header record was there, where data starts, and the file size.
    """
def group_keys(offsets: typing.Annotated[numpy.typing.ArrayLike, numpy.int64], data: typing_extensions.Buffer, hashes: typing.Annotated[numpy.typing.ArrayLike, numpy.uint64], places: typing.Annotated[numpy.typing.ArrayLike, numpy.int64], counts: typing.Annotated[numpy.typing.ArrayLike, numpy.int64], keep_last: bool) -> tuple[numpy.typing.NDArray[numpy.int64], numpy.typing.NDArray[numpy.int64], numpy.typing.NDArray[numpy.int64]]:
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
def partition_types(path: str, config: _pelto_cpp.CsvConfig, begin: typing.SupportsInt | typing.SupportsIndex, end: typing.SupportsInt | typing.SupportsIndex) -> tuple[list[int], int, int | None]:
    """
    Folded type values per field position, the row count and the first record's width.
    """
def promote_type(a: typing.SupportsInt | typing.SupportsIndex, b: typing.SupportsInt | typing.SupportsIndex) -> int:
    """
    The join of two type values.
    """
def read_in_parts(path: str, config: _pelto_cpp.CsvConfig, parts: typing.SupportsInt | typing.SupportsIndex, threads: typing.SupportsInt | typing.SupportsIndex) -> _pelto_cpp.Frame:
    """
    The frame CsvReader(config).read(path) gives, the file read in about `parts` byte ranges on up to `threads` threads.
    """
def read_partition(path: str, config: _pelto_cpp.CsvConfig, begin: typing.SupportsInt | typing.SupportsIndex, end: typing.SupportsInt | typing.SupportsIndex, names: collections.abc.Sequence[str], positions: collections.abc.Sequence[typing.SupportsInt | typing.SupportsIndex], types: collections.abc.Sequence[typing.SupportsInt | typing.SupportsIndex]) -> _pelto_cpp.Frame:
    """
    The records of bytes [begin, end) as a frame with the given names, positions and types.
    """
def record_starts_near(path: str, start: typing.SupportsInt | typing.SupportsIndex, blocksize: typing.SupportsInt | typing.SupportsIndex) -> list[int]:
    """
    Record starts at or after each multiple of blocksize past start.
    """
def written_null_counts(frame: _pelto_cpp.Frame, empty_text_is_null: bool) -> list[int]:
    """
    Nulls per column as the written file reads back: with `empty_text_is_null` (CSV), an empty text counts as a null.
    """
