"""pelto.dask on a real two-worker cluster: read_csv, clean and drop_duplicates give exactly what
one process gives on the concatenated files."""
import functools
import os

import pytest

dd = pytest.importorskip("dask.dataframe")
distributed = pytest.importorskip("distributed")

import dask  # noqa: E402
import numpy as np  # noqa: E402
import pandas as pd  # noqa: E402

import _pelto_cpp  # noqa: E402
import pelto  # noqa: E402
import pelto.dask as pdask  # noqa: E402
from csv_helpers import make_config  # noqa: E402

# A cluster under the sanitizers spawns interpreters that each load the instrumented module,
# slowly and with the sanitizer's own noise; the in-process tests below still run there.
UNDER_SANITIZER = bool(os.environ.get("PELTO_EXPECT_MODULE_DIR"))


@pytest.fixture(scope="module")
def cluster_client():
    if UNDER_SANITIZER:
        pytest.skip("no worker processes under the sanitizer run")
    with distributed.LocalCluster(n_workers=2, threads_per_worker=1, processes=True,
                                  dashboard_address=":0") as cluster:
        with distributed.Client(cluster) as client:
            yield client


@pytest.fixture
def synchronous():
    with dask.config.set(scheduler="synchronous"):
        yield


HEADER = "id,name,code,score,flag\n"
# Codes are integers in the first file and text in the third; names hold quoted line ends
# and delimiters; rows repeat within and across files, with case and spacing differences that
# the clean steps remove.
BODIES = [
    'b1,"Ann\nLee",7,1.5,true\n'
    "b2,bob,8,2,false\n"
    'b1,"Ann\nLee",7,1.5,true\n'
    + "".join(f'r{i},"x,{i % 5}\n\ny",{i % 3},{i % 4}.25,{"TRUE" if i % 2 else "false"}\n'
              for i in range(40)),
    "",  # an empty file: no header, no rows
    'b2, BOB ,008,2,false\n'
    "c3,carl,X-1,,\n"
    "\n"
    'b1,"ann\nlee",7,1.5,true\n'
    + "".join(f'r{i},"X,{i % 5}\n\nY",{i % 3},{i % 4}.25,{"true" if i % 2 else "FALSE"}\r\n'
              for i in range(0, 40, 3)),
    "",  # a header-only file (written with its header below)
    'd4,"say ""hi""",9,-0.0,true\n'
    "b2,bob,8,2,false",  # no final line end
]


@pytest.fixture
def files(tmp_path):
    paths = []
    for number, body in enumerate(BODIES):
        path = tmp_path / f"part{number}.csv"
        path.write_text("" if number == 1 else HEADER + body, encoding="utf-8", newline="")
        paths.append(str(path))
    joined = tmp_path / "joined.csv"
    joined.write_text(HEADER + "".join(body if body.endswith("\n") or not body else body + "\n"
                                       for body in BODIES), encoding="utf-8", newline="")
    return paths, str(joined)


def upper_names(frame):
    return _pelto_cpp.normalize_case(frame, subset=["name"], case_type="upper")


STEPS = [
    (_pelto_cpp.strip_whitespace, {}),
    upper_names,
    functools.partial(_pelto_cpp.fill_nulls, value="-", subset=["code"]),
]


def in_process(path, steps=(), subset=None, keep=None, config=None):
    frame = _pelto_cpp.CsvReader(config or _pelto_cpp.CsvConfig()).read(path)
    for step in steps:
        frame = step[0](frame, **step[1]) if isinstance(step, tuple) else step(frame)
    if keep is not None:
        frame = _pelto_cpp.drop_duplicates(frame, subset=subset, keep=keep)
    return pdask._frame_to_pandas(frame)


def gathered(ddf):
    return ddf.compute().reset_index(drop=True)


