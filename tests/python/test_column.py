import math

import numpy as np
import pytest

from _pelto_cpp import Column, DType
from column_support import column_of

CAST = "Unable to cast Python instance of type "
INCONSISTENT = "Column type inconsistency: dtype does not match data variant"


def values(column):
    return [column.at(i) for i in range(column.size())]


def test_construction_by_keyword_and_name_forms():
    assert Column(name="a", dtype=DType.INT64).size() == 0
    assert Column(b"a", DType.STRING).name() == "a"
    assert Column(bytearray(b"ab"), DType.STRING).name() == "ab"
    assert Column("x", DType.NULL_TYPE).dtype() == DType.NULL_TYPE


@pytest.mark.parametrize(
    "args",
    [("a", 1), (1, DType.INT64), ("\ud800", DType.INT64), ("a",)],
    ids=["int-dtype", "int-name", "lone-surrogate", "missing-dtype"],
)
def test_construction_refuses_unmatched_arguments(args):
    with pytest.raises(TypeError):
        Column(*args)


@pytest.mark.parametrize(
    "dtype, pushed, expected",
    [
        (DType.INT64, [True, 2.7, -2.7, "x", None, b"7"], [1, 2, -2, 0, None, 0]),
        (DType.STRING, [3, 0.5, False, "é", None], ["3", "0.500000", "false", "é", None]),
        (DType.FLOAT64, [1, True, "2.5", np.float64(0.25)], [1.0, 1.0, 0.0, 0.25]),
        (DType.BOOL, [2, 0, -0.0, float("nan"), "true", True], [True, False, False, True, False, True]),
        (DType.NULL_TYPE, [5, "x", None], [None, None, None]),
    ],
)
def test_push_back_converts_by_the_columns_type(dtype, pushed, expected):
    column = column_of(dtype, *pushed)
    assert values(column) == expected
    assert [column.is_null(i) for i in range(len(pushed))] == [p is None for p in pushed]


@pytest.mark.parametrize("value", [2**63, -(2**63) - 1, [1], np.int64(3), "\ud800", object()])
def test_push_back_refusals_leave_the_column_unchanged(value):
    column = column_of(DType.INT64, 1)
    with pytest.raises(RuntimeError, match=f"^{CAST}"):
        column.push_back(value)
    assert column.size() == 1


def test_int_subclasses_and_float_subclasses_convert():
    class MyInt(int):
        pass

    class MyFloat(float):
        pass

    assert values(column_of(DType.STRING, MyInt(4), MyFloat(1.5))) == ["4", "1.500000"]


def test_invalid_utf8_is_stored_and_only_decoding_raises():
    column = column_of(DType.STRING, b"\xff", "ok")
    assert column.size() == 2
    with pytest.raises(UnicodeDecodeError):
        column.at(0)
    assert column.at(1) == "ok"


def test_positions():
    column = column_of(DType.FLOAT64, 1.5)
    for bad in (-1, 1.0, "0"):
        with pytest.raises(TypeError):
            column.at(bad)
        with pytest.raises(TypeError):
            column.is_null(bad)
    with pytest.raises(IndexError, match="^Column index out of range$"):
        column.at(1)
    with pytest.raises(IndexError, match="^Column index out of range$"):
        column.is_null(2**64 - 1)
    with pytest.raises(TypeError):
        column.at(i=0)  # positional only
    assert column.at(np.uint8(0)) == 1.5


def test_float_values_round_trip():
    column = column_of(DType.FLOAT64, math.inf, -math.inf, math.nan, -0.0)
    got = values(column)
    assert got[:2] == [math.inf, -math.inf] and math.isnan(got[2])
    assert math.copysign(1.0, got[3]) == -1.0


def test_inconsistent_dtype_column():
    column = Column("bad", DType(7))
    assert column.size() == 0
    for call in (lambda: column.push_back(1), column.push_null, column.memory_usage):
        with pytest.raises(RuntimeError, match=f"^{INCONSISTENT}$"):
            call()
    assert column.size() == 0


def test_memory_usage_grows_with_capacity():
    column = Column("c", DType.INT64)
    empty = column.memory_usage()
    for i in range(1000):
        column.push_back(i)
    assert column.memory_usage() >= empty + 8000
