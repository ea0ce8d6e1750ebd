"""The `pelto` command: profiles, schemas and first rows of CSV and Parquet files, and
cleaning them from the shell.

Exit codes: 0 success; 1 a file failed (the others are still done unless --fail-fast), each
failure told in one line "pelto: error: <file>: <what>"; 2 a usage error; 130 interrupted
(Ctrl-C); 141 the reader of the output went away (`| head`), as a tool ended by SIGPIPE.
No output file is ever left half written.
"""
from __future__ import annotations

import argparse
import os
import sys
import time
from collections.abc import Callable
from typing import TYPE_CHECKING, Any

from pelto._inputs import (READ_KEYWORDS, STDIO, FileFailed, add_reader_flags, count,
                           display_name, failure, failure_text, is_parquet, read_options,
                           read_table)
from pelto._steps import (OPTIONAL_COLUMNS_FLAGS, Step, StepHelpFormatter, add_step_flags,
                          finish_steps, mark_bare_flags)
from pelto.table import Table

if TYPE_CHECKING:
    from pelto._report import FileReport

EXIT_OK, EXIT_FAILED, EXIT_USAGE = 0, 1, 2
SCHEMA_RECORDS = 100  # the records a schema scan types its columns from
EXIT_INTERRUPTED = 128 + 2  # SIGINT
EXIT_BROKEN_PIPE = 128 + 13  # SIGPIPE
# Exceptions a table operation or the reader raises for bad data or arguments.
DATA_ERRORS = (KeyError, ValueError, TypeError, IndexError, RuntimeError)


def print_error(message: str) -> None:
    print(f"pelto: error: {message}", file=sys.stderr)


# Reading keywords that choose rows or columns of a read, which a schema scan does not take.
_READ_ONLY_KEYWORDS = ("usecols", "nrows")


def scan_schema(name: str, options: dict[str, Any]) -> dict[str, str]:
    """The schema a read of the file with these reading keywords gives."""
    if is_parquet(name):  # the file's own schema
        return read_table(name, {"nrows": 0}).dtypes
    from pelto.reading import scan_schema as scan

    scanned = {key: value for key, value in options.items() if key not in _READ_ONLY_KEYWORDS}
    try:
        return scan("/dev/stdin" if name == STDIO else name, **scanned)
    except UnicodeDecodeError:
        raise failure(name, "a column name is not UTF-8 (see --encoding)") from None
    except OSError as error:
        raise failure(name, error.strerror or error) from None
    except (RuntimeError, ValueError, TypeError) as error:
        raise failure(name, error) from None


def each_file(files: list[str], fail_fast: bool, work: Callable[[str], None]) -> int:
    """Runs `work` on every file; a failed file is told in one line, and the others are still
    done unless `fail_fast`."""
    status = EXIT_OK
    for name in files:
        try:
            work(name)
        except FileFailed as error:
            print_error(str(error))
            status = EXIT_FAILED
            if fail_fast:
                break
    return status


def run_schema(args: argparse.Namespace) -> int:
    import _pelto_cpp as core

    from pelto import preview

    def show(name: str) -> None:
        schema = scan_schema(name, read_options(args))
        table = core.Frame.from_dict({"column": list(schema), "type": list(schema.values())})
        chosen = getattr(schema, "delimiter", None) if args.delimiter == "auto" else None
        encoding = getattr(schema, "encoding", None) if args.encoding == "auto" else None
        notes = ([f"delimiter {chosen!r}"] if chosen else []) + (
            [f"encoding {encoding}"] if encoding else [])
        print(f"{display_name(name)}:" + (f" ({', '.join(notes)})" if notes else ""))
        print(repr(preview(table, rows=len(schema))))

    return each_file(args.files, args.fail_fast, show)


def run_profile(args: argparse.Namespace) -> int:
    from pelto._profile_view import as_json, profile_rows, render

    profiles = []

    def profile(name: str) -> None:
        table = read_table(name, read_options(args))
        rows = profile_rows(table.profile())
        if args.json:
            profiles.append((display_name(name), table.shape, rows))
        else:
            print(render(display_name(name), table.shape, rows))

    status = each_file(args.files, args.fail_fast, profile)
    if args.json:
        print(as_json(profiles))
    return status


