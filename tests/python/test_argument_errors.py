"""A wrong argument to any public function is one TypeError or ValueError that names it: never
a binding's signature dump, a C++ type, an object address or a traceback of internals."""
import datetime as dt

import pytest

import pelto

CSV = b"id,name,score\n1,a,1.5\n2,b,2.5\n"


@pytest.fixture
def path(tmp_path):
    p = tmp_path / "t.csv"
    p.write_bytes(CSV)
    return p


@pytest.fixture
def table(path):
    return pelto.read_csv(path)


def _clean(error):
    text = str(error.value)
    for internal in ("incompatible function arguments", "0x", "C++", "pybind11", "_pelto_cpp",
                     "Invoked with", "not iterable"):
        assert internal not in text, text
    return text


TABLE_CASES = [
    (lambda t: t.cast(["id"]), TypeError, "mapping"),
    (lambda t: t.cast({"id": 5}), TypeError, "mapping"),
    (lambda t: t.drop_duplicates(keep=False), ValueError, "keep"),
    (lambda t: t.drop_duplicates(keep="all"), ValueError, "keep"),
    (lambda t: t.drop_duplicates(subset=3), TypeError, "subset"),
    (lambda t: t.drop_nulls(subset=[1]), TypeError, "subset"),
    (lambda t: t.select(3), TypeError, "columns"),
    (lambda t: t.select([3]), TypeError, "columns"),
    (lambda t: t.drop(3), TypeError, "columns"),
    (lambda t: t.head("3"), TypeError, "n"),
    (lambda t: t.tail(1.5), TypeError, "n"),
    (lambda t: t.parse_dates("name", format=5), TypeError, "format"),
    (lambda t: t.parse_dates("name", format=["%Y", 5]), TypeError, "format"),
    (lambda t: t.parse_dates("name", assume_timezone=2), TypeError, "assume_timezone"),
    (lambda t: t.parse_dates("name", assume_timezone="Mars"), ValueError, "assume_timezone"),
    (lambda t: t.parse_numbers(5), TypeError, "columns"),
    (lambda t: t.parse_numbers("name", thousands=1), TypeError, "thousands"),
    (lambda t: t.strip(5), TypeError, "columns"),
    (lambda t: t.lower({"name": 1}.items()), TypeError, "columns"),
    (lambda t: t.rename(["id"]), TypeError, "mapping"),
    (lambda t: t.rename({1: "x"}), TypeError, "mapping"),
    (lambda t: t.replace("name", ["a"]), TypeError, "mapping"),
    (lambda t: t.replace(5, {"a": "b"}), TypeError, "columns"),
    (lambda t: t.cast({"id": "int64"}, errors=False), ValueError, "errors"),
    (lambda t: t.to_list(0), TypeError, "column"),
    (lambda t: t.to_numpy(None), TypeError, "column"),
    (lambda t: t.write_csv(5), TypeError, "path"),
    (lambda t: t.write_csv("x.csv", delimiter=5), TypeError, "delimiter"),
    (lambda t: t.write_csv("x.csv", header="yes"), TypeError, "header"),
]


@pytest.mark.parametrize("call, kind, argument", TABLE_CASES)
def test_table_methods_name_the_wrong_argument(table, tmp_path, monkeypatch, call, kind,
                                               argument):
    monkeypatch.chdir(tmp_path)
    with pytest.raises(kind) as error:
        call(table)
    assert argument in _clean(error)


READ_CASES = [
    ({"nrows": -1}, ValueError, "nrows"),
    ({"nrows": "5"}, TypeError, "nrows"),
    ({"usecols": 5}, TypeError, "usecols"),
    ({"usecols": ["id", 2]}, TypeError, "usecols"),
    ({"usecols": ["id", "id"]}, ValueError, "'id'"),
    ({"has_header": "no"}, TypeError, "has_header"),
    ({"delimiter": 9}, TypeError, "delimiter"),
    ({"threads": "2"}, TypeError, "threads"),
    ({"threads": 0}, ValueError, "threads"),
    ({"skip_rows": "1"}, TypeError, "skip_rows"),
    ({"null_values": [1]}, TypeError, "null_values"),
]


@pytest.mark.parametrize("keywords, kind, argument", READ_CASES)
def test_reader_keywords_name_the_wrong_argument(path, keywords, kind, argument):
    with pytest.raises(kind) as error:
        pelto.read_csv(path, **keywords)
    assert argument in _clean(error)


def test_one_usecols_name_reads_that_column(path):
    assert pelto.read_csv(path, usecols="name").columns == ["name"]


FROM_DICT_CASES = [
    ({"x": [True, 2]}, TypeError, "'x'"),
    ({"x": [1, "a"]}, TypeError, "row 1"),
    ({"x": [None, 2, 1.5, False]}, TypeError, "row 3"),
    ({"x": [1, 2**63]}, OverflowError, "'x'"),
    ({"x": [-(2**63) - 1]}, OverflowError, "row 0"),
    ([("x", [1])], TypeError, "data"),
    ({"x": 5}, TypeError, "'x'"),
]


@pytest.mark.parametrize("data, kind, named", FROM_DICT_CASES)
def test_from_dict_refuses_mixed_and_out_of_range_values(data, kind, named):
    with pytest.raises(kind) as error:
        pelto.Table.from_dict(data)
    assert named in _clean(error)


def test_from_dict_reads_ints_among_floats_as_float64():
    table = pelto.Table.from_dict({"x": [1, 2.5, None], "y": [2**63 - 1, -(2**63), 0],
                                   "d": [dt.date(2024, 1, 2), None, None]})
    assert table.dtypes == {"x": "float64", "y": "int64", "d": "date"}
    assert table.to_list("x") == [1.0, 2.5, None]
