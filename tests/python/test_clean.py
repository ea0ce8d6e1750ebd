"""The seven cleaning functions as Python sees them: arguments, conversions, errors."""
import decimal
import math

import numpy as np
import pytest

import _pelto_cpp as pelto
from _pelto_cpp import BOOL, FLOAT64, INT64, NULL_TYPE, STRING
from clean_support import column_cells, make_frame, snapshot


@pytest.fixture
def frame():
    return make_frame(
        ("id", INT64, [1, 2, None, 1]),
        ("name", STRING, [" Ann ", "bob", None, " Ann "]),
        ("score", FLOAT64, [1.5, None, 2.0, 1.5]),
        ("ok", BOOL, [True, None, False, True]),
    )


SIGNATURES = {
    "drop_nulls": "drop_nulls(frame: _pelto_cpp.Frame, subset: collections.abc.Sequence[str] | None = None) -> _pelto_cpp.Frame",
    "fill_nulls": "fill_nulls(frame: _pelto_cpp.Frame, value: object, subset: collections.abc.Sequence[str] | None = None) -> _pelto_cpp.Frame",
    "drop_duplicates": "drop_duplicates(frame: _pelto_cpp.Frame, subset: collections.abc.Sequence[str] | None = None, keep: str = 'first') -> _pelto_cpp.Frame",
    "strip_whitespace": "strip_whitespace(frame: _pelto_cpp.Frame, subset: collections.abc.Sequence[str] | None = None) -> _pelto_cpp.Frame",
    "normalize_case": "normalize_case(frame: _pelto_cpp.Frame, subset: collections.abc.Sequence[str] | None = None, case_type: str = 'lower') -> _pelto_cpp.Frame",
    "rename_columns": "rename_columns(frame: _pelto_cpp.Frame, mapping: collections.abc.Mapping[str, str]) -> _pelto_cpp.Frame",
    "cast_types": "cast_types(frame: _pelto_cpp.Frame, mapping: collections.abc.Mapping[str, str]) -> _pelto_cpp.Frame",
}


def test_functions_are_registered_in_order_with_their_signatures():
    names = [name for name in vars(pelto) if name in SIGNATURES]
    assert names == list(SIGNATURES)
    for name, signature in SIGNATURES.items():
        assert getattr(pelto, name).__doc__.strip() == signature


def test_defaults_and_keywords(frame):
    assert column_cells(pelto.drop_duplicates(frame), "id") == [1, 2, None]
    assert column_cells(pelto.normalize_case(frame), "name") == [" ann ", "bob", None, " ann "]
    by_keyword = pelto.drop_duplicates(frame=frame, subset=["id"], keep="last")
    assert column_cells(by_keyword, "id") == [2, None, 1]
    assert snapshot(pelto.drop_nulls(frame, ("id", "ok"))) == snapshot(pelto.drop_nulls(frame, ["id", "ok"]))


@pytest.mark.parametrize(
    "call",
    [
        lambda f: pelto.drop_nulls(f, "id"),  # a str is not a list of names
        lambda f: pelto.drop_nulls(f, [1]),
        lambda f: pelto.drop_duplicates(f, keep=None),
        lambda f: pelto.normalize_case(f, case_type=1),
        lambda f: pelto.rename_columns(f, {"id": 1}),
        lambda f: pelto.cast_types(f, ["id"]),
        lambda f: pelto.fill_nulls(f),
        lambda f: pelto.drop_nulls(f, subset=None, extra=1),
    ],
)
def test_arguments_that_do_not_convert_raise_type_error(frame, call):
    before = snapshot(frame)
    with pytest.raises(TypeError, match="incompatible function arguments"):
        call(frame)
    assert snapshot(frame) == before


def test_none_as_frame_raises_an_empty_runtime_error():
    for name in SIGNATURES:
        function = getattr(pelto, name)
        args = (None, {}) if name in ("rename_columns", "cast_types") else (None, 0) if name == "fill_nulls" else (None,)
        with pytest.raises(RuntimeError) as raised:
            function(*args)
        assert str(raised.value) == ""


@pytest.mark.parametrize(
    "call, error, message",
    [
        (lambda f: pelto.drop_nulls(f, ["id", "missing"]), IndexError, "Column not found: missing"),
        (lambda f: pelto.fill_nulls(f, "x", ["nope"]), IndexError, "Column not found: nope"),
        (lambda f: pelto.drop_duplicates(f, ["nope"], "bad"), IndexError, "Column not found: nope"),
        (lambda f: pelto.drop_duplicates(f, keep="First"), ValueError, "keep must be 'first', 'last', or 'none'"),
        (lambda f: pelto.normalize_case(f, ["x"], "bad"), IndexError, "Column not found: x"),
        (lambda f: pelto.normalize_case(f, case_type="TITLE"), ValueError, "case must be 'lower', 'upper', or 'title'"),
        (lambda f: pelto.fill_nulls(f, "abc"), ValueError, "Fill value is incompatible with target column type"),
        (lambda f: pelto.fill_nulls(f, 2**63), RuntimeError, "Unable to cast Python instance of type "),
        (lambda f: pelto.cast_types(f, {"id": "integer"}), ValueError, "Unknown target dtype for column 'id': integer"),
    ],
)
def test_errors_leave_the_input_unchanged(frame, call, error, message):
    before = snapshot(frame)
    with pytest.raises(error) as raised:
        call(frame)
    assert str(raised.value).startswith(message)
    assert snapshot(frame) == before


