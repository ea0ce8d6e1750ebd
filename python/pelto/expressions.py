"""Expressions over a table's columns: `col("amount") > 100`, `col("price") * col("qty")`.

An expression is a tree built in Python and checked against a table's column types when it
meets the table (before any row is read); it is then evaluated natively, one typed loop over
whole columns per node. Nulls follow SQL: a comparison with a null is null, `&` and `|` are
three-valued, and a filter keeps only the rows where the condition is true.
"""
from __future__ import annotations

import builtins
import datetime as dt
import sys
from collections.abc import Callable, Iterable, Mapping
from typing import Any

from pelto import _temporal, _text

__all__ = ["Expr", "col", "lit"]

_INT64_RANGE = range(-(2**63), 2**63)
_NUMBERS = ("int64", "float64")
_TEMPORAL = ("date", "timestamp")
_COMPARISONS = ("==", "!=", "<", "<=", ">", ">=")


class Expr:
    """A column expression. Build one with `col` and `lit`, then with operators and methods;
    `Table.filter` and `Table.with_columns` evaluate it."""

    __slots__ = ("_op", "_children", "_params", "_at")

    def __init__(self, op: builtins.str, children: tuple[Expr, ...] = (),
                 params: Mapping[builtins.str, Any] | None = None, at: int | None = None) -> None:
        self._op = op
        self._children = children
        self._params = dict(params or {})
        self._at = at  # position in a condition text, for messages

    # Comparisons -------------------------------------------------------------------------
    def __eq__(self, other: Any) -> Expr:  # type: ignore[override]
        return _binary("compare", "==", self, other)

    def __ne__(self, other: Any) -> Expr:  # type: ignore[override]
        return _binary("compare", "!=", self, other)

    def __lt__(self, other: Any) -> Expr:
        return _binary("compare", "<", self, other)

    def __le__(self, other: Any) -> Expr:
        return _binary("compare", "<=", self, other)

    def __gt__(self, other: Any) -> Expr:
        return _binary("compare", ">", self, other)

    def __ge__(self, other: Any) -> Expr:
        return _binary("compare", ">=", self, other)

    __hash__ = None  # type: ignore[assignment]  # == builds an expression

    # Arithmetic --------------------------------------------------------------------------
    def __add__(self, other: Any) -> Expr:
        return _binary("arithmetic", "+", self, other)

    def __radd__(self, other: Any) -> Expr:
        return _binary("arithmetic", "+", other, self)

    def __sub__(self, other: Any) -> Expr:
        return _binary("arithmetic", "-", self, other)

    def __rsub__(self, other: Any) -> Expr:
        return _binary("arithmetic", "-", other, self)

    def __mul__(self, other: Any) -> Expr:
        return _binary("arithmetic", "*", self, other)

    def __rmul__(self, other: Any) -> Expr:
        return _binary("arithmetic", "*", other, self)

    def __truediv__(self, other: Any) -> Expr:
        return _binary("arithmetic", "/", self, other)

    def __rtruediv__(self, other: Any) -> Expr:
        return _binary("arithmetic", "/", other, self)

    def __neg__(self) -> Expr:
        return _binary("arithmetic", "-", lit(0), self)

    # Logic -------------------------------------------------------------------------------
    def __and__(self, other: Any) -> Expr:
        return Expr("and", (self, _expr(other)))

    def __rand__(self, other: Any) -> Expr:
        return Expr("and", (_expr(other), self))

    def __or__(self, other: Any) -> Expr:
        return Expr("or", (self, _expr(other)))

    def __ror__(self, other: Any) -> Expr:
        return Expr("or", (_expr(other), self))

    def __invert__(self) -> Expr:
        return Expr("not", (self,))

    def __bool__(self) -> bool:
        raise TypeError("an expression has no truth value: combine conditions with & | ~, "
                        "not with and / or / not")

    # Methods -----------------------------------------------------------------------------
    def is_null(self) -> Expr:
        return Expr("is_null", (self,))

    def is_not_null(self) -> Expr:
        return Expr("is_not_null", (self,))

    def isin(self, values: Iterable[Any]) -> Expr:
        """True where the value is one of `values` (a null is null)."""
        if isinstance(values, (str, bytes)) or not isinstance(values, Iterable):
            raise TypeError(f"isin takes a list of values, not {type(values).__name__}")
        return Expr("is_in", (self,), {"values": [_plain(value) for value in values]})

    def between(self, low: Any, high: Any) -> Expr:
        """low <= value <= high, both ends included."""
        at_least: Expr = self >= low
        at_most: Expr = self <= high
        return at_least & at_most

    def __repr__(self) -> builtins.str:
        return _shown(self)

    @property
    def str(self) -> TextMethods:
        return TextMethods(self)


