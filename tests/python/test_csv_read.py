"""Reading CSV files into frames: dialect, typing, options and errors."""
import math
import os
import struct
import subprocess

import pytest

import _pelto_cpp as pelto
from _pelto_cpp import DType

from csv_helpers import make_config


@pytest.fixture
def read(tmp_path):
    """read(data, **options) -> {name: (dtype, values)} of the frame read from those bytes."""

    def read_bytes(data, **options):
        path = tmp_path / "data.csv"
        path.write_bytes(data)
        frame = pelto.CsvReader(make_config(**options)).read(str(path))
        result = {}
        for i in range(frame.num_cols()):
            column = frame.column_by_index(i)
            key = column.name() if column.name() not in result else column.name() + "#2"
            result[key] = (column.dtype(), column.to_python_list())
        return result

    return read_bytes


def float_bits(value):
    """Floats compared bit for bit (the sign of zero included); other values as they are."""
    return struct.pack("<d", value) if isinstance(value, float) else value


DIALECT_CASES = [
    # (file bytes, options, columns of the frame read without a header)
    (b"a,b,\n", {}, [["a"], ["b"], [None]]),
    (b'"a""b",c', {}, [['a"b'], ["c"]]),
    (b'"x"y,z', {}, [["xy"], ["z"]]),
    (b'"",x', {}, [[None], ["x"]]),
    (b'ab"c,d"e', {}, [["abc,de"]]),
    (b'a""b', {}, [["ab"]]),
    (b'a,"b\nc",d\n', {}, [["a"], ["b\nc"], ["d"]]),
    (b"a,b\r\nc,d\r\n", {}, [["a", "c"], ["b", "d"]]),
    (b'"x\r\ny",z\r\n', {}, [["x\r\ny"], ["z"]]),
    (b"a\rb,c", {}, [["ab"], ["c"]]),
    (b" a , b \t", {}, [[" a "], [" b \t"]]),
    (b"x\ny", {}, [["x", "y"]]),
    (b"a,b;c", {"delimiter": ";"}, [["a,b"], ["c"]]),
    (b"a\tb", {"delimiter": "\t"}, [["a"], ["b"]]),
    (b'a"b"c', {"delimiter": '"'}, [["abc"]]),
    (b"a\rb\n", {"delimiter": "\r"}, [["a"], ["b"]]),
    (b"a\xe9b", {"delimiter": "\u00e9"}, [["a"], ["b"]]),
    (b"\xe2\x82\xac,\xc3\xa9", {}, [["\u20ac"], ["\u00e9"]]),
]


@pytest.mark.parametrize(("data", "options", "columns"), DIALECT_CASES)
def test_dialect(read, data, options, columns):
    frame = read(data, has_header=False, **options)
    assert [values for _, values in frame.values()] == columns


TYPING_CASES = [
    # (field text as it stands in the file, column type, value)
    (b"NA", DType.STRING, "NA"),
    (b"null", DType.STRING, "null"),
    (b"None", DType.STRING, "None"),
    (b"-", DType.STRING, "-"),
    (b"TRUE", DType.BOOL, True),
    (b"False", DType.BOOL, False),
    (b"tRuE", DType.BOOL, True),
    (b"yes", DType.STRING, "yes"),
    (b'" true"', DType.STRING, " true"),
    (b"1", DType.INT64, 1),
    (b" 42", DType.INT64, 42),
    (b"42 ", DType.STRING, "42 "),
    (b"+7", DType.INT64, 7),
    (b"-0", DType.INT64, 0),
    (b"007", DType.INT64, 7),
    (b"9223372036854775807", DType.INT64, 9223372036854775807),
    (b"-9223372036854775808", DType.INT64, -9223372036854775808),
    (b"3.5", DType.FLOAT64, 3.5),
    (b"1e5", DType.FLOAT64, 1e5),
    (b".5", DType.FLOAT64, 0.5),
    (b"5.", DType.FLOAT64, 5.0),
    (b"-0.0", DType.FLOAT64, -0.0),
    (b'"1,5"', DType.STRING, "1,5"),
    (b"1_000", DType.STRING, "1_000"),
    (b"0x1A", DType.FLOAT64, 26.0),
    (b"0x1p-3", DType.FLOAT64, 0.125),
    (b"inf", DType.FLOAT64, math.inf),
    (b"-Infinity", DType.FLOAT64, -math.inf),
    (b"nan", DType.FLOAT64, math.nan),
    (b"NaN", DType.FLOAT64, math.nan),
    (b"1e", DType.STRING, "1e"),
    (b"0x", DType.STRING, "0x"),
    (b"5\x00z", DType.INT64, 5),  # a NUL byte ends the text the conversions see
    (b"\x00", DType.STRING, "\x00"),
    (b"1e400", DType.FLOAT64, None),  # overflow: the only numeric text that becomes a null
    # Integers beyond 64 bits keep their value as floats instead of becoming nulls.
    (b"99999999999999999999", DType.FLOAT64, 1e20),
    (b"9223372036854775808", DType.FLOAT64, 9223372036854775808.0),
    (b"-9223372036854775809", DType.FLOAT64, -9223372036854775808.0),
    # Subnormal results are values, not range errors; so is an underflow to zero.
    (b"1e-310", DType.FLOAT64, 1e-310),
    (b"4.9e-324", DType.FLOAT64, 5e-324),
    (b"1e-400", DType.FLOAT64, 0.0),
    (b"-1e-400", DType.FLOAT64, -0.0),
]


