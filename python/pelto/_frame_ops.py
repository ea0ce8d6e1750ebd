"""The table operations the command's steps name, over a frame: each method returns a new
table, and every method that names columns refuses an unknown one."""
from __future__ import annotations

from collections.abc import Iterable, Mapping, Sequence

import _pelto_cpp as core


class FrameTable:
    __slots__ = ("frame",)

    def __init__(self, frame: core.Frame) -> None:
        self.frame = frame

    def _known(self, names: Iterable[str] | None) -> list[str] | None:
        if names is None:
            return None
        names = list(names)
        for name in names:
            if not self.frame.has_column(name):
                raise KeyError(f"Column not found: {name}")
        return names

    def strip(self, columns: Sequence[str] | None = None) -> FrameTable:
        return FrameTable(core.strip_whitespace(self.frame, subset=self._known(columns)))

    def _case(self, columns: Sequence[str] | None, case: str) -> FrameTable:
        return FrameTable(core.normalize_case(self.frame, self._known(columns), case))

    def lower(self, columns: Sequence[str] | None = None) -> FrameTable:
        return self._case(columns, "lower")

    def upper(self, columns: Sequence[str] | None = None) -> FrameTable:
        return self._case(columns, "upper")

    def title(self, columns: Sequence[str] | None = None) -> FrameTable:
        return self._case(columns, "title")

    def drop_nulls(self, subset: Sequence[str] | None = None) -> FrameTable:
        return FrameTable(core.drop_nulls(self.frame, self._known(subset)))

    def fill_nulls(self, value_or_mapping: Mapping[str, str]) -> FrameTable:
        frame = self.frame
        for name in self._known(value_or_mapping) or []:
            frame = core.fill_nulls(frame, value_or_mapping[name], subset=[name])
        return FrameTable(frame)

    def drop_duplicates(self, subset: Sequence[str] | None = None,
                        keep: str = "first") -> FrameTable:
        return FrameTable(core.drop_duplicates(self.frame, self._known(subset), keep))

    def rename(self, mapping: Mapping[str, str]) -> FrameTable:
        self._known(mapping)
        names = [mapping.get(name, name) for name in self.frame.column_names()]
        for name in names:
            if names.count(name) > 1:
                raise ValueError(f"two columns would be named {name!r}")
        return FrameTable(core.rename_columns(self.frame, dict(mapping)))

    def cast(self, mapping: Mapping[str, str], errors: str = "raise") -> FrameTable:
        return FrameTable(core.cast_types(self.frame, {name: mapping[name]
                                                       for name in self._known(mapping) or []}))
