"""What pelto.read_csv takes in: encodings checked or chosen, compressed files, any source, and
reads and writes that Ctrl-C stops without touching an existing output."""
import bz2
import gzip
import io
import lzma
import os
import random
import signal
import struct
import subprocess
import sys
import threading
import time
import zlib

import pytest

import pelto
from pelto import CsvError

LATIN1 = "name,city\nAnna,Oslo\nRen\u00e9,Paris\n".encode("latin-1")


@pytest.mark.parametrize("data, encoding, expected", [
    ("a,b\n1,\u20ac\n".encode("utf-16"), None, "\u20ac"),  # the mark's byte order
    ("a,b\n1,\u20ac\n".encode("utf-16-be"), "utf-16-be", "\u20ac"),
    (b"\xfe\xff" + "a,b\n1,\u00e9\n".encode("utf-16-be"), None, "\u00e9"),
    (b"\xfe\xff" + "a,b\n1,\u00e9\n".encode("utf-16-be"), "utf-16", "\u00e9"),
    (b"\xef\xbb\xbfa,b\n1,x\n", None, "x"),
    (b"a,b\n1,\x80\n", "cp1252", "\u20ac"),
    (b"a,b\n1,\x80\n", "auto", "\u20ac"),  # not UTF-8: cp1252
    ("a,b\n1,\u00e9\n".encode(), "auto", "\u00e9"),
    ("a,b\n1,\u20ac\n".encode("utf-16"), "auto", "\u20ac"),
])
def test_encodings_and_byte_order_marks(tmp_path, data, encoding, expected):
    path = tmp_path / "in.csv"
    path.write_bytes(data)
    table = pelto.read_csv(path, encoding=encoding)
    assert table.columns == ["a", "b"] and table.to_list("b") == [expected]


def test_invalid_utf8_is_caught_at_read_time(tmp_path):
    path = tmp_path / "latin.csv"
    path.write_bytes(LATIN1)
    for source, name in ((path, str(path)), (LATIN1, "<bytes>"), (io.BytesIO(LATIN1), "<stream>")):
        with pytest.raises(CsvError) as caught:
            pelto.read_csv(source)
        error = caught.value
        assert (error.path, error.line) == (name, 3)
        assert str(error).startswith(f"{name}, line 3: invalid UTF-8 byte 0xE9 at column 4")
        assert 'encoding="cp1252"' in str(error) and 'encoding_errors="replace"' in str(error)
    with pytest.raises(CsvError, match="line 3"):
        pelto.scan_schema(path)
    assert pelto.scan_schema(path, encoding="auto").encoding == "cp1252"
    assert pelto.scan_schema(path, encoding="latin-1").encoding == "latin-1"
    assert pelto.read_csv(path, encoding_errors="replace").to_list("name") == ["Anna",
                                                                              "Ren\ufffd"]


def test_invalid_utf8_anywhere_in_a_large_file(tmp_path):
    # The read checks each run of records as it counts it, on every thread: the first fault is
    # named wherever it lies, as the one-thread read names it, in lines left out too.
    rows = b"".join(b"%d,n\xc3\xa9%d\n" % (i, i) for i in range(1_000_000))  # 17 MB
    cases = [
        (b"a,b\n" + rows + b"7,caf\xe9\n" + rows, 1_000_002, 6),  # far into the file
        (b"a,\xe9\n" + rows, 1, 3),  # in the header
        (b"a,b\n" + rows + b"7,\xc3", 1_000_002, 3),  # cut short by the end
        (b"#caf\xe9\na,b\n" + rows, 1, 5),  # in a comment line
    ]
    path = tmp_path / "big.csv"
    for data, line, column in cases:
        path.write_bytes(data)
        for threads in (1, 4):
            with pytest.raises(CsvError) as caught:
                pelto.read_csv(path, threads=threads, comment="#")
            assert caught.value.line == line
            assert f"line {line}: invalid UTF-8 byte 0x" in str(caught.value)
            assert f"at column {column}:" in str(caught.value)


