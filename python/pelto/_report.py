"""What `pelto clean` tells about each file, and its progress line across files."""
from __future__ import annotations

import time
from dataclasses import dataclass, field
from typing import TextIO

from pelto import _native
from pelto._operations import ADDING_COLUMNS, CHOOSING_COLUMNS
from pelto._steps import Step
from pelto.preview import _visible



def column_names(data: _native.TableData) -> list[str]:
    """The names in order; bytes that are not UTF-8 as escapes, so any name can be shown."""
    return [name.encode(errors="surrogateescape").decode(errors="backslashreplace")
            for name in data.column_names]


@dataclass
class StepCounts:
    label: str
    rows_removed: int = 0
    names_changed: int = 0
    cells_changed: int = 0
    failed: int = 0  # cells a converting step could not read, made null
    columns_removed: list[str] = field(default_factory=list)
    columns_added: int = 0

    def render(self) -> str:
        removed = ", ".join(_visible(name) for name in self.columns_removed)
        parts = [counted(len(self.columns_removed), "column") + f" removed ({removed})"
                 if self.columns_removed else "",
                 counted(self.rows_removed, "row") + " removed" if self.rows_removed else "",
                 counted(self.columns_added, "column") + " added" if self.columns_added else "",
                 counted(self.names_changed, "name") + " changed" if self.names_changed else "",
                 counted(self.cells_changed, "cell") + " changed" if self.cells_changed else "",
                 counted(self.failed, "cell") + " failed to parse (now null)"
                 if self.failed else ""]
        return f"  {self.label}: {', '.join(part for part in parts if part) or 'no change'}"


def counted(number: int, noun: str) -> str:
    return f"{number} {noun}" if number == 1 else f"{number} {noun}s"


@dataclass
class FileReport:
    """Shape and nulls as read and as written, what each step did, time taken."""

    source: str
    target: str
    shape_before: tuple[int, int] = (0, 0)
    shape_after: tuple[int, int] = (0, 0)
    nulls_before: list[int] = field(default_factory=list)
    # For each current column, the position of the column it came from as read.
    origins: list[int | None] = field(default_factory=list)  # None: a column a step added
    names_after: list[str] = field(default_factory=list)
    nulls_after: list[int] = field(default_factory=list)
    steps: list[StepCounts] = field(default_factory=list)
    seconds: float = 0.0
    delimiter: str | None = None  # the one chosen, when the delimiter was "auto"
    encoding: str | None = None  # the one chosen, when the encoding was "auto"

    def read(self, data: _native.TableData) -> None:
        self.shape_before = data.shape
        self.nulls_before = _native.written_null_counts(data, False)
        self.origins = list(range(len(data.column_names)))

    def step(self, step: Step, before: _native.TableData, after: _native.TableData,
             failed: int) -> None:
        """`failed`: the cells the step's conversion counted as not read, made null."""
        counts = StepCounts(step.label, rows_removed=len(before) - len(after))
        if step.op in CHOOSING_COLUMNS:
            names = column_names(before)
            kept = column_names(after)
            self.origins = [self.origins[names.index(name)] for name in kept]
            kept_names = set(kept)
            counts.columns_removed = [name for name in names if name not in kept_names]
        elif step.op in ADDING_COLUMNS:
            names = column_names(before)
            self.origins = [self.origins[names.index(name)] if name in names else None
                            for name in column_names(after)]
            counts.columns_added = sum(name not in names for name in column_names(after))
        elif before.shape == after.shape:
            counts.names_changed = sum(old != new for old, new in
                                       zip(column_names(before), column_names(after)))
            changed, nulled = _native.cell_changes(before, after)
            counts.cells_changed, counts.failed = changed + nulled - failed, failed
        self.steps.append(counts)

    def written(self, data: _native.TableData, empty_text_is_null: bool) -> None:
        """The table as the output file will read back: in CSV an empty text is a null."""
        self.shape_after = data.shape
        self.names_after = [_visible(name) for name in column_names(data)]
        self.nulls_after = _native.written_null_counts(data, empty_text_is_null)

    def render(self) -> str:
        (rows, cols), (rows_after, cols_after) = self.shape_before, self.shape_after
        notes = ([f"delimiter {self.delimiter!r}"] if self.delimiter else []) + (
            [f"encoding {self.encoding}"] if self.encoding else [])
        chosen = f" ({', '.join(notes)})" if notes else ""
        lines = [f"{self.source}{chosen} -> {self.target}: {rows} rows x {cols} columns -> "
                 f"{rows_after} rows x {cols_after} columns in {self.seconds:.3f} s"]
        lines += [counts.render() for counts in self.steps]
        if self.names_after:
            shown = []
            for name, origin, after in zip(self.names_after, self.origins, self.nulls_after):
                if origin is None:
                    shown.append(f"{name} (new) {after}")
                    continue
                before = self.nulls_before[origin]
                shown.append(f"{name} {before}" if before == after
                             else f"{name} {before} -> {after}")
            lines.append("  nulls: " + ", ".join(shown))
        return "\n".join(lines)


class Progress:
    """A one-line counter on stderr across several files, only when stderr is a terminal."""

    def __init__(self, total: int, stream: TextIO) -> None:
        self.total = total
        self.stream = stream
        self.active = total > 1 and stream.isatty()
        self.done = 0
        self.started = time.perf_counter()

    def show(self, name: str) -> None:
        if self.active:
            elapsed = time.perf_counter() - self.started
            self.stream.write(f"\r\033[K[{self.done}/{self.total}] {elapsed:.1f} s  {name}")
            self.stream.flush()

    def advance(self) -> None:
        self.done += 1

    def clear(self) -> None:
        if self.active:
            self.stream.write("\r\033[K")
            self.stream.flush()
