"""`pelto.Table`: the immutable table users hold, over the package's own `TableData`.

Every method is one operation of the TableData, which returns a new one sharing the storage it
did not change: text as 16-byte views over shared blocks, numbers and bools in the module's
column storage, each column's logical type (dates and timestamps included) in the schema.
"""
from __future__ import annotations

import datetime as dt
import os
import sys
from collections.abc import Iterable, Mapping, Sequence
from typing import TYPE_CHECKING, Any

import _pelto_cpp as core
from pelto import _arguments, _native, _profile, _table_rows, _temporal, _text
from pelto._frames import Kinds, settled_kinds
from pelto._names import clean_names
from pelto._operations import CAST_TARGETS, ERROR_POLICIES, KEEP_POLICIES
from pelto.arrow import _capsules
from pelto.csv_output import write_csv
from pelto.expressions import Expr
from pelto.interchange import to_pandas, to_polars, write_parquet
from pelto.preview import preview

if TYPE_CHECKING:
    import numpy as np

__all__ = ["Table", "concat"]

Columns = str | Sequence[str] | None
_NORMAL_FORMS = ("NFC", "NFD", "NFKC", "NFKD")


def _column_list(columns: Columns, argument: str = "columns") -> list[str] | None:
    """None (every column), one name, or a sequence of names, as a list of names."""
    return _arguments.optional_column_names(argument, columns)


def _errors_null(errors: str) -> bool:
    if not isinstance(errors, str) or errors not in ERROR_POLICIES:
        raise ValueError(f"errors must be 'raise' or 'null', not {_arguments.shown(errors)}")
    return errors == "null"


def _plain(value: Any) -> Any:
    """A NumPy scalar as the Python value it holds; the module would take it for no value."""
    # NumPy is imported only when used (it costs the command its start-up time): a program
    # that has not imported it holds no NumPy scalar.
    numpy = sys.modules.get("numpy")
    return value.item() if numpy is not None and isinstance(value, numpy.generic) else value


