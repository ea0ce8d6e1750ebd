"""A readable table of a table's first rows, for a terminal (repr) and for a notebook (HTML).

It never raises on what a table holds: text that is not UTF-8 shows as escapes, wide tables
hide their middle columns, and East Asian wide characters count two places so columns align.
"""
from __future__ import annotations

import html
import unicodedata
from dataclasses import dataclass

import _pelto_cpp

from pelto._frames import TYPE_NAMES, Kinds, TableLike, bool_text, frame_and_kinds, name_text

NULL_MARK = "null"
# Longer text is cut to this many places, the last one an ellipsis.
MAX_CELL_WIDTH = 24
# Wider tables show their first and last MAX_COLUMNS // 2 columns around an ellipsis.
MAX_COLUMNS = 10
HIDDEN_MARK = "…"


@dataclass(frozen=True)
class Preview:
    """The first rows of a table, already turned into text; it holds no reference to it.
    Where columns are hidden, `hidden` of them sit between the shown ones at `hidden_at`."""

    names: tuple[str, ...]
    types: tuple[str, ...]
    rows: tuple[tuple[str | None, ...], ...]  # None marks a null
    shape: tuple[int, int]
    hidden: int = 0
    hidden_at: int = 0
    # For HTML: the whole names, and the cells as their text is (no quotes, no escapes).
    full_names: tuple[str, ...] = ()
    plain_rows: tuple[tuple[str | None, ...], ...] = ()

    def _grid(self) -> list[list[str]]:
        """Names, types and rows as text, with the hidden columns' ellipsis in place."""
        grid = [list(self.names), list(self.types)]
        grid += [[NULL_MARK if cell is None else cell for cell in row] for row in self.rows]
        if self.hidden:
            for line in grid:
                line.insert(self.hidden_at, HIDDEN_MARK)
        return grid

    def __repr__(self) -> str:
        shape_line = f"shape: ({self.shape[0]}, {self.shape[1]})"
        if not self.names:
            return shape_line
        grid = self._grid()
        widths = [max(display_width(line[j]) for line in grid) for j in range(len(grid[0]))]
        lines = [shape_line]
        for k, line in enumerate(grid):
            cells = (_pad(text, width) for text, width in zip(line, widths))
            lines.append(" | ".join(cells).rstrip())
            if k == 1:
                lines.append("-+-".join("-" * width for width in widths))
        if self.shape[0] > len(self.rows):
            lines.append(f"... {self.shape[0] - len(self.rows)} more rows")
        return "\n".join(lines)

    def _repr_html_(self) -> str:
        def cell(text: str | None) -> str:
            return (f"<td><em>{NULL_MARK}</em></td>" if text is None
                    else f"<td{_title(text)}>{html.escape(_cut(text))}</td>")

        grid = self._grid()
        names = list(self.full_names or self.names)
        if self.hidden:
            names.insert(self.hidden_at, HIDDEN_MARK)
        head = "".join(f"<th{_title(name)}>{html.escape(_cut(name))}<br>"
                       f"<small>{html.escape(type_name)}</small></th>"
                       for name, type_name in zip(names, grid[1]))
        body = "".join("<tr>" + "".join(cell(text) for text in self._with_hidden(row)) + "</tr>"
                       for row in self.plain_rows or self.rows)
        more = self.shape[0] - len(self.rows)
        footer = f"<p>{more} more rows</p>" if more > 0 else ""
        return (f"<div><p>shape: ({self.shape[0]}, {self.shape[1]})</p><table>"
                f"<thead><tr>{head}</tr></thead><tbody>{body}</tbody></table>{footer}</div>")

    def _with_hidden(self, row: tuple[str | None, ...]) -> list[str | None]:
        cells = list(row)
        if self.hidden:
            cells.insert(self.hidden_at, HIDDEN_MARK)
        return cells


