"""Frames that share column storage behave as independent frames: writes through NumPy views,
appends through column references and dropped frames never show in another frame."""
import gc

import pytest

import _pelto_cpp as pelto
from _pelto_cpp import BOOL, FLOAT64, INT64, STRING
from clean_support import make_frame, snapshot


def sample():
    return make_frame(("i", INT64, [1, None, 3]), ("f", FLOAT64, [1.5, 2.5, None]),
                      ("s", STRING, [" Ab ", None, "c"]), ("b", BOOL, [True, None, False]))


# Each result shares the columns i and f with its input (nothing in them changes).
DERIVED = {
    "clone": lambda f: f.clone(),
    "rename_columns": lambda f: pelto.rename_columns(f, {"s": "name"}),
    "cast_types same type": lambda f: pelto.cast_types(f, {"i": "int64", "f": "float64"}),
    "cast_types other column": lambda f: pelto.cast_types(f, {"b": "string"}),
    "fill_nulls other column": lambda f: pelto.fill_nulls(f, "x", ["s"]),
    "fill_nulls no value": lambda f: pelto.fill_nulls(f, None),
    "strip_whitespace": lambda f: pelto.strip_whitespace(f),
    "normalize_case": lambda f: pelto.normalize_case(f, case_type="upper"),
    "drop_nulls of no row": lambda f: pelto.drop_nulls(f, []),
    "drop_duplicates of no row": lambda f: pelto.drop_duplicates(f),
}


def add_column_copy(frame):
    copy = pelto.Frame()
    for i in range(frame.num_cols()):
        copy.add_column(frame.column_by_index(i))
    return copy


DERIVED["add_column"] = add_column_copy


def sharing_pair(derive, change_result):
    """(the frame to change, the other one, a snapshot of the other) of a derived pair."""
    source = sample()
    result = derive(source)
    changed, other = (result, source) if change_result else (source, result)
    return changed, other, snapshot(other)


@pytest.mark.parametrize("derive", DERIVED.values(), ids=DERIVED.keys())
@pytest.mark.parametrize("write_to_result", [False, True])
def test_a_write_through_a_view_changes_only_the_exporting_frame(derive, write_to_result):
    writer, other, before = sharing_pair(derive, write_to_result)
    floats = writer.column_by_name("f").to_numpy_float()
    ints = writer.column_by_name("i").to_numpy_int()
    floats[0], ints[2] = 9.5, 30
    assert snapshot(other) == before
    assert writer.column_by_name("f").at(0) == 9.5 and writer.column_by_name("i").at(2) == 30


@pytest.mark.parametrize("derive", DERIVED.values(), ids=DERIVED.keys())
@pytest.mark.parametrize("append_to_result", [False, True])
def test_an_append_to_either_side_leaves_the_other_as_it_was(derive, append_to_result):
    appender, other, before = sharing_pair(derive, append_to_result)
    for name, value in (("i", 4), ("f", None), ("s", "d"), ("b", True)):
        if appender.has_column(name):
            appender.column_by_name(name).push_back(value)
    assert snapshot(other) == before
    assert appender.column_by_name("i").to_python_list() == [1, None, 3, 4]


@pytest.mark.parametrize("survivor", range(3))
def test_a_column_shared_by_three_frames_survives_any_two_dropped(survivor):
    frames = [sample()]
    frames.append(pelto.rename_columns(frames[0], {"s": "name"}))
    frames.append(pelto.cast_types(frames[1], {"b": "string"}))
    kept_view = frames[survivor].column_by_name("f").to_numpy_float()  # a view outlives them too
    expected = snapshot(frames[survivor])
    kept = frames[survivor]
    del frames
    gc.collect()
    assert snapshot(kept) == expected
    assert kept_view.tolist() == [1.5, 2.5, 0.0]


@pytest.mark.parametrize("derive", DERIVED.values(), ids=DERIVED.keys())
def test_views_stay_correct_after_transforms_of_their_frame(derive):
    source = sample()
    view = source.column_by_name("i").to_numpy_int()
    result = derive(source)  # copies the viewed column rather than sharing it
    view[0] = 100
    assert source.column_by_name("i").at(0) == 100
    assert result.column_by_name("i").to_python_list() == [1, None, 3]
    result.column_by_name("i").to_numpy_int()[0] = -1
    assert view.tolist() == [100, 0, 3]
    # Appends to the viewed column are refused while the view lives; the result is free.
    with pytest.raises(RuntimeError, match="^Cannot append"):
        source.column_by_name("i").push_back(1)
    result.column_by_name("i").push_back(5)
    assert view.tolist() == [100, 0, 3]


def test_memory_usage_counts_shared_storage_in_every_frame():
    source = sample()
    assert pelto.rename_columns(source, {}).memory_usage() == source.memory_usage()
