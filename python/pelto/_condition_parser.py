"""Conditions and derived columns written as text, for the command, recipes and Python:
"amount > 100 and country == 'FI'". A small recursive-descent parser builds the same
expressions as `pelto.col` and `pelto.lit`; nothing is ever evaluated as Python. An error is
a ValueError pointing at the column of the text where reading stopped.

    condition  := or_expr
    or_expr    := and_expr ("or" and_expr)*
    and_expr   := not_expr ("and" not_expr)*
    not_expr   := "not" not_expr | predicate
    predicate  := sum [compare sum | "is" ["not"] "null" | ["not"] "in" "(" values ")"
                       | ["not"] "between" sum "and" sum]
    sum        := product (("+" | "-") product)*
    product    := unary (("*" | "/") unary)*
    unary      := "-" unary | primary
    primary    := number | 'text' | "text" | true | false | null | date 'YYYY-MM-DD'
                | timestamp 'YYYY-MM-DD HH:MM:SS' | name | `any name` | function "(" args ")"
                | "(" condition ")"
"""
from __future__ import annotations

import datetime as dt
import re
from typing import Any

from pelto.expressions import Expr, lit

__all__ = ["parse_condition"]

_KEYWORDS = {"and", "or", "not", "is", "null", "in", "between", "true", "false", "date",
             "timestamp"}
_COMPARISONS = {"==": "==", "=": "==", "!=": "!=", "<>": "!=", "<": "<", "<=": "<=", ">": ">",
                ">=": ">="}
_NUMBER = re.compile(r"(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?")
_SYMBOLS = ("==", "!=", "<>", "<=", ">=", "=", "<", ">", "+", "-", "*", "/", "(", ")", ",")
_FUNCTIONS = ("contains", "startswith", "endswith", "matches", "length")


class _Token:
    __slots__ = ("kind", "text", "value", "at")

    def __init__(self, kind: str, text: str, value: Any, at: int) -> None:
        self.kind = kind  # name, quoted_name, string, number, symbol, end, error
        self.text = text
        self.value = value
        self.at = at


def parse_condition(text: str) -> Expr:
    """The expression the text writes. ValueError, pointing at a column of the text, where
    it cannot be read."""
    if not isinstance(text, str):
        raise TypeError(f"a condition is text, not {type(text).__name__}")
    parser = _Parser(text)
    expr = parser.condition()
    parser.expect_end()
    return expr