def test_every_transform_returns_a_new_frame_and_keeps_its_input(frame):
    before = snapshot(frame)
    results = [
        pelto.drop_nulls(frame),
        pelto.fill_nulls(frame, 0, ["id"]),
        pelto.drop_duplicates(frame, keep="none"),
        pelto.strip_whitespace(frame),
        pelto.normalize_case(frame, case_type="title"),
        pelto.rename_columns(frame, {"id": "key"}),
        pelto.cast_types(frame, {"id": "string"}),
    ]
    for result in results:
        assert result is not frame
        result.column_by_index(0).push_null()  # results share no storage with the input
    assert snapshot(frame) == before


@pytest.mark.parametrize(
    "value, expected_id, expected_name",
    [
        (None, [1, 2, None, 1], [" Ann ", "bob", None, " Ann "]),
        (True, [1, 2, 1, 1], [" Ann ", "bob", "true", " Ann "]),
        (7, [1, 2, 7, 1], [" Ann ", "bob", "7", " Ann "]),
        (2.5, [1, 2, 2, 1], [" Ann ", "bob", "2.500000", " Ann "]),
        ("12", [1, 2, 12, 1], [" Ann ", "bob", "12", " Ann "]),
        (np.int64(9), [1, 2, 9, 1], [" Ann ", "bob", "9", " Ann "]),
        (np.uint8(3), [1, 2, 3, 1], [" Ann ", "bob", "3", " Ann "]),
        (np.float64(0.5), [1, 2, 0, 1], [" Ann ", "bob", "0.500000", " Ann "]),
    ],
)
def test_fill_value_conversion(frame, value, expected_id, expected_name):
    result = pelto.fill_nulls(frame, value, ["id", "name"])
    assert column_cells(result, "id") == expected_id
    assert column_cells(result, "name") == expected_name


def test_fill_value_bytes_are_text_bytes():
    frame = make_frame(("s", STRING, [None, "a"]), ("i", INT64, [None]))
    assert column_cells(pelto.fill_nulls(frame, b"x\x00y", ["s"]), "s") == ["x\x00y", "a"]
    assert column_cells(pelto.fill_nulls(frame, bytearray(b"42")), "i") == [42]
    with pytest.raises(ValueError, match="Fill value is incompatible"):
        pelto.fill_nulls(frame, b"4 2")


@pytest.mark.parametrize("value", [[1], decimal.Decimal("1.5"), object(), {"a": 1}, 1j])
def test_fill_value_of_another_type_raises_type_error_naming_it(frame, value):
    before = snapshot(frame)
    with pytest.raises(TypeError, match=type(value).__name__):
        pelto.fill_nulls(frame, value)
    assert snapshot(frame) == before


def test_fill_value_subclasses_follow_their_base():
    class Text(str):
        pass

    class Number(int):
        pass

    frame = make_frame(("i", INT64, [None]), ("b", BOOL, [None]))
    assert column_cells(pelto.fill_nulls(frame, Text("5"), ["i"]), "i") == [5]
    assert column_cells(pelto.fill_nulls(frame, Number(0)), "b") == [False]
    with pytest.raises(TypeError, match="numpy.bool"):
        pelto.fill_nulls(frame, np.True_)  # NumPy bools refuse to be read as integers


def test_null_type_columns_take_only_no_value():
    frame = make_frame(("z", NULL_TYPE, [None, 5]), ("i", INT64, [None, 1]))
    with pytest.raises(ValueError, match="Fill value is incompatible"):
        pelto.fill_nulls(frame, 0)
    filled = pelto.fill_nulls(frame, 0, ["i"])
    assert column_cells(filled, "i") == [0, 1]
    assert column_cells(pelto.cast_types(frame, {"z": "bool"}), "z") == [None, False]


# Columns of different lengths (through add_column or a column reference): the row count is the
# first column's length; drop_nulls and drop_duplicates fail cleanly where a shorter column has
# no cell for a row they read or keep, and the other transforms keep each column's own length.
def test_columns_of_different_lengths():
    frame = make_frame(("a", INT64, [1, 1, 2]), ("b", STRING, ["x", "y"]))
    for call in (pelto.drop_nulls, pelto.drop_duplicates):
        with pytest.raises(IndexError, match="^Column index out of range$"):
            call(frame)
    with pytest.raises(IndexError, match="^Column index out of range$"):
        pelto.drop_nulls(frame, [])  # b is not tested, but row 2 is kept and b has none
    frame.column_by_name("b").push_back("z")  # through a reference: now equal again
    assert column_cells(pelto.drop_duplicates(frame, ["a"]), "b") == ["x", "z"]
    frame.column_by_name("b").push_back("extra")
    assert column_cells(pelto.drop_duplicates(frame, ["a"], "last"), "b") == ["y", "z"]
    assert pelto.strip_whitespace(frame).column_by_name("b").size() == 4
    assert pelto.cast_types(frame, {"b": "int64"}).column_by_name("b").size() == 4
    assert pelto.fill_nulls(frame, "q", ["b"]).column_by_name("b").size() == 4
