"""pelto.to_arrow / from_arrow: round trips through pyarrow, polars, pandas and DuckDB,
lifetime of exported buffers, and the errors of bad inputs."""
import ctypes
import gc
import threading

import _pelto_cpp
import duckdb
import hypothesis
import hypothesis.strategies as st
import pandas as pd
import polars as pl
import pyarrow as pa
import pytest

import pelto
from arrow_support import every_type_frame, snapshot


def through_pyarrow(frame):
    return pelto.from_arrow(pa.table(pelto.to_arrow(frame)))


def through_polars(frame):
    return pelto.from_arrow(pelto.to_polars(frame))


def through_pandas(frame):
    # pandas' own dtypes fold NaN into null; its Arrow-backed dtypes keep both.
    table = pa.table(pelto.to_arrow(frame))
    return pelto.from_arrow(table.to_pandas(types_mapper=pd.ArrowDtype))


def through_duckdb(frame):
    exported = pelto.to_arrow(frame)  # noqa: F841 - DuckDB finds it by name
    return pelto.from_arrow(duckdb.sql("select * from exported"))


def through_record_batch(frame):
    return pelto.from_arrow(pa.record_batch(pelto.to_arrow(frame)))


ROUND_TRIPS = [through_pyarrow, through_polars, through_pandas, through_duckdb,
               through_record_batch]


@pytest.mark.parametrize("round_trip", ROUND_TRIPS)
def test_round_trip_keeps_every_value_null_name_and_type(round_trip):
    frame = every_type_frame()
    assert snapshot(round_trip(frame)) == snapshot(frame)


@pytest.mark.parametrize("round_trip", ROUND_TRIPS)
def test_round_trip_of_empty_frames_and_columns(round_trip):
    empty_columns = _pelto_cpp.Frame()
    for name, dtype in [("s", _pelto_cpp.STRING), ("i", _pelto_cpp.INT64),
                        ("f", _pelto_cpp.FLOAT64), ("b", _pelto_cpp.BOOL)]:
        empty_columns.add_column(_pelto_cpp.Column(name, dtype))
    assert snapshot(round_trip(empty_columns)) == snapshot(empty_columns)
    if round_trip is not through_duckdb:  # SQL needs at least one column
        assert round_trip(_pelto_cpp.Frame()).shape() == (0, 0)


def test_export_types_and_pandas_conveniences():
    frame = every_type_frame()
    schema = pa.schema(pelto.to_arrow(frame))
    assert [str(t) for t in schema.types] == ["int64", "double", "bool", "string", "null", "int64"]
    assert schema.names == frame.column_names()
    df = pelto.to_pandas(frame)
    assert list(df.columns) == frame.column_names()
    assert df["s"].tolist()[0] == "hé"


def test_numeric_columns_are_exported_without_a_copy():
    frame = _pelto_cpp.Frame.from_dict({"x": [1.0, 2.0, 3.0], "k": [1, 2, 3]})
    # The views (and the column objects that exported them) die at once: nothing is registered.
    x_address = frame.column_by_name("x").to_numpy_float().ctypes.data
    k_address = frame.column_by_name("k").to_numpy_int().ctypes.data
    gc.collect()
    table = pa.table(pelto.to_arrow(frame))
    assert table.column("x").chunk(0).buffers()[1].address == x_address
    assert table.column("k").chunk(0).buffers()[1].address == k_address


def test_import_of_chunks_dictionaries_and_narrow_types():
    table = pa.Table.from_batches([
        pa.record_batch({"a": pa.array([1, 2], pa.int8()), "c": pa.array(["x", None]).dictionary_encode(),
                         "v": pa.array(["p", "q"], pa.string_view()), "h": pa.array([1.5, None], pa.float16()),
                         "u": pa.array([7, 8], pa.uint64()), "L": pa.array(["big", "x"], pa.large_string())}),
        pa.record_batch({"a": pa.array([3, None], pa.int8()), "c": pa.array(["y", "x"]).dictionary_encode(),
                         "v": pa.array([None, "a string longer than twelve"], pa.string_view()),
                         "h": pa.array([-0.0, 2.0], pa.float16()), "u": pa.array([9, None], pa.uint64()),
                         "L": pa.array([None, ""], pa.large_string())}),
    ])
    frame = pelto.from_arrow(table.slice(1, 3))
    lists = {name: frame.column_by_name(name).to_python_list() for name in frame.column_names()}
    assert lists == {"a": [2, 3, None], "c": [None, "y", "x"], "v": ["q", None, "a string longer than twelve"],
                     "h": [None, -0.0, 2.0], "u": [8, 9, None], "L": ["x", None, ""]}
    assert frame.dtypes() == {"a": "int64", "c": "string", "v": "string", "h": "float64", "u": "int64",
                              "L": "string"}
    polars_categorical = pl.DataFrame({"c": ["a", None, "b"]}, schema={"c": pl.Categorical})
    assert pelto.from_arrow(polars_categorical).column_by_index(0).to_python_list() == ["a", None, "b"]


