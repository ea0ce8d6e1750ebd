"""pelto.read_csv and pelto.scan_schema with the options of messy files: null markers,
encodings, comment lines, a preamble, header repair and the delimiter choice, each against the
plain reference reading, on one thread and on several."""
import os
import subprocess
import tempfile
import warnings

import pytest
from hypothesis import HealthCheck, given, settings
from hypothesis import strategies as st

import _pelto_cpp
import pelto
import pelto.reading
import csv_reference as ref
from csv_helpers import engine_outcome, frame_contents, reference_contents, reference_outcome

MARKER_SETS = [None, ["NA"], ["NA", "n/a", "-", "#N/A"], ["7", "true", ""]]
FIELDS = ["1", "-2", "3.5", "NA", "n/a", "-", "#N/A", "true", "", "x", "\u00e9t\u00e9",
          '"NA"', '"a,b"', '"two\nlines"', '"#not a comment\n#still text"', '"say ""hi"""']
NAMES = ["a", "b", "", "a", " c ", "column_3", "a_2"]
# Encodings with the characters each can write; the utf-16 forms also write emoji.
ENCODINGS = {"utf-8": "\u00e9\u20ac\U0001F600", "latin-1": "\u00e9", "cp1252": "\u00e9\u20ac",
             "utf-16": "\u00e9\U0001F600", "utf-16-le": "\u00e9\u20ac", "utf-16-be": "\u00e9"}


def read_frame(*args, **kwargs):
    """The frame beneath the Table that pelto.read_csv gives, by the module's rules for quotes
    and wide rows, which the plain reference reading follows (the package's own are
    test_read_dialect.py's)."""
    kwargs = {"quotes": "anywhere", "ragged_rows": "truncate", **kwargs}
    with warnings.catch_warnings():
        warnings.simplefilter("ignore", pelto.ReadWarning)
        return pelto.read_csv(*args, **kwargs).frame


@st.composite
def messy_file(draw):
    delimiter = draw(st.sampled_from([",", ";", "\t", "|"]))
    width = draw(st.integers(1, 4))
    lines = [draw(st.sampled_from(["Report of 2024", 'a "quoted" title', ""]))
             for _ in range(draw(st.integers(0, 2)))]
    skip_rows = draw(st.integers(0, len(lines) + 1))
    comment = draw(st.sampled_from([None, "#", "%"]))
    if draw(st.booleans()):
        lines.append(delimiter.join(draw(st.lists(st.sampled_from(NAMES), min_size=width,
                                                  max_size=width))))
    for _ in range(draw(st.integers(0, 8))):
        kind = draw(st.integers(0, 7))
        if kind == 0:
            lines.append(draw(st.sampled_from(["# a comment", '#"open quote', "%x", ""])))
        else:
            row_width = max(1, width + draw(st.integers(-1, 1)))
            lines.append(delimiter.join(draw(st.lists(st.sampled_from(FIELDS),
                                                      min_size=row_width, max_size=row_width))))
    text = draw(st.sampled_from(["\n", "\r\n"])).join(lines) + draw(st.sampled_from(["", "\n"]))
    encoding = draw(st.sampled_from(sorted(ENCODINGS)))
    extra = ENCODINGS[encoding]
    text = "".join(c if c in extra or ord(c) < 0x80 else "?" for c in text)
    data = text.encode(encoding)  # "utf-16" writes a byte-order mark, the others none
    if encoding == "utf-8" and draw(st.integers(0, 4)) == 0:
        data = ref.BOM + data
    options = dict(
        delimiter=draw(st.sampled_from([delimiter, "auto"])),
        has_header=draw(st.booleans()),
        null_values=draw(st.sampled_from(MARKER_SETS)),
        encoding=None if encoding == "utf-8" and draw(st.booleans()) else encoding,
        comment=comment,
        skip_rows=skip_rows,
        header_names=draw(st.sampled_from(["strict", "repair"])),
    )
    return data, options


def reference_read(data, options):
    prepared = ref.prepare(data, options["encoding"], options["skip_rows"],
                           None if options["comment"] is None else options["comment"].encode())
    delimiter = (ref.sniff_delimiter(prepared) if options["delimiter"] == "auto"
                 else options["delimiter"].encode())
    markers = [m.encode() for m in options["null_values"] or []]
    read = ref.read(prepared, delimiter, options["has_header"], None, None, True, markers,
                    options["header_names"])
    return reference_contents(*read)


@settings(max_examples=300, derandomize=True, deadline=None,
          suppress_health_check=[HealthCheck.too_slow])
