"""Cleaning steps of `pelto clean`: table operations with their keywords, built from
command-line flags (or a recipe file) and applied in the order given."""
from __future__ import annotations

import argparse
import datetime as dt
from collections.abc import Callable, Sequence
from dataclasses import dataclass, field, replace
from typing import Any

from pelto import _operations
from pelto._operations import CAST_TARGETS, ERROR_POLICIES, KEEP_POLICIES


# Flags whose COLS may be left out (meaning every column). They take COLS only as --flag=COLS,
# so `--strip data.csv` never reads the file name as a column list: a bare flag is rewritten
# before parsing to carry this value, which no command-line argument can hold.
ALL_COLUMNS = "\0"
OPTIONAL_COLUMNS_FLAGS = ("--strip", "--lower", "--upper", "--title", "--drop-nulls",
                          "--drop-duplicates", "--casefold", "--normalize-unicode")


@dataclass(frozen=True)
class Step:
    """One table operation with its keywords; `label` names it in the report and in errors."""

    label: str
    op: str
    options: dict[str, Any] = field(default_factory=dict)
    # Makes the keywords from the table at hand, where they depend on its column types.
    prepare: Callable[[Any, dict[str, Any]], dict[str, Any]] | None = None
    # Runs the step in place of the table method, where it takes more than one call.
    run_with: Callable[[Any, dict[str, Any]], Any] | None = None

    @property
    def converts(self) -> bool:
        return self.op in _operations.CONVERTING

    def run(self, table: Any) -> tuple[Any, int]:
        """The step applied, and how many cells a converting step made nulls because they did
        not read, as the conversion itself counted them."""
        options = self.prepare(table, self.options) if self.prepare else self.options
        if self.run_with:
            return self.run_with(table, options), 0
        return _operations.run(table, self.op, options)

    def with_defaults(self, **defaults: Any) -> Step:
        """The step with keywords it does not set itself."""
        return replace(self, options={**defaults, **self.options})


def column_list(text: str) -> list[str] | None:
    """COLS as given on the command line: names separated by commas; ALL_COLUMNS is every one."""
    if text == ALL_COLUMNS:
        return None
    names = [name for name in text.split(",") if name]
    if not names:
        raise ValueError(f"expected column names, got {text!r}")
    return names


def pair(text: str, what: str) -> tuple[str, str]:
    """NAME=VALUE, split at the first '='; the name must not be empty."""
    name, equals, value = text.partition("=")
    if not equals or not name:
        raise ValueError(f"expected {what}, got {text!r}")
    return name, value


def _columns_step(flag: str, op: str, keyword: str) -> Callable[[str], Step]:
    def build(text: str) -> Step:
        label = flag if text == ALL_COLUMNS else f"{flag}={text}"
        return Step(label, op, {keyword: column_list(text)})

    return build


def _named_columns(flag: str, op: str) -> Callable[[str], Step]:
    def build(text: str) -> Step:
        return Step(f"{flag} {text}", op, {"columns": column_list(text)})

    return build


def _replace(text: str) -> Step:
    columns, colon, change = text.partition(":")
    old, equals, new = change.partition("=")
    if not colon or not columns or not equals:
        raise ValueError(f"expected COLS:OLD=NEW, got {text!r}")
    return Step(f"--replace {text}", "replace",
                {"columns": column_list(columns), "mapping": {old: new}}, run_with=_typed_replace)


def _typed_replace(table: Any, options: dict[str, Any]) -> Any:
    """OLD and NEW read as values of each column's type, as --fill reads its value; an empty
    NEW makes a null, and an empty OLD in a column that is not text stands for its nulls."""
    [(old, new)] = options["mapping"].items()
    for name in options["columns"]:
        replacement = None if new == "" else typed_value(table, name, new)
        table = table.replace(name, {typed_value(table, name, old, blank=None): replacement})
    return table


def _replace_text(text: str) -> Step:
    columns, colon, change = text.partition(":")
    pattern, equals, replacement = change.partition("=")
    if not colon or not columns or not equals or not pattern:
        raise ValueError(f"expected COLS:PATTERN=REPLACEMENT, got {text!r}")
    return Step(f"--replace-text {text}", "replace_text",
                {"columns": column_list(columns), "pattern": pattern,
                 "replacement": replacement})