@pytest.mark.parametrize(("text", "dtype", "value"), TYPING_CASES)
def test_field_typing(read, text, dtype, value):
    ((column_type, values),) = read(text + b"\n", has_header=False).values()
    assert column_type == dtype
    if isinstance(value, float) and math.isnan(value):
        assert math.isnan(values[0])
    else:
        assert [float_bits(v) for v in values] == [float_bits(value)]


COLUMN_CASES = [
    # (column lines, type, values): the type is folded over the whole column
    ([b"1", b"2.5"], DType.FLOAT64, [1.0, 2.5]),
    ([b"1", b"true"], DType.STRING, ["1", "true"]),
    ([b"true", b""], DType.BOOL, [True, None]),
    ([b"", b""], DType.STRING, [None, None]),
    ([b"1", b"2", b"x", b"4"], DType.STRING, ["1", "2", "x", "4"]),
    ([b" 5", b"6"], DType.INT64, [5, 6]),
    ([b"5 ", b"6"], DType.STRING, ["5 ", "6"]),
    ([b"-0", b"1.5"], DType.FLOAT64, [-0.0, 1.5]),
    ([b"1", b"99999999999999999999"], DType.FLOAT64, [1.0, 1e20]),
    ([b"1", b"1e400", b"1e-310"], DType.FLOAT64, [1.0, None, 1e-310]),
]


@pytest.mark.parametrize(("lines", "dtype", "values"), COLUMN_CASES)
def test_column_typing(read, lines, dtype, values):
    # A first column keeps lines with an empty value from being blank lines.
    frame = read(b"k,v\n" + b"".join(b"x," + line + b"\n" for line in lines))
    column_type, got = frame["v"]
    assert column_type == dtype
    assert [float_bits(v) for v in got] == [float_bits(v) for v in values]


def test_rows_of_any_width_and_blank_lines(read):
    assert read(b"a,b,c\n1,2\n\n1,2,3,4\n") == {
        "a": (DType.INT64, [1, 1]),
        "b": (DType.INT64, [2, 2]),
        "c": (DType.INT64, [None, 3]),
    }
    assert read(b"1,2\n3,4,5\n", has_header=False) == {
        "col_0": (DType.INT64, [1, 3]),
        "col_1": (DType.INT64, [2, 4]),
    }
    assert read(b"1\n2,3\n", has_header=False) == {"col_0": (DType.INT64, [1, 2])}


def test_crlf_blank_line_is_skipped_like_an_lf_blank_line(read):
    crlf = read(b"a,b\r\n1,2\r\n\r\n3,4\r\n\r\r\n")
    assert crlf == read(b"a,b\n1,2\n\n3,4\n\n") == {
        "a": (DType.INT64, [1, 3]),
        "b": (DType.INT64, [2, 4]),
    }
    # A quoted empty field and a line of spaces are data.
    assert read(b'a\n""\r\n  \r\n') == {"a": (DType.STRING, [None, "  "])}


def test_header_only_and_empty_files(read):
    assert read(b"") == {}
    assert read(b"", has_header=False) == {}
    assert read(b"a,b\n") == {"a": (DType.STRING, []), "b": (DType.STRING, [])}


