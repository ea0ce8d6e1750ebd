"""Outputs of `pelto clean`: where each input goes, and a table written there as CSV or
Parquet, complete or not at all (the output file of the native module: a temporary file beside
the target, renamed into place)."""
from __future__ import annotations

import importlib
import os
import sys

from pelto._inputs import STDIO, is_parquet
from pelto.table import Table

STDIN_NAME = "stdin.csv"  # the output name of standard input when OUT is a directory
MISSING_PYARROW = "Parquet output needs pyarrow, which is not installed (pip install pyarrow)"


class OutputError(Exception):
    """An output that cannot be made; the message names it as the user did."""


def is_directory_target(out: str) -> bool:
    """OUT names a directory: it ends in a slash (created when missing) or is one."""
    return out != STDIO and (out.endswith(os.sep) or os.path.isdir(out))


def targets_for(files: list[str], out: str) -> list[str]:
    """Where each input goes: OUT itself, or OUT/<input name> when OUT is a directory.
    ValueError for a combination that cannot work."""
    several = len(files) > 1
    if several and not is_directory_target(out):
        raise ValueError("several input files need OUT to be a directory "
                         "(end it with / to create it)")
    if files.count(STDIO) > 1:
        raise ValueError("standard input can be read only once")
    if not is_directory_target(out):
        return [out]
    targets = [os.path.join(out, STDIN_NAME if name == STDIO else os.path.basename(name))
               for name in files]
    repeated = sorted({target for target in targets if targets.count(target) > 1})
    if repeated:
        raise ValueError(f"two inputs would be written to {repeated[0]}")
    return targets


def make_directory(out: str) -> None:
    if is_directory_target(out):
        try:
            os.makedirs(out, exist_ok=True)
        except OSError as error:
            raise OutputError(f"{out}: Cannot create directory: {error.strerror}") from None


def same_file(name: str, target: str) -> bool:
    """Whether writing `target` would replace the input `name` (links and all)."""
    if STDIO in (name, target):
        return False
    try:
        return os.path.samefile(name, target)
    except OSError:  # one of them does not exist (yet)
        return False


def require_pyarrow() -> None:
    try:
        importlib.import_module("pyarrow.parquet")
    except ImportError:
        raise OutputError(MISSING_PYARROW) from None


def output_delimiter(target: str, chosen: str | None) -> str:
    """The chosen delimiter, or a tab for a .tsv file, or a comma."""
    if chosen is not None:
        return chosen
    return "\t" if target.lower().endswith(".tsv") else ","


def write_table(table: Table, target: str, delimiter: str | None = None) -> None:
    """OutputError names `target`, never a temporary file. `delimiter` of CSV output: see
    output_delimiter."""
    delimiter = output_delimiter(target, delimiter)
    try:
        if target == STDIO:
            from pelto._native import _write_csv_fd
            from pelto.csv_output import csv_source

            sys.stdout.flush()
            _write_csv_fd(csv_source(table), sys.stdout.fileno(), delimiter)
        elif is_parquet(target):
            _write_parquet_file(table, target)
        else:
            table.write_csv(target, delimiter)
    except BrokenPipeError:
        raise
    except OSError as error:
        raise OutputError(f"Cannot write file: {target}: {error.strerror}") from None


def _write_parquet_file(table: Table, path: str) -> None:
    from pelto._native import OutputFile
    from pelto.interchange import write_parquet

    with OutputFile(os.fsencode(path)) as out:
        with os.fdopen(out.fd, "wb", closefd=False) as stream:
            write_parquet(table, stream)
        out.commit()