class Table:
    """An immutable table of named, typed columns.

    Build one with `pelto.read_csv`, `pelto.read_parquet`, `Table.from_dict`,
    `Table.from_arrow` or `Table(frame)`; every method returns a new Table.
    """

    __slots__ = ("_data",)
    _data: _native.TableData

    def __init__(self, data: _native.TableData | core.Frame | Table) -> None:
        if isinstance(data, Table):
            self._data = data._data
        elif isinstance(data, _native.TableData):
            self._data = data
        elif isinstance(data, core.Frame):
            self._data = _native.TableData.from_frame(data)
        else:
            raise TypeError("Table expects a pelto._native.TableData or a _pelto_cpp.Frame, "
                            f"not {type(data).__name__}")

    @classmethod
    def _of_data(cls, data: _native.TableData) -> Table:
        # The fast path of every method: no checks.
        table = object.__new__(cls)
        table._data = data
        return table

    @classmethod
    def _of(cls, frame: core.Frame, kinds: Kinds) -> Table:
        """A table of a frame result and the kinds of its columns by position."""
        return cls._of_data(_native.TableData.from_frame(frame, list(kinds)))

    @property
    def _frame(self) -> core.Frame:
        return self._data.to_frame()

    @property
    def _kinds(self) -> Kinds:
        return settled_kinds(kind if kind in _temporal.KINDS else None
                             for kind in self._data.logical_types)

    # -----------------------------------------------------------------------------------------
    # Building

    @classmethod
    def from_dict(cls, data: Mapping[str, Iterable[Any]],
                  dtype_hints: Mapping[str, core.DType] | None = None) -> Table:
        """A table of Python lists (None is a null). A column's type comes from its hint or its
        first value that is not None; a column of `datetime.date` values is a date column, one
        of `datetime.datetime` values a timestamp (UTC when its values carry a time zone)."""
        _arguments.mapping("data", data, "column name to a list of values")
        if dtype_hints is not None:
            _arguments.mapping("dtype_hints", dtype_hints, "column name to a DType")
            for hint in dtype_hints.values():
                if not isinstance(hint, core.DType):
                    raise TypeError("dtype_hints takes a mapping of column name to a DType "
                                    f"such as _pelto_cpp.INT64, not {_arguments.shown(hint)}")
        columns: dict[str, Any] = {}
        kinds: list[str | None] = []
        hints = dict(dtype_hints or {})
        for name, values in data.items():
            _arguments.column_name("data", name)
            values = list(_arguments.iterable(f"column {name!r}", values, "a list of values"))
            kind = _temporal_kind(values)
            if kind is not None:
                values = _temporal_storage(name, kind, values)
                hints[name] = core.INT64
            elif not dtype_hints or name not in dtype_hints:
                values = _one_type(name, values)
            columns[name] = values
            kinds.append(kind)
        return cls._of_data(_lists_to_data(columns, hints, settled_kinds(kinds)))

    @classmethod
    def from_arrow(cls, data: Any, *, as_text: bool = False) -> Table:
        """A table of any object that implements ``__arrow_c_stream__`` or
        ``__arrow_c_array__`` (pyarrow, polars, pandas, DuckDB). Dates and timestamps (any
        unit; with a time zone, converted to UTC) stay dates and timestamps."""
        _capsules(data, "Table.from_arrow")  # the type check, with the Table's message
        return cls._of_data(_native.TableData.from_arrow(data, as_text))

    # -----------------------------------------------------------------------------------------
    # Looking

    def to_frame(self) -> core.Frame:
        """The table as a `_pelto_cpp.Frame` (a copy of its text); dates and timestamps are
        its int64 columns."""
        return self._data.to_frame()

    @property
    def frame(self) -> core.Frame:
        """The table as a `_pelto_cpp.Frame`, as `to_frame()` gives it."""
        return self._data.to_frame()

    @property
    def shape(self) -> tuple[int, int]:
        return self._data.shape

    @property
    def columns(self) -> list[str]:
        """The column names in order; bytes of a name that are not UTF-8 as backslash escapes
        (`clean_names()` makes such names usable)."""
        names = self._data.column_names
        try:
            "".join(names).encode()
        except UnicodeEncodeError:  # a surrogate escape of a byte that is not UTF-8
            return [name.encode(errors="surrogateescape").decode(errors="backslashreplace")
                    for name in names]
        return names

    @property
    def dtypes(self) -> dict[str, str]:
        """Each column's type in column order: string, int64, float64, bool, date, timestamp
        (or null, for a column of the null type from Arrow)."""
        return dict(self._types())

    def _types(self) -> list[tuple[str, str]]:
        """(name, type) of every column by position; repeated names each keep their entry."""
        return [(name, _temporal.type_name(kind) if kind in _temporal.KINDS else kind)
                for name, kind in zip(self.columns, self._data.logical_types)]

    def __len__(self) -> int:
        return len(self._data)

    def take(self, rows: Sequence[int] | np.ndarray) -> Table:
        """The rows at these positions, in this order (repeats allowed); a position past the
        end is an IndexError."""
        return Table._of_data(self._data.take(rows))

    def head(self, n: int = 5) -> Table:
        """The first n rows; a negative n leaves out the last -n rows."""
        n = _arguments.integer("n", n)
        rows = len(self._data)
        stop = min(n, rows) if n >= 0 else max(rows + n, 0)
        return Table._of_data(self._data.slice(0, stop))

    def tail(self, n: int = 5) -> Table:
        """The last n rows; a negative n leaves out the first -n rows."""
        n = _arguments.integer("n", n)
        rows = len(self._data)
        start = max(rows - n, 0) if n >= 0 else min(-n, rows)
        return Table._of_data(self._data.slice(start, rows))

    def _column_position(self, name: str) -> int:
        position = self._position(_arguments.column_name("column", name))
        if position is None:
            raise KeyError(name)
        return position

    def _column(self, name: str) -> core.Column:
        return _native.table_column(self._data, self._column_position(name)).column_by_index(0)

    def _position(self, name: str) -> int | None:
        """The position a name selects: of repeated names, the last, as the native operations
        resolve them; None for a name no column has."""
        names = self.columns
        for i in range(len(names) - 1, -1, -1):
            if names[i] == name:
                return i
        return None

    def _kind_of(self, name: str) -> str | None:
        """The date or timestamp kind of the column a name selects, or None."""
        if not self._kinds:
            return None
        position = self._position(name)
        return None if position is None else self._kinds[position]

    def to_list(self, column: str) -> list[Any]:
        """The column's values as Python values, None for nulls (dates as `datetime.date`,
        timestamps as `datetime.datetime`, timezone-aware for UTC columns)."""
        position = self._column_position(column)
        if self._data.logical_types[position] == "string":
            return _native.text_values(self._data, position)
        values = _native.table_column(self._data, position).column_by_index(0).to_python_list()
        kind = self._kind_of(column)
        if kind:
            return [_temporal.from_storage(kind, value) for value in values]
        return values

    def to_numpy(self, column: str) -> np.ndarray:
        """The column as a NumPy array. Without nulls, numbers, dates and timestamps are a
        read-only view of the table's memory; with nulls, a copy holding NaN (integers become
        float64) or NaT. Text, and bools with nulls, are object arrays with None for nulls."""
        import numpy as np

        position = self._column_position(column)
        if self._data.logical_types[position] == "string":
            return np.array(_native.text_values(self._data, position), dtype=object)
        stored = _native.table_column(self._data, position).column_by_index(0)
        nulls = stored.get_null_mask()
        has_nulls = bool(nulls.any())
        dtype = stored.dtype()
        kind = self._kind_of(column)
        if kind:
            values = _readonly(stored.to_numpy_int())
            return _temporal.to_numpy(kind, values, nulls if has_nulls else None)
        if dtype in (core.INT64, core.FLOAT64):
            values = stored.to_numpy_int() if dtype == core.INT64 else stored.to_numpy_float()
            if not has_nulls:
                return _readonly(values)
            with_nan = values.astype(np.float64)
            with_nan[nulls] = np.nan
            return with_nan
        if dtype == core.BOOL and not has_nulls:
            return stored.to_numpy_bool()
        return np.array(self.to_list(column), dtype=object)

    def __repr__(self) -> str:
        return repr(preview(self))

    def _repr_html_(self) -> str:
        return preview(self)._repr_html_()

    # -----------------------------------------------------------------------------------------
    # Rows and columns

    def drop_nulls(self, subset: Columns = None) -> Table:
        """Without the rows that have a null in any of `subset` (default: every column)."""
        return Table._of_data(self._data.drop_nulls(_column_list(subset, "subset")))

    def drop_duplicates(self, subset: Columns = None, keep: str = "first") -> Table:
        """Without repeated rows over `subset`: "first", "last" or "none" of each group stays,
        in row order. Numbers compare by value: 0.0 equals -0.0, and NaN equals NaN."""
        names = _column_list(subset, "subset")
        if not isinstance(keep, str) or keep not in KEEP_POLICIES:
            pandas_none = isinstance(keep, bool) and not keep
            hint = " (pandas' keep=False is keep='none' here)" if pandas_none else ""
            raise ValueError(f"keep must be 'first', 'last', or 'none', not "
                             f"{_arguments.shown(keep)}{hint}")
        return Table._of_data(self._data.drop_duplicates(names, keep))

    def filter(self, condition: Expr | str | Sequence[bool] | np.ndarray) -> Table:
        """The rows where `condition` is true: an expression (`col("amount") > 100`), a
        condition text ("amount > 100 and country == 'FI'"), the name of a bool column, or a
        sequence or NumPy array of bools, one per row. A null keeps no row."""
        if isinstance(condition, str) and condition in self.columns:
            return self._filter_by_column(condition)
        if isinstance(condition, (str, Expr)):
            return Table._of_data(_table_rows.filter_rows(self, condition))
        import numpy as np

        bools = np.asarray(condition)
        if bools.size == 0:
            bools = bools.astype(np.bool_)  # an empty list is float64 to NumPy
        if bools.dtype != np.bool_ or bools.ndim != 1:
            raise TypeError("filter takes a condition, a column name or a one-dimensional "
                            f"sequence of bools, not an array of {bools.dtype} with "
                            f"{bools.ndim} dimensions")
        return Table._of_data(self._data.filter(bools))

    def _filter_by_column(self, name: str) -> Table:
        """The rows whose value in the bool column is true; a null keeps no row."""
        position = self._column_position(name)
        if self._data.logical_types[position] != "bool":
            return Table._of(_native.filter_by_column(self._frame, name), ())  # its error
        column = _native.table_column(self._data, position).column_by_index(0)
        keep = column.to_numpy_bool() & ~column.get_null_mask()
        return Table._of_data(self._data.filter(keep))

    def with_columns(self, **expressions: Expr | str | Any) -> Table:
        """A column per keyword, from an expression (`total=col("price") * col("qty")`), an
        expression text ("price * qty") or a value for every row: a column of that name is
        replaced in place, a new one goes at the end, in keyword order. Every expression
        reads this table, not the columns made beside it."""
        return Table._of_data(_table_rows.with_columns(self, expressions))

    def sort(self, by: str | Sequence[str], *, descending: bool | Sequence[bool] = False,
             nulls_last: bool = True) -> Table:
        """The rows ordered by `by` (one name or several), each ascending or descending (one
        bool, or one per name). Stable: equal keys keep their order. Nulls go last (or first
        with nulls_last=False) in either direction, NaN above every number, and text in
        code point order."""
        return Table._of_data(_table_rows.sort_rows(self, by, descending, nulls_last))

    def value_counts(self, column: str) -> Table:
        """A table of the column's values and `count`: most frequent first, equally frequent
        ones in order of first appearance; nulls count as one value."""
        return Table._of_data(_table_rows.value_counts(self, column))

    def select(self, columns: str | Sequence[str]) -> Table:
        """These columns, in this order."""
        names = _arguments.column_names("columns", columns)
        if len(set(names)) < len(names):
            repeated = next(name for name in names if names.count(name) > 1)
            raise ValueError(f"column {repeated!r} is selected twice")
        positions = [self._column_position(name) for name in names]
        return Table._of_data(_native.columns_at(self._data, positions))  # storage shared

    def drop(self, columns: str | Sequence[str]) -> Table:
        """Every column but these."""
        asked = _arguments.column_names("columns", columns)
        dropped = set(asked)
        names = self.columns
        _check_known(dropped, names, asked)
        kept = [i for i, name in enumerate(names) if name not in dropped]
        return Table._of_data(_native.columns_at(self._data, kept))  # storage shared

    def rename(self, mapping: Mapping[str, str]) -> Table:
        """Columns renamed all at once (a swap is fine). An unknown name is a KeyError; a
        result holding two columns of one name, or an empty name, is a ValueError."""
        _arguments.mapping("mapping", mapping, "old column name to new name")
        known = set(self.columns)
        for old, new in mapping.items():
            _arguments.column_name("mapping", old)
            if old not in known:
                raise KeyError(old)
            if not isinstance(new, str):
                raise TypeError(f"new column names are str, not {type(new).__name__}")
            if not new:
                raise ValueError("a column name cannot be empty")
            # Another column keeps this name unless the rename moves it away too.
            if new != old and new in known and new not in mapping:
                raise ValueError(f"rename would give two columns the name {new!r}")
        if len(set(mapping.values())) < len(mapping):
            clash = next(new for new in mapping.values()
                         if list(mapping.values()).count(new) > 1)
            raise ValueError(f"rename would give two columns the name {clash!r}")
        return Table._of_data(self._data.rename(_as_dict(mapping)))

    def clean_names(self) -> Table:
        """Names in lower snake case ("Postal Code" -> postal_code, "Sub-Category" ->
        sub_category), made unique as the reader's header_names="repair" does: an empty name
        becomes column_<position> (from 1), a repeat <name>_<k> with the smallest k >= 2 that
        names no other column (a, a, a_2 -> a, a_3, a_2)."""
        # By position: repeated names get names of their own.
        return Table._of_data(_native.with_names(self._data, clean_names(self.columns)))

    # -----------------------------------------------------------------------------------------
    # Values

    def fill_nulls(self, value_or_mapping: Any) -> Table:
        """Nulls filled: one value into every column whose type takes it (an int fills int64
        and float64 columns, a str text columns, a `datetime.date` date columns), or a mapping
        of column name to value, where a value the column's type does not take is a
        TypeError."""
        value = value_or_mapping
        fills: dict[str, Any] = {}
        if isinstance(value, Mapping):
            types = self.dtypes
            _check_known(value, list(types), list(value))
            for name, fill in value.items():
                fill = _plain(fill)
                if fill is None:
                    continue
                kind = self._kind_of(name)
                if not _fits(types[name], kind, fill):
                    raise TypeError(f"fill value {fill!r} does not fit column {name!r} of type "
                                    f"{types[name]}")
                fills[name] = _temporal.to_storage(kind or "", fill)
            return Table._of_data(self._data.fill_nulls(fills)) if fills else self
        value = _plain(value)
        if value is None:
            return self
        types = self.dtypes
        for kind in (None, *_temporal.KINDS):
            names = [name for name, type_name in types.items()
                     if self._kind_of(name) == kind and _fits(type_name, kind, value)]
            for name in names:
                fills[name] = _temporal.to_storage(kind or "", value)
        return Table._of_data(self._data.fill_nulls(fills)) if fills else self

    def strip(self, columns: Columns = None, chars: str | None = None) -> Table:
        """Text cut at both ends as Python's str.strip cuts it: white space (NBSP, the Unicode
        spaces, line and paragraph separators included), or with `chars` those characters
        (default: every text column)."""
        if chars is not None:
            _text.checked_text(chars, "chars")
        return Table._of_data(self._data.strip(_column_list(columns), chars))

    def lower(self, columns: Columns = None) -> Table:
        """Text as Python's str.lower() gives it (default: every text column)."""
        return self._case(columns, "lower")

    def upper(self, columns: Columns = None) -> Table:
        """Text as Python's str.upper() gives it: "straße" becomes "STRASSE"."""
        return self._case(columns, "upper")

    def title(self, columns: Columns = None) -> Table:
        """Each word's first character in title case and the rest in lower case; a word is a
        run of letters, digits and apostrophes ("they're" -> "They're", "mary-jane" ->
        "Mary-Jane")."""
        return self._case(columns, "title")

    def casefold(self, columns: Columns = None) -> Table:
        """Text as Python's str.casefold() gives it, for matching and removing duplicates."""
        return self._case(columns, "casefold")

    def _case(self, columns: Columns, case: str) -> Table:
        change = getattr(self._data, case)  # lower, upper, title or casefold
        return Table._of_data(change(_column_list(columns)))

    def normalize_unicode(self, columns: Columns = None, form: str = "NFC") -> Table:
        """Text in Unicode normalization form "NFC", "NFD", "NFKC" or "NFKD", as
        `unicodedata.normalize` gives it."""
        if form not in _NORMAL_FORMS:
            raise ValueError(f"form must be one of {', '.join(_NORMAL_FORMS)}, not {form!r}")
        return Table._of_data(self._data.normalize_unicode(_column_list(columns), form))

    def replace_text(self, columns: str | Sequence[str], pattern: str, replacement: str, *,
                     regex: bool = False) -> Table:
        """Every occurrence of `pattern` in the texts replaced, as str.replace does; with
        regex=True, `pattern` is a regular expression in Python's re syntax and
        `replacement` may use \\1 and \\g<name> as in re.sub. Backreferences and
        lookaround are not available, and a search that backtracks without end is a
        ValueError."""
        _text.checked_text(replacement, "replacement")
        pattern = (_text.checked_regex(pattern) if regex
                   else _text.checked_text(pattern, "pattern"))
        names = _column_list(columns) or []
        return Table._of_data(self._data.replace_text(names, pattern, replacement, bool(regex)))

    def extract(self, column: str, pattern: str, into: str | Sequence[str] | None = None
                ) -> Table:
        """New text columns, after `column`, of the groups of the pattern's first match in
        each text; a text without a match gives nulls. The columns are named by `into`, else
        by the groups' names, else <column>_1, <column>_2, ..."""
        names = _text.names_list(into)
        return Table._of_data(self._data.extract(column, _text.checked_regex(pattern), names))

    def split(self, column: str, separator: str, into: str | Sequence[str], *,
              regex: bool = False, drop: bool = False) -> Table:
        """Each text cut at `separator` into at most len(into) parts, the last taking the rest
        ("Last, First" with ", " into ["last", "first"]); missing parts are nulls. The new
        columns follow `column`, which stays unless drop=True."""
        names = _text.names_list(into)
        if not names:
            raise ValueError("into must name at least one column")
        separator = (_text.checked_regex(separator, "separator") if regex
                     else _text.checked_text(separator, "separator"))
        return Table._of_data(self._data.split(column, separator, names, bool(regex), bool(drop)))

    def replace(self, columns: str | Sequence[str], mapping: Mapping[Any, Any]) -> Table:
        """Exact values replaced in these columns: keys and values are values of the column's
        type (a `datetime.date` in a date column); a value of None makes a null, a key of None
        replaces nulls."""
        names = _arguments.column_names("columns", columns)
        _arguments.mapping("mapping", mapping, "old value to new value")
        plain = [name for name in names if self._kind_of(name) is None]
        data = self._data
        if plain:
            data = data.replace_values(plain, dict(mapping))
        for name in names:
            kind = self._kind_of(name)
            if kind:
                stored = {_temporal.to_storage(kind, key): _temporal.to_storage(kind, value)
                          for key, value in mapping.items()}
                data = data.replace_values([name], stored)
        return Table._of_data(data)

    def cast(self, mapping: Mapping[str, str], errors: str = "raise") -> Table:
        """Columns converted to "string", "int64", "float64" or "bool". Strict: a cell's whole
        text (spaces around it allowed) must be a number of the target type, or true / false
        for bool; otherwise a ValueError naming column, row and text, or with errors="null" a
        null. Floats become the shortest text that reads back the same. A date or timestamp
        cast to string is ISO 8601 text; to a number, its stored days or microseconds."""
        return self._cast_counted(mapping, errors)[0]

    def _cast_counted(self, mapping: Mapping[str, str], errors: str = "raise"
                      ) -> tuple[Table, int]:
        """The cast, and how many cells became nulls because they did not convert."""
        mapping = _arguments.name_mapping("mapping", mapping, "column name to type name")
        errors_null = _errors_null(errors)
        for name, target in mapping.items():
            if target not in CAST_TARGETS:
                raise ValueError(f"cast target for column {name!r} must be one of "
                                 f"{', '.join(CAST_TARGETS)}, not {target!r}")
        # Dates and timestamps follow the Table's rules natively: ISO text as string, their
        # stored days or microseconds as numbers, never bool.
        cast, failures = self._data.cast_strict(dict(mapping), errors_null)
        return Table._of_data(cast), sum(failures.values())

    def parse_numbers(self, columns: str | Sequence[str], thousands: str = ",",
                      decimal: str = ".", errors: str = "raise") -> Table:
        """Text such as 1,234.50, $1,234.50, $(5.00), -€3, (12.00), 12% or 1e5 as numbers:
        int64 when every cell is a whole number written without decimals, exponent or percent,
        otherwise float64. Thousands separators stand only between groups of three digits. A
        number beyond the float64 range (1e400) does not parse, as in the reader."""
        return self._parse_numbers_counted(columns, thousands, decimal, errors)[0]

    def _parse_numbers_counted(self, columns: str | Sequence[str], thousands: str = ",",
                               decimal: str = ".", errors: str = "raise") -> tuple[Table, int]:
        names = _arguments.column_names("columns", columns)
        self._check_text(names)
        parsed, failures = self._data.parse_numbers(names, _arguments.text("thousands", thousands),
                                                    _arguments.text("decimal", decimal),
                                                    _errors_null(errors))
        return Table._of_data(parsed), sum(failures.values())

    def parse_dates(self, columns: str | Sequence[str],
                    format: str | Sequence[str] | None = None,  # noqa: A002 - the users' word
                    errors: str = "raise", assume_timezone: str | None = None) -> Table:
        """Text as dates or timestamps: ISO 8601 by default, or strftime formats (one, or a
        list tried in order). A column without times is a date column; otherwise a timestamp
        in microseconds, in UTC when any cell had an offset. A column mixing cells with and
        without an offset is a ValueError unless `assume_timezone` ("UTC", or an offset such
        as "+02:00") says where those without one are; they are then read there, as UTC."""
        return self._parse_dates_counted(columns, format, errors, assume_timezone)[0]

    def _parse_dates_counted(self, columns: str | Sequence[str],
                             format: str | Sequence[str] | None = None,  # noqa: A002
                             errors: str = "raise", assume_timezone: str | None = None
                             ) -> tuple[Table, int]:
        names = _arguments.column_names("columns", columns)
        self._check_text(names)
        if format is None or isinstance(format, str):
            formats = None if format is None else [format]
        elif isinstance(format, (list, tuple)) and all(isinstance(f, str) for f in format):
            formats = list(format)
        else:
            raise TypeError("format takes a strftime format (str), a list of them or None, "
                            f"not {type(format).__name__}")
        offset = None if assume_timezone is None else _temporal.offset_minutes(assume_timezone)
        parsed, failures = self._data.parse_dates(names, formats, _errors_null(errors), offset)
        return Table._of_data(parsed), sum(failures.values())

    def _check_text(self, names: list[str]) -> None:
        """A date or timestamp column holds no text to parse: say which it is."""
        for name in names:
            kind = self._kind_of(name)
            if kind:
                raise ValueError(f"column {name!r} is {_temporal.type_name(kind)}, not text")

    def profile(self) -> Table:
        """A row per column: column, type, nulls, distinct, min, max, top (the most frequent
        value), top_count and a hint on what to clean."""
        return _profile.profile(self._data, self._types(), self._kinds)

    # -----------------------------------------------------------------------------------------
    # Exchange

    def to_arrow(self) -> _native.TableData:
        """The table for any Arrow consumer (pyarrow, polars, pandas, DuckDB): text as
        string_view over the table's own memory, dates as date32 and timestamps as
        timestamp[us] (with a UTC zone where the column has one)."""
        return self._data

    def __arrow_c_schema__(self) -> object:
        return self._data.__arrow_c_schema__()

    def __arrow_c_stream__(self, requested_schema: object | None = None) -> object:
        return self._data.__arrow_c_stream__(requested_schema)

    def __arrow_c_array__(self, requested_schema: object | None = None) -> tuple[object, object]:
        return self._data.__arrow_c_array__(requested_schema)

    def to_pandas(self) -> Any:
        return to_pandas(self)

    def to_polars(self) -> Any:
        return to_polars(self)

    def write_csv(self, path: str | os.PathLike[str], delimiter: str = ",",
                  header: bool = True) -> None:
        """Writes the table as CSV; dates and timestamps as ISO 8601 text."""
        write_csv(self, path, delimiter, header)

    def write_parquet(self, path: str | os.PathLike[str], **options: Any) -> None:
        write_parquet(self, path, **options)


