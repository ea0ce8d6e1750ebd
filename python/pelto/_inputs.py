"""Inputs of the `pelto` command: the reading flags, and one file (CSV, Parquet or standard
input) read into a table, with failures that name the file as the user gave it."""
from __future__ import annotations

import argparse
import importlib
import os
import sys
import warnings
from typing import Any

from pelto._frames import COLUMN_NOT_FOUND
from pelto.errors import CsvError, ReadWarning
from pelto.table import Table

STDIO = "-"
# The reading keywords a recipe's [read] table may hold.
READ_KEYWORDS = ("delimiter", "has_header", "usecols", "nrows", "null_values", "encoding",
                 "encoding_errors", "comment", "skip_rows", "header_names", "quotes",
                 "ragged_rows")
# Those that only a CSV reader understands, with the flags that set them.
CSV_ONLY = {"delimiter": "--delimiter", "has_header": "--no-header",
            "null_values": "--null-values", "encoding": "--encoding",
            "encoding_errors": "--encoding-errors", "comment": "--comment",
            "skip_rows": "--skip-rows", "header_names": "--repair-names", "quotes": "--quotes",
            "ragged_rows": "--ragged-rows"}


class FileFailed(Exception):
    """A file that could not be read, cleaned or written; the message names it."""


def display_name(name: str) -> str:
    return "<stdin>" if name == STDIO else name


# Options as a reading error suggests them in Python, and as the command takes them.
_FLAG_SPELLINGS = (('encoding="cp1252"', "--encoding cp1252"),
                   ('encoding_errors="replace"', "--encoding-errors replace"),
                   ("leave encoding out", "leave --encoding out"),
                   ('(header_names="repair" renames them)', "(--repair-names renames them)"))


def _in_command_words(what: str) -> str:
    for python, flag in _FLAG_SPELLINGS:
        what = what.replace(python, flag)
    return what


def failure_text(error: BaseException) -> str:
    # A table's KeyError holds the unknown column's name.
    if isinstance(error, KeyError) and error.args:
        return f"{COLUMN_NOT_FOUND}{error.args[0]}"
    if isinstance(error, CsvError):  # the file is named in front already
        text = error.what if error.line is None else f"line {error.line}: {error.what}"
        return _in_command_words(text)
    return str(error)


def failure(name: str, error: BaseException | str) -> FileFailed:
    if isinstance(error, CsvError):  # names the file and the line itself
        what = _in_command_words(error.what)
        return FileFailed(str(CsvError(display_name(name), error.line, what)))
    text = error if isinstance(error, str) else failure_text(error)
    return FileFailed(f"{display_name(name)}: {text}")


def is_parquet(name: str) -> bool:
    return name.lower().endswith(".parquet")


def add_reader_flags(parser: argparse.ArgumentParser, *, rows: bool = True,
                     columns: bool = True) -> None:
    group = parser.add_argument_group("reading")
    group.add_argument("--delimiter", type=delimiter,
                       help="field delimiter, one character (default ','), or auto: the one of "
                       ", ; tab | that splits the first records most evenly")
    group.add_argument("--no-header", action="store_true",
                       help="the first line is data; columns are named col_0, col_1, ...")
    group.add_argument("--null-values", metavar="TEXTS", action="append",
                       help="texts read as nulls, comma-separated (NA,N/A,-); the flag may "
                       "repeat")
    group.add_argument("--encoding", metavar="NAME",
                       help="utf-8 (default: checked as it is read), latin-1, cp1252, utf-16, "
                       "utf-16-le, utf-16-be, or auto (a byte-order mark, else utf-8 when the "
                       "first 64 KiB are valid UTF-8, else cp1252); a byte-order mark is always "
                       "followed. gzip, zstd, bzip2 and xz input is decompressed")
    group.add_argument("--encoding-errors", choices=("strict", "replace"),
                       help="strict (default): invalid UTF-8 is an error naming its line; "
                       "replace: each invalid sequence reads as U+FFFD")
    group.add_argument("--comment", metavar="C",
                       help="lines starting with this character are skipped")
    group.add_argument("--skip-rows", type=count, metavar="N",
                       help="skip the first N lines (a report's preamble)")
    group.add_argument("--repair-names", action="store_true",
                       help="name empty columns column_<n> and number repeated names, rather "
                       "than fail")
    group.add_argument("--quotes", choices=("field-start", "anywhere"),
                       help="field-start (default): a double quote opens a quoted field only as "
                       "its first character, elsewhere it is text (5\" screen); anywhere: a "
                       "quote opens a quoted section anywhere in a field")
    group.add_argument("--ragged-rows", choices=("error", "truncate", "skip"),
                       help="a row with more fields than the header: error (default, naming "
                       "the line), truncate (drop the extra fields) or skip (leave the row "
                       "out); both report how many rows and their first lines")
    if columns:
        group.add_argument("--usecols", metavar="COLS",
                           help="read only these columns, in this order")
    if rows:
        group.add_argument("--nrows", type=count, metavar="N", help="read at most N data rows")