def _extract(text: str) -> Step:
    column, colon, pattern = text.partition(":")
    if not colon or not column or not pattern:
        raise ValueError(f"expected COL:PATTERN, got {text!r}")
    return Step(f"--extract {text}", "extract", {"column": column, "pattern": pattern})


def _split(text: str) -> Step:
    # The names come after the last '=', so a separator may hold '=' itself.
    column, colon, rest = text.partition(":")
    separator, equals, names = rest.rpartition("=")
    if not colon or not column or not equals or not separator:
        raise ValueError(f"expected COL:SEP=A,B, got {text!r}")
    return Step(f"--split {text}", "split",
                {"column": column, "separator": separator, "into": column_list(names)})


def _parse_dates(text: str) -> Step:
    columns, _, date_format = text.partition("=")
    return Step(f"--parse-dates {text}", "parse_dates",
                {"columns": column_list(columns), "format": date_format or None})


def _fill(text: str) -> Step:
    name, value = pair(text, "COL=VALUE")
    return Step(f"--fill {text}", "fill_nulls", {"value_or_mapping": {name: value}},
                prepare=_typed_fill)


def _typed_fill(table: Any, options: dict[str, Any]) -> dict[str, Any]:
    """--fill's texts as values of their columns' types (an int64 column takes "0")."""
    return {"value_or_mapping": {name: typed_value(table, name, text)
                                 for name, text in options["value_or_mapping"].items()}}


def typed_value(table: Any, name: str, text: str, blank: Any = ...) -> Any:
    """The text as a value of the column's type, read as a cast (or, for dates and timestamps,
    parse_dates) of that type reads a cell: "1_000" or "١٢" is no int64. A blank text in a
    column that is not text is `blank` where given, otherwise a ValueError."""
    types = table.dtypes
    if name not in types:
        raise KeyError(name)
    type_name = types[name]
    if type_name == "string":
        return text
    if not text.strip() and blank is not ...:
        return blank
    cell = type(table).from_dict({name: [text]})
    try:
        if type_name in ("date", "timestamp"):
            value = cell.parse_dates(name).to_list(name)[0]
            if type_name == "timestamp" and type(value) is dt.date:
                value = dt.datetime.combine(value, dt.time())
        else:
            value = cell.cast({name: type_name}).to_list(name)[0]
    except ValueError:
        value = None
    if value is None:
        raise ValueError(f"{text!r} is not a value of column {name!r} of type {type_name}")
    return value


def _filter(text: str) -> Step:
    from pelto._condition_parser import parse_condition

    parse_condition(text)  # a condition that cannot be read is a usage error, before any file
    return Step(f"--filter {text}", "filter", {"condition": text})


def _with(text: str) -> Step:
    from pelto._condition_parser import parse_condition

    name, expression = pair(text, "NAME=EXPR")
    parse_condition(expression)
    return Step(f"--with {text}", "with_columns", {name: expression})


def _sort(text: str) -> Step:
    return Step(f"--sort {text}", "sort", {"by": column_list(text)})


def _cast(text: str) -> Step:
    names, target = pair(text, "COLS=TYPE")
    if target not in CAST_TARGETS:
        raise ValueError(f"TYPE must be one of {', '.join(CAST_TARGETS)}, got {target!r}")
    return Step(f"--cast {text}", "cast",
                {"mapping": dict.fromkeys(column_list(names) or [], target)})


def _rename(text: str) -> Step:
    old, new = pair(text, "OLD=NEW")
    if not new:
        raise ValueError(f"expected OLD=NEW with a new name, got {text!r}")
    return Step(f"--rename {text}", "rename", {"mapping": {old: new}})


class _StepAction(argparse.Action):
    """Appends the flag's step to `steps`, so the steps keep their command-line order."""

    def __init__(self, option_strings: Sequence[str], dest: str,
                 build: Callable[[str], Step], **kwargs: Any) -> None:
        self.build = build
        super().__init__(option_strings, dest, **kwargs)

    def __call__(self, parser: argparse.ArgumentParser, namespace: argparse.Namespace,
                 values: Any, option_string: str | None = None) -> None:
        try:
            step = self.build(values)
        except ValueError as error:
            raise argparse.ArgumentError(self, str(error)) from None
        namespace.steps = [*(namespace.steps or []), step]


