"""A readable table of a frame's first rows, for a terminal (repr) and for a notebook (HTML)."""
from __future__ import annotations

import html
from dataclasses import dataclass

import _pelto_cpp

from pelto import _native

NULL_MARK = "null"
# Longer text is cut to this many characters, the last one an ellipsis.
MAX_CELL_WIDTH = 24
# Shown for a text cell whose bytes are not UTF-8, which Python cannot turn into str.
UNDECODABLE_MARK = "<not UTF-8>"


@dataclass(frozen=True)
class Preview:
    """The first rows of a frame, already turned into text; it holds no reference to the frame."""

    names: tuple[str, ...]
    types: tuple[str, ...]
    rows: tuple[tuple[str | None, ...], ...]  # None marks a null
    shape: tuple[int, int]

    def __repr__(self) -> str:
        shape_line = f"shape: ({self.shape[0]}, {self.shape[1]})"
        if not self.names:
            return shape_line
        header = [list(self.names), list(self.types)]
        body = [[NULL_MARK if cell is None else cell for cell in row] for row in self.rows]
        table = header + body
        widths = [max((len(row[j]) for row in table), default=0) for j in range(len(self.names))]
        lines = [shape_line]
        for k, row in enumerate(table):
            lines.append(" | ".join(text.ljust(width) for text, width in zip(row, widths)).rstrip())
            if k == 1:
                lines.append("-+-".join("-" * width for width in widths))
        if self.shape[0] > len(self.rows):
            lines.append(f"... {self.shape[0] - len(self.rows)} more rows")
        return "\n".join(lines)

    def _repr_html_(self) -> str:
        def cell(text: str | None) -> str:
            return f"<td><em>{NULL_MARK}</em></td>" if text is None else f"<td>{html.escape(text)}</td>"

        head = "".join(
            f"<th>{html.escape(name)}<br><small>{html.escape(type_name)}</small></th>"
            for name, type_name in zip(self.names, self.types))
        body = "".join("<tr>" + "".join(cell(text) for text in row) + "</tr>" for row in self.rows)
        more = self.shape[0] - len(self.rows)
        footer = f"<p>{more} more rows</p>" if more > 0 else ""
        return (f"<div><p>shape: ({self.shape[0]}, {self.shape[1]})</p><table>"
                f"<thead><tr>{head}</tr></thead><tbody>{body}</tbody></table>{footer}</div>")


def preview(frame: _pelto_cpp.Frame, rows: int = 10) -> Preview:
    """The first `rows` rows of `frame` as a table: names, types, nulls and shape; text cut."""
    if rows < 0:
        raise ValueError(f"rows must be 0 or more, not {rows}")
    shown = min(rows, frame.num_rows())
    # By position: names may repeat, and a name lookup would see only the last of them.
    columns = [frame.column_by_index(i) for i in range(frame.num_cols())]
    cells = [[_cell_text(column, i) for column in columns] for i in range(shown)]
    return Preview(
        names=tuple(_cut(name) for name in display_names(frame)),
        types=tuple(_pelto_cpp_type_name(column.dtype()) for column in columns),
        rows=tuple(tuple(row) for row in cells),
        shape=frame.shape(),
    )


def display_names(frame: _pelto_cpp.Frame) -> list[str]:
    """Column names for a terminal: bytes that are not UTF-8 and control characters are shown
    as escapes, so no name can fail a preview or move the cursor."""
    return [_escape_controls(name.decode("utf-8", "backslashreplace"))
            for name in _native.column_name_bytes(frame)]


def _escape_controls(text: str) -> str:
    if text.isprintable():
        return text
    return "".join(char if char.isprintable() else repr(char)[1:-1] for char in text)


def _pelto_cpp_type_name(dtype: _pelto_cpp.DType) -> str:
    return {
        _pelto_cpp.STRING: "string",
        _pelto_cpp.INT64: "int64",
        _pelto_cpp.FLOAT64: "float64",
        _pelto_cpp.BOOL: "bool",
        _pelto_cpp.NULL_TYPE: "null",
    }[dtype]


def _cell_text(column: _pelto_cpp.Column, row: int) -> str | None:
    # A column shorter than the frame's first one (possible through column references) shows
    # its missing rows as empty cells rather than failing.
    if row >= column.size():
        return ""
    try:
        value = column.at(row)
    except UnicodeDecodeError:
        return UNDECODABLE_MARK
    if value is None:
        return None
    if isinstance(value, bool):
        return "true" if value else "false"
    if isinstance(value, str):
        return _cut(repr(value))
    return repr(value)


def _cut(text: str) -> str:
    return text if len(text) <= MAX_CELL_WIDTH else text[:MAX_CELL_WIDTH - 1] + "…"