HEADER_CASES = [
    # (header line, trim_headers, names or error message)
    (b" id , name ", True, ["id", "name"]),
    (b" id , name ", False, [" id ", " name "]),
    (b"a,A", True, ["a", "A"]),
    (b"a,\t\r\n", True, "CSV header contains an empty column name"),
    (b"a,,b", True, "CSV header contains an empty column name"),
    (b"a,b,a", True, "Duplicate column name: a"),
    (b"a, a", True, "Duplicate column name: a"),
    (b"a, a", False, ["a", " a"]),
    (b"a,a,,b", True, "Duplicate column name: a"),
    (b",a,a", True, "CSV header contains an empty column name"),
    (b"  ", True, "CSV header contains an empty column name"),
    (b"", True, "CSV header contains an empty column name"),
    (b"\xef\xbb\xbfid,x", True, ["id", "x"]),
    (b"\xef\xbb\xbf", True, "CSV header contains an empty column name"),
    (b'"a,b",c', True, ["a,b", "c"]),
]


@pytest.mark.parametrize(("header", "trim", "expected"), HEADER_CASES)
def test_header(read, header, trim, expected):
    data = header + b"\n1,2\n"
    if isinstance(expected, str):
        with pytest.raises(RuntimeError) as error:
            read(data, trim_headers=trim)
        assert str(error.value) == expected
    else:
        assert list(read(data, trim_headers=trim)) == expected


def test_byte_order_mark_never_reaches_the_data(read):
    # Without a header the mark would otherwise turn the first number into text.
    assert read(b"\xef\xbb\xbf1,2\n3,4\n", has_header=False) == {
        "col_0": (DType.INT64, [1, 3]),
        "col_1": (DType.INT64, [2, 4]),
    }
    # A file of nothing but the mark is an empty file, with or without a header.
    for has_header in (False, True):
        assert read(b"\xef\xbb\xbf", has_header=has_header) == {}
    assert read(b"a\n\xef\xbb\xbf\n") == {"a": (DType.STRING, ["\ufeff"])}  # data elsewhere


def test_nrows(read):
    data = b"a\n\n1\n\n2\n3\n4\n5\n"
    assert read(data, nrows=2) == {"a": (DType.INT64, [1, 2])}
    assert read(data, nrows=0) == {"a": (DType.STRING, [])}
    assert read(data, nrows=0, has_header=False) == {}
    assert read(data, nrows=9) == {"a": (DType.INT64, [1, 2, 3, 4, 5])}
    assert read(b"1\n2\n3", nrows=2, has_header=False) == {"col_0": (DType.INT64, [1, 2])}


def test_nrows_reads_one_more_record(read):
    with pytest.raises(RuntimeError, match="^Unterminated quoted CSV record$"):
        read(b'a\n1\n"open\n', nrows=1)
    assert read(b'a\n1\n2\n"open\n', nrows=1) == {"a": (DType.INT64, [1])}
    with pytest.raises(RuntimeError, match="^Unterminated quoted CSV record$"):
        read(b'a\n"open\n', nrows=0)


def test_unterminated_quote_fails_the_whole_read(read):
    for data in (b'a\n1\n"2\n3\n', b'"a\n', b'a\n1,"x""\n'):
        with pytest.raises(RuntimeError, match="^Unterminated quoted CSV record$"):
            read(data)


def test_usecols(read):
    data = b"a,b,c\n1,x,2.5\n"
    assert list(read(data, usecols=["c", "a"]).items()) == [
        ("c", (DType.FLOAT64, [2.5])),
        ("a", (DType.INT64, [1])),
    ]
    assert read(data, usecols=["a", "a"]) == {"a": (DType.INT64, [1]), "a#2": (DType.INT64, [1])}
    assert read(data, usecols=[]) == {}
    assert read(b" a ,b\n1,2\n", usecols=["a"]) == {"a": (DType.INT64, [1])}
    assert read(b"1,x\n", has_header=False, usecols=["col_1"]) == {"col_1": (DType.STRING, ["x"])}
    # Unselected columns are not typed: only column b decides its own type.
    assert read(b"a,b\nx,1\n", usecols=["b"]) == {"b": (DType.INT64, [1])}


@pytest.mark.parametrize(
    ("data", "usecols", "message"),
    [
        (b"", ["a"], "Column not found: a"),
        (b"a,b\n1,2\n", ["b", "A", "z"], "Column not found: A"),
        (b"a\n1\n", ["a "], "Column not found: a "),
        # The whole file is read first: its errors come before the selection's.
        (b'a\n"1\n', ["z"], "Unterminated quoted CSV record"),
    ],
)
def test_usecols_errors(read, data, usecols, message):
    with pytest.raises(RuntimeError) as error:
        read(data, usecols=usecols)
    assert str(error.value) == message