@pytest.mark.parametrize("blocksize", [None, 40])
def test_read_csv_is_one_read_of_the_concatenated_files(cluster_client, files, blocksize):
    paths, joined = files
    ddf = pdask.read_csv(paths, blocksize=blocksize)
    assert ddf.npartitions == 5 if blocksize is None else ddf.npartitions > 20
    expected = in_process(joined)
    pd.testing.assert_frame_equal(gathered(ddf), expected)
    assert list(ddf.dtypes) == list(expected.dtypes)
    # Integers in one file, text in another: text everywhere, as written.
    assert gathered(ddf)["code"].tolist()[:2] == ["7", "8"]


@pytest.mark.parametrize("keep", ["first", "last", "none"])
@pytest.mark.parametrize("subset", [None, ["name", "code"]])
def test_clean_and_drop_duplicates_match_one_process(cluster_client, files, keep, subset):
    paths, joined = files
    ddf = pdask.read_csv(paths, blocksize=64)
    result = pdask.drop_duplicates(pdask.clean(ddf, STEPS), subset=subset, keep=keep)
    pd.testing.assert_frame_equal(gathered(result), in_process(joined, STEPS, subset, keep))


def test_one_file_in_many_partitions_with_quoted_line_ends_at_the_cuts(cluster_client, tmp_path):
    path = tmp_path / "one.csv"
    rows = [f'{i % 17},"line {i % 13}\n""quoted""\nend",{i % 2 == 0}\n' for i in range(400)]
    path.write_text("k,text,even\n" + "".join(rows), encoding="utf-8", newline="")
    ddf = pdask.read_csv(str(path), blocksize=100)
    assert ddf.npartitions > 50
    steps = [(_pelto_cpp.normalize_case, {"case_type": "upper"})]
    result = pdask.drop_duplicates(pdask.clean(ddf, steps), keep="last")
    pd.testing.assert_frame_equal(gathered(result), in_process(str(path), steps, None, "last"))


def test_result_writes_to_parquet(cluster_client, files, tmp_path):
    paths, joined = files
    result = pdask.drop_duplicates(pdask.clean(pdask.read_csv(paths, blocksize=64), STEPS))
    result.to_parquet(tmp_path / "out")
    written = gathered(dd.read_parquet(tmp_path / "out"))
    pd.testing.assert_frame_equal(written, in_process(joined, STEPS, None, "first"),
                                  check_dtype=False)


@pytest.mark.parametrize("body, message, error", [
    ("1,\"open\n", "Unterminated quoted CSV record", pelto.CsvError),
    (None, "Cannot open file: ", RuntimeError),
])
def test_file_errors_name_the_file_and_the_readers_message(cluster_client, files, body, message,
                                                          error):
    paths, _ = files
    bad = os.path.join(os.path.dirname(paths[0]), "bad.csv")
    if body is not None:
        with open(bad, "w", encoding="utf-8") as out:
            out.write(HEADER + body)
        message = "line 2: " + message  # a fault of the input names its line
    with pytest.raises(error) as raised:
        pdask.read_csv([*paths, bad], blocksize=16)
    assert str(raised.value).startswith(f"{bad}{', ' if body else ': '}{message}")


# ---------------------------------------------------------------------------------------------
# In process: the local scheduler is enough for what does not depend on workers.


def test_header_mismatch_names_the_file(synchronous, files, tmp_path):
    paths, _ = files
    other = tmp_path / "other.csv"
    other.write_text("id,name,code,score\n1,a,2,3\n", encoding="utf-8")
    with pytest.raises(RuntimeError, match=f"^{other}: header"):
        pdask.read_csv([paths[0], str(other)])