class _Parser:
    def __init__(self, text: str) -> None:
        self._text = text
        self._tokens = _tokens(text)
        self._next = 0

    # Tokens ------------------------------------------------------------------------------
    @property
    def _token(self) -> _Token:
        token = self._tokens[self._next]
        if token.kind == "error":  # only now: an error earlier in the text is told first
            raise _error(self._text, token.at, token.value)
        return token

    def _advance(self) -> _Token:
        token = self._token
        self._next += 1
        return token

    def _is_word(self, word: str) -> bool:
        token = self._token
        return token.kind == "name" and token.text.lower() == word

    def _take_word(self, word: str) -> bool:
        if self._is_word(word):
            self._next += 1
            return True
        return False

    def _is_symbol(self, *symbols: str) -> bool:
        return self._token.kind == "symbol" and self._token.text in symbols

    def _expect_symbol(self, symbol: str, what: str) -> None:
        if not self._is_symbol(symbol):
            raise self.error(self._token, f"expected {what}")
        self._next += 1

    def error(self, token: _Token, message: str) -> ValueError:
        return _error(self._text, token.at, message)

    def expect_end(self) -> None:
        if self._token.kind != "end":
            raise self.error(self._token, f"cannot read {self._token.text!r} here")

    # Grammar -----------------------------------------------------------------------------
    def condition(self) -> Expr:
        left = self._and_expr()
        while self._is_word("or"):
            at = self._advance().at
            left = _at(left | self._and_expr(), at)
        return left

    def _and_expr(self) -> Expr:
        left = self._not_expr()
        while self._is_word("and"):
            at = self._advance().at
            left = _at(left & self._not_expr(), at)
        return left

    def _not_expr(self) -> Expr:
        if self._is_word("not"):
            at = self._advance().at
            return _at(~self._not_expr(), at)
        return self._predicate()

    def _predicate(self) -> Expr:
        left = self._sum()
        token = self._token
        if token.kind == "symbol" and token.text in _COMPARISONS:
            self._next += 1
            right = self._sum()
            return _at(_compare(_COMPARISONS[token.text], left, right), token.at)
        if self._is_word("is"):
            self._next += 1
            negated = self._take_word("not")
            if not self._take_word("null"):
                raise self.error(self._token, "expected null after is")
            return _at(left.is_not_null() if negated else left.is_null(), token.at)
        negated = self._is_word("not")
        if negated:
            self._next += 1
        if self._is_word("in"):
            self._next += 1
            result = _at(left.isin(self._values()), token.at)
        elif self._is_word("between"):
            self._next += 1
            low = self._sum()
            if not self._take_word("and"):
                raise self.error(self._token, "expected and in between ... and ...")
            high = self._sum()
            result = _at(_at(left >= low, token.at) & _at(left <= high, token.at), token.at)
        elif negated:
            raise self.error(self._token, "expected in or between after not")
        else:
            return left
        return _at(~result, token.at) if negated else result

    def _values(self) -> list[Any]:
        self._expect_symbol("(", "( to open the list of values")
        values = []
        while True:
            token = self._token
            value = self._unary()
            if value._op != "literal":
                raise self.error(token, "a list after in holds values only")
            values.append(value._params["value"])
            if self._is_symbol(")"):
                self._next += 1
                return values
            self._expect_symbol(",", ", or ) in the list of values")

    def _sum(self) -> Expr:
        left = self._product()
        while self._is_symbol("+", "-"):
            token = self._advance()
            right = self._product()
            left = _at(left + right if token.text == "+" else left - right, token.at)
        return left

    def _product(self) -> Expr:
        left = self._unary()
        while self._is_symbol("*", "/"):
            token = self._advance()
            right = self._unary()
            left = _at(left * right if token.text == "*" else left / right, token.at)
        return left

    def _unary(self) -> Expr:
        if self._is_symbol("-"):
            token = self._advance()
            operand = self._unary()
            value = operand._params.get("value")
            if operand._op == "literal" and isinstance(value, (int, float)) and \
                    not isinstance(value, bool):
                return _at(_literal(self._text, -value, token.at), token.at)
            return _at(-operand, token.at)
        return self._primary()

    def _primary(self) -> Expr:
        token = self._advance()
        if token.kind == "number":
            return _at(_literal(self._text, token.value, token.at), token.at)
        if token.kind == "string":
            return _at(lit(token.value), token.at)
        if token.kind == "quoted_name":
            return _at(_column(token.value), token.at)
        if token.kind == "symbol" and token.text == "(":
            inner = self.condition()
            self._expect_symbol(")", ") to close the parenthesis")
            return inner
        if token.kind == "name":
            return self._named(token)
        if token.kind == "end":
            raise self.error(token, "the condition ends too early")
        raise self.error(token, f"cannot read {token.text!r} here")

    def _named(self, token: _Token) -> Expr:
        word = token.text.lower()
        if word in ("true", "false"):
            return _at(lit(word == "true"), token.at)
        if word == "null":
            return _at(lit(None), token.at)
        if word in ("date", "timestamp") and self._token.kind == "string":
            text = self._advance()
            return _at(lit(_temporal_literal(self, word, text)), token.at)
        if self._is_symbol("("):
            return self._call(token)
        if word in _KEYWORDS and word not in ("date", "timestamp"):
            raise self.error(token, f"{token.text!r} is a keyword here; write `{token.text}` "
                                    "for a column of that name")
        return _at(_column(token.text), token.at)

    def _call(self, token: _Token) -> Expr:
        name = token.text.lower()
        if name not in _FUNCTIONS:
            raise self.error(token, f"unknown function {token.text!r} (functions: "
                                    f"{', '.join(_FUNCTIONS)})")
        self._next += 1  # (
        subject = self.condition()
        if name == "length":
            self._expect_symbol(")", ") after the argument of length")
            return _at(subject.str.len(), token.at)
        self._expect_symbol(",", f", and a text after the first argument of {name}")
        argument = self._token
        if argument.kind != "string":
            raise self.error(argument, f"{name} takes a quoted text as its second argument")
        self._next += 1
        self._expect_symbol(")", f") after the arguments of {name}")
        try:
            if name == "contains":
                result = subject.str.contains(argument.value)
            elif name == "matches":
                result = subject.str.contains(argument.value, regex=True)
            elif name == "startswith":
                result = subject.str.startswith(argument.value)
            else:
                result = subject.str.endswith(argument.value)
        except ValueError as error:  # a pattern that does not compile
            raise self.error(argument, str(error)) from None
        return _at(result, token.at)


