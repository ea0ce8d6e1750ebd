"""Schema scans: names from the first record, types from at most 100 sampled records."""
import pytest

import _pelto_cpp as pelto

from csv_helpers import make_config


@pytest.fixture
def scan(tmp_path):
    def scan_bytes(data, **options):
        path = tmp_path / "data.csv"
        path.write_bytes(data)
        return list(pelto.CsvReader(make_config(**options)).scan_schema(str(path)).items())

    return scan_bytes


def test_types_and_key_order(scan):
    data = b"b,a,c,d,e\n1,2.5,x,true,\n-3,1e3,y,FALSE,\n"
    assert scan(data) == [
        ("b", "int64"), ("a", "float64"), ("c", "string"), ("d", "bool"), ("e", "string"),
    ]
    assert scan(b"") == []
    assert scan(b"\xef\xbb\xbf") == []  # nothing but a byte-order mark: an empty file
    assert scan(b"a,b\n") == [("a", "string"), ("b", "string")]
    assert scan(b"n\n99999999999999999999\n") == [("n", "float64")]  # keeps the value


def test_sample_is_the_first_100_nonblank_records(scan, tmp_path):
    rows = [b"%d" % i for i in range(149)] + [b"x"]
    data = b"n\n" + b"\n\n".join(rows) + b"\n"
    assert scan(data) == [("n", "int64")]
    frame = pelto.CsvReader().read(str(tmp_path / "data.csv"))
    assert frame.column_by_name("n").dtype() == pelto.STRING
    # The 100th sampled record still counts when blank lines come before it.
    assert scan(b"n\n" + b"\n" * 50 + b"1\n" * 99 + b"x\n") == [("n", "string")]


def test_only_the_sample_is_read(scan, tmp_path):
    data = b"n\n" + b"1\n" * 100 + b'"never closed\n'
    assert scan(data) == [("n", "int64")]
    with pytest.raises(RuntimeError, match="^Unterminated quoted CSV record$"):
        pelto.CsvReader().read(str(tmp_path / "data.csv"))
    with pytest.raises(RuntimeError, match="^Unterminated quoted CSV record$"):
        scan(b"n\n" + b"1\n" * 99 + b'"never closed\n')


def test_first_record_is_the_header_whatever_the_options(scan):
    assert scan(b"1,2\n3,4\n", has_header=False) == [("1", "int64"), ("2", "int64")]
    assert scan(b"a,b\n1,2\n3,4\n", usecols=["a"], nrows=1) == [("a", "int64"), ("b", "int64")]
    # Short records leave the missing positions unchanged; extra fields are ignored.
    assert scan(b"a,b\n1\nx,2,y\n") == [("a", "string"), ("b", "int64")]


@pytest.mark.parametrize(
    ("data", "message"),
    [
        (b"1,1\n", "Duplicate column name: 1"),
        (b"\n1\n", "CSV header contains an empty column name"),
        (b"\xef\xbb\xbf\n1\n", "CSV header contains an empty column name"),
        (b"caf\xe9,caf\xe9\n", "Duplicate column name: caf\\xe9"),
        (b'"a\n', "Unterminated quoted CSV record"),
    ],
)
def test_errors(scan, data, message):
    with pytest.raises(RuntimeError) as error:
        scan(data, has_header=False)
    assert str(error.value) == message


def test_name_not_utf8_fails_the_dictionary(scan):
    with pytest.raises(UnicodeDecodeError):
        scan(b"caf\xe9\n1\n")
