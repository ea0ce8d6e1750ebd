"""Expressions, filter and with_columns against plain Python on lists (None is a null)."""
import datetime as dt
import math
import random
import re

import pytest

import pelto
from pelto import Table, col, lit

# -------------------------------------------------------------------------------------------
# A plain reference: the expression evaluated row by row in Python, SQL's null rules spelled out


def reference(expr, row):
    op, params, children = expr._op, expr._params, expr._children
    if op == "column":
        return row[params["name"]]
    if op == "literal":
        return params["value"]
    values = [reference(child, row) for child in children]
    if op == "and":
        if False in values:
            return False
        return None if None in values else True
    if op == "or":
        if True in values:
            return True
        return None if None in values else False
    if op == "not":
        return None if values[0] is None else not values[0]
    if op == "is_null":
        return values[0] is None
    if op == "is_not_null":
        return values[0] is not None
    if None in values:
        return None
    if op == "compare":
        a, b = values
        return {"==": a == b, "!=": a != b, "<": a < b, "<=": a <= b, ">": a > b,
                ">=": a >= b}[params["symbol"]]
    if op == "arithmetic":
        a, b = values
        symbol = params["symbol"]
        if symbol == "/":
            if b == 0:
                return math.nan if a == 0 or math.isnan(a) else math.copysign(math.inf, a) * (
                    math.copysign(1, b))
            return a / b
        return {"+": a + b, "-": a - b, "*": a * b}[symbol]
    if op == "is_in":
        return values[0] in [v for v in params["values"] if v is not None]
    if op == "contains":
        if params["regex"]:
            return re.search(params["text"], values[0]) is not None
        return params["text"] in values[0]
    if op == "starts_with":
        return values[0].startswith(params["text"])
    if op == "ends_with":
        return values[0].endswith(params["text"])
    if op == "length":
        return len(values[0])
    raise AssertionError(op)


def same(a, b):
    if isinstance(a, float) and isinstance(b, float):
        return (math.isnan(a) and math.isnan(b)) or a == b
    return a == b and type(a) is type(b)


# -------------------------------------------------------------------------------------------
# Random tables and expressions, fixed seeds

WORDS = ["FI", "SE", "fi", "Åland", "", "NO", "FIN", "ab", "äö"]


def random_data(rng, rows):
    def maybe(value):
        return None if rng.random() < 0.2 else value
    return {
        "a": [maybe(rng.randint(-5, 5)) for _ in range(rows)],
        "b": [maybe(rng.randint(-3, 3)) for _ in range(rows)],
        "x": [maybe(rng.choice([-1.5, 0.0, 2.25, 3.0, 10.0])) for _ in range(rows)],
        "s": [maybe(rng.choice(WORDS)) for _ in range(rows)],
        "f": [maybe(rng.random() < 0.5) for _ in range(rows)],
    }


def random_number(rng, depth):
    choice = rng.randrange(4 if depth < 2 else 2)
    if choice == 0:
        return col(rng.choice("abx"))
    if choice == 1:
        return lit(rng.choice([0, 1, -2, 2.5, None]))
    if choice == 2:
        return col("s").str.len()
    symbol = rng.choice("+-*/")
    left, right = random_number(rng, depth + 1), random_number(rng, depth + 1)
    return {"+": left + right, "-": left - right, "*": left * right, "/": left / right}[symbol]


def random_condition(rng, depth=0):
    choice = rng.randrange(9 if depth < 3 else 6)
    if choice == 0:
        left, right = random_number(rng, depth), random_number(rng, depth)
        return getattr(left, rng.choice(["__eq__", "__ne__", "__lt__", "__le__", "__gt__",
                                         "__ge__"]))(right)
    if choice == 1:
        return col("s") == lit(rng.choice(WORDS + [None]))
    if choice == 2:
        return col(rng.choice("axsf")).is_null() if rng.random() < 0.5 else \
            col(rng.choice("axsf")).is_not_null()
    if choice == 3:
        return col("s").isin(rng.sample(WORDS, 3)) if rng.random() < 0.5 else \
            col("a").isin([rng.randint(-5, 5) for _ in range(3)] + [None])
    if choice == 4:
        text = rng.choice(["F", "I", "ö", "", "a"])
        method = rng.choice(["contains", "startswith", "endswith"])
        return getattr(col("s").str, method)(text)
    if choice == 5:
        return col("f") if rng.random() < 0.5 else col("a").between(-2, 3)
    if choice == 6:
        return random_condition(rng, depth + 1) & random_condition(rng, depth + 1)
    if choice == 7:
        return random_condition(rng, depth + 1) | random_condition(rng, depth + 1)
    return ~random_condition(rng, depth + 1)


