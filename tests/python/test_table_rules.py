"""Rules a Table shares with the reader and with its peers, where they once differed silently:
equal numbers, unique names, offsets, numbers out of range, logical types in errors, the
errors of opening a file, and the notebook display."""
import datetime as dt
import math
import os

import _pelto_cpp as core
import pytest

import pelto
import pelto._names


def test_drop_duplicates_takes_numbers_equal_by_value():
    table = pelto.Table.from_dict({"x": ["0.00", "-0.00", "nan", "-nan", "1"]})
    table = table.cast({"x": "float64"})
    kept = table.drop_duplicates().to_list("x")
    assert kept[0] == 0.0 and math.isnan(kept[1]) and kept[2] == 1.0 and len(kept) == 3
    assert len(table.drop_duplicates(keep="none")) == 1
    assert math.copysign(1, table.drop_duplicates(keep="last").to_list("x")[0]) == -1
    # The module keeps its own rule: -0.0 is another value there, and so is a NaN of the other
    # sign.
    assert core.drop_duplicates(table.frame).num_rows() == 5


def test_parse_numbers_then_drop_duplicates_is_one_row():
    table = pelto.Table.from_dict({"x": ["0.00", "-0.00"]}).parse_numbers("x")
    assert len(table.drop_duplicates()) == 1


@pytest.mark.parametrize("names, expected", [
    (["A", "a", "a_2"], ["a", "a_3", "a_2"]),
    (["A", "a", " "], ["a", "a_2", "column_3"]),
    (["x y", "x-y", "x_y_2"], ["x_y", "x_y_3", "x_y_2"]),
])
def test_clean_names_makes_names_unique_as_the_header_repair_does(tmp_path, names, expected):
    table = pelto.Table.from_dict({name: [1] for name in names})
    assert table.clean_names().columns == expected
    snaked = tmp_path / "s.csv"
    snaked.write_text(",".join(pelto._names.snake_case(name) for name in names) + "\n1,2,3\n")
    assert pelto.read_csv(snaked, header_names="repair").columns == expected


def repeated_d():
    """Two columns named d: a date, then text that reads as a date."""
    import pyarrow as pa

    return pelto.Table.from_arrow(pa.table([pa.array([dt.date(2020, 1, 2)]),
                                            pa.array(["2021-03-04"])], names=["d", "d"]))


def test_repeated_names_keep_their_own_types(tmp_path):
    import pyarrow as pa

    table = repeated_d()
    assert table._types() == [("d", "date"), ("d", "string")]
    assert "2021-03-04" in repr(table) and "2020-01-02" in repr(table)
    assert table.profile().to_list("type") == ["date", "string"]
    assert pa.table(table).schema.types == [pa.date32(), pa.string_view()]
    table.write_csv(tmp_path / "d.csv")
    assert (tmp_path / "d.csv").read_text() == "d,d\n2020-01-02,2021-03-04\n"
    # A name selects its last column, in every operation alike.
    parsed = table.parse_dates("d")
    assert parsed._types() == [("d", "date"), ("d", "date")]
    assert parsed.to_list("d") == [dt.date(2021, 3, 4)]
    assert table.cast({"d": "string"})._types() == [("d", "date"), ("d", "string")]
    renamed = table.clean_names()
    assert renamed._types() == [("d", "date"), ("d_2", "string")]
    assert renamed.select(["d_2", "d"]).dtypes == {"d_2": "string", "d": "date"}
    assert renamed.drop("d").dtypes == {"d_2": "string"}
    assert renamed.split("d_2", "-", ["y", "m"]).dtypes == {
        "d": "date", "d_2": "string", "y": "string", "m": "string"}


MIXED = ["2024-01-01 10:00", "2024-01-01 12:00+02:00", "2024-01-02 10:00", None]


def test_mixed_offsets_name_the_first_cell_of_the_fewer_kind():
    table = pelto.Table.from_dict({"t": MIXED})
    with pytest.raises(ValueError, match=r"column 't', row 1: '2024-01-01 12:00\+02:00' has "
                       r"a UTC offset, unlike 2 other cells.*assume_timezone"):
        table.parse_dates("t")
    fewer_naive = pelto.Table.from_dict({"t": ["2024-01-01T00:00Z", "2024-01-01 01:00",
                                                "2024-01-01T02:00+01:00"]})
    with pytest.raises(ValueError, match="row 1: '2024-01-01 01:00' has no UTC offset"):
        fewer_naive.parse_dates("t")


