"""CsvConfig attributes and CsvReader construction from Python."""
import pytest

import _pelto_cpp as pelto


def test_defaults_and_attribute_order():
    config = pelto.CsvConfig()
    assert (config.delimiter, config.has_header, config.usecols, config.nrows) == (",", True, None, None)
    assert (config.encoding, config.trim_headers) == ("utf-8", True)
    attributes = [name for name in vars(pelto.CsvConfig) if not name.startswith("_")]
    assert attributes == ["delimiter", "has_header", "usecols", "nrows", "encoding", "trim_headers"]


@pytest.mark.parametrize(("value", "stored"), [(";", ";"), ("\t", "\t"), ("\u00e9", "\u00e9"), ("\x00", "\x00")])
def test_delimiter_accepts_one_character_below_0x100(value, stored):
    config = pelto.CsvConfig()
    config.delimiter = value
    assert config.delimiter == stored


@pytest.mark.parametrize(
    ("value", "error", "message"),
    [
        (None, ValueError, "Cannot convert None to a character"),
        ("", ValueError, "Cannot convert empty string to a character"),
        ("ab", ValueError, "Expected a character, but multi-character string found"),
        ("\u20ac", ValueError, "Character code point not in range(0x100)"),
        (44, TypeError, None),
    ],
)
def test_delimiter_refusals_leave_it_unchanged(value, error, message):
    config = pelto.CsvConfig()
    config.delimiter = ";"
    with pytest.raises(error) as raised:
        config.delimiter = value
    if message is not None:
        assert str(raised.value) == message
    assert config.delimiter == ";"


def test_nrows():
    config = pelto.CsvConfig()
    config.nrows = 2**64 - 1
    assert config.nrows == 2**64 - 1
    for bad in (-1, 2.5, 2**64, "3"):
        with pytest.raises(TypeError):
            config.nrows = bad
    config.nrows = None
    assert config.nrows is None


def test_usecols_is_copied_in_and_out():
    config = pelto.CsvConfig()
    config.usecols = ("a", "b")
    names = config.usecols
    assert names == ["a", "b"]
    names.append("c")
    assert config.usecols == ["a", "b"]
    for bad in ("ab", b"ab", [1]):
        with pytest.raises(TypeError):
            config.usecols = bad
    config.usecols = None
    assert config.usecols is None


def test_reader_keeps_its_own_copy(tmp_path):
    path = tmp_path / "data.csv"
    path.write_bytes(b"a;b\n1;2\n")
    config = pelto.CsvConfig()
    config.delimiter = ";"
    reader = pelto.CsvReader(config=config)
    config.delimiter = ","
    config.usecols = ["missing"]
    assert reader.read(str(path)).column_names() == ["a", "b"]
    assert pelto.CsvReader().read(str(path)).column_names() == ["a;b"]


def test_signatures():
    with pytest.raises(TypeError):
        pelto.CsvReader("not a config")
    with pytest.raises(TypeError):
        pelto.CsvConfig(",")
    reader = pelto.CsvReader()
    with pytest.raises(TypeError):
        reader.read(path="x.csv")  # the path is positional only
    assert "-> _pelto_cpp.Frame" in pelto.CsvReader.read.__doc__
    assert "-> dict" in pelto.CsvReader.scan_schema.__doc__
