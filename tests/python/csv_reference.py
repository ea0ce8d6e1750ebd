"""A plain, literal reading of CSV files, rule by rule, for comparison with the engine.

Records are cut from physical lines as a line-reading loop would cut them, fields are split
byte by byte, and numbers go through the C library's strtoll and strtod (via ctypes), so the
results are those of the straightforward design. Two rules differ from that design on
purpose, as in the engine: a byte-order mark at the start of the file never reaches the first
record, and a record made only of carriage returns is blank.
"""
import ctypes
import math

_libc = ctypes.CDLL(None, use_errno=True)
_libc.strtoll.restype = ctypes.c_longlong
_libc.strtoll.argtypes = [ctypes.c_char_p, ctypes.POINTER(ctypes.c_void_p), ctypes.c_int]
_libc.strtod.restype = ctypes.c_double
_libc.strtod.argtypes = [ctypes.c_char_p, ctypes.POINTER(ctypes.c_void_p)]
_ERANGE = 34

STRING, INT64, FLOAT64, BOOL, NULL_TYPE = "string", "int64", "float64", "bool", "null"
BOM = b"\xef\xbb\xbf"
# isspace and tolower of the C and C.UTF-8 locales: ASCII only.
SPACE = b" \t\n\v\f\r"


class CsvError(Exception):
    """The error of a read, with its message as bytes (names in it are file bytes)."""

    @property
    def message(self):
        return self.args[0]


def _c_convert(function, text, *extra):
    """(value, whole text consumed, anything consumed, errno) of a C conversion."""
    buffer = ctypes.create_string_buffer(text)  # NUL-terminated; an inner NUL ends the text
    start = ctypes.addressof(buffer)
    end = ctypes.c_void_p()
    ctypes.set_errno(0)
    value = function(buffer, ctypes.byref(end), *extra)
    error = ctypes.get_errno()
    consumed = end.value - start
    return value, consumed > 0 and buffer.raw[consumed] == 0, consumed > 0, error


def infer_type(text):
    if text == b"":
        return NULL_TYPE
    if text.lower() in (b"true", b"false"):
        return BOOL
    _, whole, _, error = _c_convert(_libc.strtoll, text, 10)
    if whole and error != _ERANGE:
        return INT64
    _, whole, _, _ = _c_convert(_libc.strtod, text)
    return FLOAT64 if whole else STRING


def promote_type(a, b):
    if a == b:
        return a
    if a == NULL_TYPE:
        return b
    if b == NULL_TYPE:
        return a
    if {a, b} == {INT64, FLOAT64}:
        return FLOAT64
    return STRING


def parse_value(text, dtype):
    if text == b"":
        return None
    if dtype == STRING:
        return text
    if dtype == INT64:
        value, _, consumed, error = _c_convert(_libc.strtoll, text, 10)
        return None if not consumed or error == _ERANGE else value
    if dtype == FLOAT64:
        value, _, consumed, error = _c_convert(_libc.strtod, text)
        return None if not consumed or (error == _ERANGE and math.isinf(value)) else value
    if dtype == BOOL:
        return text.lower() == b"true"
    return None


def quote_open(record):
    open_ = False
    i = 0
    while i < len(record):
        if record[i : i + 1] == b'"':
            if open_ and record[i + 1 : i + 2] == b'"':
                i += 2
                continue
            open_ = not open_
        i += 1
    return open_


def parse_line(record, delimiter):
    if record == b"":
        return [b""]
    fields, field, quoted, i = [], bytearray(), False, 0
    while i < len(record):
        c = record[i : i + 1]
        if quoted:
            if c != b'"':
                field += c
            elif record[i + 1 : i + 2] == b'"':
                field += b'"'
                i += 1
            else:
                quoted = False
        elif c == b'"':
            quoted = True
        elif c == delimiter:
            fields.append(bytes(field))
            field = bytearray()
        elif c != b"\r":
            field += c
        i += 1
    fields.append(bytes(field))
    return fields


class RecordReader:
    def __init__(self, data):
        self.lines = data.split(b"\n")
        if data.endswith(b"\n"):
            self.lines.pop()  # a final line feed starts no further line
        if data == b"":
            self.lines = []
        if self.lines and self.lines[0].startswith(BOM):
            self.lines[0] = self.lines[0][len(BOM) :]
            if data == BOM:
                self.lines = []  # nothing but the mark: an empty file
        self.next_line = 0

    def read_record(self):
        """The next record, or None at the end of the input."""
        record = b""
        while True:
            if self.next_line == len(self.lines):
                if record != b"" and quote_open(record):
                    raise CsvError(b"Unterminated quoted CSV record")
                return record if record != b"" else None
            line = self.lines[self.next_line]
            self.next_line += 1
            if record != b"":
                record += b"\n"
            record += line
            if not (record != b"" and quote_open(record)):
                return record


def is_blank(record):
    return record.strip(b"\r") == b""


def validate_header(names):
    seen = set()
    for name in names:
        if name == b"":
            raise CsvError(b"CSV header contains an empty column name")
        if name in seen:
            raise CsvError(b"Duplicate column name: " + name)
        seen.add(name)


def header_names(record, delimiter, trim):
    names = parse_line(record, delimiter)
    if trim:
        names = [name.strip(SPACE) for name in names]
    validate_header(names)
    return names


def read(data, delimiter=b",", has_header=True, usecols=None, nrows=None, trim_headers=True):
    """(names, types, columns of values) of a file's bytes; raises CsvError."""
    reader = RecordReader(data)
    names = []
    if has_header:
        record = reader.read_record()
        if record is not None:
            names = header_names(record, delimiter, trim_headers)
    rows = []
    while True:
        record = reader.read_record()
        if record is None:
            break
        if nrows is not None and len(rows) >= nrows:
            break
        if is_blank(record):
            continue
        rows.append(parse_line(record, delimiter))
    if not has_header and rows:
        names = [b"col_%d" % i for i in range(len(rows[0]))]
        validate_header(names)
    if usecols is not None:
        selection = []
        for wanted in usecols:
            if wanted not in names:
                raise CsvError(b"Column not found: " + wanted)
            selection.append(names.index(wanted))
    else:
        selection = list(range(len(names)))
    types = [NULL_TYPE] * len(names)
    for row in rows:
        for p in selection:
            if len(row) > p:
                types[p] = promote_type(types[p], infer_type(row[p]))
    types = [STRING if t == NULL_TYPE else t for t in types]
    columns = [
        [parse_value(row[p], types[p]) if len(row) > p else None for row in rows] for p in selection
    ]
    return [names[p] for p in selection], [types[p] for p in selection], columns


def scan_schema(data, delimiter=b",", trim_headers=True):
    reader = RecordReader(data)
    names = []
    record = reader.read_record()
    if record is not None:
        names = header_names(record, delimiter, trim_headers)
    types = [NULL_TYPE] * len(names)
    sampled = 0
    while sampled < 100:
        record = reader.read_record()
        if record is None:
            break
        if is_blank(record):
            continue
        fields = parse_line(record, delimiter)
        for j in range(min(len(names), len(fields))):
            types[j] = promote_type(types[j], infer_type(fields[j]))
        sampled += 1
    return [(name, STRING if t == NULL_TYPE else t) for name, t in zip(names, types)]