def test_glob_options_and_types(synchronous, tmp_path):
    (tmp_path / "a.csv").write_text("x;y;z\n1;007;true\n", encoding="utf-8")
    (tmp_path / "b.csv").write_text("x;y;z\n2.5;;\n", encoding="utf-8")
    config = make_config(delimiter=";", usecols=["z", "y", "x"])
    ddf = pdask.read_csv(str(tmp_path / "*.csv"), config=config)
    frame = gathered(ddf)
    assert list(frame.columns) == ["z", "y", "x"]
    assert [str(t) for t in frame.dtypes] == ["bool[pyarrow]", "int64[pyarrow]", "double[pyarrow]"]
    assert frame["x"].tolist() == [1.0, 2.5]
    assert frame["y"].isna().tolist() == [False, True]

    no_header = make_config(has_header=False)
    (tmp_path / "c.txt").write_text("1,2\n3,4,5\n", encoding="utf-8")
    (tmp_path / "d.txt").write_text("6\n", encoding="utf-8")
    paths = [str(tmp_path / "c.txt"), str(tmp_path / "d.txt")]
    frame = gathered(pdask.read_csv(paths, config=no_header))
    assert list(frame.columns) == ["col_0", "col_1"]
    assert frame["col_1"].isna().tolist() == [False, False, True]


def test_argument_errors(synchronous, files):
    paths, _ = files
    ddf = pdask.read_csv(paths[0])
    cases = [
        (lambda: pdask.read_csv(paths, config=make_config(nrows=3)), ValueError, "nrows"),
        (lambda: pdask.read_csv(paths, config=make_config(usecols=["nope"])), RuntimeError,
         "Column not found: nope"),
        (lambda: pdask.read_csv(paths[0] + ".missing*"), FileNotFoundError, "No file matches"),
        (lambda: pdask.read_csv(paths, blocksize=0), ValueError, "blocksize"),
        (lambda: pdask.clean(ddf, [42]), TypeError, "clean step"),
        (lambda: pdask.clean(ddf, [lambda frame: 1]), TypeError, "returned int"),
        (lambda: pdask.clean(ddf.head(2, compute=False), []), TypeError, "read_csv"),
        (lambda: pdask.clean(ddf, [(_pelto_cpp.drop_nulls, {"subset": ["nope"]})]), IndexError,
         "Column not found: nope"),
        (lambda: pdask.clean(ddf, ["head"]), ValueError, "'head' is not a Table method"),
        (lambda: pdask.clean(ddf, [("strip", {"columns": ["nope"]})]), KeyError, "nope"),
        (lambda: pdask.drop_duplicates(ddf, keep="First"), ValueError, "keep must be"),
        (lambda: pdask.drop_duplicates(ddf, subset=["nope"]), IndexError, "Column not found"),
    ]
    for call, error, text in cases:
        with pytest.raises(error, match=text):
            call()


def test_table_methods_as_steps_keep_dates(synchronous, tmp_path):
    (tmp_path / "a.csv").write_text('day,price,name\n15.01.2023,"$1,200", ann \n', "utf-8")
    (tmp_path / "b.csv").write_text("day,price,name\n29.02.2024,$3,bob\n", "utf-8")
    (tmp_path / "all.csv").write_text('day,price,name\n15.01.2023,"$1,200", ann \n'
                                      "29.02.2024,$3,bob\n", "utf-8")
    steps = ["strip", ("parse_dates", {"columns": ["day"], "format": "%d.%m.%Y"}),
             ("parse_numbers", {"columns": "price"}), ("title", {"columns": ["name"]})]
    result = gathered(pdask.clean(pdask.read_csv(str(tmp_path / "[ab].csv")), steps))
    table = pelto.read_csv(tmp_path / "all.csv")
    for step in steps:
        table = getattr(table, step)() if isinstance(step, str) else getattr(table, step[0])(
            **step[1])
    pd.testing.assert_frame_equal(result, pdask._frame_to_pandas(table))
    assert str(result["day"].dtype) == "date32[day][pyarrow]"
    assert result["price"].tolist() == [1200, 3] and result["name"].tolist() == ["Ann", "Bob"]


