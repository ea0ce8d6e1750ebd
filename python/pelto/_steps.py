"""Cleaning steps of `pelto clean`: built from command-line flags, applied in the order given."""
from __future__ import annotations

import argparse
from dataclasses import dataclass
from typing import Callable

import _pelto_cpp as core

CAST_TYPES = ("string", "int64", "float64", "bool")
KEEP_POLICIES = ("first", "last", "none")


@dataclass(frozen=True)
class Step:
    """One transform with its arguments bound; `label` is the flag as the report shows it."""

    label: str
    apply: Callable[[core.Frame], core.Frame]
    drops_rows: bool = False


def column_list(text: str | None) -> list[str] | None:
    """COLS as given on the command line: absent means every column; names are comma-separated."""
    if text is None:
        return None
    return [name for name in text.split(",") if name]


def pair(text: str, what: str) -> tuple[str, str]:
    """COL=VALUE, split at the first '='; the column name must not be empty."""
    name, equals, value = text.partition("=")
    if not equals or not name:
        raise ValueError(f"expected {what}, got {text!r}")
    return name, value


def _subset_step(flag: str, transform: Callable[..., core.Frame], **fixed: str):
    def build(text: str | None) -> Step:
        subset = column_list(text)
        label = flag if text is None else f"{flag} {text}"
        return Step(label, lambda frame: transform(frame, subset=subset, **fixed),
                    drops_rows=transform is core.drop_nulls)

    return build


def _fill(text: str) -> Step:
    name, value = pair(text, "COL=VALUE")
    # The text is converted to the column's own type by the transform (an int column takes "0").
    return Step(f"--fill {text}", lambda frame: core.fill_nulls(frame, value, subset=[name]))


def _cast(text: str) -> Step:
    name, target = pair(text, "COL=TYPE")
    if target not in CAST_TYPES:
        raise ValueError(f"TYPE must be one of {', '.join(CAST_TYPES)}, got {target!r}")
    return Step(f"--cast {text}", lambda frame: core.cast_types(frame, {name: target}))


def _rename(text: str) -> Step:
    old, new = pair(text, "OLD=NEW")
    if not new:
        raise ValueError(f"expected OLD=NEW with a new name, got {text!r}")
    return Step(f"--rename {text}", lambda frame: core.rename_columns(frame, {old: new}))


def _drop_duplicates(keep: str) -> Step:
    return Step(f"--drop-duplicates {keep}", lambda frame: core.drop_duplicates(frame, keep=keep),
                drops_rows=True)


class _StepAction(argparse.Action):
    """Appends the flag's step to `steps`, so the steps keep their command-line order."""

    def __init__(self, option_strings, dest, build, **kwargs):
        self.build = build
        super().__init__(option_strings, dest, **kwargs)

    def __call__(self, parser, namespace, values, option_string=None):
        try:
            step = self.build(values)
        except ValueError as error:
            raise argparse.ArgumentError(self, str(error)) from None
        namespace.steps = [*(namespace.steps or []), step]


def add_step_flags(parser: argparse.ArgumentParser) -> None:
    group = parser.add_argument_group(
        "steps (applied in the order given; COLS is a comma-separated list, all columns if left out)")

    def flag(name: str, build, help: str, **kwargs) -> None:
        group.add_argument(name, action=_StepAction, build=build, dest="steps", help=help, **kwargs)

    optional_cols = {"nargs": "?", "metavar": "COLS"}
    flag("--strip", _subset_step("--strip", core.strip_whitespace),
         "trim spaces, tabs, CR and LF around text values", **optional_cols)
    for case in ("lower", "upper", "title"):
        flag(f"--{case}", _subset_step(f"--{case}", core.normalize_case, case_type=case),
             f"{case}-case text values", **optional_cols)
    flag("--drop-nulls", _subset_step("--drop-nulls", core.drop_nulls),
         "drop rows with a null in any of the columns", **optional_cols)
    flag("--fill", _fill, "fill the nulls of COL with VALUE (converted to the column's type)",
         metavar="COL=VALUE")
    flag("--cast", _cast, f"convert COL to TYPE ({', '.join(CAST_TYPES)})", metavar="COL=TYPE")
    flag("--rename", _rename, "rename column OLD to NEW", metavar="OLD=NEW")
    flag("--drop-duplicates", _drop_duplicates, "drop repeated rows, keeping the first "
         "(default), the last or none of each group", nargs="?", const="first",
         choices=KEEP_POLICIES)
    parser.set_defaults(steps=[])