@pytest.mark.parametrize("data, encoding", [
    ("a\n1\n".encode("utf-16"), "latin-1"),
    ("a\n1\n".encode("utf-16"), "utf-8"),
    (b"\xff\xfe" + "a\n1\n".encode("utf-16-le"), "utf-16-be"),
    (b"\xef\xbb\xbfa\n1\n", "cp1252"),
])
def test_a_mark_that_contradicts_the_encoding_given(data, encoding):
    with pytest.raises(CsvError, match="^<bytes>, line 1: the file starts with a .* byte-order "
                       f'mark, but encoding="{encoding}" was given'):
        pelto.read_csv(data, encoding=encoding)


def test_bad_options_fail_before_reading():
    with pytest.raises(ValueError, match="encoding_errors must be"):
        pelto.read_csv(b"a\n1\n", encoding_errors="ignore")
    with pytest.raises(ValueError, match="a text stream is decoded already"):
        pelto.read_csv(io.StringIO("a\n1\n"), encoding="latin-1")


def test_replace_matches_python_decoding(tmp_path):
    """Lines of random bytes, invalid sequences among them, over 1 MiB so that pieces are cut
    inside sequences: each value reads as bytes.decode("utf-8", "replace") gives it."""
    rng = random.Random(29)
    pieces = [b"x", b"y", b"\xc3\xa9", b"\xe2\x82\xac", b"\xf0\x9f\x98\x80", b"\xc3", b"\xe2\x82",
              b"\xf0\x9f", b"\x80", b"\xbf", b"\xc0\xaf", b"\xed\xa0\x80", b"\xf4\x90\x80\x80",
              b"\xfe", b"\xff", b"\xe0\x80", b"\xf5"]
    lines = [b"x" + b"".join(rng.choice(pieces) for _ in range(rng.randrange(1, 40)))
             for _ in range(60_000)]
    path = tmp_path / "random.csv"
    path.write_bytes(b"v\n" + b"\n".join(lines) + b"\n")
    assert path.stat().st_size > 2**20
    expected = [line.decode("utf-8", "replace") for line in lines]
    assert pelto.read_csv(path, encoding_errors="replace", threads=1).to_list("v") == expected
    with open(path, "rb") as stream:  # a stream goes through the same pieces
        stream.read(2)
        assert pelto.read_csv(stream, has_header=False, encoding_errors="replace").to_list(
            "col_0") == expected


def _zstd(data):
    return subprocess.run(["zstd", "-q", "-c"], input=data, capture_output=True,
                          check=True).stdout


COMPRESSORS = {"gzip": gzip.compress, "bzip2": bz2.compress, "xz": lzma.compress, "zstd": _zstd}


