"""TableData's filter_by_condition, evaluate_expression, sort_rows and value_counts against
the Frame versions, whose results are checked against plain Python elsewhere: the same
tables, types and errors."""
import datetime as dt
import random

import pyarrow as pa
import pytest
from test_expressions import random_condition, random_data, random_number

from pelto import Table, _native, col, lit
from pelto._frames import TYPE_NAMES
from pelto.expressions import compile_expression

WIDE_WORDS = ["FI", "SE", "Åland", "", "a text longer than twelve bytes", "äöü äöü äöü äö",
              "\U0001F600 emoji"]


def random_columns(rng, rows):
    def maybe(value):
        return None if rng.random() < 0.2 else value
    data = random_data(rng, rows)
    data["w"] = [maybe(rng.choice(WIDE_WORDS)) for _ in range(rows)]
    data["d"] = [maybe(dt.date(2024, 1, 1) + dt.timedelta(days=rng.randint(-3, 3)))
                 for _ in range(rows)]
    return data


def random_table(rng, rows):
    return Table.from_dict(random_columns(rng, rows))


def column_types(frame, kinds):
    """The type of the column each name selects (the last of repeated names)."""
    return {frame.column_by_index(i).name(): kinds[i] or TYPE_NAMES[frame.column_by_index(i).dtype()]
            for i in range(frame.num_cols())}


def both(table):
    """The table's frame, its kinds and its TableData."""
    frame, kinds = table._frame, list(table._kinds or [None] * table._frame.num_cols())
    return frame, kinds, _native.TableData.from_frame(frame, kinds)


def arrow(data):
    return pa.table(data.to_arrow_large_string())


def assert_same(got, frame_result, kinds):
    expected = _native.TableData.from_frame(frame_result, kinds)
    assert got.logical_types == expected.logical_types
    assert arrow(got).equals(arrow(expected))


def outcome(run):
    try:
        return run(), None
    except Exception as error:  # noqa: BLE001 - the errors themselves are compared
        return None, (type(error), str(error))


def random_expression(rng):
    choice = rng.randrange(5)
    if choice == 0:
        return random_number(rng, 0)
    if choice == 1:
        return col(rng.choice("abxsfwd"))  # bare: shared, type kept
    if choice == 2:
        return col("d") >= lit(dt.date(2024, 1, 1))
    if choice == 3:
        return col("w").str.len() + col("a")
    return random_condition(rng)


@pytest.mark.parametrize("seed", range(5))
def test_conditions_and_expressions_match_the_frame_versions(seed):
    rng = random.Random(700 + seed)
    frame, kinds, data = both(random_table(rng, 150))
    types = column_types(frame, kinds)
    for _ in range(40):
        condition = random_condition(rng)
        if rng.random() < 0.3:
            condition = condition & ((col("w") == rng.choice(WIDE_WORDS)) |
                                     col("w").str.contains(rng.choice(["ä", "text", "x"])))
        plan = compile_expression(condition, types).plan
        got, error = outcome(lambda: data.filter_by_condition(plan))
        expected, expected_error = outcome(lambda: _native.filter_by_condition(frame, plan))
        assert error == expected_error, repr(condition)
        if error is None:
            assert_same(got, expected, kinds)
    for _ in range(40):
        expr = random_expression(rng)
        compiled = compile_expression(expr, types)
        logical = compiled.type if compiled.type in ("date", "timestamp") else None
        got, error = outcome(lambda: data.evaluate_expression(compiled.plan, "c", logical))
        expected, expected_error = outcome(
            lambda: _native.evaluate_expression(frame, compiled.plan, "c"))
        assert error == expected_error, repr(expr)
        if error is None:
            assert_same(got, expected, [logical])


def test_filters_over_many_blocks_match_the_frame_version():
    """A table of several blocks of rows: kept rows on both sides of each block's edge, a
    first block that keeps none (the result grows past its first size) or all, and nulls,
    bools, long texts and an all-null column carried along."""
    rng = random.Random(711)
    rows = 40_000
    frame, kinds, data = both(Table.from_dict(
        {**random_columns(rng, rows), "n": list(range(rows)), "z": [None] * rows}))
    types = column_types(frame, kinds)
    conditions = [random_condition(rng) for _ in range(6)] + [
        col("n") >= 30_000, (col("n") < 100) | (col("n") > 39_990),
        (col("n") > 16_380) & (col("n") < 16_390) & col("w").is_not_null(),
        (col("a") > 0) & (col("w") == "a text longer than twelve bytes"),
        col("n") >= 0, col("n") < 0, col("f") & (col("x") * 2 > 1)]
    for condition in conditions:
        plan = compile_expression(condition, types).plan
        assert_same(data.filter_by_condition(plan), _native.filter_by_condition(frame, plan),
                    kinds)


def test_expression_types_and_errors():
    table = Table.from_dict({"d": [dt.date(2024, 1, 2), None], "n": [2**62, 2**62],
                             "s": ["ä", None]})
    frame, kinds, data = both(table)
    types = column_types(frame, kinds)

    def evaluate(expr, logical=None):
        return data.evaluate_expression(compile_expression(expr, types).plan, "c", logical)

    assert evaluate(col("d")).logical_types == ["date"]
    assert evaluate(col("d") > lit(dt.date(2024, 1, 1))).logical_types == ["bool"]
    assert evaluate(lit(dt.date(2024, 1, 1)), "date").logical_types == ["date"]
    assert arrow(evaluate(lit("x"))).column("c").to_pylist() == ["x", "x"]
    with pytest.raises(OverflowError, match="row 0"):
        evaluate(col("n") + col("n"))
    plan = compile_expression(col("gone") > 1, {"gone": "int64"}).plan
    for run in (lambda: data.filter_by_condition(plan),
                lambda: data.evaluate_expression(plan, "c"),
                lambda: data.sort_rows(["gone"], [False], True),
                lambda: data.value_counts("gone", "count")):
        with pytest.raises(KeyError, match="gone"):
            run()
    with pytest.raises(ValueError, match="one direction per column"):
        data.sort_rows(["d", "s"], [False], True)


@pytest.mark.parametrize("seed", range(5))
def test_sorts_and_value_counts_match_the_frame_versions(seed):
    rng = random.Random(800 + seed)
    frame, kinds, data = both(random_table(rng, 200))
    names = frame.column_names()
    for _ in range(25):
        by = rng.sample(names, rng.randint(1, 3))
        descending = [rng.random() < 0.5 for _ in by]
        nulls_last = rng.random() < 0.5
        assert_same(data.sort_rows(by, descending, nulls_last),
                    _native.sort_rows(frame, by, descending, nulls_last), kinds)
    for name in names:
        position = names.index(name)
        assert_same(data.value_counts(name, "count", "first"),
                    _native.value_counts(frame, name, "count", "first"),
                    [kinds[position], None, None])