def _at(expr: Expr, at: int) -> Expr:
    if expr._at is None:
        expr._at = at
    return expr


def _column(name: str) -> Expr:
    return Expr("column", params={"name": name})


def _compare(symbol: str, left: Expr, right: Expr) -> Expr:
    return Expr("compare", (left, right), {"symbol": symbol})


def _literal(text: str, value: int | float, at: int) -> Expr:
    try:
        return lit(value)
    except OverflowError:
        raise _error(text, at, f"{value} is beyond int64") from None


def _temporal_literal(parser: _Parser, word: str, token: _Token) -> dt.date:
    try:
        if word == "date":
            return dt.date.fromisoformat(token.value)
        return dt.datetime.fromisoformat(token.value)
    except ValueError:
        raise parser.error(token, f"{token.value!r} is not an ISO 8601 {word}") from None


def _error(text: str, at: int, message: str) -> ValueError:
    pointer = " " * at + "^"
    return ValueError(f"condition, column {at + 1}: {message}\n  {text}\n  {pointer}")


def _tokens(text: str) -> list[_Token]:
    """The tokens up to the first text that cannot be read, which ends them as an error token:
    the parser tells it when it gets there, after any error of its own before it."""
    tokens: list[_Token] = []
    try:
        _read_tokens(text, tokens)
    except _Unreadable as error:
        tokens.append(_Token("error", "", error.message, error.at))
        return tokens
    tokens.append(_Token("end", "the end", None, len(text)))
    return tokens


class _Unreadable(Exception):
    def __init__(self, at: int, message: str) -> None:
        super().__init__(message)
        self.at = at
        self.message = message


def _read_tokens(text: str, tokens: list[_Token]) -> None:
    i = 0
    while i < len(text):
        c = text[i]
        if c.isspace():
            i += 1
        elif c in "'\"`":
            end, value = _quoted(text, i)
            kind = "quoted_name" if c == "`" else "string"
            tokens.append(_Token(kind, text[i:end], value, i))
            i = end
        elif c.isdigit() or (c == "." and text[i + 1:i + 2].isdigit()):
            match = _NUMBER.match(text, i)
            assert match is not None
            number = match.group()
            follows = text[match.end():match.end() + 1]
            if follows and (follows.isalnum() or follows == "_"):
                raise _Unreadable(match.end(), f"cannot read {follows!r} after a number")
            whole = "." not in number and "e" not in number.lower()
            tokens.append(_Token("number", number, int(number) if whole else float(number), i))
            i = match.end()
        elif c.isalpha() or c == "_":
            end = i + 1
            while end < len(text) and (text[end].isalnum() or text[end] == "_"):
                end += 1
            tokens.append(_Token("name", text[i:end], None, i))
            i = end
        else:
            symbol = next((s for s in _SYMBOLS if text.startswith(s, i)), None)
            if symbol is None:
                raise _Unreadable(i, f"cannot read {c!r}")
            tokens.append(_Token("symbol", symbol, None, i))
            i += len(symbol)


def _quoted(text: str, start: int) -> tuple[int, str]:
    """The end of a quoted text or name and its value; a doubled quote stands for one."""
    quote = text[start]
    parts = []
    i = start + 1
    while True:
        end = text.find(quote, i)
        if end < 0:
            what = "name" if quote == "`" else "text"
            raise _Unreadable(start, f"this quoted {what} has no closing {quote}")
        parts.append(text[i:end])
        if text.startswith(quote, end + 1):
            parts.append(quote)
            i = end + 2
            continue
        return end + 1, "".join(parts)