@pytest.mark.parametrize("seed", range(6))
def test_random_conditions_filter_and_evaluate_as_python_does(seed):
    rng = random.Random(seed)
    data = random_data(rng, 60)
    table = Table.from_dict(data)
    rows = [dict(zip(data, values)) for values in zip(*data.values())]
    for _ in range(40):
        condition = random_condition(rng)
        expected = [reference(condition, row) for row in rows]
        got = table.with_columns(c=condition).to_list("c")
        assert got == expected, repr(condition)
        kept = table.filter(condition).to_list("a")
        assert kept == [row["a"] for row, keep in zip(rows, expected) if keep is True]


@pytest.mark.parametrize("seed", range(4))
def test_random_arithmetic_matches_python(seed):
    rng = random.Random(100 + seed)
    data = random_data(rng, 50)
    table = Table.from_dict(data)
    rows = [dict(zip(data, values)) for values in zip(*data.values())]
    for _ in range(40):
        expr = random_number(rng, 0)
        expected = [reference(expr, row) for row in rows]
        got = table.with_columns(n=expr).to_list("n")
        assert all(same(g, e) or (g is None and e is None) for g, e in zip(got, expected)), \
            (repr(expr), got, expected)


# -------------------------------------------------------------------------------------------
# Nulls and types: the small table of cases

NULLS = Table.from_dict({"t": [True, False, None], "u": [None, None, None],
                         "n": [1, None, 3], "s": ["x", None, "y"]})


@pytest.mark.parametrize("expr, expected", [
    (col("t") & lit(None), [None, False, None]),
    (col("t") | lit(None), [True, None, None]),
    (lit(False) & col("t"), [False, False, False]),
    (lit(True) | col("t"), [True, True, True]),
    (~col("t"), [False, True, None]),
    (col("n") > 1, [False, None, True]),
    (col("n") == lit(None), [None, None, None]),
    (col("n").is_null(), [False, True, False]),
    (col("s").is_not_null(), [True, False, True]),
    (col("s") == "x", [True, None, False]),
    (col("s").isin(["y", None]), [False, None, True]),
    (col("n") + 1, [2, None, 4]),
    (col("n") / 2, [0.5, None, 1.5]),
    (col("s").str.len(), [1, None, 1]),
])
def test_null_rules(expr, expected):
    assert NULLS.with_columns(r=expr).to_list("r") == expected


def test_filter_keeps_only_true_rows():
    assert NULLS.filter(col("n") > 1).to_list("n") == [3]
    assert NULLS.filter(~(col("n") > 1)).to_list("n") == [1]
    assert len(NULLS.filter(lit(None))) == 0


def test_division_follows_ieee():
    table = Table.from_dict({"a": [1, -1, 0, 4], "b": [0, 0, 0, 2]})
    got = table.with_columns(q=col("a") / col("b")).to_list("q")
    assert got[:2] == [math.inf, -math.inf] and math.isnan(got[2]) and got[3] == 2.0
    assert table.dtypes.get("q") is None and table.with_columns(q=col("a") / 1).dtypes["q"] \
        == "float64"


@pytest.mark.parametrize("expr, row", [
    (col("a") + 1, 1),
    (col("a") * 2, 1),
    (lit(-2**63) - col("a"), 1),
])
def test_integer_overflow_names_the_row(expr, row):
    table = Table.from_dict({"a": [0, 2**63 - 1, None]})
    with pytest.raises(OverflowError, match=f"row {row}"):
        table.with_columns(r=expr)


def test_overflow_in_a_null_row_is_no_error():
    table = Table.from_dict({"a": [1, None], "b": [1, 2**63 - 1]})
    assert table.with_columns(r=col("a") + col("b")).to_list("r") == [2, None]


@pytest.mark.parametrize("expr, message", [
    (col("s") > 1, r"col\('s'\) \(string\) with 1 \(int64\)"),
    (col("d") == "2024-01-01", r"\(date\) with '2024-01-01' \(string\)"),
    (col("d") < dt.datetime(2024, 1, 1), r"\(date\) with .* \(timestamp\)"),
    (col("s") + 1, r"cannot apply \+ to col\('s'\) \(string\)"),
    (col("n") & col("f"), r"takes conditions \(bool\), not col\('n'\) \(int64\)"),
    (col("n").str.contains("1"), r"takes text, not col\('n'\) \(int64\)"),
    (col("s").isin(["a", 1]), r"cannot hold 1"),
    (col("f") < True, "bools compare with == and != only"),
])
def test_type_errors_name_both_types_before_reading(expr, message):
    table = Table.from_dict({"s": ["a"], "n": [1], "f": [True], "d": [dt.date(2024, 1, 1)]})
    with pytest.raises(TypeError, match=message):
        table.filter(expr)


def test_unknown_column_is_a_key_error():
    with pytest.raises(KeyError, match="nope"):
        NULLS.filter(col("nope") > 1)


