"""Date and timestamp columns (int64 storage plus a kind) through Arrow: pyarrow, pandas and
polars see real date32 / timestamp[us] columns, and their dates and timestamps come back with
their kinds."""
import datetime as dt

import pandas as pd
import polars as pl
import pyarrow as pa
import pytest

import _pelto_cpp
from pelto import _native

DAYS = [19372, None, -719162, 2932896]  # 2023-01-15, null, 0001-01-01, 9999-12-31
MICROS = [0, -1, None, 1_673_758_800_123_456]
KINDS = ["date", "timestamp", "timestamp[UTC]", None]  # by position: d, t, u, n


class Exported:
    def __init__(self, frame, logical):
        self.frame, self.logical = frame, logical

    def __arrow_c_stream__(self, requested_schema=None):
        return _native.export_stream(self.frame, self.logical)

    def __arrow_c_array__(self, requested_schema=None):
        return _native.export_array(self.frame, self.logical)


def temporal_frame():
    return _pelto_cpp.Frame.from_dict({"d": DAYS, "t": MICROS, "u": MICROS, "n": [1, 2, 3, 4]})


def python_values():
    epoch = dt.datetime(1970, 1, 1)
    dates = [None if d is None else dt.date(1970, 1, 1) + dt.timedelta(days=d) for d in DAYS]
    stamps = [None if m is None else epoch + dt.timedelta(microseconds=m) for m in MICROS]
    return dates, stamps


def test_pyarrow_reads_date32_and_timestamp_us():
    table = pa.table(Exported(temporal_frame(), KINDS))
    assert table.schema.field("d").type == pa.date32()
    assert table.schema.field("t").type == pa.timestamp("us")
    assert table.schema.field("u").type == pa.timestamp("us", tz="UTC")
    assert table.schema.field("n").type == pa.int64()
    dates, stamps = python_values()
    assert table.column("d").to_pylist() == dates
    assert table.column("t").to_pylist() == stamps
    assert [v if v is None else v.replace(tzinfo=None) for v in table.column("u").to_pylist()] == stamps


@pytest.mark.parametrize("consumer", ["pyarrow", "pandas", "polars", "batch"])
def test_round_trip_keeps_values_and_kinds(consumer):
    exported = Exported(temporal_frame(), KINDS)
    if consumer == "pyarrow":
        back = pa.table(exported)
    elif consumer == "pandas":
        back = pa.table(exported).to_pandas(types_mapper=pd.ArrowDtype)
    elif consumer == "polars":
        back = pl.DataFrame(exported)
    else:
        back = pa.record_batch(exported)
    if hasattr(back, "__arrow_c_stream__"):
        imported = _native.import_stream_typed(back.__arrow_c_stream__())
    else:
        imported = _native.import_array_typed(*back.__arrow_c_array__())
    assert imported.logical == KINDS
    for name, values in (("d", DAYS), ("t", MICROS), ("u", MICROS), ("n", [1, 2, 3, 4])):
        assert imported.frame.column_by_name(name).to_python_list() == values


@pytest.mark.parametrize("arrow_type, raw, expected, kind", [
    (pa.date64(), [86_400_000, -1], [1, -1], "date"),
    (pa.timestamp("s"), [1, -1], [1_000_000, -1_000_000], "timestamp"),
    (pa.timestamp("ms", tz="Europe/Paris"), [1, -1], [1000, -1000], "timestamp[UTC]"),
    (pa.timestamp("ns"), [1_999, -1], [1, -1], "timestamp"),
])
def test_other_units_import_as_days_or_microseconds(arrow_type, raw, expected, kind):
    table = pa.table({"x": pa.array(raw, pa.int64()).cast(arrow_type)})
    imported = _native.import_stream_typed(table.__arrow_c_stream__())
    assert imported.frame.column_by_name("x").to_python_list() == expected
    assert imported.logical == [kind]


def test_seconds_beyond_the_microsecond_range_are_refused():
    table = pa.table({"x": pa.array([2**62, None], pa.timestamp("s"))})
    with pytest.raises(TypeError, match="beyond the range"):
        _native.import_stream_typed(table.__arrow_c_stream__())


def test_plain_import_and_export_are_unchanged():
    table = pa.table({"d": pa.array([dt.date(2023, 1, 15)])})
    with pytest.raises(TypeError):
        _native.import_stream(table.__arrow_c_stream__())
    assert _native.import_stream(table.__arrow_c_stream__(), True).column_by_name("d").to_python_list() == ["2023-01-15"]
    assert pa.table(Exported(temporal_frame(), [])).schema.field("d").type == pa.int64()


def test_logical_argument_errors():
    frame = _pelto_cpp.Frame.from_dict({"d": [1], "s": ["x"], "big": [2**40]})
    with pytest.raises(ValueError, match="logical gives 1 kinds for 3 columns"):
        _native.export_schema(frame, ["date"])
    with pytest.raises(ValueError, match="unknown kind 'day' for column 'd'"):
        _native.export_schema(frame, ["day", None, None])
    with pytest.raises(ValueError, match="not int64"):
        _native.export_schema(frame, [None, "date", None])
    with pytest.raises(ValueError, match="outside the range of date32"):
        pa.table(Exported(frame, [None, None, "date"]))


def test_repeated_names_keep_their_own_kinds():
    frame = _pelto_cpp.Frame()
    for name, values in (("d", [19372]), ("d", ["x"])):
        frame.add_column(_pelto_cpp.Frame.from_dict({name: values}).column_by_index(0))
    table = pa.table(Exported(frame, ["date", None]))
    assert table.schema.types == [pa.date32(), pa.string()]
    assert _native.import_stream_typed(table.__arrow_c_stream__()).logical == ["date", None]
    assert _native.format_temporal(frame, ["date", None]).column_by_index(1).to_python_list() == ["x"]


def test_pandas_datetime_columns_import_with_their_kinds():
    df = pd.DataFrame({"t": pd.to_datetime(["2023-01-15 05:00:00.000001", None]),
                       "u": pd.to_datetime(["2023-01-15 06:00", None]).tz_localize("Europe/Paris")})
    imported = _native.import_stream_typed(df.__arrow_c_stream__())
    assert imported.logical == ["timestamp", "timestamp[UTC]"]
    base = 19372 * 86_400_000_000
    assert imported.frame.column_by_name("t").to_python_list() == [base + 5 * 3_600_000_000 + 1, None]
    assert imported.frame.column_by_name("u").to_python_list() == [base + 5 * 3_600_000_000, None]
