"""The cleaning operations a recipe, the `pelto clean` command and `pelto.dask.clean` may run:
Table methods that give a Table. One list, read by all three, and the one way to run an
operation and learn how many cells its conversion could not read."""
from __future__ import annotations

from collections.abc import Mapping
from typing import Any

# Every Table method that cleans; none that writes or exports.
OPERATIONS = ("select", "drop", "rename", "replace", "filter", "strip", "lower", "upper",
              "title", "fill_nulls", "drop_nulls", "drop_duplicates", "cast", "parse_numbers",
              "parse_dates", "clean_names", "casefold", "normalize_unicode", "replace_text",
              "extract", "split", "with_columns", "sort", "value_counts")
# Operations whose result depends on every row at once: a partition of a Dask frame cannot run
# them alone (pelto.dask has its own sort and value_counts).
WHOLE_TABLE = frozenset({"sort", "value_counts"})
# The choices of the operations' keywords, which the command offers as they are.
CAST_TARGETS = ("string", "int64", "float64", "bool")  # cast's types
ERROR_POLICIES = ("raise", "null")  # errors= of the converting operations
KEEP_POLICIES = ("first", "last", "none")  # keep= of drop_duplicates

# Operations that turn text into values and take `errors=`: failures raise or become nulls,
# which the Table's _<op>_counted method counts as the conversion itself counted them.
CONVERTING = frozenset({"cast", "parse_numbers", "parse_dates"})
# Operations whose pattern `regex=True` makes a regular expression.
PATTERNS = frozenset({"replace_text", "split"})
# Operations that choose columns by name; every other keeps the columns in their places...
CHOOSING_COLUMNS = frozenset({"select", "drop"})
# ...but these, which add columns made from another one (and may drop that one).
ADDING_COLUMNS = frozenset({"extract", "split"})


def run(table: Any, op: str, options: Mapping[str, Any]) -> tuple[Any, int]:
    """The operation applied to `table`, and how many cells a converting one made nulls
    because they did not read (0 for the others)."""
    if op not in OPERATIONS:
        raise ValueError(f"{op!r} is not a cleaning operation; those are "
                         f"{', '.join(sorted(OPERATIONS))}")
    if op in CONVERTING:
        counted: tuple[Any, int] = getattr(table, f"_{op}_counted")(**options)
        return counted
    return getattr(table, op)(**options), 0