def test_dates_and_timestamps_compare_with_python_values():
    days = [dt.date(2024, 1, 31), None, dt.date(2023, 12, 1)]
    stamps = [dt.datetime(2024, 1, 1, 12), dt.datetime(2024, 1, 2), None]
    table = Table.from_dict({"d": days, "t": stamps})
    assert table.filter(col("d") >= dt.date(2024, 1, 1)).to_list("d") == [days[0]]
    assert table.filter(col("t") > dt.datetime(2024, 1, 1, 13)).to_list("t") == [stamps[1]]
    assert table.filter(col("d").isin([dt.date(2023, 12, 1)])).to_list("d") == [days[2]]
    aware = Table.from_dict({"t": [dt.datetime(2024, 1, 1, 10, tzinfo=dt.timezone.utc)]})
    helsinki = dt.timezone(dt.timedelta(hours=2))
    assert len(aware.filter(col("t") == dt.datetime(2024, 1, 1, 12, tzinfo=helsinki))) == 1


def test_text_conditions_use_the_pattern_engine():
    table = Table.from_dict({"s": ["Order 12", "ORDER", "x-99", None, "Åland"]})
    assert table.filter(col("s").str.contains(r"\d+$", regex=True)).to_list("s") == \
        ["Order 12", "x-99"]
    assert table.filter(col("s").str.contains(".", regex=False)).to_list("s") == []
    assert table.with_columns(n=col("s").str.len()).to_list("n") == [8, 5, 4, None, 5]
    with pytest.raises(ValueError, match="invalid pattern"):
        col("s").str.contains("(", regex=True)


def test_invalid_utf8_fails_naming_column_and_row():
    pa = pytest.importorskip("pyarrow")

    offsets = pa.py_buffer(bytes([0, 0, 0, 0, 2, 0, 0, 0, 6, 0, 0, 0]))
    bad = pa.Array.from_buffers(pa.string(), 2, [None, offsets, pa.py_buffer(b"okcaf\xe9")])
    # Text is checked where it enters a table, so no expression meets it.
    with pytest.raises(ValueError, match="Column 's': the text in row 1 is not valid UTF-8"):
        Table.from_arrow(pa.table({"s": bad}))


def test_expressions_have_no_truth_value():
    with pytest.raises(TypeError, match="& | ~"):
        bool(col("a") > 1)
    with pytest.raises(OverflowError):
        lit(2**64)


# -------------------------------------------------------------------------------------------
# with_columns


def test_with_columns_replaces_in_place_and_appends_in_order():
    table = Table.from_dict({"price": [2.5, None], "qty": [4, 3], "name": ["a", "b"]})
    result = table.with_columns(qty=col("qty") * 2, total=col("price") * col("qty"),
                                flag=True, copy=col("name"))
    assert result.columns == ["price", "qty", "name", "total", "flag", "copy"]
    assert result.to_list("qty") == [8, 6]
    assert result.to_list("total") == [10.0, None]  # reads qty as it was
    assert result.to_list("flag") == [True, True]
    assert result.to_list("copy") == ["a", "b"]
    assert table.columns == ["price", "qty", "name"]


def test_with_columns_keeps_dates_and_takes_text():
    table = Table.from_dict({"d": [dt.date(2024, 1, 1)], "n": [2]})
    result = table.with_columns(e=col("d"), when=dt.date(2020, 5, 5), m="n * 10 + 1")
    assert result.dtypes == {"d": "date", "n": "int64", "e": "date", "when": "date",
                             "m": "int64"}
    assert result.to_list("when") == [dt.date(2020, 5, 5)] and result.to_list("m") == [21]


def test_filter_still_takes_masks_and_bool_columns():
    table = Table.from_dict({"ok": [True, None, False], "n": [1, 2, 3]})
    assert table.filter("ok").to_list("n") == [1]
    assert table.filter([False, True, True]).to_list("n") == [2, 3]
    with pytest.raises(TypeError, match="condition \\(bool\\)"):
        table.filter(col("n") + 1)


def test_pelto_exports():
    assert pelto.col is col and pelto.lit is lit and callable(pelto.concat)


@pytest.mark.parametrize("seed", range(3))
def test_filter_by_a_literal_on_either_side_matches_python(seed):
    """Comparisons of a column with a literal are filtered by typed loops over words: every
    operator, the literal on either side, int64 literals against float64 columns, text in
    code point order, over rows that straddle 64-row words."""
    rng = random.Random(90 + seed)
    data = random_data(rng, 200)
    table = Table.from_dict(data)
    rows = [dict(zip(data, values)) for values in zip(*data.values())]
    for name, literals in (("a", [-2, 0, 3]), ("x", [0, 2.25, 3, -1.5]), ("s", WORDS)):
        for literal in literals:
            for method in ("__eq__", "__ne__", "__lt__", "__le__", "__gt__", "__ge__"):
                for condition in (getattr(col(name), method)(lit(literal)),
                                  getattr(lit(literal), method)(col(name))):
                    expected = [reference(condition, row) for row in rows]
                    kept = table.filter(condition).to_list("a")
                    assert kept == [row["a"] for row, keep in zip(rows, expected) if keep is True], \
                        repr(condition)