def test_open_failures(tmp_path):
    reader = pelto.CsvReader()
    for path in (str(tmp_path / "missing.csv"), str(tmp_path)):
        with pytest.raises(RuntimeError) as error:
            reader.read(path)
        assert str(error.value) == "Cannot open file: " + path
        with pytest.raises(RuntimeError) as error:
            reader.scan_schema(path)
        assert str(error.value) == "Cannot open file: " + path
    # A NUL byte would cut the path short and name another file.
    (tmp_path / "a").write_bytes(b"x\n1\n")
    with pytest.raises(RuntimeError, match="^Cannot open file: "):
        reader.read(str(tmp_path / "a") + "\x00.csv")


def test_read_error_is_not_the_end_of_the_file():
    # Reading the unmapped start of our own address space fails with EIO at once.
    with pytest.raises(RuntimeError, match="^Cannot read file: /proc/self/mem: "):
        pelto.CsvReader().read("/proc/self/mem")


def test_pipe_is_read_in_full(tmp_path):
    rows = b"".join(b"%d,%d.5,name%d\n" % (i, i, i) for i in range(100_000))  # > several blocks
    source = tmp_path / "source.csv"
    source.write_bytes(b"a,b,c\n" + rows)
    fifo = tmp_path / "fifo"
    os.mkfifo(fifo)
    for options in ({}, {"nrows": 99_999}):
        writer = subprocess.Popen(["cp", str(source), str(fifo)])
        try:
            frame = pelto.CsvReader(make_config(**options)).read(str(fifo))
        finally:
            writer.wait()  # the nrows read stops early and closes: cp may see a broken pipe
        expected_rows = options.get("nrows", 100_000)
        assert frame.shape() == (expected_rows, 3)
        assert frame.column_by_name("c").at(expected_rows - 1) == "name%d" % (expected_rows - 1)


def test_large_records_across_blocks(read):
    long_text = "x" * 300_000
    data = b'a,b\n"' + long_text.encode() + b'",1\n2,' + long_text.encode() + b"\n"
    for options in ({}, {"nrows": 2}):
        assert read(data, **options) == {
            "a": (DType.STRING, [long_text, "2"]),
            "b": (DType.STRING, ["1", long_text]),
        }


def test_bytes_path_and_encoding_is_not_consulted(tmp_path):
    path = tmp_path / "data.csv"
    path.write_bytes("n\n\u00e9\n".encode())
    config = pelto.CsvConfig()
    config.encoding = "latin-1"
    frame = pelto.CsvReader(config).read(os.fsencode(path))
    assert frame.column_by_name("n").to_python_list() == ["\u00e9"]


def test_values_not_utf8_are_kept_as_bytes(read, tmp_path):
    path = tmp_path / "latin1.csv"
    path.write_bytes(b"n,m\ncaf\xe9,1\n")
    frame = pelto.CsvReader().read(str(path))
    column = frame.column_by_name("n")
    assert column.size() == 1 and column.dtype() == DType.STRING
    with pytest.raises(UnicodeDecodeError):
        column.at(0)


def test_many_files_read_at_once_from_threads(tmp_path):
    # Reads release the interpreter lock, so a thread pool reads files in parallel; each frame
    # must be exactly the one a read on its own gives. Files differ in size, types and dialect
    # (CR LF, quotes, nulls) so that the readers are busy at different places at once.
    import concurrent.futures

    paths = []
    for k in range(8):
        rows = [b'%d,%d.%d,"t%d, %d",%s' % (i * k, i, k, i, k, b"true" if (i + k) % 3 else b"")
                for i in range(20_000 + 7_000 * k)]
        ending = b"\r\n" if k % 2 else b"\n"
        path = tmp_path / ("f%d.csv" % k)
        path.write_bytes(b"a,b,c,d" + ending + ending.join(rows) + ending)
        paths.append(str(path))
    reader = pelto.CsvReader()

    def contents(path):
        frame = reader.read(path)
        return [(frame.column_by_index(i).dtype(), frame.column_by_index(i).to_python_list())
                for i in range(frame.num_cols())], reader.scan_schema(path)

    expected = [contents(path) for path in paths]
    with concurrent.futures.ThreadPoolExecutor(4) as pool:
        for _ in range(3):
            assert list(pool.map(contents, paths)) == expected
