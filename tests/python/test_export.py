import gc
import math
import weakref

import numpy as np
import pytest

from _pelto_cpp import Column, DType, Frame
from column_support import column_of

APPEND_REFUSED = "^Cannot append to a column while views of its values are exported$"


def test_float_view_is_zero_copy_and_writable():
    column = column_of(DType.FLOAT64, 1.5, None, 2.5)
    view = column.to_numpy_float()
    assert view.dtype == np.float64 and view.tolist() == [1.5, 0.0, 2.5]
    assert view.base is column and view.flags.writeable and not view.flags.owndata
    view[0] = 9.0
    assert column.at(0) == 9.0
    assert column.get_null_mask().tolist() == [False, True, False]
    assert column.to_python_list() == [9.0, None, 2.5]


def test_int_view():
    column = column_of(DType.INT64, 1, None, -3)
    view = column.to_numpy_int()
    assert view.dtype == np.int64 and view.tolist() == [1, 0, -3] and view.base is column
    view[2] = 7
    assert column.at(2) == 7


@pytest.mark.parametrize(
    "dtype, method, message",
    [
        (DType.INT64, "to_numpy_float", "Not a FLOAT64 column"),
        (DType.FLOAT64, "to_numpy_int", "Not an INT64 column"),
        (DType.STRING, "to_numpy_bool", "Not a BOOL column"),
    ],
)
def test_type_mismatch(dtype, method, message):
    with pytest.raises(RuntimeError, match=f"^{message}$"):
        getattr(column_of(dtype, 1), method)()


def test_receiver_must_be_a_column():
    with pytest.raises(RuntimeError, match="^Unable to cast Python instance of type "):
        Column.to_numpy_float(object())
    with pytest.raises(TypeError):
        Column.get_null_mask(object())


def test_bool_export_is_a_copy():
    column = column_of(DType.BOOL, True, None, False)
    array = column.to_numpy_bool()
    assert array.dtype == np.bool_ and array.tolist() == [True, False, False]
    array[1] = True
    assert column.to_python_list() == [True, None, False]


def test_empty_and_null_type_columns():
    for dtype, method in ((DType.FLOAT64, "to_numpy_float"), (DType.INT64, "to_numpy_int")):
        empty = Column("e", dtype)
        assert getattr(empty, method)().shape == (0,)
        empty.push_back(1)  # an empty export views nothing, so appends stay possible
    assert Column("e", DType.STRING).get_null_mask().shape == (0,)
    nulls = Column("n", DType.NULL_TYPE)
    for _ in range(3):
        nulls.push_null()
    assert nulls.get_null_mask().tolist() == [True] * 3
    assert nulls.to_python_list() == [None] * 3


def test_python_list_of_each_type():
    assert column_of(DType.STRING, "a", None, "é").to_python_list() == ["a", None, "é"]
    assert column_of(DType.INT64, 2**62).to_python_list() == [2**62]
    nan = column_of(DType.FLOAT64, math.nan).to_python_list()[0]
    assert math.isnan(nan)
    with pytest.raises(UnicodeDecodeError):
        column_of(DType.STRING, b"\xfe").to_python_list()


class TestAppendsWhileViewsExist:
    """A column whose values are viewed refuses appends until the Column object that exported
    the view, and with it every view, is gone; the column and the views never disagree."""

    def test_appends_are_refused_through_every_reference(self):
        frame = Frame.from_dict({"x": [1.0, 2.0]})
        column = frame.column_by_name("x")
        view = column.to_numpy_float()
        other = frame.column_by_index(0)
        for target in (column, other):
            for append in (lambda: target.push_back(3.0), target.push_null):
                with pytest.raises(RuntimeError, match=APPEND_REFUSED):
                    append()
        assert frame.num_rows() == 2 and view.tolist() == [1.0, 2.0]

    def test_appends_resume_once_the_exporter_is_gone(self):
        frame = Frame.from_dict({"x": [1, 2]})
        view = frame.column_by_name("x").to_numpy_int()
        del view
        gc.collect()
        frame.column_by_name("x").push_back(3)
        assert frame.column_by_name("x").to_python_list() == [1, 2, 3]

    def test_slices_keep_the_guard(self):
        column = column_of(DType.FLOAT64, 1.0, 2.0, 3.0)
        tail = column.to_numpy_float()[1:]
        with pytest.raises(RuntimeError, match=APPEND_REFUSED):
            column.push_back(4.0)
        tail[0] = 8.0
        assert column.at(1) == 8.0

    def test_copies_of_a_viewed_column_are_free(self):
        frame = Frame.from_dict({"x": [1.0]})
        column = frame.column_by_name("x")
        view = column.to_numpy_float()
        clone = frame.clone()
        clone.column_by_name("x").push_back(2.0)
        other = Frame()
        other.add_column(column)
        other.column_by_index(0).push_back(5.0)
        assert view.tolist() == [1.0]

    def test_view_survives_frame_growth_and_dropped_references(self):
        frame = Frame.from_dict({"x": list(range(1000))})
        view = frame.column_by_name("x").to_numpy_int()
        watcher = weakref.ref(frame)
        for i in range(100):
            frame.add_column(Column(f"c{i}", DType.INT64))
        del frame
        gc.collect()
        assert watcher() is not None  # the view keeps its column object and the frame alive
        assert int(view.sum()) == sum(range(1000))
        view[:] = 1
        assert int(view.sum()) == 1000
        del view
        gc.collect()
        assert watcher() is None
