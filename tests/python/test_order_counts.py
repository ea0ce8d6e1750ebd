"""sort, value_counts and concat against sorted() with a key and collections.Counter."""
import datetime as dt
import math
import random
from collections import Counter

import pytest

import pelto
from pelto import Table


def random_table(rng, rows):
    def maybe(value):
        return None if rng.random() < 0.15 else value
    return {
        "i": [maybe(rng.randint(-3, 3)) for _ in range(rows)],
        "x": [maybe(rng.choice([-0.5, 0.0, 1.25, math.inf, math.nan])) for _ in range(rows)],
        "s": [maybe(rng.choice(["b", "a", "B", "ä", "ab", "", "z\u20ac", "\U0001F600"]))
              for _ in range(rows)],
        "f": [maybe(rng.random() < 0.5) for _ in range(rows)],
        "row": list(range(rows)),
    }


def sort_key(value, descending, nulls_last):
    """Python's order with pelto's rules: NaN above numbers, nulls at one end in either
    direction, text by UTF-8 bytes."""
    if value is None:
        return (1 if nulls_last else -1, 0)
    if isinstance(value, float) and math.isnan(value):
        value = (1, 0.0)
    elif isinstance(value, str):
        value = value.encode()
    elif isinstance(value, (int, float)):
        value = (0, value)
    return (0, Reversed(value) if descending else value)


class Reversed:
    def __init__(self, value):
        self.value = value

    def __lt__(self, other):
        return other.value < self.value

    def __eq__(self, other):
        return self.value == other.value


@pytest.mark.parametrize("seed", range(5))
def test_sort_matches_sorted_with_a_key(seed):
    rng = random.Random(seed)
    data = random_table(rng, 80)
    table = Table.from_dict(data)
    rows = [dict(zip(data, values)) for values in zip(*data.values())]
    for _ in range(12):
        by = rng.sample(["i", "x", "s", "f"], rng.randint(1, 3))
        descending = [rng.random() < 0.5 for _ in by]
        nulls_last = rng.random() < 0.5
        expected = sorted(rows, key=lambda row: [sort_key(row[name], d, nulls_last)
                                                 for name, d in zip(by, descending)])
        got = table.sort(by, descending=descending, nulls_last=nulls_last).to_list("row")
        assert got == [row["row"] for row in expected], (by, descending, nulls_last)


def test_sort_arguments():
    table = Table.from_dict({"a": [2, 1, 2], "b": ["x", "y", "z"],
                             "d": [dt.date(2024, 1, 2), dt.date(2023, 1, 1), None]})
    assert table.sort("a", descending=True).to_list("b") == ["x", "z", "y"]
    assert table.sort("d").to_list("d")[0] == dt.date(2023, 1, 1)
    assert table.sort("d").dtypes["d"] == "date"
    with pytest.raises(KeyError, match="nope"):
        table.sort("nope")
    with pytest.raises(ValueError, match="2 directions for 1 columns"):
        table.sort("a", descending=[True, False])
    with pytest.raises(TypeError, match="descending"):
        table.sort("a", descending="yes")


@pytest.mark.parametrize("seed", range(5))
def test_value_counts_match_counter(seed):
    rng = random.Random(50 + seed)
    data = random_table(rng, 100)
    table = Table.from_dict(data)
    for name in ("i", "s", "f", "x"):
        values = data[name]
        # NaN equals NaN here, as in drop_duplicates; Counter keys it by identity otherwise
        keyed = ["nan" if isinstance(v, float) and math.isnan(v) else v for v in values]
        counts = Counter(keyed)
        first = {}
        for row, value in enumerate(keyed):
            first.setdefault(value, row)
        expected = sorted(counts, key=lambda v: (-counts[v], first[v]))
        result = table.value_counts(name)
        assert result.columns == [name, "count"]
        got = ["nan" if isinstance(v, float) and math.isnan(v) else v
               for v in result.to_list(name)]
        assert got == expected
        assert result.to_list("count") == [counts[v] for v in expected]