# ---------------------------------------------------------------------------------------------
# Helpers of the methods above: O(columns) work on names and kinds


def _check_known(given: Iterable[str], names: list[str], in_order: list[str]) -> None:
    """A KeyError naming the first of `in_order` that is not a column."""
    known = set(names)
    if not known.issuperset(given):
        raise KeyError(next(name for name in in_order if name not in known))


def _as_dict(mapping: Mapping[str, str]) -> dict[str, str]:
    """The mapping as the dict the native functions take, without a copy when it is one."""
    return mapping if isinstance(mapping, dict) else dict(mapping)


def _fits(type_name: str, kind: str | None, value: Any) -> bool:
    """Whether a fill value belongs in a column of this type without a lossy conversion."""
    if kind:
        return _temporal.fits(kind, value)
    if isinstance(value, bool):
        return type_name == "bool"
    if isinstance(value, int):
        return type_name in ("int64", "float64")
    if isinstance(value, float):
        return type_name == "float64"
    return isinstance(value, str) and type_name == "string"


def _readonly(values: np.ndarray) -> np.ndarray:
    values.flags.writeable = False
    return values


_INT64_RANGE = range(-(2**63), 2**63)


def _one_type(name: str, values: list[Any]) -> list[Any]:
    """The values of one column as one type: ints among floats become floats (as pandas and
    polars make them); bools mixed with anything else, or text with numbers, are a TypeError
    naming the first value of another type, and an int beyond int64 an OverflowError."""
    types = set(map(type, values))
    types.discard(type(None))
    if int in types:
        for row, value in enumerate(values):
            if type(value) is int and value not in _INT64_RANGE:
                raise OverflowError(f"column {name!r}, row {row}: {value} is beyond int64")
    if len(types) <= 1:
        return values
    if types == {int, float}:
        return [float(value) if type(value) is int else value for value in values]
    first = next(value for value in values if value is not None)
    for row, value in enumerate(values):
        if value is not None and type(value) is not type(first) and not (
                {type(value), type(first)} == {int, float}):
            raise TypeError(f"column {name!r} mixes {type(first).__name__} values with "
                            f"{type(value).__name__}: row {row} holds {value!r}")
    return values


