"""pelto.Table: looking at a table, its row and column transforms, and their errors, each
against a plain Python reference over lists."""
import datetime as dt

import _pelto_cpp
import numpy as np
import pytest
from hypothesis import given, settings, strategies as st

import pelto
from pelto import Table


@pytest.fixture
def people():
    return Table.from_dict({
        "id": [1, 2, None, 4],
        "name": [" Ada ", "grace HOPPER", None, "ada"],
        "score": [9.5, None, 7.25, 9.5],
        "ok": [True, None, False, True],
        "born": [dt.date(1815, 12, 10), None, dt.date(1906, 12, 9), dt.date(2000, 2, 29)],
    })


def test_looking(people):
    assert people.shape == (4, 5) and len(people) == 4
    assert people.columns == ["id", "name", "score", "ok", "born"]
    assert list(people.dtypes.items()) == [("id", "int64"), ("name", "string"),
                                           ("score", "float64"), ("ok", "bool"),
                                           ("born", "date")]
    assert people.to_list("born")[3] == dt.date(2000, 2, 29)
    assert people.frame.column_by_name("born").to_python_list()[0] == -56270  # days before 1970
    assert Table(people.frame).dtypes["born"] == "int64"  # a bare frame knows no dates


def test_table_wraps_frames_only():
    frame = _pelto_cpp.Frame.from_dict({"a": [1], "s": ["x"]})
    back = Table(frame).to_frame()
    assert back.column_names() == ["a", "s"]
    assert back.column_by_name("s").to_python_list() == ["x"]
    with pytest.raises(TypeError, match="Table expects a pelto._native.TableData or a "
                       "_pelto_cpp.Frame, not dict"):
        Table({"a": [1]})


def test_timestamps_from_python_values():
    utc = dt.timezone.utc
    plus_two = dt.timezone(dt.timedelta(hours=2))
    table = Table.from_dict({
        "naive": [dt.datetime(2023, 1, 15, 5, 0, 0, 123456), None],
        "aware": [dt.datetime(2023, 1, 1, 1, 0, tzinfo=plus_two), None],  # across midnight
    })
    assert table.dtypes == {"naive": "timestamp", "aware": "timestamp"}
    assert table.to_list("naive") == [dt.datetime(2023, 1, 15, 5, 0, 0, 123456), None]
    assert table.to_list("aware")[0] == dt.datetime(2022, 12, 31, 23, 0, tzinfo=utc)
    with pytest.raises(TypeError, match=r"column 'd', row 1: 'x' is not a date"):
        Table.from_dict({"d": [dt.date(2020, 1, 1), "x"]})


