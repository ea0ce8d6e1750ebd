"""The `pelto` command: schema and first rows of CSV files, and cleaning them from the shell.

Exit codes: 0 success, 1 a file failed (the others are still done unless --fail-fast),
2 a usage error.
"""
from __future__ import annotations

import argparse
import os
import sys
import time
from pathlib import Path

import _pelto_cpp as core

from pelto._report import FileReport, Progress, load_null_counting
from pelto._steps import add_step_flags

STDIO = "-"
STDIN_NAME = "stdin.csv"  # the output name of standard input when OUT is a directory
EXIT_OK, EXIT_FAILED = 0, 1


class FileFailed(Exception):
    """A file that could not be read, cleaned or written; the message names it."""


def reader_config(args: argparse.Namespace, nrows: int | None = None) -> core.CsvConfig:
    config = core.CsvConfig()
    config.delimiter = args.delimiter
    config.has_header = not args.no_header
    if args.usecols is not None:
        config.usecols = [name for name in args.usecols.split(",") if name]
    config.nrows = nrows if nrows is not None else args.nrows
    return config


def input_path(name: str) -> str:
    # The reader takes any readable path, a pipe included.
    return "/dev/stdin" if name == STDIO else name


def display_name(name: str) -> str:
    return "<stdin>" if name == STDIO else name


def failure(name: str, error: Exception) -> FileFailed:
    return FileFailed(f"{display_name(name)}: {error}")


def read_frame(name: str, config: core.CsvConfig) -> core.Frame:
    try:
        return core.CsvReader(config).read(input_path(name))
    except (RuntimeError, ValueError, IndexError) as error:
        raise failure(name, error) from None


def print_error(message: str) -> None:
    print(f"pelto: error: {message}", file=sys.stderr)


def run_schema(args: argparse.Namespace) -> int:
    from pelto import preview

    status = EXIT_OK
    config = core.CsvConfig()  # the scan takes the first line as the header, whatever is said
    config.delimiter = args.delimiter
    for name in args.files:
        try:
            schema = core.CsvReader(config).scan_schema(input_path(name))
        except (RuntimeError, ValueError) as error:  # ValueError: names that are not UTF-8
            print_error(str(failure(name, error)))
            status = EXIT_FAILED
            if args.fail_fast:
                break
            continue
        table = core.Frame.from_dict({"column": list(schema), "type": list(schema.values())})
        print(f"{display_name(name)}:")
        print(repr(preview(table, rows=len(schema))))
    return status


def run_head(args: argparse.Namespace) -> int:
    from pelto import preview

    try:
        frame = read_frame(args.file, reader_config(args, nrows=args.n))
    except FileFailed as error:
        print_error(str(error))
        return EXIT_FAILED
    print(repr(preview(frame, rows=args.n)))
    return EXIT_OK


def output_for(name: str, out: str, several: bool) -> str:
    """Where one input goes: OUT itself, or OUT/<input name> when OUT is a directory."""
    if out == STDIO or not (several or os.path.isdir(out)):
        return out
    return os.path.join(out, STDIN_NAME if name == STDIO else Path(name).name)


def write_output(frame: core.Frame, target: str) -> None:
    from pelto import write_csv
    from pelto._native import _write_csv_fd

    if target == STDIO:
        sys.stdout.flush()
        _write_csv_fd(frame, sys.stdout.fileno())
    elif target.endswith(".parquet"):
        from pelto._parquet_out import write_parquet_file

        write_parquet_file(frame, target)
    else:
        write_csv(frame, target)


def clean_one(name: str, target: str, args: argparse.Namespace) -> FileReport:
    started = time.perf_counter()
    report = FileReport(display_name(name), "<stdout>" if target == STDIO else target)
    frame = read_frame(name, reader_config(args))
    report.read(frame)
    for step in args.steps:
        rows = frame.num_rows()
        try:
            frame = step.apply(frame)
        except (ValueError, IndexError, RuntimeError) as error:
            raise failure(name, f"{step.label}: {error}") from None
        if step.drops_rows:
            report.step(step.label, rows - frame.num_rows())
    try:
        report.cleaned(frame)
        write_output(frame, target)
    except (OSError, ValueError) as error:  # ValueError: text that is not UTF-8 (Parquet, names)
        raise failure(name, error) from None
    report.seconds = time.perf_counter() - started
    return report