def test_value_counts_edges():
    table = Table.from_dict({"d": [dt.date(2024, 1, 1), None, None, dt.date(2024, 1, 1)],
                             "count": [1, 2, 3, 4]})
    result = table.value_counts("d")
    assert result.dtypes == {"d": "date", "count": "int64"}
    assert result.to_list("d") == [dt.date(2024, 1, 1), None]
    assert result.to_list("count") == [2, 2]
    with pytest.raises(ValueError, match="count"):
        table.value_counts("count")
    assert Table.from_dict({"e": []}).value_counts("e").shape == (0, 2)


def test_concat_matches_columns_by_name():
    a = Table.from_dict({"id": [1, 2], "name": ["x", "y"], "d": [dt.date(2024, 1, 1), None]})
    b = Table.from_dict({"name": ["z"], "id": [2.5], "extra": [True]})
    result = pelto.concat([a, b])
    assert result.columns == ["id", "name", "d", "extra"]
    assert result.dtypes == {"id": "float64", "name": "string", "d": "date", "extra": "bool"}
    assert result.to_list("id") == [1.0, 2.0, 2.5]
    assert result.to_list("d") == [dt.date(2024, 1, 1), None, None]
    assert result.to_list("extra") == [None, None, True]
    assert a.to_list("id") == [1, 2]  # the inputs are untouched
    assert len(pelto.concat([])) == 0
    assert pelto.concat(iter([a, a])).to_list("name") == ["x", "y", "x", "y"]


@pytest.mark.parametrize("left, right, message", [
    ({"v": ["a"]}, {"v": [1]}, "column 'v' is string in one table and int64 in another"),
    ({"v": [dt.date(2024, 1, 1)]}, {"v": [1]}, "column 'v' is date in one table and int64"),
    ({"v": [dt.datetime(2024, 1, 1, tzinfo=dt.timezone.utc)]}, {"v": [dt.datetime(2024, 1, 1)]},
     r"column 'v' is timestamp\[UTC\] in one table and timestamp in another"),
])
def test_concat_type_mismatch(left, right, message):
    with pytest.raises(TypeError, match=message):
        pelto.concat([Table.from_dict(left), Table.from_dict(right)])
    with pytest.raises(TypeError, match="item 1"):
        pelto.concat([Table.from_dict(left), 5])


def assert_sorts_as_python(values):
    """A one-key sort in each direction, nulls at either end, against sorted() with a key."""
    table = Table.from_dict({"k": values, "row": list(range(len(values)))})
    for descending in (False, True):
        for nulls_last in (True, False):
            expected = sorted(range(len(values)),
                              key=lambda r: sort_key(values[r], descending, nulls_last))
            got = table.sort("k", descending=descending, nulls_last=nulls_last)
            assert got.to_list("row") == expected, (descending, nulls_last)
            assert got.to_list("k") == [values[r] for r in expected]


INT64_EXTREMES = [-2**63, -2**63 + 1, -1, 0, 1, 2**63 - 2, 2**63 - 1]


@pytest.mark.parametrize("seed", range(4))
@pytest.mark.parametrize("spread", ["small", "wide"])
def test_int64_sort_matches_sorted_over_small_and_wide_ranges(seed, spread):
    """A small range of values is ordered by a counting sort, a wide one by radix passes."""
    rng = random.Random(300 + seed)

    def value():
        if rng.random() < 0.1:
            return None
        if spread == "small":
            return rng.randint(-30_000, 30_000)  # a spread below 2**16
        return rng.choice(INT64_EXTREMES) if rng.random() < 0.2 else \
            rng.randint(-2**63, 2**63 - 1) >> rng.randrange(64)
    values = [value() for _ in range(3000)]
    # a handful of repeats, so stability is seen among equal keys
    values += [rng.choice(values) for _ in range(500)]
    assert_sorts_as_python(values)


@pytest.mark.parametrize("seed", range(4))
def test_text_sort_matches_sorted_with_many_distinct_texts(seed):
    """Texts are ordered by the ranks of their distinct values: many distinct ones, prefixes
    of one another, and repeats."""
    rng = random.Random(400 + seed)
    letters = "aAbz0 é€\U0001F600"
    pool = ["".join(rng.choice(letters) for _ in range(rng.randint(0, 6))) for _ in range(1500)]
    values = [None if rng.random() < 0.1 else rng.choice(pool) for _ in range(4000)]
    assert_sorts_as_python(values)