@pytest.mark.parametrize("format", sorted(COMPRESSORS))
def test_compressed_input_whatever_its_name(tmp_path, format):
    rows = b"".join(b"%d,n\xc3\xa9%d\n" % (i, i) for i in range(50_000))
    packed = COMPRESSORS[format](b"id,name\n" + rows)
    path = tmp_path / "data.csv"  # no telling extension
    path.write_bytes(packed + COMPRESSORS[format](rows))  # streams one after the other
    table = pelto.read_csv(path)
    assert table.shape == (100_000, 2)
    assert table.to_list("name")[49_999:50_001] == ["n\u00e949999", "n\u00e90"]
    assert pelto.read_csv(io.BytesIO(packed)).shape == (50_000, 2)
    assert pelto.scan_schema(path) == {"id": "int64", "name": "string"}
    path.write_bytes(packed[: len(packed) // 2])
    with pytest.raises(CsvError, match=f"^{path}: Corrupt {format} input"):
        pelto.read_csv(path)


def _gzip_with_every_header_field(data):
    # FEXTRA, FNAME, FCOMMENT and FHCRC, which gzip.compress never writes.
    packer = zlib.compressobj(6, zlib.DEFLATED, -15)
    body = packer.compress(data) + packer.flush()
    header = (b"\x1f\x8b\x08\x1e\0\0\0\0\0\xff" + struct.pack("<H", 4) + b"abcd"
              + b"data.csv\0a comment\0")
    header += struct.pack("<H", zlib.crc32(header) & 0xFFFF)
    return header + body + struct.pack("<II", zlib.crc32(data), len(data))


GZIP_MEMBERS = {
    "empty member first": lambda data: gzip.compress(b"") + gzip.compress(data),
    "empty member last": lambda data: gzip.compress(data) + gzip.compress(b""),
    "a member per 1000 bytes": lambda data: b"".join(
        gzip.compress(data[at:at + 1000]) for at in range(0, len(data), 1000)),
    "stored blocks": lambda data: gzip.compress(data, 0),
    "every header field": _gzip_with_every_header_field,
}


@pytest.mark.parametrize("pack", GZIP_MEMBERS.values(), ids=GZIP_MEMBERS.keys())
def test_gzip_members_and_headers_read_as_their_text(tmp_path, pack):
    text = b"id,name\n" + b"".join(b"%d,n%d\n" % (i, i) for i in range(100_000))
    path = tmp_path / "data.csv.gz"
    path.write_bytes(pack(text))
    table = pelto.read_csv(path)
    assert table.shape == (100_000, 2)
    assert table.to_list("name")[::49_999] == ["n0", "n49999", "n99998"]


def test_damaged_gzip_is_named_alike_from_a_file_and_from_a_pipe(tmp_path):
    # A file is inflated whole, a pipe as a stream: each fault must read the same.
    packed = gzip.compress(b"id,name\n" + b"".join(b"%d,n%d\n" % (i, i) for i in range(50_000)))
    flipped = bytearray(packed)
    flipped[len(packed) // 2] ^= 0xFF
    cases = {
        "the input ends inside a compressed stream": packed[: len(packed) // 2],
        "incorrect header check": packed + b"garbage!",
        "incorrect data check": packed[:-8] + b"\0\0\0\0" + packed[-4:],
        "incorrect length check": packed[:-4] + b"\1\0\0\0",
        "": bytes(flipped),  # whatever the damage makes of the text, the same both ways
    }
    code = ("import sys, pelto\ntry:\n    pelto.read_csv(sys.stdin.buffer)\n"
            "except pelto.CsvError as e:\n    print(str(e).split(': ', 1)[1])\n")
    path = tmp_path / "data.csv.gz"
    for reason, data in cases.items():
        path.write_bytes(data)
        with pytest.raises(CsvError) as raised:
            pelto.read_csv(path)
        from_file = str(raised.value).split(": ", 1)[1]
        assert reason in from_file
        piped = subprocess.run([sys.executable, "-c", code], input=data, capture_output=True,
                               timeout=120)
        assert piped.stdout.decode().strip() == from_file, piped.stderr


def test_compressed_text_is_checked_and_decoded(tmp_path):
    path = tmp_path / "latin.csv.gz"
    path.write_bytes(gzip.compress(LATIN1))
    with pytest.raises(CsvError, match="line 3: invalid UTF-8"):
        pelto.read_csv(path)
    assert pelto.read_csv(path, encoding="auto").to_list("name") == ["Anna", "Ren\u00e9"]
    path.write_bytes(gzip.compress("a,b\n1,\u20ac\n".encode("utf-16")))
    assert pelto.read_csv(path).to_list("b") == ["\u20ac"]


@pytest.mark.parametrize("suffix, decompress", [(".gz", gzip.decompress),
                                                (".zst", lambda data: subprocess.run(
                                                    ["zstd", "-q", "-d", "-c"], input=data,
                                                    capture_output=True, check=True).stdout),
                                                (".csv", lambda data: data)])
def test_write_csv_compresses_by_extension(tmp_path, suffix, decompress):
    table = pelto.read_csv(b"id,name\n1,a\n2,\xc3\xa9\n")
    plain, packed = tmp_path / "plain.csv", tmp_path / f"out{suffix}"
    table.write_csv(plain)
    pelto.write_csv(table, packed)
    assert decompress(packed.read_bytes()) == plain.read_bytes()
    assert pelto.read_csv(packed).to_list("name") == ["a", "\u00e9"]


def test_sources(tmp_path):
    data = b"a,b\n1,x\n2,y\n"
    path = tmp_path / "in.csv"
    path.write_bytes(data)
    with open(path, "rb") as binary, open(path, encoding="utf-8") as text:
        sources = [str(path), path, data, bytearray(data), memoryview(data), io.BytesIO(data),
                   io.StringIO(data.decode()), binary, text]
        for source in sources:
            assert pelto.read_csv(source).to_list("b") == ["x", "y"], source
    with open(path, "rb") as binary:
        binary.readline()  # a stream is read from where it stands
        assert pelto.read_csv(binary, has_header=False).to_list("col_1") == ["x", "y"]
    with open(path, "rb") as binary:
        assert pelto.scan_schema(binary) == {"a": "int64", "b": "string"}
    with pytest.raises(TypeError, match="takes a path, bytes or a file object"):
        pelto.read_csv(42)


def test_standard_input():
    code = ("import sys, pelto\n"
            "try:\n    print(pelto.read_csv(sys.stdin.buffer).to_list('a'))\n"
            "except pelto.CsvError as e:\n    print(e.path, e.line)\n")
    for data, printed in ((b"a\n1\n", "[1]"), (b"a\n\xff\n", "<stdin> 2")):
        result = subprocess.run([sys.executable, "-c", code], input=data, capture_output=True,
                                timeout=120)
        assert result.stdout.decode().strip() == printed, result.stderr


def _interrupt_soon(period=0.02):
    # One interrupt only: a second one could land after pytest.raises has caught the first.
    def handler(signum, frame):
        signal.setitimer(signal.ITIMER_REAL, 0)
        raise KeyboardInterrupt

    previous = signal.signal(signal.SIGALRM, handler)
    signal.setitimer(signal.ITIMER_REAL, period)
    return previous


def _stop_interrupts(previous):
    signal.setitimer(signal.ITIMER_REAL, 0)
    signal.signal(signal.SIGALRM, previous)


def test_an_interrupted_write_leaves_the_output_as_it_was(tmp_path):
    # A write long enough to be under way when interrupted: the interrupt is sent once its
    # temporary file is there, so it lands in the write, never before or after it.
    part = pelto.Table.from_dict({"n": list(range(1_000_000)), "s": ["text"] * 1_000_000})
    table = pelto.concat([part] * 16)
    target = tmp_path / "out.csv"
    target.write_bytes(b"old\n")
    main = threading.get_ident()

    def interrupt_once_the_write_is_under_way():
        deadline = time.monotonic() + 60
        while len(os.listdir(tmp_path)) < 2 and time.monotonic() < deadline:
            time.sleep(0.001)
        signal.pthread_kill(main, signal.SIGALRM)

    def handler(signum, frame):
        raise KeyboardInterrupt

    previous = signal.signal(signal.SIGALRM, handler)
    watcher = threading.Thread(target=interrupt_once_the_write_is_under_way)
    watcher.start()
    try:
        with pytest.raises(KeyboardInterrupt):
            table.write_csv(target)
    finally:
        watcher.join()
        signal.signal(signal.SIGALRM, previous)
    assert target.read_bytes() == b"old\n"
    assert sorted(os.listdir(tmp_path)) == ["out.csv"]  # no temporary file beside it


@pytest.mark.parametrize("read", [pelto.read_csv, pelto.reading.read_table_data])
def test_an_interrupted_read_raises_keyboard_interrupt(tmp_path, read):
    path = tmp_path / "big.csv"
    path.write_bytes(b"a,b\n" + b"1,xyz\n" * 2_000_000)
    previous = _interrupt_soon()
    try:
        with pytest.raises(KeyboardInterrupt):
            for _ in range(200):
                read(path, threads=2)
    finally:
        _stop_interrupts(previous)
    assert read(path, nrows=2).shape == (2, 2)  # the next read starts afresh
