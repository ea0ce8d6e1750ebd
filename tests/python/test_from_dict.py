import math

import numpy as np
import pytest

from _pelto_cpp import DType, Frame

CAST = "^Unable to cast Python instance of type "


def only_column(cols, hints=None):
    frame = Frame.from_dict(cols) if hints is None else Frame.from_dict(cols, hints)
    assert frame.num_cols() == 1
    column = frame.column_by_index(0)
    return column.dtype(), column.to_python_list()


@pytest.mark.parametrize(
    "cells, dtype, values",
    [
        ([1, 2, None], DType.INT64, [1, 2, None]),
        ([None, 2.5, 1], DType.FLOAT64, [None, 2.5, 1.0]),
        ([True, 0, 2], DType.BOOL, [True, False, True]),
        ([1, True], DType.INT64, [1, 1]),
        (["x", 1, 2.5, None, True], DType.STRING, ["x", "1", "2.5", None, "True"]),
        ([None, None], DType.STRING, [None, None]),
        ([], DType.STRING, []),
        ("abc", DType.STRING, ["a", "b", "c"]),
        ((1, 2), DType.INT64, [1, 2]),
        (range(3), DType.INT64, [0, 1, 2]),
        ((x for x in [1.5]), DType.FLOAT64, [1.5]),
        ([np.int64(4)], DType.STRING, ["4"]),
        ([np.float64(0.5)], DType.FLOAT64, [0.5]),
        (np.array([1.0, 2.0]), DType.FLOAT64, [1.0, 2.0]),
    ],
)
def test_type_from_the_first_value(cells, dtype, values):
    assert only_column({"c": cells}) == (dtype, values)


@pytest.mark.parametrize(
    "cells, hint, values",
    [
        ([1, 2], DType.FLOAT64, [1.0, 2.0]),
        ([np.int64(4), True], DType.INT64, [4, 1]),
        ([0, 1.5, math.nan, np.float32(0)], DType.BOOL, [False, True, True, False]),
        ([1, 2.5], DType.STRING, ["1", "2.5"]),
        ([None, "x"], DType.NULL_TYPE, [None, None]),
    ],
)
def test_hints_decide_the_type(cells, hint, values):
    assert only_column({"c": cells}, {"c": hint, "unused": DType.BOOL}) == (hint, values)


@pytest.mark.parametrize(
    "cols, hints",
    [
        ({"c": [1, 2.5]}, {}),
        ({"c": [1, "2"]}, {}),
        ({"c": [2**63]}, {}),
        ({"c": [1.5, "x"]}, {}),
        ({"c": [True, "yes"]}, {}),
        ({"c": [2**1100]}, {"c": DType.FLOAT64}),
        ({"c": ["yes"]}, {"c": DType.BOOL}),
        ({"c": [1]}, {"c": "int64"}),
        ({"c": [1]}, {"c": 1}),
        ({1: [1]}, {}),
    ],
)
def test_cast_errors(cols, hints):
    with pytest.raises(RuntimeError, match=CAST):
        Frame.from_dict(cols, hints)


def test_other_errors():
    with pytest.raises(RuntimeError, match="^$"):
        Frame.from_dict({"c": [1]}, {"c": None})
    with pytest.raises(TypeError, match="not iterable"):
        Frame.from_dict({"c": 5})
    for args, kwargs in (((), {}), (([("c", [1])],), {}), (({"c": [1]}, []), {}), (({},), {"x": 1})):
        with pytest.raises(TypeError):
            Frame.from_dict(*args, **kwargs)
    with pytest.raises(UnicodeDecodeError):
        Frame.from_dict({b"\xff": [1]})

    class Bad:
        def __str__(self):
            raise KeyError("boom")

    with pytest.raises(KeyError):
        Frame.from_dict({"c": ["x", Bad()]})


def test_columns_keep_dict_order_and_keywords_work():
    frame = Frame.from_dict(dtype_hints={"a": DType.FLOAT64}, cols_dict={"b": [1], "a": [2]})
    assert frame.column_names() == ["b", "a"]
    assert frame.dtypes() == {"b": "int64", "a": "float64"}
    assert Frame.from_dict({}).shape() == (0, 0)
    assert Frame.from_dict({b"raw": [1]}).column_names() == ["raw"]


def test_unequal_lengths_are_refused():
    with pytest.raises(ValueError) as info:
        Frame.from_dict({"a": [1, 2], "b": [1, 2, 3]})
    assert str(info.value) == (
        "All columns must have the same length: column 'b' has 3 values, but column 'a' has 2"
    )


def test_inputs_are_not_modified_even_by_hostile_cells():
    cells = [1, 2]
    hints = {"c": DType.FLOAT64}
    Frame.from_dict({"c": cells}, hints)
    assert cells == [1, 2] and hints == {"c": DType.FLOAT64}

    victim = ["a", None, "c"]

    class Shrinker:
        def __str__(self):
            victim.clear()
            return "s"

    victim[1] = Shrinker()
    _, values = only_column({"c": victim})
    assert values == ["a", "s", "c"]
