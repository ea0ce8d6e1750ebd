"""Running the engine on CSV bytes and comparing it with the plain reference reading."""
import pathlib
import struct

import _pelto_cpp as pelto
from pelto.errors import CsvError as PackageCsvError
from pelto.reading import REPAIR_HINT

import csv_reference as ref

UNDECODABLE = "<not UTF-8>"


def make_config(delimiter=",", has_header=True, usecols=None, nrows=None, trim_headers=True):
    config = pelto.CsvConfig()
    config.delimiter = delimiter
    config.has_header = has_header
    config.usecols = usecols
    config.nrows = nrows
    config.trim_headers = trim_headers
    return config


def _text(value):
    try:
        return value.decode("utf-8")
    except UnicodeDecodeError:
        return UNDECODABLE


def _comparable(value):
    if isinstance(value, float):
        return ("float", struct.pack("<d", value))  # bit for bit: -0.0 and NaN payloads too
    if isinstance(value, bytes):
        return _text(value)
    return value


def _engine_text(read):
    try:
        return read()
    except UnicodeDecodeError:
        return UNDECODABLE


def _engine_values(column):
    try:
        values = column.to_python_list()
    except UnicodeDecodeError:
        values = [_engine_text(lambda: column.at(i)) for i in range(column.size())]
    return [_comparable(v) for v in values]


def frame_contents(frame):
    names, types, columns = [], [], []
    for i in range(frame.num_cols()):
        column = frame.column_by_index(i)
        names.append(_engine_text(column.name))
        types.append(column.dtype().name.lower())
        columns.append(_engine_values(column))
    return names, types, columns


def reference_contents(names, types, columns):
    return (
        [_text(n) for n in names],
        list(types),
        [[_comparable(v) for v in column] for column in columns],
    )


def engine_outcome(call):
    """('ok', result) or ('error', exception type name, message) of an engine call. The
    package's CsvError counts as the module's RuntimeError with the same message (its file,
    line and repair hint aside)."""
    try:
        return ("ok", call())
    except RuntimeError as error:
        return ("error", "RuntimeError", str(error))
    except PackageCsvError as error:
        return ("error", "RuntimeError", error.what.removesuffix(" " + REPAIR_HINT))
    except UnicodeDecodeError:
        return ("error", "UnicodeDecodeError", None)


def reference_outcome(call):
    try:
        return ("ok", call())
    except ref.CsvError as error:
        # Bytes of a message that are not UTF-8 (a name from the file) reach Python as escapes.
        return ("error", "RuntimeError", error.message.decode("utf-8", "backslashreplace"))


def str_usecols(usecols):
    return None if usecols is None else [_text(name) for name in usecols]


def compare_read(path, data, delimiter=",", has_header=True, usecols=None, nrows=None,
                 trim_headers=True):
    """Asserts that the engine reads `path` (holding `data`) as the reference does."""
    config = make_config(delimiter, has_header, usecols, nrows, trim_headers)
    engine = engine_outcome(lambda: frame_contents(pelto.CsvReader(config).read(str(path))))
    expected = reference_outcome(
        lambda: reference_contents(
            *ref.read(
                data,
                delimiter.encode("latin-1"),
                has_header,
                None if usecols is None else [u.encode() for u in usecols],
                nrows,
                trim_headers,
            )
        )
    )
    assert engine == expected


def compare_scan(path, data, delimiter=",", trim_headers=True):
    config = make_config(delimiter, trim_headers=trim_headers)
    engine = engine_outcome(lambda: list(pelto.CsvReader(config).scan_schema(str(path)).items()))
    expected = reference_outcome(
        lambda: [
            (_text(name), dtype)
            for name, dtype in ref.scan_schema(data, delimiter.encode("latin-1"), trim_headers)
        ]
    )
    if expected[0] == "ok" and any(name == UNDECODABLE for name, _ in expected[1]):
        expected = ("error", "UnicodeDecodeError", None)  # the dictionary keys cannot be made
    assert engine == expected


# The shared corpus beside the checkout (a worktree sits a level deeper than the main one).
CORPORA = next((parent / "shared" / "corpora" for parent in pathlib.Path(__file__).resolve().parents
                if (parent / "shared" / "corpora").is_dir()), pathlib.Path("corpora-not-found"))


def corpus_files():
    """(name, delimiter) of every corpus file, from its delimiters.tsv; none without it."""
    listing = CORPORA / "delimiters.tsv"
    if not listing.is_file():
        return []
    files = []
    for line in listing.read_text(encoding="utf-8").splitlines():
        name, delimiter = line.split("\t")
        files.append((name, "\t" if delimiter == "TAB" else delimiter))
    return files
