import gc
import weakref

import pytest

from _pelto_cpp import Column, DType, Frame


def int_column(name, *values):
    column = Column(name, DType.INT64)
    for value in values:
        column.push_back(value)
    return column


def test_new_frame_is_empty():
    frame = Frame()
    assert frame.shape() == (0, 0)
    assert frame.column_names() == [] and frame.dtypes() == {}
    assert not frame.has_column("a") and not frame.has_column("")


def test_columns_keep_insertion_order_and_names_resolve_to_the_last():
    frame = Frame()
    frame.add_column(Column("b", DType.STRING))
    frame.add_column(int_column("a", 1))
    frame.add_column(Column("b", DType.BOOL))
    assert frame.column_names() == ["b", "a", "b"]
    assert frame.dtypes() == {"b": "bool", "a": "int64"}
    assert frame.column_by_name("b").dtype() == DType.BOOL
    assert frame.column_by_index(0).dtype() == DType.STRING
    assert frame.has_column(b"a") and frame.has_column(bytearray(b"a"))
    assert frame.shape() == (0, 3)  # rows come from the first column


def test_lookup_errors():
    frame = Frame()
    frame.add_column(int_column("a", 1))
    with pytest.raises(TypeError):
        frame.column_by_index(-1)
    with pytest.raises(TypeError):
        frame.column_by_index(0.0)
    with pytest.raises(IndexError, match="^Column index out of range$"):
        frame.column_by_index(1)
    with pytest.raises(IndexError, match="^Column not found: missing$"):
        frame.column_by_name("missing")
    with pytest.raises(TypeError):
        frame.column_by_name(name="a")
    with pytest.raises(TypeError):
        frame.add_column("a")


def test_lookups_reach_the_stored_column():
    frame = Frame()
    frame.add_column(int_column("a", 1))
    by_name, by_index = frame.column_by_name("a"), frame.column_by_index(0)
    by_name.push_back(2)
    assert by_index.at(1) == 2 and frame.num_rows() == 2


def test_add_column_stores_a_copy():
    source = int_column("a", 1)
    first, second = Frame(), Frame()
    first.add_column(source)
    second.add_column(source)
    source.push_back(2)
    first.column_by_index(0).push_back(3)
    assert [f.num_rows() for f in (first, second)] == [2, 1]
    assert source.size() == 2


def test_column_reference_keeps_the_frame_alive():
    frame = Frame()
    frame.add_column(int_column("a", 1, 2))
    column = frame.column_by_name("a")
    watcher = weakref.ref(frame)
    del frame
    gc.collect()
    assert watcher() is not None
    assert column.to_python_list() == [1, 2]
    del column
    gc.collect()
    assert watcher() is None


def test_column_reference_survives_frame_growth():
    frame = Frame()
    frame.add_column(int_column("a", 1))
    column = frame.column_by_index(0)
    for i in range(200):  # the frame's column list reallocates many times
        frame.add_column(int_column(f"c{i}", i))
    column.push_back(5)
    assert column.to_python_list() == [1, 5]
    assert frame.column_by_name("a").to_python_list() == [1, 5]
    frame.add_column(column)  # a copy of a column of the same frame
    assert frame.column_by_index(201).to_python_list() == [1, 5]


def test_clone_is_independent():
    frame = Frame()
    frame.add_column(int_column("a", 1))
    frame.add_column(int_column("a", 2))
    copy = frame.clone()
    copy.column_by_index(0).push_back(9)
    frame.column_by_index(1).push_null()
    assert frame.column_by_index(0).to_python_list() == [1]
    assert copy.column_by_index(1).to_python_list() == [2]
    assert copy.column_by_name("a").to_python_list() == [2]


def test_invalid_utf8_names():
    frame = Frame()
    frame.add_column(Column(b"\xff", DType.INT64))
    assert frame.has_column(b"\xff")
    with pytest.raises(UnicodeDecodeError):
        frame.column_names()
    with pytest.raises(UnicodeDecodeError):
        frame.dtypes()
    assert frame.num_cols() == 1


def test_memory_usage_sums_the_columns():
    frame = Frame()
    column = int_column("a", *range(100))
    frame.add_column(column)
    assert frame.memory_usage() > frame.column_by_index(0).memory_usage()
