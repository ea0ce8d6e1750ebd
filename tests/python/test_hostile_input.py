"""Hostile input: files and values that users meet in the wild or that attackers craft. Each
gives a clear exception or a correct result; never a crash, a hang or silently lost data.
(Missing paths, directories and a FIFO fed by another process are in test_csv_read.py.)"""
import math
import os
import socket
import struct
import subprocess
import sys
import textwrap
import threading

import numpy as np
import pytest

import _pelto_cpp as pelto
import pelto._native as pelto_native
from _pelto_cpp import DType

from csv_helpers import compare_read, compare_scan, make_config

# A read that blocks is run in a child interpreter, so a hang fails the test instead of CI.
HANG_TIMEOUT = 120


def read_path(path, **options):
    return pelto.CsvReader(make_config(**options)).read(str(path))


def run_isolated(code):
    """Runs `code` in a fresh interpreter (same module, same environment); returns stdout."""
    result = subprocess.run([sys.executable, "-c", textwrap.dedent(code)], capture_output=True,
                            text=True, timeout=HANG_TIMEOUT, env=os.environ.copy())
    assert result.returncode == 0, result.stderr
    return result.stdout


# ---- files that are not regular files ---------------------------------------------------------

def test_fifo_fed_by_a_thread_of_the_same_process_is_read_in_full():
    # The writer needs the interpreter while the read blocks on the pipe.
    output = run_isolated("""
        import os, tempfile, threading, time
        import _pelto_cpp as pelto
        fifo = os.path.join(tempfile.mkdtemp(), "fifo")
        os.mkfifo(fifo)

        def feed(chunks, pause):
            with open(fifo, "wb", buffering=0) as pipe:
                for chunk in chunks:
                    pipe.write(chunk)
                    time.sleep(pause)

        def read_while_fed(call, chunks, pause=0.0):
            writer = threading.Thread(target=feed, args=(chunks, pause))
            writer.start()
            try:
                return call()
            finally:
                writer.join()

        rows = b"".join(b"%d,x%d\\n" % (i, i) for i in range(200_000))
        # The header arrives in pieces, a record is cut between writes, and the pipe stalls.
        chunks = [b"id,", b"name\\n", rows[:1_000_003], rows[1_000_003:]]
        frame = read_while_fed(lambda: pelto.CsvReader().read(fifo), chunks, pause=0.05)
        print(frame.shape(), frame.column_by_name("id").to_numpy_int()[-1],
              frame.column_by_name("name").at(199_999))
        schema = read_while_fed(lambda: pelto.CsvReader().scan_schema(fifo), [b"a,b\\n1,x\\n"])
        print(sorted(schema.items()))
        print(read_while_fed(lambda: pelto.CsvReader().read(fifo), []).shape())
    """)
    assert output.splitlines() == ["(200000, 2) 199999 x199999",
                                   "[('a', 'int64'), ('b', 'string')]", "(0, 0)"]


def test_socket_and_device_paths(tmp_path):
    server = socket.socket(socket.AF_UNIX)
    server.bind(str(tmp_path / "socket"))
    try:
        with pytest.raises(RuntimeError) as error:
            read_path(tmp_path / "socket")
        assert str(error.value) == "Cannot open file: " + str(tmp_path / "socket")
    finally:
        server.close()
    assert read_path("/dev/null").shape() == (0, 0)