def check_outputs(parser: argparse.ArgumentParser, args: argparse.Namespace) -> list[str]:
    several = len(args.files) > 1
    if several and (args.output == STDIO or not os.path.isdir(args.output)):
        parser.error("several input files need OUT to be an existing directory")
    if args.files.count(STDIO) > 1:
        parser.error("standard input can be read only once")
    targets = [output_for(name, args.output, several) for name in args.files]
    repeated = {target for target in targets if targets.count(target) > 1}
    if repeated:
        parser.error(f"two inputs would be written to {sorted(repeated)[0]}")
    return targets


def run_clean(parser: argparse.ArgumentParser, args: argparse.Namespace) -> int:
    targets = check_outputs(parser, args)
    if any(target.endswith(".parquet") for target in targets):
        from pelto._parquet_out import require_pyarrow

        try:
            require_pyarrow()
        except ImportError as error:
            print_error(str(error))
            return EXIT_FAILED
    load_null_counting()
    status = EXIT_OK
    progress = Progress(len(args.files), sys.stderr)
    for name, target in zip(args.files, targets):
        progress.show(display_name(name))
        try:
            report = clean_one(name, target, args)
        except FileFailed as error:
            progress.clear()
            print_error(str(error))
            status = EXIT_FAILED
            if args.fail_fast:
                break
            continue
        finally:
            progress.advance()
        progress.clear()
        if not args.quiet:
            print(report.render(), file=sys.stderr)
    progress.clear()
    return status


def add_reader_flags(parser: argparse.ArgumentParser, *, rows: bool = True) -> None:
    group = parser.add_argument_group("reading")
    group.add_argument("--delimiter", default=",", type=delimiter,
                       help="field delimiter, one character (default ',')")
    group.add_argument("--no-header", action="store_true",
                       help="the first line is data; columns are named col_0, col_1, ...")
    group.add_argument("--usecols", metavar="COLS", help="read only these columns, in this order")
    if rows:
        group.add_argument("--nrows", type=count, metavar="N", help="read at most N data rows")


def delimiter(text: str) -> str:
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


def command_parsers() -> tuple[argparse.ArgumentParser, dict[str, argparse.ArgumentParser]]:
    parser = argparse.ArgumentParser(prog="pelto", description=__doc__.split("\n")[0])
    commands = parser.add_subparsers(dest="command", required=True, metavar="COMMAND")

    schema = commands.add_parser("schema", help="the scanned column types of each file")
    schema.add_argument("files", nargs="+", metavar="FILE", help="CSV files, - for stdin")
    schema.add_argument("--delimiter", default=",", type=delimiter, help="field delimiter")
    schema.add_argument("--fail-fast", action="store_true", help="stop at the first failed file")

    head = commands.add_parser("head", help="the first rows of a file as a table")
    head.add_argument("file", metavar="FILE", help="a CSV file, - for stdin")
    head.add_argument("-n", type=count, default=10, metavar="N", help="rows to show (default 10)")
    add_reader_flags(head, rows=False)

    clean = commands.add_parser(
        "clean", help="apply cleaning steps and write CSV (or Parquet when OUT ends in .parquet)",
        description="Reads each FILE, applies the steps in the order given and writes the result. "
        "Put FILE before a step whose COLS is left out, or write --strip=COLS.")
    clean.add_argument("files", nargs="+", metavar="FILE", help="CSV files, - for stdin")
    clean.add_argument("-o", "--output", required=True, metavar="OUT",
                       help="output file, - for stdout, or a directory (one output per input)")
    clean.add_argument("--fail-fast", action="store_true", help="stop at the first failed file")
    clean.add_argument("-q", "--quiet", action="store_true", help="no per-file report")
    add_reader_flags(clean)
    add_step_flags(clean)
    return parser, {"schema": schema, "head": head, "clean": clean}


def main(argv: list[str] | None = None) -> int:
    argv = sys.argv[1:] if argv is None else argv
    parser, commands = command_parsers()
    if not argv or argv[0] not in commands:
        parser.parse_args(argv)  # help, or the usage error for a missing or unknown command
        return EXIT_FAILED
    # Files and flags may come in any order; intermixed parsing needs the command's own parser.
    command = commands[argv[0]]
    args = command.parse_intermixed_args(argv[1:])
    try:
        if argv[0] == "schema":
            return run_schema(args)
        if argv[0] == "head":
            return run_head(args)
        return run_clean(command, args)
    except BrokenPipeError:
        # The reader of our output went away (`| head`); nothing more to say.
        os.dup2(os.open(os.devnull, os.O_WRONLY), sys.stdout.fileno())
        return EXIT_FAILED


if __name__ == "__main__":
    sys.exit(main())