def run_head(args: argparse.Namespace) -> int:
    from pelto import preview

    def show(name: str) -> None:
        # Typed from as many records as `schema` scans, so both name the same types.
        table = read_table(name, read_options(args, nrows=max(args.n, SCHEMA_RECORDS)))
        print(repr(preview(table.head(args.n), rows=args.n)))

    return each_file([args.file], True, show)


def read_concatenated(names: list[str], args: argparse.Namespace) -> Table:
    """The files' rows one after the other (--concat), columns matched by name."""
    from pelto.table import concat

    tables = [read_table(name, {**args.recipe_read, **read_options(args)}) for name in names]
    try:
        return concat(tables)
    except TypeError as error:
        raise failure(", ".join(map(display_name, names)), error) from None


def clean_one(name: str, target: str, args: argparse.Namespace,
              concatenated: list[str] | None = None) -> FileReport | None:
    """Reads, cleans and writes one file (or, with `concatenated`, those files as one
    table, under `name`); the report (None with --quiet, which then counts nothing) tells
    what was done."""
    from pelto._outputs import OutputError, same_file, write_table
    from pelto._report import FileReport

    started = time.perf_counter()
    for source in concatenated or [name]:
        if same_file(source, target):
            raise failure(source, f"the output {target} is the input file; write to another "
                          "path")
    report = None if args.quiet else FileReport(display_name(name),
                                                "<stdout>" if target == STDIO else target)
    # A recipe's [read] table, with the reading flags over it.
    options = {**args.recipe_read, **read_options(args)}
    if concatenated:
        table = read_concatenated(concatenated, args)
    else:
        table = read_table(name, options)
    if report:
        report.read(table._data)
        # A pipe cannot be read twice; for a file the scan of its first records is cheap.
        auto = [key for key in ("delimiter", "encoding") if options.get(key) == "auto"]
        if auto and name != STDIO and not concatenated:
            schema = scan_schema(name, options)
            if "delimiter" in auto:
                report.delimiter = getattr(schema, "delimiter", None)
            if "encoding" in auto:
                report.encoding = getattr(schema, "encoding", None)
    for step in args.steps:
        try:
            result, failed = step.run(table)
        except DATA_ERRORS as error:
            raise failure(name, f"{step.label}: {failure_text(error)}") from None
        if report:
            report.step(step, table._data, result._data, failed)
        table = result
    if report:
        report.written(table._data, empty_text_is_null=not is_parquet(target))
    try:
        write_table(table, target, args.output_delimiter)
    except OutputError as error:
        raise failure(name, error) from None
    except ValueError as error:  # text that is not UTF-8, in Parquet
        raise failure(name, f"Cannot write file: {target}: {error}") from None
    if report:
        report.seconds = time.perf_counter() - started
    return report


def check_inputs_exist(parser: argparse.ArgumentParser, files: list[str],
                       argv: list[str]) -> None:
    """An input that does not exist right after a flag whose columns follow only with '='
    (`--lower name`) was meant as its columns: say so, before anything is read."""
    for position, argument in enumerate(argv[1:], start=1):
        flag = argv[position - 1]
        if (flag in OPTIONAL_COLUMNS_FLAGS and argument in files and argument != STDIO
                and not os.path.lexists(argument)):
            parser.error(f"{argument}: no such file (for columns, write {flag}={argument})")


def run_clean(parser: argparse.ArgumentParser, args: argparse.Namespace,
              argv: list[str]) -> int:
    from pelto._outputs import OutputError, make_directory, require_pyarrow, targets_for
    from pelto._report import Progress

    check_inputs_exist(parser, args.files, argv)
    if args.concat:
        return run_concat(parser, args)
    if args.output is None:
        if len(args.files) > 1:
            parser.error("several input files need -o DIR/ (one input alone is written to "
                         "standard output)")
        args.output = STDIO
    try:
        targets = targets_for(args.files, args.output)
    except ValueError as error:
        parser.error(str(error))
    args.steps = finish_steps(args)
    try:
        make_directory(args.output)
        if any(is_parquet(target) for target in targets):
            require_pyarrow()
    except OutputError as error:
        print_error(str(error))
        return EXIT_FAILED
    progress = Progress(len(args.files), sys.stderr)
    target_of = dict(zip(args.files, targets))

    def clean(name: str) -> None:
        progress.show(display_name(name))
        try:
            report = clean_one(name, target_of[name], args)
        finally:
            progress.advance()
            progress.clear()
        if report:
            print(report.render(), file=sys.stderr)

    return each_file(args.files, args.fail_fast, clean)