def test_a_large_dict_converts_as_one_call_would():
    # Converted in pieces of rows (so that Ctrl-C stops it): each column keeps the type its
    # first value gives the whole column, whatever the first value of a later piece.
    rows = 150_000
    data = {
        "late": [None] * 70_000 + [str(i) for i in range(rows - 70_000)],
        "ints": [None] * 100_000 + list(range(rows - 100_000)),
        "mixed": [1, 2.5] * (rows // 2),
        "flags": [True, None, False] * (rows // 3),
        "days": [dt.date(2020, 1, 1), None] * (rows // 2),
        "empty": [None] * rows,
        "hinted": [None] * 80_000 + [1.5] * (rows - 80_000),
    }
    hints = {"hinted": _pelto_cpp.FLOAT64}
    table = Table.from_dict(data, hints)
    assert table.dtypes == {"late": "string", "ints": "int64", "mixed": "float64",
                            "flags": "bool", "days": "date", "empty": "string",
                            "hinted": "float64"}
    assert table.shape == (rows, len(data))
    assert table.to_list("late") == data["late"] and table.to_list("ints") == data["ints"]
    assert table.to_list("days") == data["days"] and table.to_list("flags") == data["flags"]
    with pytest.raises(ValueError, match="column 'b' has 70000 values, but column 'a' has "
                       "140000"):
        Table.from_dict({"a": [1] * 140_000, "b": [1] * 70_000})


@pytest.mark.parametrize("column, expected", [
    ("id", [1.0, 2.0, np.nan, 4.0]),             # nulls: a float64 copy holding NaN
    ("score", [9.5, np.nan, 7.25, 9.5]),
    ("name", [" Ada ", "grace HOPPER", None, "ada"]),
    ("ok", [True, None, False, True]),
])
def test_to_numpy_with_nulls(people, column, expected):
    values = people.to_numpy(column)
    if values.dtype == np.float64:
        np.testing.assert_array_equal(values, np.array(expected, dtype=np.float64))
    else:
        assert values.dtype == object and values.tolist() == expected


def test_to_numpy_without_nulls_is_a_read_only_view():
    table = Table.from_dict({"i": [1, 2], "f": [0.5, 1.5], "d": [dt.date(1970, 1, 2), None],
                             "t": [dt.datetime(1970, 1, 1, 0, 0, 1), dt.datetime(2000, 1, 1)]})
    ints = table.to_numpy("i")
    assert ints.dtype == np.int64 and ints.tolist() == [1, 2] and not ints.flags.writeable
    with pytest.raises(ValueError):
        ints[0] = 5
    assert table.to_numpy("f").tolist() == [0.5, 1.5]
    assert table.to_numpy("t").dtype == np.dtype("datetime64[us]")
    assert table.to_numpy("t")[0] == np.datetime64("1970-01-01T00:00:01")
    dates = table.to_numpy("d")
    assert dates.dtype == np.dtype("datetime64[D]")
    assert dates[0] == np.datetime64("1970-01-02") and np.isnat(dates[1])


METHODS_NAMING_COLUMNS = [
    lambda t: t.drop_nulls(["id", "missing", "other"]),
    lambda t: t.drop_duplicates(["missing"]),
    lambda t: t.strip(["name", "missing"]),
    lambda t: t.lower("missing"),
    lambda t: t.upper(["missing"]),
    lambda t: t.title(["missing"]),
    lambda t: t.select(["id", "missing", "other"]),
    lambda t: t.drop(["id", "missing", "other"]),
    lambda t: t.rename({"id": "key", "missing": "x", "other": "y"}),
    lambda t: t.fill_nulls({"missing": 1, "other": 2}),
    lambda t: t.to_list("missing"),
    lambda t: t.to_numpy("missing"),
]


@pytest.mark.parametrize("call", METHODS_NAMING_COLUMNS)
def test_unknown_column_is_a_key_error_naming_the_first(people, call):
    with pytest.raises(KeyError) as raised:
        call(people)
    assert raised.value.args == ("missing",)


def test_rename(people):
    swapped = people.rename({"id": "name", "name": "id"})
    assert swapped.columns == ["name", "id", "score", "ok", "born"]
    assert swapped.to_list("id") == people.to_list("name")
    moved = people.rename({"born": "birthday"})
    assert moved.dtypes["birthday"] == "date"  # the kind follows its column
    with pytest.raises(ValueError, match="rename would give two columns the name 'score'"):
        people.rename({"id": "score"})
    with pytest.raises(ValueError, match="rename would give two columns the name 'x'"):
        people.rename({"id": "x", "name": "x"})
    with pytest.raises(ValueError, match="a column name cannot be empty"):
        people.rename({"id": ""})


def test_select_and_drop_share_columns_and_keep_kinds(people):
    picked = people.select(["born", "id"])
    assert picked.columns == ["born", "id"] and picked.dtypes["born"] == "date"
    assert picked.to_list("born") == people.to_list("born")
    assert people.select("id").columns == ["id"]
    assert people.drop(["name", "ok"]).columns == ["id", "score", "born"]
    assert people.drop("born").dtypes == {"id": "int64", "score": "float64", "ok": "bool",
                                          "name": "string"}
    with pytest.raises(ValueError, match="column 'id' is selected twice"):
        people.select(["id", "id"])


def test_fill_nulls_takes_only_values_that_fit(people):
    # One value fills the columns whose type takes it: an int the numbers, not text or bools.
    filled = people.fill_nulls(0)
    assert filled.to_list("id") == [1, 2, 0, 4]
    assert filled.to_list("score") == [9.5, 0.0, 7.25, 9.5]
    assert filled.to_list("name")[2] is None and filled.to_list("ok")[1] is None
    assert people.fill_nulls("?").to_list("name")[2] == "?"
    assert people.fill_nulls(dt.date(1970, 1, 1)).to_list("born")[1] == dt.date(1970, 1, 1)
    assert people.fill_nulls(np.int64(3)).to_list("id")[2] == 3
    by_column = people.fill_nulls({"ok": False, "born": dt.date(2001, 1, 1), "id": None})
    assert by_column.to_list("ok") == [True, False, False, True]
    assert by_column.to_list("born")[1] == dt.date(2001, 1, 1)
    assert by_column.to_list("id")[2] is None
    with pytest.raises(TypeError, match="fill value 2.5 does not fit column 'id' of type int64"):
        people.fill_nulls({"id": 2.5})
    with pytest.raises(TypeError, match="fill value 'x' does not fit column 'born' of type date"):
        people.fill_nulls({"born": "x"})


def test_text_methods(people):
    assert people.strip().to_list("name")[0] == "Ada"
    assert people.strip().lower("name").to_list("name") == ["ada", "grace hopper", None, "ada"]
    assert people.upper().to_list("name")[1] == "GRACE HOPPER"
    assert people.title("name").to_list("name")[1] == "Grace Hopper"
    assert people.strip().dtypes == people.dtypes


def test_drop_nulls_and_duplicates(people):
    assert people.drop_nulls().to_list("id") == [1, 4]
    assert people.drop_nulls("id").to_list("id") == [1, 2, 4]
    assert people.drop_duplicates("score").to_list("id") == [1, 2, None]
    assert people.drop_duplicates(["score"], keep="last").to_list("id") == [2, None, 4]
    assert people.drop_duplicates(["score"], keep="none").to_list("id") == [2, None]
    with pytest.raises(ValueError, match="keep must be 'first', 'last', or 'none'"):
        people.drop_duplicates(keep="any")


@pytest.mark.parametrize("names, expected", [
    (["Postal Code", "Sub-Category", "customerID", "HTTPServer"],
     ["postal_code", "sub_category", "customer_id", "http_server"]),
    (["", "  ", "$", "Order Date"], ["column_1", "column_2", "column_3", "order_date"]),
    (["A", "a", "a_2", "A "], ["a", "a_3", "a_2", "a_4"]),
    (["Prix (€)", "Größe", "名前"], ["prix", "größe", "名前"]),
])
def test_clean_names(names, expected):
    frame = _pelto_cpp.Frame()
    for name in names:
        frame.add_column(_pelto_cpp.Column(name, _pelto_cpp.INT64))
    assert Table(frame).clean_names().columns == expected


def test_clean_names_mends_names_that_are_not_utf8(tmp_path):
    path = tmp_path / "latin1.csv"
    path.write_bytes(b"caf\xe9,Caf\xe9\n1,2\n")
    with pytest.raises(pelto.CsvError, match="line 1: invalid UTF-8"):  # pelto's read checks
        pelto.read_csv(path)
    table = Table(_pelto_cpp.CsvReader().read(str(path)))  # the module's read keeps bytes
    assert table.columns == ["caf\\xe9", "Caf\\xe9"]  # escaped, never an error
    assert table.clean_names().columns == ["caf_xe9", "caf_xe9_2"]
    assert table.clean_names().to_list("caf_xe9_2") == [2]
    assert table.drop("caf\\xe9").columns == ["Caf\\xe9"]
    assert table.profile().to_list("column") == ["caf\\xe9", "Caf\\xe9"]


# ---------------------------------------------------------------------------------------------
# Against plain Python over generated tables

ROW = st.tuples(st.one_of(st.none(), st.integers(-3, 3)),
                st.one_of(st.none(), st.sampled_from(["a", " a", "B ", "b", "c\t"])),
                st.one_of(st.none(), st.sampled_from([0.5, -1.0, 2.25])))
NAMES = ["i", "s", "f"]


def _table(rows):
    return Table.from_dict({name: [row[k] for row in rows] for k, name in enumerate(NAMES)},
                           {"i": _pelto_cpp.INT64, "s": _pelto_cpp.STRING,
                            "f": _pelto_cpp.FLOAT64})


def _rows(table):
    return list(zip(*(table.to_list(name) for name in table.columns)))


SUBSETS = st.one_of(st.none(), st.lists(st.sampled_from(NAMES), unique=True))


@settings(max_examples=150, derandomize=True, deadline=None)
@given(st.lists(ROW, max_size=12), SUBSETS, st.sampled_from(["first", "last", "none"]))
def test_row_transforms_match_plain_python(rows, subset, keep):
    table = _table(rows)
    places = [NAMES.index(name) for name in (NAMES if subset is None else subset)]
    assert _rows(table.drop_nulls(subset)) == [
        row for row in rows if all(row[p] is not None for p in places)]
    keys = [tuple(row[p] for p in places) for row in rows]
    counts = {key: keys.count(key) for key in keys}
    if keep == "first":
        kept = [r for i, r in enumerate(rows) if keys.index(keys[i]) == i]
    elif keep == "last":
        kept = [r for i, r in enumerate(rows) if keys[i] not in keys[i + 1:]]
    else:
        kept = [r for i, r in enumerate(rows) if counts[keys[i]] == 1]
    assert _rows(table.drop_duplicates(subset, keep=keep)) == kept


@settings(max_examples=150, derandomize=True, deadline=None)
@given(st.lists(ROW, max_size=8), st.permutations(NAMES), st.lists(st.sampled_from(NAMES)))
def test_column_transforms_match_plain_python(rows, order, dropped):
    table = _table(rows)
    columns = {name: [row[k] for row in rows] for k, name in enumerate(NAMES)}
    selected = table.select(order)
    assert selected.columns == order
    assert [selected.to_list(name) for name in order] == [columns[name] for name in order]
    kept = [name for name in NAMES if name not in dropped]
    assert table.drop(dropped).columns == kept
    renamed = table.rename(dict(zip(NAMES, order)))  # any permutation is a valid rename
    assert renamed.columns == order
    assert [renamed.to_list(new) for new in order] == [columns[old] for old in NAMES]
    strip = table.strip(["s"]).to_list("s")
    assert strip == [None if v is None else v.strip() for v in columns["s"]]
    assert table.upper().to_list("s") == [None if v is None else v.upper() for v in columns["s"]]
    filled = table.fill_nulls({"i": 9, "s": "z"})
    assert filled.to_list("i") == [9 if v is None else v for v in columns["i"]]
    assert filled.to_list("s") == ["z" if v is None else v for v in columns["s"]]
    assert filled.to_list("f") == columns["f"]