# Python handles Ctrl-C between calls, not inside one: a large dict is converted this many rows
# per call, each a few milliseconds, so a stop never waits for the whole dict.
_ROWS_PER_CONVERSION = 1 << 16


def _lists_to_data(columns: dict[str, list[Any]], hints: dict[str, core.DType],
                   kinds: Kinds) -> _native.TableData:
    lengths = {len(values) for values in columns.values()}
    if len(lengths) != 1 or (rows := lengths.pop()) <= _ROWS_PER_CONVERSION:
        # One call, which also names columns of unequal lengths with their whole counts.
        return _native.TableData.from_frame(core.Frame.from_dict(columns, hints), list(kinds))
    hints = _whole_column_types(columns, hints)
    return _native.concat_tables([
        _native.TableData.from_frame(core.Frame.from_dict(
            {name: values[start:start + _ROWS_PER_CONVERSION]
             for name, values in columns.items()}, hints), list(kinds))
        for start in range(0, rows, _ROWS_PER_CONVERSION)])


def _whole_column_types(columns: dict[str, list[Any]],
                        hints: dict[str, core.DType]) -> dict[str, core.DType]:
    """Every column's type as one conversion of all its rows chooses it (from its first value
    that is not None), so that each piece of rows gets it whatever its own first value."""
    unhinted = [name for name in columns if name not in hints]
    firsts = core.Frame.from_dict({name: [next((v for v in columns[name] if v is not None), None)]
                                   for name in unhinted})
    return hints | {name: firsts.column_by_index(i).dtype() for i, name in enumerate(unhinted)}


def _temporal_kind(values: list[Any]) -> str | None:
    first = next((value for value in values if value is not None), None)
    if isinstance(first, dt.datetime):
        return _temporal.TIMESTAMP_UTC if first.tzinfo is not None else _temporal.TIMESTAMP
    if isinstance(first, dt.date):
        return _temporal.DATE
    return None


def _temporal_storage(name: str, kind: str, values: list[Any]) -> list[int | None]:
    stored: list[int | None] = []
    for row, value in enumerate(values):
        if value is not None and not _temporal.fits(kind, value):
            raise TypeError(f"column {name!r}, row {row}: {value!r} is not a "
                            f"{'date' if kind == _temporal.DATE else 'datetime'}")
        stored.append(None if value is None else _temporal.to_storage(kind, value))
    return stored


def concat(tables: Iterable[Table]) -> Table:
    """One table of the tables' rows, one after the other. Columns match by name, in order of
    first appearance; a column missing from a table is null in its rows; int64 with float64
    gives float64, and other differing types are a TypeError naming the column and both."""
    return Table._of_data(_table_rows.concat(list(tables)))