def run_concat(parser: argparse.ArgumentParser, args: argparse.Namespace) -> int:
    """Every input as one table, cleaned and written to one output."""
    from pelto._outputs import OutputError, require_pyarrow

    target = STDIO if args.output is None else args.output
    if target != STDIO and (target.endswith(os.sep) or os.path.isdir(target)):
        parser.error("--concat writes one output file: -o FILE, not a directory")
    args.steps = finish_steps(args)
    try:
        if is_parquet(target):
            require_pyarrow()
    except OutputError as error:
        print_error(str(error))
        return EXIT_FAILED
    name = " + ".join(args.files)
    try:
        report = clean_one(name, target, args, concatenated=args.files)
    except FileFailed as error:
        print_error(str(error))
        return EXIT_FAILED
    if report:
        print(report.render(), file=sys.stderr)
    return EXIT_OK


def run_count(args: argparse.Namespace) -> int:
    from pelto import preview

    def show(name: str) -> None:
        table = read_table(name, read_options(args))
        try:
            counts = table.value_counts(args.column)
        except KeyError:
            raise failure(name, f"no column {args.column!r} (columns: "
                          f"{', '.join(table.columns)})") from None
        except ValueError as error:
            raise failure(name, error) from None
        shown = counts if args.n is None else counts.head(args.n)
        print(repr(preview(shown, rows=len(shown))))

    return each_file([args.file], True, show)


EXAMPLES = {
    "schema": "example:\n  pelto schema sales.csv customers.csv",
    "head": "example:\n  pelto head sales.csv -n 20 --usecols date,amount",
    "profile": "examples:\n  pelto profile sales.csv\n"
               "  pelto profile exports/*.csv --json > profiles.json",
    "count": "examples:\n  pelto count sales.csv country\n  pelto count sales.csv country -n 5",
    "clean": "examples:\n"
             "  pelto clean sales.csv -o clean.csv --strip --drop-duplicates "
             "--parse-numbers amount --parse-dates day=%d.%m.%Y\n"
             "  pelto clean exports/*.csv -o cleaned/ --clean-names --strip=name,city "
             "--drop-nulls=id\n"
             "  pelto clean sales.csv -o - --recipe cleaning.toml | less\n"
             "  pelto clean jan.csv feb.csv -o all.csv --concat --filter \"amount > 100\" "
             "--sort day",
}