@pytest.mark.parametrize(("array", "arrow_type"), [
    (pa.array([0], pa.timestamp("us", tz="UTC")), "timestamp[us, tz=UTC] (format 'tsu:UTC')"),
    (pa.array([0], pa.date32()), "date32 (format 'tdD')"),
    (pa.array([1], pa.decimal128(10, 2)), "decimal128 (format 'd:10,2')"),
    (pa.array([2**64 - 1], pa.uint64()), None),
])
def test_types_without_a_lossless_match_are_refused_or_read_as_text(array, arrow_type):
    table = pa.table({"when": array})
    with pytest.raises(TypeError) as error:
        pelto.from_arrow(table)
    message = str(error.value)
    assert message.startswith("Column 'when' ")
    assert arrow_type is None or arrow_type in message
    assert "as_text=True" in message
    text = pelto.from_arrow(table, as_text=True).column_by_index(0).to_python_list()
    assert text == [pa.compute.cast(array, pa.string())[0].as_py()] or text == ["0.01"]


def test_nested_types_are_refused_even_as_text():
    table = pa.table({"l": pa.array([[1, 2]])})
    with pytest.raises(TypeError, match="Column 'l' has Arrow type nested"):
        pelto.from_arrow(table, as_text=True)


def test_bad_inputs_raise_clear_errors():
    with pytest.raises(TypeError, match="from_arrow expects an object"):
        pelto.from_arrow([1, 2])
    with pytest.raises(TypeError, match="to_arrow expects a pelto.Table or a _pelto_cpp.Frame"):
        pelto.to_arrow({"a": [1]})
    with pytest.raises(TypeError, match="must be a table"):
        pelto.from_arrow(pa.array([1, 2]))

    unequal = _pelto_cpp.Frame.from_dict({"a": [1, 2], "b": [1, 2]})
    unequal.column_by_name("b").push_back(3)
    with pytest.raises(ValueError, match="column 'b' has 3 rows, column 'a' has 2"):
        pa.table(pelto.to_arrow(unequal))

    bad_text = _pelto_cpp.Column("city", _pelto_cpp.STRING)
    bad_text.push_back(b"\xff")
    frame = _pelto_cpp.Frame()
    frame.add_column(bad_text)
    for consumer in (pa.table, pl.DataFrame, pa.schema):
        with pytest.raises(ValueError, match="column 'city': the text in row 0 is not valid UTF-8"):
            consumer(pelto.to_arrow(frame)) if consumer is not pa.schema else pa.table(pelto.to_arrow(frame))
    bad_name = _pelto_cpp.Frame()
    bad_name.add_column(_pelto_cpp.Column(b"\xc3", _pelto_cpp.INT64))
    with pytest.raises(ValueError, match="position 0: its name is not valid UTF-8"):
        pa.schema(pelto.to_arrow(bad_name))


def test_frame_changed_after_its_stream_was_made_does_not_tear_it():
    frame = _pelto_cpp.Frame.from_dict({"s": ["a", "b"]})
    reader = pa.RecordBatchReader.from_stream(pelto.to_arrow(frame))
    frame.column_by_name("s").push_back("c")  # text is copied: allowed, and not seen
    frame.add_column(_pelto_cpp.Column("new", _pelto_cpp.INT64))
    assert reader.read_all().to_pydict() == {"s": ["a", "b"]}