def delimiter(text: str) -> str:
    if text == "auto":
        return text
    if len(text) != 1 or ord(text) > 0xFF or text in "\"\r\n":
        raise argparse.ArgumentTypeError("the delimiter must be one character other than a "
                                         "double quote, CR or LF")
    return text


def count(text: str) -> int:
    try:
        value = int(text)
    except ValueError:
        value = -1
    if value < 0:
        raise argparse.ArgumentTypeError(f"expected a count of rows, got {text!r}")
    return value


def read_options(args: argparse.Namespace, **overrides: Any) -> dict[str, Any]:
    """The reading keywords the flags set; a flag left out sets none."""
    options: dict[str, Any] = {}
    if args.delimiter is not None:
        options["delimiter"] = args.delimiter
    if args.no_header:
        options["has_header"] = False
    if getattr(args, "usecols", None) is not None:
        options["usecols"] = [name for name in args.usecols.split(",") if name]
    if getattr(args, "nrows", None) is not None:
        options["nrows"] = args.nrows
    if args.null_values:
        options["null_values"] = [text for texts in args.null_values
                                  for text in texts.split(",") if text]
    for key in ("encoding", "encoding_errors", "comment", "skip_rows", "quotes", "ragged_rows"):
        if getattr(args, key) is not None:
            options[key] = getattr(args, key)
    if args.repair_names:
        options["header_names"] = "repair"
    options.update(overrides)
    return options


def read_table(name: str, options: dict[str, Any]) -> Table:
    """The file's table; FileFailed names the file when it cannot be read."""
    try:
        if is_parquet(name):
            table = _read_parquet(name, options)
        else:
            from pelto.reading import read_csv

            # The reader takes any readable path, a pipe included.
            path = "/dev/stdin" if name == STDIO else name
            with warnings.catch_warnings(record=True) as caught:
                warnings.simplefilter("always", ReadWarning)
                table = read_csv(path, **options)
            report_warnings(name, path, caught)
    except FileFailed:
        raise
    except OSError as error:
        raise failure(name, error.strerror or error) from None
    except (RuntimeError, ValueError, IndexError, KeyError, TypeError) as error:
        raise failure(name, error) from None
    if table.shape[1] == 0:  # nothing a step or a preview could work on
        raise failure(name, "the file is empty: no header, no columns")
    return table


def report_warnings(name: str, path: str, caught: list[warnings.WarningMessage]) -> None:
    """The read's warnings on standard error, naming the file as the user gave it."""
    for warning in caught:
        if not issubclass(warning.category, ReadWarning):
            warnings.warn_explicit(warning.message, warning.category, warning.filename,
                                   warning.lineno)
            continue
        text = str(warning.message)
        if text.startswith(path):
            text = display_name(name) + text[len(path):]
        print(f"pelto: warning: {text}", file=sys.stderr)


def _read_parquet(name: str, options: dict[str, Any]) -> Table:
    csv_only = [flag for key, flag in CSV_ONLY.items() if key in options]
    if csv_only:
        raise failure(name, f"{csv_only[0]} applies to CSV files, not Parquet")
    try:
        parquet = importlib.import_module("pyarrow.parquet")
    except ImportError:
        raise failure(name, "reading Parquet needs pyarrow, which is not installed "
                      "(pip install pyarrow)") from None
    if os.path.isdir(name):
        raise failure(name, "is a directory")
    table = parquet.read_table(name, columns=options.get("usecols"))
    if options.get("nrows") is not None:
        table = table.slice(0, options["nrows"])
    return Table.from_arrow(table, as_text=True)
