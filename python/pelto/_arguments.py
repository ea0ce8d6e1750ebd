"""The checks of the public functions' arguments, in one place: a wrong argument is a TypeError
or ValueError that names it and says what it accepts, raised before any native call, so no
binding signature, C++ type or object address reaches a user."""
from __future__ import annotations

import operator
from collections.abc import Iterable, Mapping, Sequence
from typing import Any


def _type_name(value: Any) -> str:
    return type(value).__name__


def shown(value: Any) -> str:
    """A value as an error shows it: plain values as written, others by their type alone (a
    default repr holds an object address)."""
    if value is None or isinstance(value, (str, int, float, bytes)):
        return repr(value)
    return f"a {_type_name(value)}"


def column_names(argument: str, value: Any) -> list[str]:
    """A column name or a sequence of names, as a list."""
    if isinstance(value, str):
        return [value]
    if isinstance(value, (Sequence, set, frozenset)) and not isinstance(value, (bytes, bytearray)):
        names = list(value)
        for name in names:
            if not isinstance(name, str):
                raise TypeError(f"{argument} takes column names (str), not {shown(name)}")
        return names
    raise TypeError(f"{argument} takes a column name or a list of column names, not "
                    f"{_type_name(value)}")


def optional_column_names(argument: str, value: Any) -> list[str] | None:
    """None (every column), a column name or a sequence of names."""
    return None if value is None else column_names(argument, value)


def column_name(argument: str, value: Any) -> str:
    if not isinstance(value, str):
        raise TypeError(f"{argument} takes a column name (str), not {_type_name(value)}")
    return value


def integer(argument: str, value: Any, minimum: int | None = None) -> int:
    """An int (a bool is no count), at least `minimum` when given."""
    if isinstance(value, bool) or not hasattr(value, "__index__"):
        raise TypeError(f"{argument} takes an integer, not {shown(value)}")
    number = operator.index(value)
    if minimum is not None and number < minimum:
        raise ValueError(f"{argument} must be at least {minimum}, not {number}")
    return number


def text(argument: str, value: Any) -> str:
    if not isinstance(value, str):
        raise TypeError(f"{argument} takes a text (str), not {_type_name(value)}")
    return value


def flag(argument: str, value: Any) -> bool:
    if not isinstance(value, bool):
        raise TypeError(f"{argument} takes True or False, not {shown(value)}")
    return value


def mapping(argument: str, value: Any, what: str) -> Mapping[Any, Any]:
    """A mapping, such as {"old": "new"}; `what` says what it maps."""
    if not isinstance(value, Mapping):
        raise TypeError(f"{argument} takes a mapping of {what}, not {_type_name(value)}")
    return value


def name_mapping(argument: str, value: Any, what: str) -> dict[str, str]:
    """A mapping of column name to text, as the dict the native functions take."""
    checked = mapping(argument, value, what)
    for key, item in checked.items():
        if not isinstance(key, str) or not isinstance(item, str):
            raise TypeError(f"{argument} takes a mapping of {what}, not {shown(key)} to "
                            f"{shown(item)}")
    return checked if isinstance(checked, dict) else dict(checked)


def iterable(argument: str, value: Any, what: str) -> Iterable[Any]:
    if isinstance(value, (str, bytes)) or not isinstance(value, Iterable):
        raise TypeError(f"{argument} takes {what}, not {_type_name(value)}")
    return value