def test_export_keeps_its_data_alive_and_appends_do_not_reach_it():
    frame = _pelto_cpp.Frame.from_dict({"x": [1.5, 2.5], "s": ["a", "b"]})
    column = frame.column_by_name("x")
    table = pa.table(pelto.to_arrow(frame))
    column.push_back(3.5)  # the column gets storage of its own; the table keeps what it read
    column.to_numpy_float()[0] = -1.0
    del frame, column
    gc.collect()
    assert table.column("x").to_pylist() == [1.5, 2.5]
    assert table.column("s").to_pylist() == ["a", "b"]


def test_columns_with_live_views_are_copied_for_the_export():
    # Writes through a view must not reach a consumer's data, before or after the export.
    frame = _pelto_cpp.Frame.from_dict({"x": [1.0, 2.0, 3.0]})
    view = frame.column_by_name("x").to_numpy_float()
    table = pa.table(pelto.to_arrow(frame))
    view[0] = 9.0
    assert table.column("x").to_pylist() == [1.0, 2.0, 3.0]
    later = pa.table(pelto.to_arrow(frame))
    view[1] = 8.0
    assert later.column("x").to_pylist() == [9.0, 2.0, 3.0]


class ArrowArrayStream(ctypes.Structure):
    _fields_ = [(name, ctypes.c_void_p) for name in
                ("get_schema", "get_next", "get_last_error", "release", "private_data")]


class ArrowArray(ctypes.Structure):
    _fields_ = [(name, ctypes.c_int64) for name in
                ("length", "null_count", "offset", "n_buffers", "n_children")] + [
               (name, ctypes.c_void_p) for name in
                ("buffers", "children", "dictionary", "release", "private_data")]


def test_release_from_another_thread_without_the_interpreter_lock():
    frame = _pelto_cpp.Frame.from_dict({"k": [1, 2, 3]})
    capsule = pelto.to_arrow(frame).__arrow_c_stream__()
    get_pointer = ctypes.pythonapi.PyCapsule_GetPointer
    get_pointer.restype = ctypes.c_void_p
    get_pointer.argtypes = [ctypes.py_object, ctypes.c_char_p]
    address = get_pointer(capsule, b"arrow_array_stream")
    stream = ArrowArrayStream.from_address(address)
    batch = ArrowArray()
    # Foreign calls through ctypes function types run without the interpreter lock.
    get_next = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)(stream.get_next)
    assert get_next(address, ctypes.addressof(batch)) == 0
    del stream, capsule
    gc.collect()
    del frame  # the batch alone keeps the data alive now
    release = ctypes.CFUNCTYPE(None, ctypes.c_void_p)(batch.release)
    worker = threading.Thread(target=release, args=(ctypes.addressof(batch),))
    worker.start()
    worker.join()
    assert batch.release is None


def test_appends_work_while_a_consumer_on_another_thread_holds_and_releases_the_data():
    frame = _pelto_cpp.Frame.from_dict({"k": [1, 2, 3]})
    column = frame.column_by_name("k")
    holder = [pl.DataFrame(pelto.to_arrow(frame))]
    column.push_back(4)
    assert holder[0]["k"].to_list() == [1, 2, 3]
    worker = threading.Thread(target=holder.clear)
    worker.start()
    worker.join()
    gc.collect()
    column.push_back(5)
    assert column.to_python_list() == [1, 2, 3, 4, 5]


@hypothesis.settings(derandomize=True, max_examples=60, deadline=None)
@hypothesis.given(st.data())
def test_random_frames_survive_the_round_trip(data):
    rows = data.draw(st.integers(0, 40))
    values = {
        _pelto_cpp.INT64: st.integers(-(2**63), 2**63 - 1),
        _pelto_cpp.FLOAT64: st.floats(allow_nan=True, allow_infinity=True),
        _pelto_cpp.BOOL: st.booleans(),
        _pelto_cpp.STRING: st.text(),
    }
    frame = _pelto_cpp.Frame()
    for index in range(data.draw(st.integers(0, 5))):
        dtype = data.draw(st.sampled_from(list(values)))
        column = _pelto_cpp.Column(f"c{index}", dtype)
        for cell in data.draw(st.lists(st.none() | values[dtype], min_size=rows, max_size=rows)):
            column.push_back(cell)
        frame.add_column(column)
    round_trip = data.draw(st.sampled_from([through_pyarrow, through_polars]))
    assert snapshot(round_trip(frame)) == snapshot(frame)
