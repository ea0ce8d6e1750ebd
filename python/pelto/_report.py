"""What `pelto clean` tells about each file, and its progress line across files."""
from __future__ import annotations

import time
from dataclasses import dataclass, field
from typing import TextIO

import _pelto_cpp as core


def load_null_counting() -> None:
    """The first null mask loads NumPy's array machinery (a few tenths of a second); done
    before any file is timed, so the first file's time is its own."""
    core.Column("", core.BOOL).get_null_mask()


def null_counts(frame: core.Frame) -> list[int]:
    return [int(frame.column_by_index(i).get_null_mask().sum()) for i in range(frame.num_cols())]


@dataclass
class FileReport:
    """Shape and nulls before and after, rows dropped by each step, time taken."""

    source: str
    target: str
    shape_before: tuple[int, int] = (0, 0)
    shape_after: tuple[int, int] = (0, 0)
    nulls_before: list[int] = field(default_factory=list)
    names_after: list[str] = field(default_factory=list)
    nulls_after: list[int] = field(default_factory=list)
    dropped: list[tuple[str, int]] = field(default_factory=list)
    seconds: float = 0.0

    def read(self, frame: core.Frame) -> None:
        self.shape_before = frame.shape()
        self.nulls_before = null_counts(frame)

    def step(self, label: str, rows_dropped: int) -> None:
        self.dropped.append((label, rows_dropped))

    def cleaned(self, frame: core.Frame) -> None:
        self.shape_after = frame.shape()
        # Every step keeps the columns and their order, so columns match by position.
        self.names_after = frame.column_names()
        self.nulls_after = null_counts(frame)

    def render(self) -> str:
        (rows, cols), (rows_after, cols_after) = self.shape_before, self.shape_after
        lines = [f"{self.source} -> {self.target}: {rows} rows x {cols} columns -> "
                 f"{rows_after} rows x {cols_after} columns in {self.seconds:.3f} s"]
        if self.dropped:
            lines.append("  rows dropped: " + ", ".join(f"{count} by {label}"
                                                        for label, count in self.dropped))
        if self.names_after:
            counts = zip(self.names_after, self.nulls_before, self.nulls_after)
            lines.append("  nulls: " + ", ".join(
                f"{name} {before}" if before == after else f"{name} {before} -> {after}"
                for name, before, after in counts))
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