class TextMethods:
    """Tests of text values: `col("name").str.contains("oy")`."""

    __slots__ = ("_expr",)

    def __init__(self, expr: Expr) -> None:
        self._expr = expr

    def contains(self, text: str, regex: bool = False) -> Expr:
        """Whether the text holds `text` (a Python-syntax pattern with regex=True)."""
        if regex:
            text = _text.checked_regex(text)
        return Expr("contains", (self._expr,), {"text": _text.checked_text(text, "text"),
                                                 "regex": bool(regex)})

    def startswith(self, text: str) -> Expr:
        return Expr("starts_with", (self._expr,), {"text": _text.checked_text(text, "text")})

    def endswith(self, text: str) -> Expr:
        return Expr("ends_with", (self._expr,), {"text": _text.checked_text(text, "text")})

    def len(self) -> Expr:
        """The length in characters (code points)."""
        return Expr("length", (self._expr,))


def col(name: str) -> Expr:
    """The column `name`."""
    if not isinstance(name, str):
        raise TypeError(f"col takes a column name (str), not {type(name).__name__}")
    return Expr("column", params={"name": name})


def lit(value: Any) -> Expr:
    """A value, the same in every row: None, bool, int, float, str, `datetime.date` or
    `datetime.datetime`."""
    value = _plain(value)
    if value is not None and not isinstance(value, (bool, int, float, str, dt.date)):
        raise TypeError(f"lit takes None, bool, int, float, str, datetime.date or "
                        f"datetime.datetime, not {type(value).__name__}")
    if type(value) is int and value not in _INT64_RANGE:
        raise OverflowError(f"{value} is beyond int64")
    return Expr("literal", params={"value": value})


def _plain(value: Any) -> Any:
    numpy = sys.modules.get("numpy")
    return value.item() if numpy is not None and isinstance(value, numpy.generic) else value


def _expr(value: Any) -> Expr:
    return value if isinstance(value, Expr) else lit(value)


def _binary(op: str, symbol: str, left: Any, right: Any) -> Expr:
    return Expr(op, (_expr(left), _expr(right)), {"symbol": symbol})


def _shown(expr: Expr) -> str:
    """The expression as a user would write it, for messages."""
    op, params, children = expr._op, expr._params, expr._children
    if op == "column":
        return f"col({params['name']!r})"
    if op == "literal":
        return repr(params["value"])
    if op in ("compare", "arithmetic"):
        return f"({_shown(children[0])} {params['symbol']} {_shown(children[1])})"
    if op in ("and", "or"):
        return f"({_shown(children[0])} {'&' if op == 'and' else '|'} {_shown(children[1])})"
    if op == "not":
        return f"~{_shown(children[0])}"
    if op in ("is_null", "is_not_null", "length"):
        method = {"length": "str.len"}.get(op, op)
        return f"{_shown(children[0])}.{method}()"
    if op == "is_in":
        return f"{_shown(children[0])}.isin({params['values']!r})"
    method = {"contains": "contains", "starts_with": "startswith", "ends_with": "endswith"}[op]
    return f"{_shown(children[0])}.str.{method}({params['text']!r})"


# ---------------------------------------------------------------------------------------------
# Checking an expression against a table's types, and the plan the native evaluator runs


class Compiled:
    """An expression checked against a table: the native plan and its result type (string,
    int64, float64, bool, date, timestamp, timestamp[UTC], or null for a bare null)."""

    __slots__ = ("plan", "type")

    def __init__(self, plan: tuple[Any, ...], type_name: str) -> None:
        self.plan = plan
        self.type = type_name


def compile_expression(expr: Any, types: Mapping[str, str],
                       source: str | None = None) -> Compiled:
    """The expression checked against `types` (column name to the type names of
    `Table.dtypes`, with timestamp[UTC] kept apart). A wrong type is a TypeError naming both
    types, and, for a condition text `source`, the column of the text where it stands."""
    return _Compiler(types, source).compile(_expr(expr))


def _node(op: str, *, name: str = "", symbol: str = "", text: str = "", regex: bool = False,
          literal: Any = None, values: list[Any] | None = None,
          children: list[tuple[Any, ...]] | None = None) -> tuple[Any, ...]:
    return (op, name, symbol, text, regex, literal, values or [], children or [])


def _literal_type(value: Any) -> str:
    if value is None:
        return "null"
    if isinstance(value, bool):
        return "bool"
    if isinstance(value, int):
        return "int64"
    if isinstance(value, float):
        return "float64"
    if isinstance(value, str):
        return "string"
    return "timestamp" if isinstance(value, dt.datetime) else "date"


def _family(type_name: str) -> str:
    """Types that compare with each other share a family."""
    if type_name in _NUMBERS:
        return "number"
    return "timestamp" if type_name.startswith("timestamp") else type_name


def _stored(value: Any) -> Any:
    """A literal as the native evaluator holds it: dates as days, datetimes as microseconds
    since 1970 (an aware one converted to UTC)."""
    if isinstance(value, dt.datetime):
        return _temporal.to_storage(_temporal.TIMESTAMP, value)
    if isinstance(value, dt.date):
        return _temporal.to_storage(_temporal.DATE, value)
    return value