@given(messy_file())
def test_read_matches_reference(case):
    data, options = case
    handle, path = tempfile.mkstemp(suffix=".csv")
    try:
        with os.fdopen(handle, "wb") as out:
            out.write(data)
        engine = engine_outcome(lambda: frame_contents(read_frame(path, threads=1, **options)))
        assert engine == reference_outcome(lambda: reference_read(data, options))
    finally:
        os.unlink(path)


def write(tmp_path, data, name="data.csv"):
    path = tmp_path / name
    path.write_bytes(data)
    return str(path)


def test_markers_are_nulls_that_take_no_part_in_typing(tmp_path):
    path = write(tmp_path, b'n,f,b,s\n1,NA,true,NA\n"NA",2.5,NA,x\n3,,n/a,"NA"\n')
    frame = read_frame(path, null_values=["NA", "n/a"])
    assert frame.dtypes() == {"n": "int64", "f": "float64", "b": "bool", "s": "string"}
    assert frame.column_by_name("n").to_python_list() == [1, None, 3]
    assert frame.column_by_name("b").to_python_list() == [True, None, None]
    assert frame.column_by_name("s").to_python_list() == [None, "x", None]
    # Header names are never markers; without markers NA is text, as the module reads it.
    header = write(tmp_path, b"NA\n1\n", "header.csv")
    assert read_frame(header, null_values=["NA"]).column_names() == ["NA"]
    assert read_frame(path).dtypes()["n"] == "string"


def test_scan_schema_takes_the_reading_options(tmp_path):
    data = "\u20ac preamble\n# note\nid;;id\n1;NA;x\n2;3;NA\n".encode("cp1252")
    path = write(tmp_path, data)
    schema = pelto.scan_schema(path, delimiter="auto", null_values=["NA"], encoding="cp1252",
                               comment="#", skip_rows=1, header_names="repair")
    assert schema == {"id": "int64", "column_2": "int64", "id_2": "string"}
    assert schema.delimiter == ";"
    assert pelto.scan_schema(path, encoding="cp1252", skip_rows=2, delimiter=";",
                             comment="#", has_header=False, header_names="repair") == {
        "col_0": "string", "col_1": "string", "col_2": "string"}


def test_keywords_override_the_config_and_the_config_encoding_counts(tmp_path):
    path = write(tmp_path, "x|y\n\u00e9|1\n".encode("latin-1"))
    config = _pelto_cpp.CsvConfig()
    config.encoding = "latin-1"
    config.delimiter = "|"
    frame = read_frame(path, config)
    assert frame.column_by_name("x").to_python_list() == ["\u00e9"]
    frame = read_frame(path, config, delimiter=",", has_header=False, usecols=["col_0"],
                           nrows=1)
    assert frame.column_by_name("col_0").to_python_list() == ["x|y"]
    assert config.delimiter == "|"  # the caller's config is not changed


@pytest.fixture
def small_parts(monkeypatch):
    monkeypatch.setattr(pelto.reading, "MIN_PART_BYTES", 64)


def many_rows(count):
    rows = ["# exported by a tool", "id,amount,flag,note"]
    for i in range(count):
        amount = "NA" if i % 17 == 0 else "2.5" if i == count - 3 else str(i % 13)
        flag = ["TRUE", "NA", "false", ""][i % 4]
        note = ['"two\nlines"', "NA", "\u00e9t\u00e9", '"#x"'][i % 4]
        rows.append(f"{i},{amount},{flag},{note}")
        if i % 50 == 0:
            rows.append("# a comment between records")
    return "\r\n".join(rows) + "\r\n"


@pytest.mark.parametrize("encoding", ["utf-8", "latin-1", "utf-16"])
@pytest.mark.parametrize("threads", [2, 3])
def test_threaded_read_with_options_is_the_one_thread_read(tmp_path, small_parts, encoding,
                                                           threads):
    # Past the first 2,000 records, which the threaded read types its shared storage from: the
    # amounts are integers there and meet their float late.
    path = write(tmp_path, many_rows(2600).encode(encoding))
    options = dict(null_values=["NA"], comment="#", encoding=encoding)
    one = frame_contents(read_frame(path, threads=1, **options))
    assert frame_contents(read_frame(path, threads=threads, **options)) == one
    assert one[1] == ["int64", "float64", "bool", "string"]


