"""The read into the package's table (pelto._native.read_table) holds exactly
TableData.from_frame of the frame read: the same names, logical types, values and nulls, the
same errors and the same warnings, on one thread and in byte ranges on several, for messy
files, a table of small files and every corpus file."""
import io
import os
import tempfile
import warnings

import pytest
from hypothesis import HealthCheck, given, settings
from hypothesis import strategies as st

from pelto import _native, reading
from pelto._native import TableData

from arrow_support import snapshot
from csv_helpers import CORPORA, corpus_files
from test_read_options import messy_file


def outcome(read):
    """("ok", result, warnings) or ("error", type, message, warnings) of a read."""
    with warnings.catch_warnings(record=True) as caught:
        warnings.simplefilter("always")
        try:
            result = read()
        except Exception as error:  # noqa: BLE001 - the read's own faults are compared
            return ("error", type(error), str(error), [str(w.message) for w in caught])
    return ("ok", result, [str(w.message) for w in caught])


def assert_same_read(source, *, small_parts=False, **keywords):
    """Both reads of `source` (or of a fresh source from it, when it is callable: a stream is
    read once); with small_parts, files of a few bytes are cut into ranges."""
    fresh = source if callable(source) else lambda: source
    with pytest.MonkeyPatch.context() as patch:
        if small_parts:
            patch.setattr(reading, "MIN_PART_BYTES", 16)
        frame = outcome(lambda: reading._read_with(_native.read_csv, fresh(), None, **keywords))
        table = outcome(lambda: reading.read_table_data(fresh(), **keywords))
    if frame[0] == "error":
        assert table == frame
        return
    assert table[0] == "ok", table
    expected, got = TableData.from_frame(frame[1]), table[1]
    assert (got.column_names, got.logical_types, got.shape) == (
        expected.column_names, expected.logical_types, expected.shape)
    assert snapshot(got.to_frame()) == snapshot(frame[1])
    assert table[2] == frame[2]


def write(directory, data):
    path = directory / "data.csv"
    path.write_bytes(data)
    return str(path)


def late_text_file(rows):
    """Ints, floats and bools that meet their first text (or a float, or "-0") late, long and
    short texts, empty columns and quoted line ends: every way a column changes type."""
    lines = ["id,n,x,flag,note,empty,late"]
    for row in range(rows):
        n = "NA" if row == rows - 7 else str(row % 97)
        x = "-0" if row == rows // 2 else "2.5" if row == rows - 3 else str(row)
        flag = "maybe" if row == rows - 2 else ("true" if row % 3 else "False")
        note = f'"line {row}\nof a note longer than twelve bytes"' if row % 5 == 0 else f"n{row}"
        late = "text" if row == rows - 1 else ""
        lines.append(f"{row},{n},{x},{flag},{note},,{late}")
    return ("\n".join(lines) + "\n").encode()


# (file bytes, keywords): quotes, nulls, ragged rows, encodings, selections and limits.
SMALL_FILES = [
    (b"", {}),
    (b"a,b\n", {}),
    (b"a,b\n1,x\n,\n3,\n", {}),
    (b'a,b\n"q""q",5" screen\n"two\nlines",x\n', {}),
    (b'a,b\n"q""q",x"y"z\n', {"quotes": "anywhere"}),
    (b"a,b\n1,2\n3,4,5\n6\n", {}),
    (b"a,b\n1,2\n3,4,5\n6\n", {"ragged_rows": "truncate"}),
    (b"a,b\n1,2\n3,4,5\n6,7,8,9\n", {"ragged_rows": "skip"}),
    (b"a;b\r\nNA;-\r\n1;n/a\r\n", {"delimiter": ";", "null_values": ["NA", "n/a", "-"]}),
    (b"a\tb\n1\t2\n", {"delimiter": "auto"}),
    ("a,b\n\u00e9t\u00e9,\u20ac\n".encode("cp1252"), {"encoding": "cp1252"}),
    ("a,b\n\u00e9t\u00e9 longer than twelve,x\n".encode("utf-16"), {"encoding": "utf-16"}),
    (b"a,b\n\xff\xfe,x\n", {}),
    (b"a,b\n\xff\xfe,x\n", {"encoding_errors": "replace"}),
    (b"Report\n# c\na,b\n1,2\n#x\n3,4\n", {"skip_rows": 1, "comment": "#"}),
    (b"a,a,\n1,2,3\n", {"header_names": "repair"}),
    (b"a,a\n1,2\n", {}),
    (b"a,b,c\n1,x,2\n3,y,4\n", {"usecols": ["c", "a"]}),
    (b"a,b\n1,2\n", {"usecols": ["z"]}),
    (b"a,b\n1,2\n3,4\n5,6\n", {"nrows": 2}),
    (b'a,b\n1,"open\n', {}),
    (b"1,x\n2,y\n", {"has_header": False}),
    (late_text_file(400), {}),
    (late_text_file(400), {"null_values": ["NA", "maybe"]}),
]


@pytest.mark.parametrize("threads", [1, 3])
@pytest.mark.parametrize(("data", "keywords"), SMALL_FILES)
def test_small_files(tmp_path, data, keywords, threads):
    assert_same_read(write(tmp_path, data), small_parts=True, threads=threads, **keywords)


@pytest.mark.parametrize("source", [
    lambda data: data, lambda data: io.BytesIO(data), lambda data: io.StringIO(data.decode())])
def test_bytes_and_streams(source):
    data = late_text_file(300)
    assert_same_read(lambda: source(data), threads=2, small_parts=True, null_values=["NA"])


def test_table_outlives_its_file(tmp_path):
    """Text lives in the table's own blocks, never in the mapped file."""
    path = write(tmp_path, late_text_file(2000))
    expected = snapshot(reading._read_with(_native.read_csv, path, None, threads=1))
    tables = [reading.read_table_data(path, threads=1)]
    with pytest.MonkeyPatch.context() as patch:
        patch.setattr(reading, "MIN_PART_BYTES", 64)
        tables.append(reading.read_table_data(path, threads=4))
    os.unlink(path)
    for table in tables:
        assert snapshot(table.to_frame()) == expected


@settings(max_examples=150, derandomize=True, deadline=None,
          suppress_health_check=[HealthCheck.too_slow])
@given(messy_file(), st.sampled_from(["field-start", "anywhere"]),
       st.sampled_from(["error", "truncate", "skip"]), st.sampled_from([1, 2]))
def test_messy_files(case, quotes, ragged_rows, threads):
    data, options = case
    handle, path = tempfile.mkstemp(suffix=".csv")
    try:
        with os.fdopen(handle, "wb") as out:
            out.write(data)
        assert_same_read(path, small_parts=True, threads=threads, quotes=quotes,
                         ragged_rows=ragged_rows, **options)
    finally:
        os.unlink(path)


def corpus_cases():
    # A delimiter of several bytes is not one CsvConfig takes: such a file is read with commas.
    return [pytest.param(name, delimiter if len(delimiter.encode()) == 1 else ",", id=name)
            for name, delimiter in corpus_files()]


@pytest.mark.skipif(not CORPORA.is_dir(), reason="corpus directory not present")
@pytest.mark.parametrize(("name", "delimiter"), corpus_cases())
def test_corpus_file(name, delimiter):
    path = str(CORPORA / name)
    for threads in (1, 3):
        for has_header in (True, False):
            assert_same_read(path, small_parts=True, threads=threads, delimiter=delimiter,
                             has_header=has_header, ragged_rows="truncate",
                             encoding_errors="replace")
        assert_same_read(path, small_parts=True, threads=threads, delimiter=delimiter,
                         encoding="auto", quotes="anywhere")