class _Compiler:
    def __init__(self, types: Mapping[str, str], source: str | None) -> None:
        self._types = types
        self._source = source

    def _type_error(self, expr: Expr, message: str) -> TypeError:
        if self._source is not None and expr._at is not None:
            message += f" (at column {expr._at + 1} of {self._source!r})"
        return TypeError(message)

    def _described(self, expr: Expr, type_name: str) -> str:
        return f"{_shown(expr)} ({_temporal.type_name(type_name)})"

    def compile(self, expr: Expr) -> Compiled:
        method: Callable[[Expr], Compiled] = getattr(self, "_" + expr._op)
        return method(expr)

    def _column(self, expr: Expr) -> Compiled:
        name = expr._params["name"]
        if name not in self._types:
            raise KeyError(name)
        return Compiled(_node("column", name=name), self._types[name])

    def _literal(self, expr: Expr) -> Compiled:
        value = expr._params["value"]
        return Compiled(_node("literal", literal=_stored(value)), _literal_type(value))

    def _compare(self, expr: Expr) -> Compiled:
        left, right = (self.compile(child) for child in expr._children)
        symbol = expr._params["symbol"]
        if "null" not in (left.type, right.type):
            families = {_family(left.type), _family(right.type)}
            if len(families) > 1:
                shown_left = self._described(expr._children[0], left.type)
                shown_right = self._described(expr._children[1], right.type)
                raise self._type_error(expr, f"cannot compare {shown_left} with {shown_right}")
            if families == {"bool"} and symbol not in ("==", "!="):
                raise self._type_error(expr, f"bools compare with == and != only, not {symbol}")
        return Compiled(_node("compare", symbol=symbol, children=[left.plan, right.plan]),
                        "bool")

    def _arithmetic(self, expr: Expr) -> Compiled:
        left, right = (self.compile(child) for child in expr._children)
        symbol = expr._params["symbol"]
        for child, compiled in zip(expr._children, (left, right)):
            if compiled.type not in (*_NUMBERS, "null"):
                raise self._type_error(expr, f"cannot apply {symbol} to "
                                             f"{self._described(child, compiled.type)}: it "
                                             "takes numbers")
        result = ("float64" if symbol == "/" or "float64" in (left.type, right.type)
                  else "int64")
        return Compiled(_node("arithmetic", symbol=symbol, children=[left.plan, right.plan]),
                        result)

    def _logic(self, expr: Expr, word: str) -> Compiled:
        compiled = [self.compile(child) for child in expr._children]
        for child, operand in zip(expr._children, compiled):
            if operand.type not in ("bool", "null"):
                raise self._type_error(expr, f"{word} takes conditions (bool), not "
                                             f"{self._described(child, operand.type)}")
        return Compiled(_node(expr._op, children=[operand.plan for operand in compiled]),
                        "bool")

    def _and(self, expr: Expr) -> Compiled:
        return self._logic(expr, "&")

    def _or(self, expr: Expr) -> Compiled:
        return self._logic(expr, "|")

    def _not(self, expr: Expr) -> Compiled:
        return self._logic(expr, "~")

    def _is_null(self, expr: Expr) -> Compiled:
        operand = self.compile(expr._children[0])
        return Compiled(_node(expr._op, children=[operand.plan]), "bool")

    _is_not_null = _is_null

    def _is_in(self, expr: Expr) -> Compiled:
        operand = self.compile(expr._children[0])
        family = _family(operand.type)
        stored = []
        for value in expr._params["values"]:
            if value is None:
                continue  # a null matches nothing
            value_family = _family(_literal_type(value))
            if family != "null" and value_family != family:
                shown = self._described(expr._children[0], operand.type)
                raise self._type_error(expr, f"isin on {shown} cannot hold {value!r} "
                                             f"({_literal_type(value)})")
            stored.append(_stored(value))
        if operand.type == "float64":
            stored = [float(value) for value in stored]
        elif operand.type == "int64" and any(isinstance(value, float) for value in stored):
            # 2.0 matches 2; 2.5 matches no whole number.
            stored = [int(value) for value in stored
                      if not isinstance(value, float) or value.is_integer()]
        return Compiled(_node("is_in", values=stored, children=[operand.plan]), "bool")

    def _text_test(self, expr: Expr, result: str) -> Compiled:
        operand = self.compile(expr._children[0])
        if operand.type not in ("string", "null"):
            raise self._type_error(expr, f"{_shown(expr)} takes text, not "
                                         f"{self._described(expr._children[0], operand.type)}")
        params = expr._params
        return Compiled(_node(expr._op, text=params.get("text", ""),
                              regex=params.get("regex", False), children=[operand.plan]),
                        result)

    def _contains(self, expr: Expr) -> Compiled:
        return self._text_test(expr, "bool")

    _starts_with = _contains
    _ends_with = _contains

    def _length(self, expr: Expr) -> Compiled:
        return self._text_test(expr, "int64")
