"""Recipes of `pelto clean`: the steps of a cleaning saved in a TOML file, so it can be kept
and run again. An optional [read] table holds reading keywords; each [[step]] table names a
table operation in `op`, with its keywords, and the steps run in file order."""
from __future__ import annotations

import argparse
from collections.abc import Callable, Sequence
from typing import Any

from pelto._operations import OPERATIONS
from pelto._steps import Step


class RecipeError(ValueError):
    """A recipe that cannot be run; the message names the file and the step."""


def keywords_of(function: Callable[..., Any], skip: Sequence[str] = ()) -> list[str]:
    import inspect

    return [name for name, parameter in inspect.signature(function).parameters.items()
            if name not in ("self", *skip) and parameter.kind is not parameter.VAR_KEYWORD]


def load_recipe(path: str, table_type: type, read_keywords: Sequence[str]
                ) -> tuple[dict[str, Any], list[Step]]:
    """The reading keywords and the steps of the recipe at `path`."""
    import tomllib

    try:
        with open(path, "rb") as file:
            recipe = tomllib.load(file)
    except OSError as error:
        raise RecipeError(f"{path}: {error.strerror}") from None
    except tomllib.TOMLDecodeError as error:
        raise RecipeError(f"{path}: not TOML: {error}") from None
    unknown = sorted(set(recipe) - {"read", "step"})
    if unknown:
        raise RecipeError(f"{path}: unknown table [{unknown[0]}] (expected [read] and [[step]])")
    read = recipe.get("read", {})
    if not isinstance(read, dict):
        raise RecipeError(f"{path}: [read] must be a table of reading keywords")
    for key in read:
        if key not in read_keywords:
            raise RecipeError(f"{path}: [read]: unknown keyword {key!r} "
                              f"(known: {', '.join(read_keywords)})")
    steps = recipe.get("step", [])
    if not isinstance(steps, list):
        raise RecipeError(f"{path}: steps are written [[step]]")
    return read, [_step(path, number, table, table_type)
                  for number, table in enumerate(steps, start=1)]


def _step(path: str, number: int, table: dict[str, Any], table_type: type) -> Step:
    where = f"{path}: step {number}"
    options = dict(table)
    op = options.pop("op", None)
    if op is None:
        raise RecipeError(f"{where}: no op (the table operation to run)")
    if op not in OPERATIONS or not hasattr(table_type, op):
        raise RecipeError(f"{where}: unknown op {op!r}")
    import inspect

    known = keywords_of(getattr(table_type, op))
    # with_columns takes each new column's name as a keyword.
    any_name = any(parameter.kind is parameter.VAR_KEYWORD
                   for parameter in inspect.signature(getattr(table_type, op)).parameters.values())
    for key in options:
        if key not in known and not any_name:
            raise RecipeError(f"{where}: unknown keyword {key!r} for op {op!r} "
                              f"(known: {', '.join(known) or 'none'})")
    try:
        inspect.signature(getattr(table_type, op)).bind(None, **options)
    except TypeError as error:
        raise RecipeError(f"{where}: {op}: {error}") from None
    return Step(f"{op} (step {number} of {path})", op, options)


class RecipeAction(argparse.Action):
    """Appends the recipe's steps where --recipe stands among the step flags; its [read]
    keywords apply unless a reading flag says otherwise."""

    def __init__(self, option_strings: Sequence[str], dest: str,
                 load: Callable[[str], tuple[dict[str, Any], list[Step]]], **kwargs: Any) -> None:
        self.load = load
        super().__init__(option_strings, dest, **kwargs)

    def __call__(self, parser: argparse.ArgumentParser, namespace: argparse.Namespace,
                 values: Any, option_string: str | None = None) -> None:
        try:
            read, steps = self.load(values)
        except RecipeError as error:
            raise argparse.ArgumentError(self, str(error)) from None
        namespace.recipe_read = {**(getattr(namespace, "recipe_read", None) or {}), **read}
        namespace.steps = [*(namespace.steps or []), *steps]