def preview(data: TableLike, rows: int = 10) -> Preview:
    """The first `rows` rows of a Table or Frame: names, types, nulls and shape; text cut."""
    from pelto._arguments import integer

    if integer("rows", rows) < 0:
        raise ValueError(f"rows must be 0 or more, not {rows}")
    frame, kinds, shape = _first_rows(data, rows)
    shown = min(rows, frame.num_rows())
    positions = _shown_columns(frame.num_cols())
    # By position: names may repeat, and a name lookup would see only the last of them.
    columns = [frame.column_by_index(i) for i in positions]
    names = [name_text(column) for column in columns]
    shown_kinds = [kinds[i] if kinds else None for i in positions]
    if any(shown_kinds):
        from pelto import _native  # dates and timestamps shown as ISO 8601 text

        first = _native.format_temporal(_native.take_range(frame, 0, shown), list(kinds))
        columns = [first.column_by_index(i) for i in positions]
    types = [kind or TYPE_NAMES[column.dtype()] for kind, column in zip(shown_kinds, columns)]
    quoted = [kind is None for kind in shown_kinds]
    cells = [[_cell_text(column, i, quote) for column, quote in zip(columns, quoted)]
             for i in range(shown)]
    plain = [[_plain_text(column, i) for column in columns] for i in range(shown)]
    hidden = frame.num_cols() - len(positions)
    return Preview(
        names=tuple(_cut(_visible(name)) for name in names),
        types=tuple(types),
        rows=tuple(tuple(row) for row in cells),
        shape=shape,
        hidden=hidden,
        hidden_at=MAX_COLUMNS // 2 if hidden else 0,
        full_names=tuple(names),
        plain_rows=tuple(tuple(row) for row in plain),
    )


def _first_rows(data: TableLike, rows: int) -> tuple[_pelto_cpp.Frame, Kinds, tuple[int, int]]:
    """A frame of at least the first `rows` rows, the kinds and the whole table's shape: a
    Table hands over only the rows shown."""
    from pelto.table import Table  # the Table builds on this module

    if isinstance(data, Table):
        return data.head(rows).to_frame(), data._kinds, data.shape
    frame, kinds = frame_and_kinds(data, "preview")
    return frame, kinds, frame.shape()


def _shown_columns(count: int) -> list[int]:
    if count <= MAX_COLUMNS:
        return list(range(count))
    half = MAX_COLUMNS // 2
    return [*range(half), *range(count - half, count)]


def _cell_text(column: _pelto_cpp.Column, row: int, quote: bool) -> str | None:
    # A column shorter than the frame's first one (possible through column references) shows
    # its missing rows as empty cells rather than failing.
    if row >= column.size():
        return ""
    try:
        value = column.at(row)
    except UnicodeDecodeError as error:
        escaped = bytes(error.object).decode("utf-8", "backslashreplace")
        return _cut(f"'{_visible(escaped)}'")
    if value is None:
        return None
    if isinstance(value, bool):
        return bool_text(value)
    if isinstance(value, str):
        return _cut(repr(value)) if quote else value  # ISO dates are never cut
    return repr(value)


def _plain_text(column: _pelto_cpp.Column, row: int) -> str | None:
    """A cell's text as it is, for HTML, which shows any character (bytes that are not UTF-8
    as escapes)."""
    if row >= column.size():
        return ""
    try:
        value = column.at(row)
    except UnicodeDecodeError as error:
        return bytes(error.object).decode("utf-8", "backslashreplace")
    if value is None or isinstance(value, str):
        return value
    if isinstance(value, bool):
        return bool_text(value)
    return repr(value)


def _title(text: str) -> str:
    """The whole text as a title attribute where the shown text is cut."""
    if display_width(text) <= MAX_CELL_WIDTH:
        return ""
    return f' title="{html.escape(text)}"'


def _visible(text: str) -> str:
    """Line ends, tabs and other control characters as escapes, so a cell stays one line."""
    if text.isprintable():
        return text
    return "".join(char if char.isprintable() else repr(char)[1:-1] for char in text)


def _char_width(char: str) -> int:
    if unicodedata.combining(char):
        return 0
    return 2 if unicodedata.east_asian_width(char) in ("W", "F") else 1


def display_width(text: str) -> int:
    """Places the text takes in a terminal: East Asian wide characters take two."""
    if text.isascii():
        return len(text)
    return sum(_char_width(char) for char in text)


def _pad(text: str, width: int) -> str:
    return text + " " * (width - display_width(text))


def _cut(text: str) -> str:
    if display_width(text) <= MAX_CELL_WIDTH:
        return text
    kept, used = [], 0
    for char in text:
        used += _char_width(char)
        if used > MAX_CELL_WIDTH - 1:
            break
        kept.append(char)
    return "".join(kept) + "…"
