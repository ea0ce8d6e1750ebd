"""pelto.Table exchange: dates and timestamps as real Arrow, pandas, polars and Parquet
columns and back, CSV as ISO 8601 text, and the package's functions taking Tables."""
import datetime as dt

import pandas as pd
import polars as pl
import pyarrow as pa
import pyarrow.parquet as pq
import pytest

import pelto
from pelto import Table

UTC = dt.timezone.utc


@pytest.fixture
def events():
    return Table.from_dict({
        "id": [1, 2, None],
        "day": [dt.date(1969, 12, 31), None, dt.date(2100, 2, 28)],
        "at": [dt.datetime(2023, 1, 15, 5, 0, 0, 123456), dt.datetime(1900, 3, 1), None],
        "at_utc": [None, dt.datetime(2023, 1, 1, tzinfo=UTC),
                   dt.datetime(2022, 12, 31, 23, 59, tzinfo=UTC)],
        "name": ["a", None, "ü"],
    })


def rows(table):
    return {name: table.to_list(name) for name in table.columns}


def test_arrow_types_and_back(events):
    arrow = pa.table(events)  # through __arrow_c_stream__
    assert arrow.schema.types == [pa.int64(), pa.date32(), pa.timestamp("us"),
                                  pa.timestamp("us", tz="UTC"), pa.string_view()]
    assert arrow.column("day").to_pylist() == events.to_list("day")
    assert arrow.column("at_utc").to_pylist() == events.to_list("at_utc")
    assert pa.schema(events) == arrow.schema  # through __arrow_c_schema__
    assert pa.table(events.to_arrow()) == arrow
    back = Table.from_arrow(arrow)
    assert back.dtypes == events.dtypes and rows(back) == rows(events)


@pytest.mark.parametrize("arrow_type, value, expected", [
    (pa.date64(), dt.date(2020, 2, 29), dt.date(2020, 2, 29)),
    (pa.timestamp("s"), dt.datetime(1950, 1, 1, 12), dt.datetime(1950, 1, 1, 12)),
    (pa.timestamp("ns", tz="Europe/Helsinki"), dt.datetime(2023, 6, 1, 12, tzinfo=UTC),
     dt.datetime(2023, 6, 1, 12, tzinfo=UTC)),
])
def test_from_arrow_takes_other_units_and_zones(arrow_type, value, expected):
    table = Table.from_arrow(pa.table({"x": pa.array([value, None], arrow_type)}))
    assert table.to_list("x") == [expected, None]


def test_pandas_and_polars_get_real_dates(events):
    frame = events.to_pandas()
    assert str(frame["at"].dtype).startswith("datetime64[us")
    assert frame["at"][0] == pd.Timestamp("2023-01-15 05:00:00.123456")
    assert str(frame["at_utc"].dtype) in ("datetime64[us, UTC]", "timestamp[us, tz=UTC][pyarrow]")
    polars = events.to_polars()
    assert polars.schema["day"] == pl.Date
    assert polars.schema["at"] == pl.Datetime("us")
    assert polars.schema["at_utc"] == pl.Datetime("us", "UTC")
    assert polars["day"].to_list() == events.to_list("day")
    assert rows(Table.from_arrow(polars)) == rows(events)
    assert rows(Table.from_arrow(frame)) == rows(events)


def test_parquet_round_trip_keeps_kinds(events, tmp_path):
    path = tmp_path / "events.parquet"
    events.write_parquet(path)
    assert pq.read_schema(path).field("day").type == pa.date32()
    back = pelto.read_parquet(path)
    assert isinstance(back, Table)
    assert back.dtypes == events.dtypes and rows(back) == rows(events)


def test_csv_writes_iso_text_and_parses_back(events, tmp_path):
    path = tmp_path / "events.csv"
    events.write_csv(path)
    assert path.read_text(encoding="utf-8").splitlines() == [
        "id,day,at,at_utc,name",
        "1,1969-12-31,2023-01-15T05:00:00.123456,,a",
        "2,,1900-03-01T00:00:00,2023-01-01T00:00:00Z,",
        ",2100-02-28,,2022-12-31T23:59:00Z,ü",
    ]
    back = pelto.read_csv(path).parse_dates(["day", "at", "at_utc"])
    assert back.dtypes == events.dtypes and rows(back) == rows(events)


def test_package_functions_take_tables(events, tmp_path):
    assert pa.table(pelto.to_arrow(events)).schema.field("day").type == pa.date32()
    assert pelto.to_polars(events).schema["day"] == pl.Date
    pelto.write_csv(events, tmp_path / "out.csv")
    assert "1969-12-31" in (tmp_path / "out.csv").read_text(encoding="utf-8")
    pelto.write_parquet(events, tmp_path / "out.parquet")
    shown = pelto.preview(events)
    assert shown.types == ("int64", "date", "timestamp", "timestamp[UTC]", "string")
    assert shown.rows[0][1:3] == ("1969-12-31", "2023-01-15T05:00:00.123456")
    assert "2023-01-01T00:00:00Z" in repr(events)
    with pytest.raises(TypeError, match="to_arrow expects a pelto.Table or a _pelto_cpp.Frame"):
        pelto.to_arrow({"a": [1]})
