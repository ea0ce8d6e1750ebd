"""pelto.write_csv: the bytes it writes, reading them back, errors and file safety."""
import errno
import os
import threading

import _pelto_cpp as core
import pytest
from hypothesis import HealthCheck, given, settings
from hypothesis import strategies as st

import csv_reference as ref
import pelto
from clean_support import cell_key, make_frame
from csv_helpers import make_config


def read_back(path, delimiter=","):
    return core.CsvReader(make_config(delimiter=delimiter, trim_headers=False)).read(str(path))


def mixed_frame():
    return make_frame(("s", core.STRING, ["a,b", 'say "hi"', "", None, "line\r\nbreak"]),
                      ("i", core.INT64, [1, None, -(2**63), 2**63 - 1, 0]),
                      ("f", core.FLOAT64, [0.1, 1.0, -0.0, float("nan"), None]),
                      ("b", core.BOOL, [True, False, None, True, False]))


def test_bytes_and_reading_back(tmp_path):
    target = tmp_path / "out.csv"
    pelto.write_csv(mixed_frame(), target)  # a path object is accepted as well as str
    assert target.read_bytes() == (
        b's,i,f,b\n"a,b",1,0.1,true\n"say ""hi""",,1.0,false\n"",-9223372036854775808,-0.0,\n'
        b',9223372036854775807,nan,true\n"line\r\nbreak",0,,false\n')
    back = read_back(target)
    assert back.dtypes() == {"s": "string", "i": "int64", "f": "float64", "b": "bool"}
    # The empty string comes back as a null; everything else as written.
    assert back.column_by_name("s").to_python_list() == ["a,b", 'say "hi"', None, None,
                                                         "line\r\nbreak"]
    assert [cell_key(v) for v in back.column_by_name("f").to_python_list()] == [
        cell_key(v) for v in [0.1, 1.0, -0.0, float("nan"), None]]


@pytest.mark.parametrize("delimiter, header, expected", [
    (";", True, b"s;i\nx;1\n"),
    ("\t", False, b"x\t1\n"),
    ("1", True, b's1i\nx1"1"\n'),  # a delimiter that numbers hold quotes them
    ("\xe9", True, b"s\xe9i\nx\xe91\n"),  # U+00E9 is the single byte 0xE9, as in CsvConfig
])
def test_delimiter_and_header(tmp_path, delimiter, header, expected):
    target = tmp_path / "out.csv"
    pelto.write_csv(make_frame(("s", core.STRING, ["x"]), ("i", core.INT64, [1])), str(target),
                    delimiter=delimiter, header=header)
    assert target.read_bytes() == expected


@pytest.mark.parametrize("delimiter, error, message", [
    ('"', ValueError, "CSV delimiter cannot be a double quote, CR or LF"),
    ("\r", ValueError, "CSV delimiter cannot be a double quote, CR or LF"),
    ("\n", ValueError, "CSV delimiter cannot be a double quote, CR or LF"),
    ("", ValueError, "Cannot convert empty string to a character"),
    (";;", ValueError, "Expected a character, but multi-character string found"),
    ("\u20ac", ValueError, "Character code point not in range(0x100)"),
])
def test_refused_delimiters_create_no_file(tmp_path, delimiter, error, message):
    with pytest.raises(error, match=f"^{message}$".replace("(", r"\(").replace(")", r"\)")):
        pelto.write_csv(mixed_frame(), tmp_path / "out.csv", delimiter=delimiter)
    assert list(tmp_path.iterdir()) == []


def test_unequal_columns_are_refused(tmp_path):
    frame = make_frame(("a", core.INT64, [1, 2]), ("b", core.INT64, [1, 2]))
    frame.column_by_name("b").push_back(3)  # through the reference: the frame's own column
    with pytest.raises(ValueError, match="^Cannot write a frame whose columns differ in length$"):
        pelto.write_csv(frame, tmp_path / "out.csv")
    assert list(tmp_path.iterdir()) == []


