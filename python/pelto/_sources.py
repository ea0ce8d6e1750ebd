"""What a read takes in: a path, bytes, or a binary or text file object, each as a path the
native reader opens, and the name its errors show ("<bytes>", "<stdin>", the file's name)."""
from __future__ import annotations

import contextlib
import io
import os
import stat
import sys
from collections.abc import Iterator
from typing import IO, Any, Union

from pelto import _native
from pelto.errors import CsvError

Source = Union[str, "os.PathLike[str]", bytes, bytearray, memoryview, IO[bytes], IO[str]]

# Streams are read in pieces of this size, so a piece never sits whole beside the input.
_PIECE = 1 << 20


def source_name(source: Any) -> str:
    if isinstance(source, (str, os.PathLike)):
        return os.fspath(source)
    if isinstance(source, (bytes, bytearray, memoryview)):
        return "<bytes>"
    if source is sys.stdin or source is getattr(sys.stdin, "buffer", None):
        return "<stdin>"
    name = getattr(source, "name", None)
    if isinstance(name, str):
        return name
    if isinstance(name, int):
        return f"<descriptor {name}>"
    return "<stream>"


def is_text_stream(source: Any) -> bool:
    return isinstance(source, io.TextIOBase)


def _regular_file_at_start(source: Any) -> int | None:
    """The descriptor of a file object that is a regular file not yet read from: read in place."""
    try:
        if source.tell() != 0:
            return None
        descriptor = source.fileno()
        return descriptor if stat.S_ISREG(os.fstat(descriptor).st_mode) else None
    except (AttributeError, OSError, ValueError):
        return None


def _held(source: Any, name: str) -> _native.MemoryInput:
    held = _native.MemoryInput()
    if isinstance(source, (bytes, bytearray, memoryview)):
        held.append(source)
        return held
    read = getattr(source, "read", None)
    if read is None:
        raise TypeError("read_csv takes a path, bytes or a file object, not "
                        f"{type(source).__name__}")
    while True:
        piece = read(_PIECE)
        if not piece:
            return held
        if isinstance(piece, str):
            try:
                # Bytes that the text layer could not decode come back as they were, for the
                # reader's own check to name.
                piece = piece.encode("utf-8", "surrogateescape")
            except UnicodeEncodeError as error:
                raise CsvError(name, None, f"the text holds an unpaired surrogate: {error.reason}"
                               ) from None
        held.append(piece)


@contextlib.contextmanager
def opened(source: Any) -> Iterator[tuple[str, str]]:
    """The path to read and the name for errors, valid inside the with block."""
    name = source_name(source)
    if isinstance(source, (str, os.PathLike)):
        yield os.fspath(source), name
        return
    descriptor = _regular_file_at_start(source)
    if descriptor is not None:
        yield f"/proc/self/fd/{descriptor}", name
        return
    held = _held(source, name)
    yield held.path, name