class StepHelpFormatter(argparse.RawDescriptionHelpFormatter):
    """Shows a flag whose columns may be left out as --flag[=COLS]."""

    def _format_action_invocation(self, action: argparse.Action) -> str:
        if action.option_strings and action.option_strings[0] in OPTIONAL_COLUMNS_FLAGS:
            return f"{action.option_strings[0]}[=COLS]"
        return super()._format_action_invocation(action)


def mark_bare_flags(argv: list[str]) -> list[str]:
    """`--strip` alone becomes `--strip=<every column>`; arguments after `--` stay as they are."""
    marked: list[str] = []
    for position, argument in enumerate(argv):
        if argument == "--":
            return marked + argv[position:]
        marked.append(f"{argument}={ALL_COLUMNS}" if argument in OPTIONAL_COLUMNS_FLAGS
                      else argument)
    return marked


def add_step_flags(parser: argparse.ArgumentParser, table_type: type,
                   load_recipe: Callable[[str], tuple[dict[str, Any], list[Step]]]) -> None:
    """The flags of every step whose operation `table_type` offers, in one group, then the
    options that tune them."""
    group = parser.add_argument_group(
        "steps", "Applied in the order given. COLS is a comma-separated list of columns;\n"
        "--flag alone means every column, --flag=COLS the ones named.")

    def flag(name: str, op: str, build: Callable[[str], Step], help: str, **kwargs: Any) -> None:
        if hasattr(table_type, op):
            group.add_argument(name, action=_StepAction, build=build, dest="steps", help=help,
                               **kwargs)

    def columns_flag(name: str, op: str, keyword: str, help: str) -> None:
        flag(name, op, _columns_step(name, op, keyword), help, metavar="COLS")

    flag("--select", "select", _named_columns("--select", "select"),
         "keep only these columns, in this order", metavar="COLS")
    flag("--drop", "drop", _named_columns("--drop", "drop"), "leave these columns out",
         metavar="COLS")
    flag("--rename", "rename", _rename, "rename column OLD to NEW", metavar="OLD=NEW")
    flag("--clean-names", "clean_names", lambda _: Step("--clean-names", "clean_names"),
         "column names in lower snake case (Postal Code -> postal_code)", nargs=0)
    columns_flag("--strip", "strip", "columns",
                 "trim white space around text (Unicode spaces such as NBSP included)")
    for case in ("lower", "upper", "title"):
        columns_flag(f"--{case}", case, "columns", f"{case}-case text")
    columns_flag("--casefold", "casefold", "columns",
                 "case-fold text for matching (Straße -> strasse)")
    columns_flag("--normalize-unicode", "normalize_unicode", "columns",
                 "text in Unicode normalization form NFC")
    flag("--replace", "replace", _replace, "replace the text OLD by NEW in the columns "
         "(whole values only; NEW left empty makes a null)", metavar="COLS:OLD=NEW")
    flag("--replace-text", "replace_text", _replace_text, "replace every occurrence of PATTERN "
         "within the texts (a literal text, or a regular expression with --regex, whose "
         "REPLACEMENT may use \\1 and \\g<name>)", metavar="COLS:PATTERN=REPLACEMENT")
    flag("--extract", "extract", _extract, "new columns from the groups of PATTERN's first "
         "match in COL, named by its named groups or COL_1, COL_2, ...", metavar="COL:PATTERN")
    flag("--split", "split", _split, "cut COL at SEP into new columns A, B, ... (the last "
         "takes the rest; a regular expression with --regex)", metavar="COL:SEP=A,B")
    flag("--parse-numbers", "parse_numbers", _named_columns("--parse-numbers", "parse_numbers"),
         "read text such as $1,234.50, (12.00) or 12%% as numbers (see --thousands, "
         "--decimal)", metavar="COLS")
    flag("--parse-dates", "parse_dates", _parse_dates, "read text as dates or timestamps: ISO "
         "8601, or FORMAT in strftime codes (%%d.%%m.%%Y)", metavar="COLS[=FORMAT]")
    flag("--cast", "cast", _cast, f"convert the columns to TYPE ({', '.join(CAST_TARGETS)}); a "
         "text that is not wholly a value of TYPE fails the file (see --cast-errors)",
         metavar="COLS=TYPE")
    flag("--fill", "fill_nulls", _fill, "fill the nulls of COL with VALUE (converted to the "
         "column's type)", metavar="COL=VALUE")
    flag("--filter", "filter", _filter, "keep the rows where EXPR holds, such as \"amount > "
         "100 and country == 'FI'\" (repeatable: all must hold; `Postal code` for a name "
         "with spaces)", metavar="EXPR")
    flag("--with", "with_columns", _with, "a new or replaced column NAME from EXPR, such as "
         "total=\"price * qty\"", metavar="NAME=EXPR")
    flag("--sort", "sort", _sort, "order the rows by these columns (stable; see "
         "--descending)", metavar="COLS")
    columns_flag("--drop-nulls", "drop_nulls", "subset",
                 "drop rows with a null in any of the columns")
    columns_flag("--drop-duplicates", "drop_duplicates", "subset",
                 "drop rows equal to an earlier one on the columns (see --keep)")
    from pelto._recipe import RecipeAction

    group.add_argument("--recipe", action=RecipeAction, load=load_recipe, dest="steps",
                       metavar="FILE.toml", help="the steps saved in a TOML file, run here: "
                       "[[step]] tables, each with op = a table method and its keywords, and "
                       "an optional [read] table of reading keywords")
    options = parser.add_argument_group("step options")
    if hasattr(table_type, "replace_text"):
        options.add_argument("--regex", action="store_true",
                             help="PATTERN of --replace-text and SEP of --split are regular "
                             "expressions in Python's re syntax")
    if hasattr(table_type, "sort"):
        options.add_argument("--descending", action="store_true",
                             help="--sort puts the largest values first")
    options.add_argument("--keep", choices=KEEP_POLICIES, default="first",
                         help="which row of equal ones --drop-duplicates keeps (default first)")
    options.add_argument("--cast-errors", choices=ERROR_POLICIES, default="raise",
                         help="a text that --cast, --parse-numbers or --parse-dates cannot read "
                         "fails the file (raise, the default) or becomes a null, counted in "
                         "the report (null)")
    if hasattr(table_type, "parse_dates"):
        options.add_argument("--assume-timezone", type=time_zone, metavar="ZONE",
                             help="where the times of --parse-dates without an offset are, "
                             "when others in their column have one: UTC or an offset such as "
                             "+02:00 (without it such a column fails the file)")
    if hasattr(table_type, "parse_numbers"):
        options.add_argument("--thousands", default=",", type=one_character, metavar="C",
                             help="thousands separator of --parse-numbers (default ',')")
        options.add_argument("--decimal", default=".", type=one_character, metavar="C",
                             help="decimal mark of --parse-numbers (default '.')")
    parser.set_defaults(steps=[], recipe_read={})


def time_zone(text: str) -> str:
    from pelto._temporal import offset_minutes

    try:
        offset_minutes(text)
    except ValueError as error:
        raise argparse.ArgumentTypeError(str(error).replace("assume_timezone", "ZONE")) from None
    return text


def one_character(text: str) -> str:
    if len(text) != 1:
        raise argparse.ArgumentTypeError(f"expected one character, got {text!r}")
    return text


def finish_steps(args: argparse.Namespace) -> list[Step]:
    """The steps with the policies of the step options where they set none themselves."""
    steps = []
    for step in args.steps:
        if step.op == "drop_duplicates":
            step = step.with_defaults(keep=args.keep)
        elif step.op == "parse_numbers":
            step = step.with_defaults(thousands=args.thousands, decimal=args.decimal)
        elif step.op == "parse_dates" and args.assume_timezone is not None:
            step = step.with_defaults(assume_timezone=args.assume_timezone)
        elif step.op == "sort":
            step = step.with_defaults(descending=getattr(args, "descending", False))
        elif step.op in _operations.PATTERNS:
            step = step.with_defaults(regex=getattr(args, "regex", False))
        if step.converts:
            step = step.with_defaults(errors=args.cast_errors)
        steps.append(step)
    return steps