def command_parsers() -> tuple[argparse.ArgumentParser, dict[str, argparse.ArgumentParser]]:
    parser = argparse.ArgumentParser(
        prog="pelto", description="Profile, look at and clean CSV and Parquet files.",
        allow_abbrev=False,
        formatter_class=argparse.RawDescriptionHelpFormatter,
        epilog="example:\n  pelto head data.csv\n\nRun pelto COMMAND --help for its options.")
    parser.add_argument("--version", action=_VersionAction, nargs=0,
                        help="show the version and exit")
    commands = parser.add_subparsers(dest="command", required=True, metavar="COMMAND")

    def command(name: str, help: str, usage: str | None = None,
                description: str | None = None) -> argparse.ArgumentParser:
        return commands.add_parser(name, help=help, usage=usage, description=description,
                                   epilog=EXAMPLES[name], allow_abbrev=False,
                                   formatter_class=StepHelpFormatter)

    schema = command("schema", "the scanned column types of each file")
    schema.add_argument("files", nargs="+", metavar="FILE", help="CSV files, - for stdin")
    add_reader_flags(schema, rows=False, columns=False)
    schema.add_argument("--fail-fast", action="store_true", help="stop at the first failed file")

    head = command("head", "the first rows of a file as a table")
    head.add_argument("file", metavar="FILE", help="a CSV or Parquet file, - for stdin")
    head.add_argument("-n", type=count, default=10, metavar="N", help="rows to show (default 10)")
    add_reader_flags(head, rows=False)

    profile = command("profile", "per column: type, nulls, distinct values, range, the most "
                      "frequent value, and hints on what to clean")
    profile.add_argument("files", nargs="+", metavar="FILE",
                         help="CSV or Parquet files, - for stdin")
    profile.add_argument("--json", action="store_true", help="as JSON, for scripts")
    profile.add_argument("--fail-fast", action="store_true", help="stop at the first failed file")
    add_reader_flags(profile)

    counts = command("count", "how often each value of a column occurs, most frequent first")
    counts.add_argument("file", metavar="FILE", help="a CSV or Parquet file, - for stdin")
    counts.add_argument("column", metavar="COL", help="the column to count")
    counts.add_argument("-n", type=count, default=None, metavar="N",
                        help="show only the N most frequent values")
    add_reader_flags(counts)

    clean = command(
        "clean", "apply cleaning steps and write CSV (or Parquet when OUT ends in .parquet)",
        usage="%(prog)s FILE... [-o OUT] [reading flags] [steps]",
        description="Reads each FILE (CSV, or Parquet when it ends in .parquet), applies the\n"
        "steps in the order given and writes the result: to standard output without -o (one\n"
        "FILE only). A file that fails leaves no output.")
    clean.add_argument("files", nargs="+", metavar="FILE", help="CSV or Parquet files, - for stdin")
    clean.add_argument("-o", "--output", metavar="OUT",
                       help="output file, - for stdout (the default, for one input), or a "
                       "directory (one output per input; a name ending in / is created); a "
                       "file ending in .tsv is written with tabs")
    clean.add_argument("--output-delimiter", type=output_delimiter, metavar="C",
                       help="the delimiter of CSV output (default ',', or tab for .tsv)")
    clean.add_argument("--fail-fast", action="store_true", help="stop at the first failed file")
    clean.add_argument("--concat", action="store_true",
                       help="write one output of every input's rows, one file after the "
                       "other (columns matched by name; the steps run on the whole)")
    clean.add_argument("-q", "--quiet", action="store_true", help="no per-file report")
    add_reader_flags(clean)
    add_step_flags(clean, Table, load_recipe)
    return parser, {"schema": schema, "head": head, "profile": profile, "count": counts,
                    "clean": clean}


def output_delimiter(text: str) -> str:
    if text in ("\\t", "tab"):
        return "\t"
    if len(text) != 1 or ord(text) > 0xFF or text in "\"\r\n":
        raise argparse.ArgumentTypeError("the output delimiter must be one character other "
                                         "than a double quote, CR or LF (or tab)")
    return text


def load_recipe(path: str) -> tuple[dict[str, Any], list[Step]]:
    from pelto._recipe import load_recipe as load

    return load(path, Table, READ_KEYWORDS)


class _VersionAction(argparse.Action):
    """Looks the version up only when asked: the lookup costs start-up time."""

    def __call__(self, parser: argparse.ArgumentParser, namespace: argparse.Namespace,
                 values: Any, option_string: str | None = None) -> None:
        from importlib.metadata import PackageNotFoundError, version

        try:
            shown = version("pelto-cpp")
        except PackageNotFoundError:  # run from a source tree
            shown = "unknown"
        print(f"pelto {shown}")
        parser.exit()


def run(argv: list[str]) -> int:
    parser, commands = command_parsers()
    if not argv or argv[0] not in commands:
        parser.parse_args(argv)  # help, version, or the usage error of a missing command
        return EXIT_USAGE
    # Files and flags may come in any order; intermixed parsing needs the command's own parser.
    command = commands[argv[0]]
    args = command.parse_intermixed_args(mark_bare_flags(argv[1:]))
    if argv[0] == "schema":
        return run_schema(args)
    if argv[0] == "head":
        return run_head(args)
    if argv[0] == "profile":
        return run_profile(args)
    if argv[0] == "count":
        return run_count(args)
    return run_clean(command, args, argv[1:])


def main(argv: list[str] | None = None) -> int:
    try:
        return run(sys.argv[1:] if argv is None else argv)
    except KeyboardInterrupt:
        # Outputs are renamed into place only when complete: nothing partial is left.
        return EXIT_INTERRUPTED
    except BrokenPipeError:
        # The reader of our output went away; nothing more to say, even when Python flushes
        # standard output at exit.
        os.dup2(os.open(os.devnull, os.O_WRONLY), sys.stdout.fileno())
        return EXIT_BROKEN_PIPE


if __name__ == "__main__":
    sys.exit(main())
