"""TableData's row operations (drop_duplicates, profile_columns, CSV writing, concat and the
report's counts) against today's frame path: the same rows, bytes, counts and errors, over
random tables of text (non-ASCII, long, empty), numbers, bools, nulls, dates and timestamps."""
import gzip
import os
import random

import _pelto_cpp
import pytest

from arrow_support import snapshot
from pelto import Table, _native, _temporal
from pelto._frames import settled_kinds
from pelto.csv_output import csv_frame
from pelto._native import TableData

TEXTS = ["a", "A", "", " a ", "é", "日本語", "ab,c", 'say "hi"', "two\nlines", "x" * 13,
         "ääääääääääää long enough", "NA", "null", "12", "1.5", "2024-02-29", "true"]
KINDS = {"date": 20_000, "timestamp": 1_700_000_000_000_000, "timestamp[UTC]": -86_400_000_000}


def random_column(chooser, rows):
    """(values, storage hint, kind) of one random column; values drawn from small pools, so
    rows repeat."""
    shape = chooser.choice(["text", "text", "int", "float", "bool", "null", "temporal"])
    null_share = chooser.choice([0.0, 0.1, 0.5])

    def cells(draw):
        return [None if chooser.random() < null_share else draw() for _ in range(rows)]

    if shape == "text":
        return cells(lambda: chooser.choice(TEXTS)), _pelto_cpp.STRING, None
    if shape == "int":
        return cells(lambda: chooser.choice([0, 1, -1, 2**63 - 1, -(2**63)])), _pelto_cpp.INT64, None
    if shape == "float":
        pool = [0.0, -0.0, float("nan"), -float("nan"), 1.5, float("inf"), 1e300, 3.0]
        return cells(lambda: chooser.choice(pool)), _pelto_cpp.FLOAT64, None
    if shape == "bool":
        return cells(lambda: chooser.random() < 0.5), _pelto_cpp.BOOL, None
    if shape == "null":
        return [None] * rows, _pelto_cpp.NULL_TYPE, None
    kind = chooser.choice(list(KINDS))
    step = KINDS[kind]
    return cells(lambda: chooser.randint(-3, 3) * step + chooser.choice([0, 1])), _pelto_cpp.INT64, kind


def random_table(seed, rows=None, names=None):
    chooser = random.Random(seed)
    rows = chooser.choice([0, 1, 5, 40, 300]) if rows is None else rows
    names = names or [f"c{i}" for i in range(chooser.randint(1, 5))]
    data, hints, kinds = {}, {}, []
    for name in names:
        values, hint, kind = random_column(chooser, rows)
        data[name], hints[name] = values, hint
        kinds.append(kind)
    frame = _pelto_cpp.Frame.from_dict(data, hints)
    return Table._of(frame, settled_kinds(kinds)), TableData.from_frame(frame, kinds)


def same_table(data, frame, kinds=()):
    """A TableData equals a frame with those kinds: names, types and every cell."""
    assert snapshot(data.to_frame()) == snapshot(frame)
    assert data.logical_types == TableData.from_frame(frame, list(kinds)).logical_types


SEEDS = range(60)


@pytest.mark.parametrize("seed", SEEDS)
def test_drop_duplicates_keeps_the_frame_paths_rows(seed):
    table, data = random_table(seed)
    chooser = random.Random(seed)
    names = data.column_names
    for subset in (None, chooser.sample(names, chooser.randint(1, len(names))), []):
        for keep in ("first", "last", "none"):
            expected = _native.drop_duplicates(table._frame, subset, keep)
            same_table(data.drop_duplicates(subset, keep), expected, table._kinds)


@pytest.mark.parametrize("seed", SEEDS)
def test_profile_columns_matches_the_frame_path(seed):
    table, data = random_table(seed)
    fields = ("name", "type", "nulls", "distinct", "min", "max", "top", "top_count", "numbers",
              "dates", "casts", "markers")

    def shown(profiles):
        return [tuple(repr(getattr(p, field)) for field in fields) for p in profiles]

    assert shown(_native.profile_columns(data)) == shown(_native.profile_columns(table._frame))


@pytest.mark.parametrize("seed", SEEDS)
@pytest.mark.parametrize("delimiter, header", [(",", True), (";", False), (".", True), ("\t", True)])
def test_write_csv_writes_the_frame_paths_bytes(tmp_path, seed, delimiter, header):
    table, data = random_table(seed)
    _native._write_csv_path(csv_frame(table), os.fsencode(tmp_path / "frame.csv"), delimiter,
                            header)
    _native._write_csv_path(data, os.fsencode(tmp_path / "table.csv"), delimiter, header)
    assert (tmp_path / "table.csv").read_bytes() == (tmp_path / "frame.csv").read_bytes()


