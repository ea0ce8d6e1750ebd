"""pelto.read_csv: one file read on several threads gives the plain read's frame and errors."""
import struct

import pytest

import _pelto_cpp
import pelto
import pelto.reading
from csv_helpers import make_config


def snapshot(frame):
    def cell(value):
        return struct.pack("<d", value) if isinstance(value, float) else value  # -0.0 too
    return [(column.name(), str(column.dtype()), [cell(v) for v in column.to_python_list()])
            for column in (frame.column_by_index(i) for i in range(frame.num_cols()))]


def plain(path, config):
    return _pelto_cpp.CsvReader(config).read(str(path))


@pytest.fixture
def small_parts(monkeypatch):
    monkeypatch.setattr(pelto.reading, "MIN_PART_BYTES", 64)


def messy_rows(count, text=True):
    """Late floats, "-0", bools and empties; with `text`, quoted text and a late text too (text
    columns are written in place by every part)."""
    rows = ["id,note,amount,flag"]
    for i in range(count):
        note = ['plain', '"two\nlines"', '"a,b"', '"say ""hi"""', ''][i % 5] if text else ""
        amount = "2.5" if i == count - 7 else "-0" if i % 11 == 0 else str(i % 13)
        flag = "n/a" if i == count - 2 and text else ["TRUE", "false", ""][i % 3]
        rows.append(f"{i},{note},{amount},{flag}")
    return "\r\n".join(rows) + "\n"


@pytest.mark.parametrize("config", [
    make_config(),
    make_config(has_header=False),
    make_config(usecols=["flag", "id", "flag"]),
], ids=["header", "no-header", "usecols"])
@pytest.mark.parametrize("threads", [2, 3])
@pytest.mark.parametrize("text", [True, False])
def test_frame_is_the_plain_reads(tmp_path, small_parts, config, threads, text):
    path = tmp_path / "messy.csv"
    path.write_text(messy_rows(500, text), newline="")
    assert snapshot(pelto.read_csv(path, config, threads=threads).frame) == snapshot(plain(path, config))


def test_one_thread_small_files_and_row_limits_read_plainly(tmp_path, small_parts):
    path = tmp_path / "messy.csv"
    path.write_text(messy_rows(50), newline="")
    for config, threads in [(make_config(), 1), (make_config(nrows=3), 4)]:
        assert snapshot(pelto.read_csv(path, config, threads=threads).frame) == snapshot(
            plain(path, config))
    with pytest.raises(ValueError, match="threads must be at least 1"):
        pelto.read_csv(path, threads=0)


def test_errors_are_the_plain_reads(tmp_path, small_parts):
    path = tmp_path / "bad.csv"
    path.write_text("a,b\n1,2\n" * 40 + '3,"4\n')
    with pytest.raises(RuntimeError) as plain_error:
        plain(path, make_config())
    with pytest.raises(pelto.CsvError) as parted_error:
        pelto.read_csv(path, make_config(), threads=2)
    # The package names the line of a fault of the input; the fault is the module's.
    assert parted_error.value.what == str(plain_error.value)
    # A file that does not open and an unknown column are the errors a Table user expects.
    path.write_text("a,b\n1,2\n" * 40)
    with pytest.raises(KeyError, match="zz"):
        pelto.read_csv(path, make_config(usecols=["a", "zz"]), threads=2)
    with pytest.raises(FileNotFoundError):
        pelto.read_csv(tmp_path / "missing.csv", threads=2)
