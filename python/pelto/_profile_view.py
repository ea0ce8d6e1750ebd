"""What `pelto profile` shows: a table's profile as aligned text or JSON, and its hints turned
into the flags that act on them."""
from __future__ import annotations

import ast
import json
import math
import re
from typing import Any

# Longer cells are cut to this many characters, the last one an ellipsis.
MAX_CELL_WIDTH = 24
# Cells holding a column's values, quoted for text columns so that padding shows.
VALUES = ("min", "max", "top")


def profile_rows(profile: Any) -> list[dict[str, Any]]:
    """The rows of a profile table (one per column of the profiled file) as dictionaries."""
    names = list(profile.columns)
    values = [profile.to_list(name) for name in names]
    return [dict(zip(names, row)) for row in zip(*values)]


# A null-marker hint: the marker as Python writes a str literal, e.g. 'NA' in 2%: null marker?
_MARKER = re.compile(r"""('(?:[^'\\]|\\.)*'|"(?:[^"\\]|\\.)*") in [^;]*null marker""")


def suggestions(row: dict[str, Any]) -> list[str]:
    """The flags that act on one column's hint: the null markers first (once they are read as
    nulls the column may type itself), else the parse that takes every cell."""
    hint, column = row.get("hint") or "", row["column"]
    markers = [ast.literal_eval(literal) for literal in _MARKER.findall(hint)]
    if markers:
        return [f"--null-values {_quoted(','.join(markers))}"]
    if re.search(r"\b100% numbers\b", hint):
        return [f"--parse-numbers {_quoted(column)}"]
    if re.search(r"\b100% dates\b", hint):
        return [f"--parse-dates {_quoted(column)}"]
    return []


def _quoted(text: str) -> str:
    """A shell word for `text` (as shlex.quote, without importing it at start-up)."""
    return text if re.fullmatch(r"[\w./%:-]+", text) else "'" + text.replace("'", "'\"'\"'") + "'"


def _cell(value: Any, quoted: bool = False) -> str:
    if value is None:
        return ""
    text = repr(value) if quoted else value if isinstance(value, str) else str(value)
    if not text.isprintable():
        text = "".join(char if char.isprintable() else repr(char)[1:-1] for char in text)
    return text if len(text) <= MAX_CELL_WIDTH else text[:MAX_CELL_WIDTH - 1] + "…"


def render(name: str, shape: tuple[int, int], rows: list[dict[str, Any]]) -> str:
    """The profile as an aligned table, then a line per hint with the flags that act on it."""
    lines = [f"{name}: {shape[0]} rows x {shape[1]} columns"]
    if rows:
        header = [key for key in rows[0] if key != "hint"]
        table = [header] + [[_cell(row[key], quoted=row["type"] == "string" and key in VALUES)
                             for key in header] for row in rows]
        widths = [max(len(line[j]) for line in table) for j in range(len(header))]
        lines += ["  " + "  ".join(text.ljust(width) for text, width in zip(line, widths)).rstrip()
                  for line in table]
    hinted = [row for row in rows if row.get("hint")]
    if hinted:
        lines.append("hints:")
    for row in hinted:
        advice = suggestions(row)
        lines.append(f"  {_cell(row['column'])}: {row['hint']}"
                     + (f"  (try {' '.join(advice)})" if advice else ""))
    return "\n".join(lines)


def as_json(files: list[tuple[str, tuple[int, int], list[dict[str, Any]]]]) -> str:
    """One object per file: its name, shape and columns, each with the flags its hint suggests."""
    def plain(value: Any) -> Any:
        if isinstance(value, float) and not math.isfinite(value):
            return None if math.isnan(value) else str(value)
        return value

    return json.dumps([
        {"file": name, "rows": shape[0], "columns": [
            {**{key: plain(value) for key, value in row.items()}, "try": suggestions(row)}
            for row in rows]}
        for name, shape, rows in files], indent=2, default=str, ensure_ascii=False)
