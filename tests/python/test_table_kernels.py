"""Row selection, replacement and profiles of pelto._native: the Table's column operations."""
import math
import signal
import struct
import subprocess
import sys
import time

import numpy as np
import pytest

import _pelto_cpp
from pelto import _native


def frame(**columns):
    return _pelto_cpp.Frame.from_dict(columns)


def rows(result):
    names = result.column_names()
    columns = [result.column_by_name(n).to_python_list() for n in names]
    return [dict(zip(names, cells)) for cells in zip(*columns)]


SAMPLE = dict(id=[1, 2, None, 4, 5], name=["a", None, "c", "d", "e"], ok=[True, None, False, True, True])


def test_filter_rows_keeps_masked_rows_in_order():
    source = frame(**SAMPLE)
    mask = np.array([True, False, True, False, True])
    assert [r["id"] for r in rows(_native.filter_rows(source, mask))] == [1, None, 5]
    assert [r["name"] for r in rows(_native.filter_rows(source, mask[::-1].copy()))] == ["a", "c", "e"]
    assert _native.filter_rows(source, [False] * 5).dtypes() == source.dtypes()


@pytest.mark.parametrize("mask, error, message", [
    (np.array([True, False, True]), ValueError, "filter mask has 3 values for a table of 5 rows"),
    (np.ones((5, 1), dtype=bool), ValueError, "one-dimensional"),
    (np.array([1, 0, 1, 0, 1]), TypeError, None),
])
def test_filter_rows_refuses_masks_that_do_not_fit(mask, error, message):
    with pytest.raises(error, match=message):
        _native.filter_rows(frame(**SAMPLE), mask)


def test_filter_by_column_drops_nulls_and_needs_bool():
    source = frame(**SAMPLE)
    assert [r["id"] for r in rows(_native.filter_by_column(source, "ok"))] == [1, 4, 5]
    with pytest.raises(ValueError, match="column 'id' is int64, not bool"):
        _native.filter_by_column(source, "id")
    with pytest.raises(KeyError) as error:
        _native.filter_by_column(source, "missing")
    assert error.value.args == ("missing",)


@pytest.mark.parametrize("start, stop, expected", [(0, 2, [1, 2]), (3, 99, [4, 5]), (9, 12, []),
                                                   (4, 2, []), (0, 5, [1, 2, None, 4, 5])])
def test_take_range_clamps(start, stop, expected):
    assert [r["id"] for r in rows(_native.take_range(frame(**SAMPLE), start, stop))] == expected


def test_replace_values_per_column_type():
    source = frame(s=["N/A", "a", None], i=[1, 2, None], x=[0.5, math.nan, 2.0], b=[True, False, None])
    replaced = _native.replace_values(source, ["s"], {"N/A": None, None: "missing", "a": "A"})
    assert replaced.column_by_name("s").to_python_list() == [None, "A", "missing"]
    replaced = _native.replace_values(source, ["i", "x"], {2: 20, None: 0})
    assert replaced.column_by_name("i").to_python_list() == [1, 20, 0]
    x = replaced.column_by_name("x").to_python_list()
    assert x[0] == 0.5 and math.isnan(x[1]) and x[2] == 20.0
    replaced = _native.replace_values(source, ["x"], {math.nan: None, 0.5: 1})
    assert replaced.column_by_name("x").to_python_list() == [1.0, None, 2.0]
    replaced = _native.replace_values(source, ["b"], {True: False, None: True})
    assert replaced.column_by_name("b").to_python_list() == [False, False, True]


@pytest.mark.parametrize("columns, mapping", [
    (["i"], {"1": 2}), (["i"], {1: "2"}), (["i"], {True: 1}), (["s"], {1: "a"}),
    (["b"], {1: True}), (["x"], {"0.5": 1.0}), (["s", "i"], {"a": "b"}),
])
def test_replace_values_of_another_type_name_the_column(columns, mapping):
    source = frame(s=["a"], i=[1], x=[0.5], b=[True])
    with pytest.raises(TypeError, match=f"column '{columns[-1]}' is"):
        _native.replace_values(source, columns, mapping)


def test_profile_columns():
    source = frame(
        price=["$1,200", "NA", "3", "3", None, "n/a ", "abc", "4"],
        when=["2023-01-15", "2023-01-16", None, None, None, None, None, "2023-02-30"],
        n=[3, 1, 2, 3, None, 3, 1, 2],
        x=[math.nan, 1.5, -2.0, None, None, None, None, None],
        ok=[True, False, True, None, None, None, None, None])
    profiles = {p.name: p for p in _native.profile_columns(source)}
    price = profiles["price"]
    assert (price.type, price.nulls, price.distinct) == ("string", 1, 6)
    assert (price.min, price.max, price.top, price.top_count) == ("$1,200", "n/a ", "3", 2)
    assert (price.numbers, price.dates, price.casts) == (4, 0, 3)
    assert price.markers == {"NA": 1, "n/a ": 1}
    assert (profiles["when"].dates, profiles["when"].numbers) == (2, 0)
    n = profiles["n"]
    assert (n.type, n.min, n.max, n.top, n.top_count, n.distinct) == ("int64", 1, 3, 3, 3, 3)
    assert n.numbers is None and n.markers is None
    assert (profiles["x"].min, profiles["x"].max) == (-2.0, 1.5)
    assert (profiles["ok"].min, profiles["ok"].max, profiles["ok"].top) == (False, True, True)