def test_write_csv_compresses_by_extension_and_writes_descriptors(tmp_path):
    table, data = random_table(7, rows=300)
    _native._write_csv_path(csv_frame(table), os.fsencode(tmp_path / "frame.csv"))
    _native._write_csv_path(data, os.fsencode(tmp_path / "table.csv.gz"))
    expected = (tmp_path / "frame.csv").read_bytes()
    assert gzip.decompress((tmp_path / "table.csv.gz").read_bytes()) == expected
    with open(tmp_path / "fd.csv", "wb") as out:
        _native._write_csv_fd(data, out.fileno())
    assert (tmp_path / "fd.csv").read_bytes() == expected


@pytest.mark.parametrize("path, delimiter, error", [
    ("missing/dir/out.csv", ",", FileNotFoundError),
    ("out.csv", '"', ValueError),
    ("out.csv", "\n", ValueError),
])
def test_write_csv_refuses_as_the_frame_path_does(tmp_path, path, delimiter, error):
    table, data = random_table(3, rows=5)
    messages = []
    for target in (csv_frame(table), data):
        with pytest.raises(error) as raised:
            _native._write_csv_path(target, os.fsencode(tmp_path / path), delimiter)
        messages.append(str(raised.value))
    assert messages[0] == messages[1]
    assert list(tmp_path.iterdir()) == []


def frame_concat(tables):
    """The frames' concatenation, types settled in Python: the reference for concat_tables."""
    types = {}
    for table in tables:
        for name, type_name in zip(table.columns, table._data.logical_types):
            known = types.setdefault(name, type_name)
            if known == type_name or type_name == "null":
                continue
            if known == "null" or {known, type_name} == {"int64", "float64"}:
                types[name] = "float64" if known != "null" else type_name
                continue
            shown = [_temporal.type_name(known), _temporal.type_name(type_name)]
            if shown[0] == shown[1]:  # a UTC timestamp against a plain one: the full names
                shown = [known, type_name]
            raise TypeError(f"column {name!r} is {shown[0]} in one table and "
                            f"{shown[1]} in another")
    kinds = [t if t in ("date", "timestamp", "timestamp[UTC]") else None for t in types.values()]
    storage = ["int64" if kind else ("string" if t == "null" else t)
               for kind, t in zip(kinds, types.values())]
    frames = [table.to_frame() for table in tables]
    return _native.concat_frames(frames, list(types), storage), settled_kinds(kinds)


@pytest.mark.parametrize("seed", SEEDS)
def test_concat_matches_the_tables_concat(seed):
    chooser = random.Random(seed)
    pool = ["a", "b", "c", "d"]
    parts = [random_table(seed * 10 + i, names=chooser.sample(pool, chooser.randint(1, 4)))
             for i in range(chooser.randint(1, 3))]
    try:
        frame, kinds = frame_concat([table for table, _ in parts])
    except TypeError as error:
        with pytest.raises(TypeError) as raised:
            _native.concat_tables([data for _, data in parts])
        assert str(raised.value) == str(error)
        return
    same_table(_native.concat_tables([data for _, data in parts]), frame, kinds)


def test_concat_shares_the_text_blocks():
    data = TableData.from_frame(_pelto_cpp.Frame.from_dict({"s": ["a long text of some bytes"] * 1000}))
    joined = _native.concat_tables([data, data, data])
    assert len(joined) == 3000
    # The views are new; the blocks are the first table's, referenced three times over.
    assert joined.memory_usage() - 3 * 16 * 1000 == 3 * (data.memory_usage() - 16 * 1000)


@pytest.mark.parametrize("tables, message", [
    ([{"x": [1]}, {"x": ["t"]}], "column 'x' is int64 in one table and string in another"),
    ([{"x": [True]}, {"x": [1.5]}], "column 'x' is bool in one table and float64 in another"),
])
def test_concat_names_the_column_and_both_types(tables, message):
    with pytest.raises(TypeError, match=message):
        _native.concat_tables([TableData.from_frame(_pelto_cpp.Frame.from_dict(t)) for t in tables])


@pytest.mark.parametrize("seed", SEEDS)
def test_report_counts_match_the_frame_path(seed):
    table, data = random_table(seed)
    texts = [n for n, t in zip(data.column_names, data.logical_types) if t == "string"]
    after = _native.strip_text(table._frame, texts, None) if texts else table._frame
    after = _native.change_case(after, texts, "lower") if texts else after
    after_data = TableData.from_frame(after, list(table._kinds))
    assert (_native.cell_changes(data, after_data) == _native.cell_changes(table._frame, after))
    assert _native.cell_changes(data, data) == (0, 0)
    for empty_is_null in (False, True):
        assert (_native.written_null_counts(data, empty_is_null)
                == _native.written_null_counts(csv_frame(table), empty_is_null))


def test_unknown_columns_are_key_errors_and_bad_keep_a_value_error():
    _, data = random_table(1, rows=5, names=["a", "b"])
    with pytest.raises(KeyError) as raised:
        data.drop_duplicates(["a", "nope"], "first")
    assert raised.value.args == ("nope",)
    with pytest.raises(ValueError, match="keep must be 'first', 'last', or 'none'"):
        data.drop_duplicates(None, "all")