@pytest.mark.parametrize("kwargs, error, message", [
    (dict(null_values=["NA", 3]), TypeError, "null_values"),
    (dict(null_values=[b"NA"]), TypeError, "null_values"),
    (dict(comment="##"), ValueError, "comment must be one ASCII character"),
    (dict(comment=""), ValueError, "comment must be one ASCII character"),
    (dict(skip_rows=-1), ValueError, "skip_rows must not be negative"),
    (dict(header_names="fix"), ValueError, 'header_names must be "strict" or "repair"'),
    (dict(encoding="ebcdic"), ValueError, r"Unknown encoding: ebcdic \(supported: utf-8, "),
    (dict(comment=","), ValueError, "the comment character , is the delimiter"),
    (dict(null_values=[";"], delimiter=";"), ValueError, "the null value ; is the delimiter"),
])
def test_bad_options_fail_before_the_file_is_opened(tmp_path, kwargs, error, message):
    missing = str(tmp_path / "missing.csv")
    with pytest.raises(error, match=message):
        read_frame(missing, **kwargs)
    if "nrows" not in kwargs:
        with pytest.raises(error, match=message):
            pelto.scan_schema(missing, **kwargs)


@pytest.mark.parametrize("data", [
    "k\nab\n".encode("utf-16-le")[:-4] + b"\x00\xdcb\x00\n\x00",
    "k\nab\n".encode("utf-16-le")[:-4] + b"\x00\xd8\x00\xd8\n\x00",
    "k\nab\n".encode("utf-16-le") + b"x",
])
def test_replaced_utf16_is_pythons_replace(tmp_path, data):
    path = write(tmp_path, data)
    expected = data.decode("utf-16-le", "replace").splitlines()[1:]
    table = pelto.read_csv(path, encoding="utf-16-le", encoding_errors="replace")
    assert table.to_list("k") == expected
    with pytest.raises(pelto.CsvError) as failed:
        pelto.read_csv(path, encoding="utf-16-le")
    assert failed.value.line == (3 if data.endswith(b"x") else 2)


def test_bad_utf16_names_the_byte_offset(tmp_path):
    path = write(tmp_path, "a\n\U0001F600\n".encode("utf-16-le")[:-4] + b"\n\x00")
    with pytest.raises(pelto.CsvError, match="Invalid UTF-16 input: lone surrogate at byte 4"):
        read_frame(path, encoding="utf-16-le")
    with pytest.raises(pelto.CsvError, match="odd byte count, a character cut short at byte 4"):
        read_frame(write(tmp_path, b"a\x00\n\x00b"), encoding="utf-16-le")
    with pytest.raises(pelto.CsvError, match="no byte-order mark at byte 0"):
        read_frame(write(tmp_path, b"a\x00\n\x00"), encoding="utf-16")


@pytest.mark.parametrize("options", [
    dict(null_values=["NA"], header_names="repair"),
    dict(null_values=["NA"], encoding="latin-1", comment="#", skip_rows=1, delimiter="auto",
         header_names="repair"),
], ids=["markers", "rewritten"])
def test_dask_partitions_are_one_read_of_the_concatenation(tmp_path, options):
    pdask = pytest.importorskip("pelto.dask")
    dask = pytest.importorskip("dask")
    encoding = options.get("encoding", "utf-8")
    header = "id;;amount\n" if "delimiter" in options else "id,,amount\n"
    bodies = ["1,NA,2\n# c\n2,x,NA\n", "", "3,\u00e9,NA\n" * 30 + "4,y,2.5\n"]
    if "delimiter" in options:
        bodies = [body.replace(",", ";") for body in bodies]
    preamble = "exported\n" if options.get("skip_rows") else ""
    if "comment" not in options:
        bodies = [body.replace("# c\n", "") for body in bodies]
    paths = []
    for number, body in enumerate(bodies):
        paths.append(write(tmp_path, (preamble + header + body).encode(encoding), f"{number}.csv"))
    joined = write(tmp_path, (preamble + header + "".join(bodies)).encode(encoding), "all.csv")
    with dask.config.set(scheduler="synchronous"):
        ddf = pdask.read_csv(paths, blocksize=16, **options)
        result = ddf.compute().reset_index(drop=True)
    expected = pdask._frame_to_pandas(pelto.read_csv(joined, **options))
    assert list(result.columns) == ["id", "column_2", "amount"]
    assert result.equals(expected)
    # Rewritten files are one partition each; the others are cut at record starts.
    assert (ddf.npartitions == 3) == ("encoding" in options)


@pytest.mark.parametrize("options", [dict(delimiter="auto"), dict(comment="#", encoding="cp1252")])
def test_pipes_are_read_once_whatever_the_options(tmp_path, options):
    fifo = tmp_path / "pipe.csv"
    os.mkfifo(fifo)
    text = "# note\na;b\n" + "".join(f"{i};x\n" for i in range(20000))
    if "comment" not in options:
        text = text.replace("# note\n", "")
    source = write(tmp_path, text.encode(), "source.csv")
    writer = subprocess.Popen(["cp", source, str(fifo)])
    try:
        frame = read_frame(fifo, **{"delimiter": ";", **options})
    finally:
        writer.wait()
    assert frame.shape() == (20000, 2)
    assert frame.column_by_name("a").at(19999) == 19999