@pytest.mark.parametrize("later_cells, kind, zone", [
    (["2023-01-17 06:30", "2023-01-18"], "timestamp[us][pyarrow]", None),
    # Cells without an offset beside ones with it are read where the step says they are.
    (["2023-01-17T06:30+02:00", "2023-01-18 01:00"], "timestamp[us, tz=UTC][pyarrow]", "UTC"),
    (["2023-01-17", "2023-01-18"], "date32[day][pyarrow]", None),
])
def test_iso_dates_take_the_kind_of_one_parse_of_all_rows(synchronous, tmp_path, later_cells,
                                                          kind, zone):
    # Partitions whose cells alone would give dates widen to the kind the other files give.
    (tmp_path / "a.csv").write_text("day\n2023-01-15\n2023-01-16\n", "utf-8")
    (tmp_path / "b.csv").write_text("day\n" + "\n".join(later_cells) + "\n", "utf-8")
    (tmp_path / "all.csv").write_text("day\n2023-01-15\n2023-01-16\n" + "\n".join(later_cells)
                                      + "\n", "utf-8")
    step = ("parse_dates", {"columns": ["day"], "assume_timezone": zone})
    ddf = pdask.clean(pdask.read_csv(str(tmp_path / "[ab].csv")), [step])
    expected = pdask._frame_to_pandas(pelto.read_csv(tmp_path / "all.csv").parse_dates(
        "day", assume_timezone=zone))
    assert str(ddf.dtypes["day"]) == kind
    pd.testing.assert_frame_equal(gathered(ddf), expected)


def test_row_keys_tell_rows_apart_as_drop_duplicates_does(synchronous):
    frame = _pelto_cpp.Frame.from_dict({
        "f": [0.0, -0.0, float("nan"), float("nan"), None, 1.0000001, 1.0000002, 0.0],
        "s": ["", None, "a\x1fb", "a\x1fb", "", "x", "x", "\0" * 200],
    })
    expected = pdask._frame_to_pandas(_pelto_cpp.drop_duplicates(frame))
    # Rows 2 and 3 are the only pair; everything else differs by a sign, a null, a digit or
    # a long string's length.
    assert len(expected) == 7
    for keep_last in (False, True):
        rows, counts, offsets, data, hashes = pdask._native.distinct_rows(frame, None, keep_last)
        assert rows.tolist() == [0, 1, 3 if keep_last else 2, 4, 5, 6, 7]
        assert counts.tolist() == [1, 1, 2, 1, 1, 1, 1]
        keys = [data[offsets[i]:offsets[i + 1]] for i in range(len(rows))]
        assert len(set(keys)) == len(set(hashes.tolist())) == 7


def _null_type_column(name, rows):
    column = _pelto_cpp.Column(name, _pelto_cpp.DType.NULL_TYPE)
    for _ in range(rows):
        column.push_null()
    return column


def test_equal_row_keys_of_different_frames_have_equal_hashes(synchronous):
    """The shuffle routes a key by its hash, so a row's hash is the same in every partition that
    holds its key, also where a column of nulls is NULL_TYPE in one frame and text in another."""
    first = _pelto_cpp.Frame.from_dict({"n": [1, None, 3, 4], "t": ["x", None, None, "y"]})
    second = _pelto_cpp.Frame.from_dict({"n": [None, 4, 3, 9], "t": [None, "y", None, "x"]})
    untyped = _pelto_cpp.Frame.from_dict({"n": [3, 4]})
    untyped.add_column(_null_type_column("t", 2))
    typed_nulls = _pelto_cpp.Frame.from_dict({"n": [3, 4], "t": [None, None]})

    def hash_of_key(frame):
        _, _, offsets, data, hashes = pdask._native.distinct_rows(frame, None, False)
        return {data[offsets[i]:offsets[i + 1]]: hashes[i] for i in range(len(hashes))}

    for a, b, shared in ((first, second, 3), (untyped, typed_nulls, 2)):
        hashes_a, hashes_b = hash_of_key(a), hash_of_key(b)
        assert len(hashes_a.keys() & hashes_b.keys()) == shared
        assert all(hashes_a[key] == hashes_b[key] for key in hashes_a.keys() & hashes_b.keys())