def test_profile_shows_text_that_is_not_utf8_as_escapes():
    column = _pelto_cpp.Column("s", _pelto_cpp.DType.STRING)
    column.push_back(b"caf\xe9")
    source = _pelto_cpp.Frame()
    source.add_column(column)
    assert _native.profile_columns(source)[0].top == "caf\\xe9"


def _identity(value):
    """The profile's identity of a value: floats by their bits, every NaN of a sign alike."""
    if isinstance(value, float):
        if math.isnan(value):
            return ("nan", math.copysign(1.0, value) < 0)
        return ("float", struct.pack("<d", value))
    return (type(value).__name__, value)


def _reference_profile(values):
    counts, firsts = {}, {}
    for value in values:
        if value is None:
            continue
        key = _identity(value)
        firsts.setdefault(key, value)
        counts[key] = counts.get(key, 0) + 1
    ordered = [firsts[key] for key in counts]  # first seen first
    comparable = [v for v in ordered if not (isinstance(v, float) and math.isnan(v))]
    top_key = max(counts, key=counts.get)  # the first of equally frequent ones
    low = min(comparable) if comparable else None
    high = max(comparable) if comparable else None
    return len(counts), firsts[top_key], counts[top_key], low, high


# Few distinct values (grouped in row order) and many (grouped by hash partitions), past the
# row count where the grouping chooses between them.
@pytest.mark.parametrize("distinct", [7, 150_000])
def test_profile_groups_like_a_python_dict(distinct):
    rng = np.random.default_rng(20261216)
    rows = 200_000
    picks = rng.integers(0, distinct, rows).tolist()
    nulls = (rng.random(rows) < 0.1).tolist()
    floats = [0.0, -0.0, math.nan, -math.nan, 1.5, -2.25]
    columns = {
        "s": [None if n else f"value {p}" + "x" * (p % 20) for p, n in zip(picks, nulls)],
        "i": [None if n else p * 7919 - 3 for p, n in zip(picks, nulls)],
        "f": [None if n else (floats[p] if p < len(floats) else p / 8) for p, n in zip(picks, nulls)],
        "b": [None if n else p % 3 == 0 for p, n in zip(picks, nulls)],
    }
    for profile in _native.profile_columns(frame(**columns)):
        expected = _reference_profile(columns[profile.name])
        got = (profile.distinct, profile.top, profile.top_count, profile.min, profile.max)
        assert [_identity(v) for v in got] == [_identity(v) for v in expected], profile.name


# A child process that runs each step in a loop on a table large enough that one run takes a
# while, until Ctrl-C, then runs it once more: the interrupted runs left nothing behind and the
# next run is whole. The parent sends SIGINT while the loop runs.
INTERRUPTED_STEPS = ["t.fill_nulls('x')", "t.drop_nulls()", "t.sort(['s', 'n'])",
                     "t.drop_duplicates()", "t.strip()", "t.value_counts('s')",
                     "t.filter(pelto.col('n') > 5)", "t.profile()", "t.rename({'s': 'q'})",
                     "t.to_list('s')"]
INTERRUPTED_CHILD = r'''
import sys
import numpy as np, pyarrow as pa, pyarrow.compute as pc
import pelto
n = 2_000_000
rows = np.arange(n)
text = pc.if_else(pa.array(rows % 7 == 0), pa.scalar(None, pa.string()),
                  pa.array(rows * 7919 % 100003).cast(pa.string()))
numbers = pc.if_else(pa.array(rows % 5 == 0), pa.scalar(None, pa.int64()), pa.array(rows % 1000))
t = pelto.Table.from_arrow(pa.table({"s": text, "n": numbers}))
def contents(result):
    return result if isinstance(result, list) else pa.table(result)
before = pa.table(t)
for step in sys.argv[1:]:
    run = eval("lambda t: " + step)
    whole = contents(run(t))
    print("ready", flush=True)
    try:
        while True:
            run(t)
    except KeyboardInterrupt:
        pass
    assert pa.table(t).equals(before) and contents(run(t)) == whole, step
    print("stopped", flush=True)
'''


def test_ctrl_c_stops_table_steps_and_leaves_them_whole():
    pytest.importorskip("pyarrow")
    with subprocess.Popen([sys.executable, "-c", INTERRUPTED_CHILD, *INTERRUPTED_STEPS],
                          stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True) as child:
        try:
            for step in INTERRUPTED_STEPS:
                assert child.stdout.readline() == "ready\n", (step, child.stderr.read())
                time.sleep(0.2)  # the loop is under way
                child.send_signal(signal.SIGINT)
                assert child.stdout.readline() == "stopped\n", (step, child.stderr.read())
            assert child.wait(timeout=120) == 0, child.stderr.read()
        finally:
            child.kill()
