"""
Native helpers of the pelto package
"""
from __future__ import annotations
import _pelto_cpp
import typing
import typing_extensions
__all__: list[str] = ['export_array', 'export_schema', 'export_stream', 'import_array', 'import_stream']
def _write_csv_fd(frame: _pelto_cpp.Frame, fd: typing.SupportsInt | typing.SupportsIndex, delimiter: str = ',', header: bool = True) -> None:
    """
    The same bytes to an open file descriptor (stdout in the pelto command).
    """
def _write_csv_path(frame: _pelto_cpp.Frame, path: bytes, delimiter: str = ',', header: bool = True) -> None:
    """
    pelto.write_csv, with the path already encoded as bytes.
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
def import_array(schema: typing_extensions.CapsuleType, array: typing_extensions.CapsuleType, as_text: bool = False) -> _pelto_cpp.Frame:
    """
    A new Frame from 'arrow_schema' and 'arrow_array' capsules of a struct array.
    """
def import_stream(stream: typing_extensions.CapsuleType, as_text: bool = False) -> _pelto_cpp.Frame:
    """
    A new Frame from an 'arrow_array_stream' capsule, every chunk concatenated.
    """
