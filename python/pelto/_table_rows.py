"""What the Table's filter, with_columns, sort, value_counts and `pelto.concat` do with its
TableData; table.py holds the thin methods over these."""
from __future__ import annotations

from collections.abc import Mapping, Sequence
from typing import TYPE_CHECKING, Any

from pelto import _arguments, _native, _temporal
from pelto._condition_parser import parse_condition
from pelto.expressions import Expr, compile_expression, lit

if TYPE_CHECKING:
    from pelto.table import Table

_KINDS_OF_TYPES = {"date": _temporal.DATE, "timestamp": _temporal.TIMESTAMP,
                   "timestamp[UTC]": _temporal.TIMESTAMP_UTC}


def column_types(table: Table) -> dict[str, str]:
    """The type for expressions of the column each name selects (of repeated names, the
    last): its logical type."""
    return dict(zip(table.columns, table._data.logical_types))


def as_expression(condition: Expr | str) -> tuple[Expr, str | None]:
    """An expression, or the one a condition text writes (with the text, for messages)."""
    if isinstance(condition, Expr):
        return condition, None
    return parse_condition(condition), condition


def filter_rows(table: Table, condition: Expr | str) -> _native.TableData:
    expr, source = as_expression(condition)
    compiled = compile_expression(expr, column_types(table), source)
    if compiled.type not in ("bool", "null"):
        where = f" {source!r}" if source is not None else f" {expr!r}"
        raise TypeError(f"filter takes a condition (bool); the expression{where} is "
                        f"{_temporal.type_name(compiled.type)}")
    return table._data.filter_by_condition(compiled.plan)


def with_columns(table: Table, expressions: Mapping[str, Any]) -> _native.TableData:
    """The table with each expression as a column (replaced in place, or added at the end, in
    keyword order). Every expression reads the table as it was."""
    data = table._data
    types = column_types(table)
    new: dict[str, _native.TableData] = {}
    for name, value in expressions.items():
        _arguments.column_name("with_columns", name)
        if isinstance(value, str):
            expr, source = parse_condition(value), value
        else:
            expr, source = (value if isinstance(value, Expr) else lit(value)), None
        compiled = compile_expression(expr, types, source)
        kind = _KINDS_OF_TYPES.get(compiled.type)
        if kind is not None and compiled.type == "timestamp" and expr._op == "literal" and \
                expr._params["value"].tzinfo is not None:
            kind = _temporal.TIMESTAMP_UTC
        new[name] = data.evaluate_expression(compiled.plan, name, kind)
    parts = []
    for i, name in enumerate(table.columns):
        parts.append(new.pop(name) if name in new else _native.columns_at(data, [i]))
    parts.extend(new.values())
    return _native.side_by_side(parts)


def sort_rows(table: Table, by: str | Sequence[str], descending: bool | Sequence[bool],
              nulls_last: bool) -> _native.TableData:
    names = _arguments.column_names("by", by)
    if isinstance(descending, bool):
        directions = [descending] * len(names)
    elif isinstance(descending, Sequence) and all(isinstance(d, bool) for d in descending):
        directions = list(descending)
        if len(directions) != len(names):
            raise ValueError(f"descending holds {len(directions)} directions for "
                             f"{len(names)} columns in by")
    else:
        raise TypeError("descending takes a bool or a list of bools, one per column, not "
                        f"{_arguments.shown(descending)}")
    if not isinstance(nulls_last, bool):
        raise TypeError(f"nulls_last takes a bool, not {_arguments.shown(nulls_last)}")
    known = set(table.columns)
    for name in names:
        if name not in known:
            raise KeyError(name)
    return table._data.sort_rows(names, directions, nulls_last)


def value_counts(table: Table, column: str) -> _native.TableData:
    column = _arguments.column_name("column", column)
    if column not in table.columns:
        raise KeyError(column)
    if column == "count":
        raise ValueError("value_counts names its counts 'count'; rename the column 'count' "
                         "first")
    return table._data.value_counts(column, "count")


def concat(tables: Sequence[Table]) -> _native.TableData:
    """The tables' rows one after the other, columns matched by name in order of first
    appearance; int64 with float64 gives float64, a missing column is null there."""
    from pelto.table import Table

    if isinstance(tables, (str, bytes)) or not isinstance(tables, Sequence):
        tables = list(tables)  # a generator of tables is fine
    for i, table in enumerate(tables):
        if not isinstance(table, Table):
            raise TypeError(f"concat takes Tables; item {i} is {type(table).__name__}")
    # Columns match by name and types settle natively: int64 with float64 gives float64.
    return _native.concat_tables([table._data for table in tables])