@pytest.mark.parametrize("zone, first", [
    ("UTC", dt.datetime(2024, 1, 1, 10, tzinfo=dt.timezone.utc)),
    ("+02:00", dt.datetime(2024, 1, 1, 8, tzinfo=dt.timezone.utc)),
    ("-0530", dt.datetime(2024, 1, 1, 15, 30, tzinfo=dt.timezone.utc)),
])
def test_assume_timezone_reads_the_cells_without_an_offset_there(zone, first):
    table = pelto.Table.from_dict({"t": MIXED}).parse_dates("t", assume_timezone=zone)
    values = table.to_list("t")
    assert values[0] == first
    assert values[1] == dt.datetime(2024, 1, 1, 10, tzinfo=dt.timezone.utc)
    assert values[3] is None


def test_assume_timezone_leaves_dates_alone_and_makes_naive_times_utc():
    dates = pelto.Table.from_dict({"d": ["2024-01-01", "2024-03-05"]})
    assert dates.parse_dates("d", assume_timezone="+05:00").to_list("d") == [
        dt.date(2024, 1, 1), dt.date(2024, 3, 5)]
    naive = pelto.Table.from_dict({"t": ["2024-01-01 10:00"]})
    assert naive.parse_dates("t", assume_timezone="+01:00").to_list("t") == [
        dt.datetime(2024, 1, 1, 9, tzinfo=dt.timezone.utc)]


@pytest.mark.parametrize("text, expected", [
    ("$(5.00)", -5.0), ("($5.00)", -5.0), ("€(1,234.5)", -1234.5), ("1e308", 1e308),
])
def test_parse_numbers_reads_accounting_forms(text, expected):
    table = pelto.Table.from_dict({"x": [text]}).parse_numbers("x")
    assert table.to_list("x") == [expected]


@pytest.mark.parametrize("text", ["1e400", "-1e400", "$(1e999)"])
def test_parse_numbers_out_of_range_is_a_failure_as_in_the_reader(tmp_path, text):
    table = pelto.Table.from_dict({"x": [text, "1"]})
    with pytest.raises(ValueError, match="row 0: cannot parse"):
        table.parse_numbers("x")
    assert table.parse_numbers("x", errors="null").to_list("x") == [None, 1]
    path = tmp_path / "n.csv"
    path.write_text(f"x\n{text}\n1\n" if "$" not in text else "x\n1e400\n1\n")
    assert pelto.read_csv(path).to_list("x") == [None, 1.0]


DATED = pelto.Table.from_dict({"d": [dt.date(2023, 1, 1)], "t": [dt.datetime(2023, 1, 1, 5)]})


@pytest.mark.parametrize("call, message", [
    (lambda t: t.parse_numbers("d"), "column 'd' is date, not text"),
    (lambda t: t.parse_dates("t"), "column 't' is timestamp, not text"),
    (lambda t: t.cast({"d": "bool"}), "cannot cast date to bool"),
    (lambda t: t.cast({"t": "bool"}), "cannot cast timestamp to bool"),
])
def test_errors_on_dates_name_the_logical_type(call, message):
    with pytest.raises(ValueError, match=message):
        call(DATED)


def test_opening_errors_are_the_os_errors_with_the_path(tmp_path):
    missing = tmp_path / "missing.csv"
    with pytest.raises(FileNotFoundError) as error:
        pelto.read_csv(missing)
    assert error.value.filename == str(missing)
    with pytest.raises(IsADirectoryError) as error:
        pelto.read_csv(tmp_path)
    assert error.value.filename == str(tmp_path)
    with pytest.raises(FileNotFoundError):
        pelto.scan_schema(missing)
    if os.geteuid() != 0:  # root reads any file
        forbidden = tmp_path / "forbidden.csv"
        forbidden.write_text("a\n1\n")
        forbidden.chmod(0)
        with pytest.raises(PermissionError):
            pelto.read_csv(forbidden)


def test_unknown_usecols_name_is_a_key_error(tmp_path):
    path = tmp_path / "u.csv"
    path.write_text("id,name\n1,a\n")
    with pytest.raises(KeyError, match="nope"):
        pelto.read_csv(path, usecols=["id", "nope"])


def test_html_shows_text_as_it_is_and_whole_names_as_titles():
    family = "\U0001F468\u200D\U0001F469\u200D\U0001F467"
    long_name = "a_name_much_longer_than_twenty_four_places"
    html = pelto.Table.from_dict({"who": [family, "<b>&"], long_name: [1, 2]})._repr_html_()
    assert f"<td>{family}</td>" in html
    assert "<td>&lt;b&gt;&amp;</td>" in html
    assert "'" not in html and "\\u200d" not in html
    assert f'<th title="{long_name}">{long_name[:23]}…' in html