def test_group_keys_merge_equal_keys_only_and_refuse_bad_arrays(synchronous):
    """Equal hashes with unequal keys, as a collision would give, stay apart."""
    data = b"aabbaa"
    offsets = np.array([0, 2, 4, 6], dtype=np.int64)
    hashes = np.array([7, 7, 7], dtype=np.uint64)
    places = np.array([30, 10, 20], dtype=np.int64)
    counts = np.array([1, 2, 3], dtype=np.int64)
    rows, kept, summed = pdask._native.group_keys(offsets, data, hashes, places, counts, False)
    assert (rows.tolist(), kept.tolist(), summed.tolist()) == ([2, 1], [20, 10], [4, 2])
    rows, kept, _ = pdask._native.group_keys(offsets, data, hashes, places, counts, True)
    assert (rows.tolist(), kept.tolist()) == ([0, 1], [30, 10])
    bad = [
        (offsets[:3], data, hashes, "differ in length"),
        (np.array([0, 2, 9, 6], dtype=np.int64), data, hashes, "out of range"),
        (np.array([-1, 2, 4, 6], dtype=np.int64), data, hashes, "out of range"),
        (offsets, b"aab", hashes, "out of range"),
        (offsets, data, hashes[:2], "differ in length"),
    ]
    for bad_offsets, bad_data, bad_hashes, message in bad:
        with pytest.raises(ValueError, match=message):
            pdask._native.group_keys(bad_offsets, bad_data, bad_hashes, places, counts, False)


def test_text_steps_run_per_partition(synchronous, tmp_path):
    (tmp_path / "a.csv").write_text("name,code\n\"Du Châtelet, Émilie\",X-12\n", "utf-8")
    (tmp_path / "b.csv").write_text("name,code\nHypatia,none\n", "utf-8")
    steps = [("split", {"column": "name", "separator": ", ", "into": ["last", "first"]}),
             ("extract", {"column": "code", "pattern": r"(?P<letter>\w)-(\d+)"}),
             ("replace_text", {"columns": "code", "pattern": r"\d", "replacement": "#",
                               "regex": True}),
             ("casefold", {"columns": ["last"]}), "normalize_unicode"]
    result = gathered(pdask.clean(pdask.read_csv(str(tmp_path / "[ab].csv")), steps))
    assert list(result.columns) == ["name", "last", "first", "code", "letter", "code_2"]
    assert result["last"].tolist() == ["du châtelet", "hypatia"]
    assert result["first"].tolist()[1] is None or pd.isna(result["first"].tolist()[1])
    assert result["code"].tolist() == ["X-##", "none"]
    assert result["code_2"].tolist()[0] == "12"


def test_compressed_and_non_utf8_files(synchronous, tmp_path):
    import gzip

    text = b"id,name\n" + b"".join(b"%d,n%d\n" % (i, i) for i in range(1000))
    (tmp_path / "a.csv.gz").write_bytes(gzip.compress(text))
    ddf = pdask.read_csv(str(tmp_path / "a.csv.gz"), blocksize=1000)
    assert ddf.npartitions == 1  # offsets of the compressed file mean nothing to a read
    assert ddf.compute()["name"].tolist() == pelto.read_csv(text).to_list("name")
    (tmp_path / "b.csv").write_bytes(b"id,name\n1,caf\xe9\n")
    with pytest.raises(pelto.CsvError, match="line 2: invalid UTF-8"):
        pdask.read_csv(str(tmp_path / "b.csv")).compute()
    replaced = pdask.read_csv(str(tmp_path / "b.csv"), encoding_errors="replace").compute()
    assert replaced["name"].tolist() == ["caf\ufffd"]