def test_file_that_shrinks_while_read(tmp_path):
    # The read sees some prefix of the file: every row but the last as written, the last
    # possibly cut where the file was cut; never a crash or a row from nowhere. A regular file
    # is read twice (a row count, then the values), so a cut that falls between the two reads
    # is reported as such instead.
    rows = [b"%d,name%d" % (i, i) for i in range(400_000)]
    data = b"id,name\n" + b"\n".join(rows) + b"\n"
    path = tmp_path / "shrinking.csv"
    for _ in range(3):
        path.write_bytes(data)
        cutter = threading.Thread(target=os.truncate, args=(path, len(data) // 3))
        cutter.start()
        try:
            frame = read_path(path)
        except RuntimeError as error:
            assert str(error) == "CSV file changed while it was being read"
            continue
        finally:
            cutter.join()
        count = frame.num_rows()
        assert 0 < count <= len(rows) and frame.num_cols() == 2
        names = frame.column_by_name("name").to_python_list()
        assert names[:-1] == ["name%d" % i for i in range(count - 1)]
        assert names[-1] is None or ("name%d" % (count - 1)).startswith(names[-1])


# ---- sizes ------------------------------------------------------------------------------------

def test_100_mb_single_field(tmp_path):
    size = 100 << 20
    piece = b'ab,c""\r\n'  # delimiter, doubled quote, CR LF: all text inside quotes
    body = piece * (size // len(piece))
    path = tmp_path / "big.csv"
    path.write_bytes(b'big,n\n"' + body + b'",7\n')
    frame = read_path(path)
    assert frame.shape() == (1, 2)
    value = frame.column_by_name("big").at(0)
    del frame
    expected = body.replace(b'""', b'"').decode()
    assert len(value) == len(expected) and value[:16] == expected[:16] and value == expected
    del value, expected
    frame = read_path(path, usecols=["n"])
    assert frame.column_by_name("n").to_python_list() == [7]


def test_100000_column_header(tmp_path):
    count = 100_000
    names = ["c%d" % i for i in range(count)]
    path = tmp_path / "wide.csv"
    path.write_text(",".join(names) + "\n" + ",".join(str(i) for i in range(count)) + "\n")
    frame = read_path(path)
    assert frame.shape() == (1, count)
    assert frame.column_names() == names
    assert frame.column_by_name("c99999").to_python_list() == [99_999]
    assert read_path(path, usecols=["c99999", "c0"]).column_names() == ["c99999", "c0"]
    assert len(pelto.CsvReader().scan_schema(str(path))) == count
    assert read_path(path, has_header=False).num_cols() == count
    path.write_text(",".join(names + ["c5"]) + "\n")
    with pytest.raises(RuntimeError, match="^Duplicate column name: c5$"):
        read_path(path)


def test_unterminated_quote_at_the_end_of_a_large_file(tmp_path):
    rows = b"".join(b"%d,x\n" % i for i in range(300_000))
    path = tmp_path / "open.csv"
    path.write_bytes(b"a,b\n" + rows + b'1,"never closed\n' + rows[:100_000])
    for options in ({}, {"usecols": ["a"]}, {"nrows": 300_000}):
        with pytest.raises(RuntimeError, match="^Unterminated quoted CSV record$"):
            read_path(path, **options)
    # Stopping before that record is no error; a short schema sample never reaches it.
    assert read_path(path, nrows=299_999).shape() == (299_999, 2)
    assert pelto.CsvReader().scan_schema(str(path)) == {"a": "int64", "b": "string"}


# ---- bytes ------------------------------------------------------------------------------------

def test_nul_bytes_in_fields_and_names(tmp_path):
    path = tmp_path / "nul.csv"
    path.write_bytes(b'n\x00m,v,q\nx\x00y,1\x002,"\x00"\n')
    frame = read_path(path)
    assert frame.column_names() == ["n\x00m", "v", "q"]
    assert frame.column_by_name("n\x00m").to_python_list() == ["x\x00y"]
    # Numbers are read from the text before its first NUL, as the C library sees it.
    assert frame.column_by_name("v").dtype() == DType.INT64
    assert frame.column_by_name("v").to_python_list() == [1]
    assert frame.column_by_name("q").to_python_list() == ["\x00"]
    compare_read(path, path.read_bytes())


def test_invalid_utf8_names_and_values_only_fail_text_exports(tmp_path):
    path = tmp_path / "latin1.csv"
    path.write_bytes(b"caf\xe9,n,ok\nna\xefve,1,x\nfine,2,\xff\n")
    frame = read_path(path)
    assert frame.shape() == (2, 3)
    bad_name = frame.column_by_index(0)
    for export in (bad_name.name, frame.column_names, frame.dtypes, bad_name.to_python_list,
                   lambda: bad_name.at(0), lambda: frame.column_by_index(2).at(1),
                   lambda: pelto.CsvReader().scan_schema(str(path))):
        with pytest.raises(UnicodeDecodeError):
            export()
    # The frame is intact and usable after every failed export.
    assert bad_name.at(1) == "fine" and bad_name.dtype() == DType.STRING
    assert frame.column_by_index(2).at(0) == "x"
    assert frame.column_by_name("n").to_numpy_int().tolist() == [1, 2]
    upper = pelto.normalize_case(frame, None, "upper")
    assert upper.column_by_index(0).at(1) == "FINE"
    assert pelto.drop_duplicates(frame, ["n"], "first").num_rows() == 2
    assert pelto.rename_columns(frame, {"n": "number"}).column_by_index(1).name() == "number"
    with pytest.raises(UnicodeDecodeError):
        upper.column_by_index(0).at(0)  # still the same bytes, upper-cased where ASCII


def test_error_messages_with_bytes_not_utf8_keep_their_exception_kind(tmp_path):
    latin1 = tmp_path / "latin1.csv"
    latin1.write_bytes(b"caf\xe9,caf\xe9\n1,2\n")
    good = tmp_path / "good.csv"
    good.write_bytes(b"a\n1\n")
    missing = os.fsencode(tmp_path) + b"/missing-\xff.csv"
    frame = read_path(good)
    cases = [
        # (call, exception type, message): undecodable bytes shown as backslash escapes
        (lambda: read_path(latin1), RuntimeError, "Duplicate column name: caf\\xe9"),
        (lambda: pelto.CsvReader().scan_schema(str(latin1)), RuntimeError,
         "Duplicate column name: caf\\xe9"),
        (lambda: pelto.CsvReader().read(missing), RuntimeError,
         "Cannot open file: " + os.fsdecode(tmp_path) + "/missing-\\xff.csv"),
        (lambda: read_path(good, usecols=[b"\xe9t\xe9"]), RuntimeError,
         "Column not found: \\xe9t\\xe9"),
        (lambda: frame.column_by_name(b"\xff"), IndexError, "Column not found: \\xff"),
        (lambda: pelto.drop_nulls(frame, [b"\xff"]), IndexError, "Column not found: \\xff"),
        # The package's own native module reads files too (partitions of pelto.dask).
        (lambda: pelto_native.file_head(str(latin1), pelto.CsvConfig()), RuntimeError,
         "Duplicate column name: caf\\xe9"),
    ]
    for call, kind, message in cases:
        with pytest.raises(kind) as error:
            call()
        assert type(error.value) is kind and str(error.value) == message


@pytest.mark.parametrize("codec", ["utf-16", "utf-16-le", "utf-16-be"])
def test_utf16_files_are_read_as_bytes(tmp_path, codec):
    path = tmp_path / "utf16.csv"
    data = "name,n\r\nJos\u00e9,1\r\n\u00e5,2\r\n".encode(codec)
    path.write_bytes(data)
    compare_read(path, data)
    compare_read(path, data, has_header=False)
    compare_scan(path, data)
    # No column is numeric: the NUL bytes between the digits keep them text.
    frame = read_path(path, has_header=False)
    for i in range(frame.num_cols()):
        assert frame.column_by_index(i).dtype() == DType.STRING


# ---- numbers at and beyond their limits -------------------------------------------------------

INT64_MAX, INT64_MIN = 2**63 - 1, -2**63
RANGE_CASES = [
    # (field texts of one column, its type, its values; floats bit for bit)
    ([b"9223372036854775807", b"-9223372036854775808"], DType.INT64, [INT64_MAX, INT64_MIN]),
    ([b"+9223372036854775807", b" -9223372036854775808", b"000000000000000000009223372036854775807"],
     DType.INT64, [INT64_MAX, INT64_MIN, INT64_MAX]),
    ([b"999999999999999999", b"1000000000000000000", b"-999999999999999999"], DType.INT64,
     [10**18 - 1, 10**18, -(10**18 - 1)]),
    # One past the 64-bit range: floats, so the value is kept as nearly as a double can.
    ([b"9223372036854775808", b"1"], DType.FLOAT64, [9223372036854775808.0, 1.0]),
    ([b"-9223372036854775809"], DType.FLOAT64, [-9223372036854775808.0]),
    ([b"99999999999999999999999"], DType.FLOAT64, [1e23]),
    ([b"9223372036854775807", b"0.5"], DType.FLOAT64, [9223372036854775807.0, 0.5]),
    ([b"1.7976931348623157e308", b"-1.7976931348623157e308"], DType.FLOAT64,
     [sys.float_info.max, -sys.float_info.max]),
    # Overflow is the only range error that loses the value.
    ([b"1.7976931348623159e308", b"1e309", b"-1e400", b"0x1p1024", b"1"], DType.FLOAT64,
     [None, None, None, None, 1.0]),
    ([b"2.2250738585072014e-308", b"4.9406564584124654e-324", b"-4.9406564584124654e-324"],
     DType.FLOAT64, [sys.float_info.min, 5e-324, -5e-324]),
    ([b"2e-324", b"-1e-400", b"0x1p-1075"], DType.FLOAT64, [0.0, -0.0, 0.0]),
    ([b"0x7fffffffffffffff", b"0x1p63"], DType.FLOAT64, [9223372036854775807.0, 2.0**63]),
    ([b"inf", b"-Infinity", b"1e308"], DType.FLOAT64, [math.inf, -math.inf, 1e308]),
    ([b"9007199254740993", b"0.1"], DType.FLOAT64, [9007199254740992.0, 0.1]),
]


def float_bits(value):
    return struct.pack("<d", value) if isinstance(value, float) else value


@pytest.mark.parametrize(("texts", "dtype", "values"), RANGE_CASES)
def test_numbers_at_and_beyond_their_range(tmp_path, texts, dtype, values):
    path = tmp_path / "numbers.csv"
    data = b"x\n" + b"\n".join(texts) + b"\n"
    path.write_bytes(data)
    column = read_path(path).column_by_name("x")
    assert column.dtype() == dtype
    assert [float_bits(v) for v in column.to_python_list()] == [float_bits(v) for v in values]
    if dtype == DType.INT64:
        assert column.to_numpy_int().tolist() == values
    else:
        exported = column.to_numpy_float()
        expected = np.array([0.0 if v is None else v for v in values])  # nulls hold 0.0
        assert exported.tobytes() == expected.tobytes()
    compare_read(path, data)
    assert pelto.CsvReader().scan_schema(str(path)) == {"x": dtype.name.lower()}