def test_file_errors_are_os_errors(tmp_path):
    with pytest.raises(FileNotFoundError) as missing:
        pelto.write_csv(mixed_frame(), tmp_path / "no" / "out.csv")
    assert missing.value.filename == str(tmp_path / "no" / "out.csv")
    with pytest.raises(IsADirectoryError):
        pelto.write_csv(mixed_frame(), tmp_path)
    with pytest.raises(OSError) as full:
        pelto.write_csv(mixed_frame(), "/dev/full")
    assert full.value.errno == errno.ENOSPC
    assert list(tmp_path.iterdir()) == []


def test_writes_without_the_lock_and_refuses_appends_meanwhile():
    # Over a pipe the write blocks until this thread reads; holding the lock there would
    # deadlock. While it is blocked, the columns it reads refuse appends.
    frame = make_frame(("n", core.INT64, list(range(200_000))))
    column = frame.column_by_index(0)
    read_end, write_end = os.pipe()

    def write():
        try:
            pelto._native._write_csv_fd(frame, write_end)
        finally:
            os.close(write_end)

    writer = threading.Thread(target=write)
    writer.start()
    chunks = [os.read(read_end, 1 << 16)]
    with pytest.raises(RuntimeError, match="Cannot append to a column while views"):
        column.push_back(1)
    chunks += iter(lambda: os.read(read_end, 1 << 16), b"")
    writer.join()
    os.close(read_end)
    data = b"".join(chunks)
    assert data.startswith(b"n\n0\n1\n") and data.endswith(b"\n199999\n")
    column.push_back(1)  # allowed again once the write is done
    assert frame.num_rows() == 200_001


# Random frames, written and read back: every value and null comes back, except that the empty
# string reads as a null, and a column may come back with the type its texts have for the reader.
KINDS = {
    core.STRING: st.text(max_size=8),
    core.INT64: st.integers(-(2**63), 2**63 - 1),
    core.FLOAT64: st.floats(),
    core.BOOL: st.booleans(),
}
TYPE_NAMES = {core.STRING: "string", core.INT64: "int64", core.FLOAT64: "float64",
              core.BOOL: "bool"}


@st.composite
def frames(draw):
    rows = draw(st.integers(0, 12))
    kinds = draw(st.lists(st.sampled_from(list(KINDS)), min_size=1, max_size=4))
    names = draw(st.lists(st.text(min_size=1, max_size=5), min_size=len(kinds),
                          max_size=len(kinds), unique=True))
    columns = [(name, kind, draw(st.lists(st.none() | KINDS[kind], min_size=rows, max_size=rows)))
               for name, kind in zip(names, kinds)]
    delimiter = draw(st.sampled_from([",", ";", "\t", " ", ".", "e", "a"]))
    return columns, delimiter


def expected_column(kind, cells):
    """(type name, values) that reading back gives, by the reader's typing rules."""
    if kind != core.STRING:
        present = any(cell is not None for cell in cells)
        return (TYPE_NAMES[kind], cells) if present else ("string", cells)
    texts = [None if cell is None else cell.encode() for cell in cells]
    folded = ref.NULL_TYPE
    for text in texts:
        if text is not None:
            folded = ref.promote_type(folded, ref.infer_type(text))
    folded = ref.STRING if folded == ref.NULL_TYPE else folded
    values = [None if text is None else ref.parse_value(text, folded) for text in texts]
    return folded, [v.decode() if isinstance(v, bytes) else v for v in values]


@settings(max_examples=300, derandomize=True, deadline=None,
          suppress_health_check=[HealthCheck.too_slow, HealthCheck.function_scoped_fixture])
@given(frames())
def test_round_trip_property(tmp_path, case):
    columns, delimiter = case
    frame = core.Frame.from_dict({name: cells for name, _, cells in columns},
                                 {name: kind for name, kind, _ in columns})
    target = tmp_path / "round.csv"
    pelto.write_csv(frame, target, delimiter=delimiter)
    back = read_back(target, delimiter)
    assert back.column_names() == [name for name, _, _ in columns]
    assert back.num_rows() == len(columns[0][2])
    for i, (name, kind, cells) in enumerate(columns):
        type_name, values = expected_column(kind, cells)
        column = back.column_by_index(i)
        assert column.dtype().name.lower() == type_name, name
        assert [cell_key(v) for v in column.to_python_list()] == [cell_key(v) for v in values]
