"""pelto._native.TableData: frames in and out, row selection, and Arrow exchange with text as
string_view (in place) or large_string (for pandas), imported back without copying bytes."""
import gc
import random
import threading

import _pelto_cpp
import numpy as np
import pandas as pd
import polars as pl
import pyarrow as pa
import pytest

from arrow_support import every_type_frame, snapshot
from pelto._native import TableData


def text_frame(rows, seed):
    """Texts of 2-3, 6-12 and 20-30 bytes with nulls, and numbers beside them."""
    chooser = random.Random(seed)
    def text(low, high):
        return None if chooser.random() < 0.1 else "é" * chooser.randint(low // 2, high // 2)
    return _pelto_cpp.Frame.from_dict({
        "code": [text(2, 3) for _ in range(rows)],
        "id": [text(6, 12) for _ in range(rows)],
        "name": [text(20, 30) for _ in range(rows)],
        "n": [chooser.randint(-5, 5) for _ in range(rows)],
    })


FRAMES = [every_type_frame(), text_frame(300, 1), _pelto_cpp.Frame()]


@pytest.mark.parametrize("frame", FRAMES)
def test_frame_round_trip(frame):
    table = TableData.from_frame(frame)
    assert table.shape == (frame.num_rows(), frame.num_cols())
    assert table.column_names == frame.column_names()
    assert snapshot(table.to_frame()) == snapshot(frame)


@pytest.mark.parametrize("frame", FRAMES)
def test_export_to_pyarrow_and_polars_equals_the_frame(frame):
    table = TableData.from_frame(frame)
    expected = pa.table(_pelto_cpp_export(frame))
    arrow = pa.table(table)
    for field in arrow.schema:
        if pa.types.is_string(expected.schema.field(field.name).type):
            assert field.type == pa.string_view()
    assert cells(arrow) == cells(expected)
    assert cells(pl.DataFrame(table).to_arrow()) == cells(expected)


def cells(arrow):
    """Every column's values, floats as their repr so NaN and -0.0 compare as themselves."""
    return {name: [repr(v) if isinstance(v, float) else v for v in arrow.column(name).to_pylist()]
            for name in arrow.column_names}


def _pelto_cpp_export(frame):
    import pelto._native as native

    class Exported:
        def __arrow_c_stream__(self, requested_schema=None):
            return native.export_stream(frame)
    return Exported()


@pytest.mark.parametrize("frame", FRAMES)
def test_large_string_export_for_pandas(frame):
    table = TableData.from_frame(frame)
    arrow = pa.table(table.to_arrow_large_string())
    assert all(not pa.types.is_string_view(field.type) for field in arrow.schema)
    assert [pa.types.is_large_string(f.type) for f in arrow.schema] == [
        kind == "string" for kind in table.logical_types]
    assert arrow.to_pandas().equals(pa.table(table).cast(arrow.schema).to_pandas())
    assert snapshot(TableData.from_arrow(table.to_arrow_large_string()).to_frame()) == snapshot(frame)


@pytest.mark.parametrize("text_type", [pa.string(), pa.large_string(), pa.string_view()])
def test_import_adopts_every_text_layout_with_offsets_and_chunks(text_type):
    values = ["short", None, "a text well past twelve bytes", "", "日本語のテキストです"] * 40
    column = pa.chunked_array([pa.array(values[:77], text_type), pa.array(values[77:], text_type)])
    arrow = pa.table({"t": column, "k": pa.array(range(len(values)))}).slice(3, 150)
    table = TableData.from_arrow(arrow)
    assert table.logical_types == ["string", "int64"]
    assert table.to_frame().column_by_name("t").to_python_list() == values[3:153]
    assert pa.table(table).column("t").to_pylist() == values[3:153]


def test_import_decodes_dictionary_text():
    arrow = pa.table({"t": pa.array(["b", None, "a text past twelve bytes", "b"]).dictionary_encode()})
    table = TableData.from_arrow(arrow)
    assert table.logical_types == ["string"]
    assert pa.table(table).column("t").to_pylist() == ["b", None, "a text past twelve bytes", "b"]


def test_import_from_polars_keeps_the_text():
    frame = pl.DataFrame({"t": ["x", None, "a text past twelve bytes"], "f": [1.5, None, 2.0]})
    table = TableData.from_arrow(frame)
    assert table.to_frame().column_by_name("t").to_python_list() == ["x", None, "a text past twelve bytes"]
    assert pl.DataFrame(table).equals(frame)


def test_import_checks_utf8_where_text_enters():
    offsets = pa.array([0, 2, 4], pa.int32()).buffers()[1]
    invalid = pa.Array.from_buffers(pa.string(), 2, [None, offsets, pa.py_buffer(b"ok\xff\xfe")])
    with pytest.raises(ValueError, match="Column 't': the text in row 1 is not valid UTF-8"):
        TableData.from_arrow(pa.table({"t": invalid}))


def test_logical_types_travel_with_the_table():
    frame = _pelto_cpp.Frame.from_dict({"d": [19000, None], "t": [0, 1_000_000], "x": [1, 2]})
    table = TableData.from_frame(frame, ["date", "timestamp[UTC]", None])
    assert table.logical_types == ["date", "timestamp[UTC]", "int64"]
    arrow = pa.table(table)
    assert arrow.schema.field("d").type == pa.date32()
    assert arrow.schema.field("t").type == pa.timestamp("us", tz="UTC")
    assert TableData.from_arrow(arrow).logical_types == table.logical_types


def test_row_selection_matches_pyarrow():
    frame = text_frame(500, 2)
    table = TableData.from_frame(frame)
    # pyarrow's take and filter have no string_view kernels: both sides go as large_string.
    def arrow(selected):
        return pa.table(selected.to_arrow_large_string())
    reference = arrow(table)
    chooser = np.random.default_rng(3)
    rows = chooser.integers(0, 500, 800)
    mask = chooser.random(500) < 0.5
    assert arrow(table.take(rows)).equals(reference.take(rows))
    assert arrow(table.take(list(rows[:5]))).equals(reference.take(rows[:5]))
    assert arrow(table.take([])).equals(reference.slice(0, 0))
    assert arrow(table.filter(mask)).equals(reference.filter(mask))
    assert arrow(table.filter(list(mask))).equals(reference.filter(mask))
    assert arrow(table.head(7)).equals(reference.slice(0, 7))
    assert arrow(table.slice(490, 900)).equals(reference.slice(490))


@pytest.mark.parametrize("call, error, message", [
    (lambda t: t.take([0, 5]), IndexError, "Row 5 is out of range for a table of 5 rows"),
    (lambda t: t.take([-1]), IndexError, "Row -1 is out of range"),
    (lambda t: t.take([1.5]), TypeError, "rows must be a list or array of integers"),
    (lambda t: t.take(np.array([True])), TypeError, "rows must be a list or array of integers"),
    (lambda t: t.filter([True]), ValueError, "filter mask has 1 values for a table of 5 rows"),
    (lambda t: t.filter([1, 0, 1, 0, 1]), TypeError, "filter mask must be a list or array of bools"),
    (lambda t: TableData.from_arrow(42), TypeError, "from_arrow expects an object"),
])
def test_errors_name_the_problem(call, error, message):
    table = TableData.from_frame(text_frame(5, 4))
    with pytest.raises(error, match=message):
        call(table)


def test_exported_text_outlives_the_table_and_releases_on_another_thread():
    table = TableData.from_frame(text_frame(1000, 5))
    expected = pa.table(table).to_pylist()
    capsule = table.__arrow_c_stream__()
    del table
    gc.collect()
    results = []

    def consume():
        reader = pa.RecordBatchReader._import_from_c_capsule(capsule)
        results.append(reader.read_all().to_pylist())
    worker = threading.Thread(target=consume)
    worker.start()
    worker.join()
    assert results == [expected]

    arrow = pa.table(TableData.from_frame(text_frame(1000, 5)))
    gc.collect()
    worker = threading.Thread(target=lambda: arrow.column(0).to_pylist())
    worker.start()
    worker.join()
    assert arrow.to_pylist() == expected


def test_imported_buffers_stay_alive_after_the_producer_is_gone():
    arrow = pa.table({"t": pa.array(["a text past twelve bytes"] * 100, pa.large_string())})
    table = TableData.from_arrow(arrow)
    del arrow
    gc.collect()
    assert pa.table(table).column("t").to_pylist() == ["a text past twelve bytes"] * 100
