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


def repaired_names(names):
    originals, given, out = set(names), set(), []
    for position, name in enumerate(names, 1):
        if name == b"":
            name = b"column_%d" % position
        if name in given:
            k = 2
            while name + b"_%d" % k in originals or name + b"_%d" % k in given:
                k += 1
            name = name + b"_%d" % k
        given.add(name)
        out.append(name)
    return out


def validate_header(names):
    seen = set()
    for name in names:
        if name == b"":
            raise CsvError(b"CSV header contains an empty column name")
        if name in seen:
            raise CsvError(b"Duplicate column name: " + name)
        seen.add(name)


def header_names(record, delimiter, trim, header_names="strict"):
    names = parse_line(record, delimiter)
    if trim:
        names = [name.strip(SPACE) for name in names]
    if header_names == "repair":
        names = repaired_names(names)
    validate_header(names)
    return names


def read(data, delimiter=b",", has_header=True, usecols=None, nrows=None, trim_headers=True,
         null_values=(), header_names_rule="strict"):
    """(names, types, columns of values) of a file's bytes; raises CsvError. Data goes through
    prepare() first when the read has the options of messy files."""
    reader = RecordReader(data)
    names = []
    if has_header:
        record = reader.read_record()
        if record is not None:
            names = header_names(record, delimiter, trim_headers, header_names_rule)
    rows = []
    while True:
        record = reader.read_record()
        if record is None:
            break
        if nrows is not None and len(rows) >= nrows:
            break
        if is_blank(record):
            continue
        # A field equal to a marker is a null: for typing and values it is an empty field.
        rows.append([b"" if field in null_values else field
                     for field in parse_line(record, delimiter)])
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


def scan_schema(data, delimiter=b",", trim_headers=True, null_values=(),
                header_names_rule="strict"):
    reader = RecordReader(data)
    names = []
    record = reader.read_record()
    if record is not None:
        names = header_names(record, delimiter, trim_headers, header_names_rule)
    types = [NULL_TYPE] * len(names)
    sampled = 0
    while sampled < 100:
        record = reader.read_record()
        if record is None:
            break
        if is_blank(record):
            continue
        fields = [b"" if field in null_values else field
                  for field in parse_line(record, delimiter)]
        for j in range(min(len(names), len(fields))):
            types[j] = promote_type(types[j], infer_type(fields[j]))
        sampled += 1
    return [(name, STRING if t == NULL_TYPE else t) for name, t in zip(names, types)]


# Reading messy files: the bytes a read splits are the file decoded to UTF-8, without its
# preamble and comment lines.

_CP1252_UNDEFINED = {0x81, 0x8D, 0x8F, 0x90, 0x9D}  # decoded as the same control characters


def _decode_utf16(data, name):
    body, skipped = data, 0
    if name == "utf-16":
        if data == b"":
            return b""
        if data[:2] == b"\xff\xfe":
            name = "utf-16-le"
        elif data[:2] == b"\xfe\xff":
            name = "utf-16-be"
        else:
            raise CsvError(b"Invalid UTF-16 input: no byte-order mark at byte 0")
        body, skipped = data[2:], 2
    elif data[:2] == ("\ufeff".encode(name)):
        body, skipped = data[2:], 2
    try:
        return body.decode(name).encode("utf-8", "surrogatepass")
    except UnicodeDecodeError as error:
        at = error.start + skipped
        if error.reason == "truncated data":
            raise CsvError(b"Invalid UTF-16 input: odd byte count, a character cut short at byte %d" % at)
        raise CsvError(b"Invalid UTF-16 input: lone surrogate at byte %d" % at)


def decode(data, encoding):
    name = (encoding or "utf-8").lower().replace("_", "-")
    if name in ("utf-8", "utf8"):
        return data
    if name in ("latin-1", "latin1", "iso-8859-1"):
        return data.decode("latin-1").encode("utf-8")
    if name in ("cp1252", "windows-1252"):
        return "".join(chr(b) if b in _CP1252_UNDEFINED else bytes([b]).decode("cp1252")
                       for b in data).encode("utf-8")
    return _decode_utf16(data, {"utf16": "utf-16", "utf-16le": "utf-16-le",
                                "utf-16be": "utf-16-be"}.get(name, name))


def drop_lines(data, skip_rows=0, comment=None):
    """The first `skip_rows` lines (after a byte-order mark, which goes with them) and then
    the lines that start with `comment` where a record would start."""
    if skip_rows:
        if data.startswith(BOM):
            data = data[len(BOM):]
        lines = data.split(b"\n")
        rest = b"\n".join(lines[skip_rows:])
        if not rest:  # pelto.read_csv names a preamble that takes in the whole file
            count = len(lines) - (1 if data.endswith(b"\n") or not data else 0)
            raise CsvError(f"skip_rows={skip_rows} leaves nothing to read: the file has "
                           f"{count} line{'' if count == 1 else 's'}".encode())
        data = rest
    if comment is None:
        return data
    mark = BOM if data.startswith(BOM) else b""
    parts = data[len(mark):].split(b"\n")
    kept, record = [mark], b""
    for i, part in enumerate(parts):
        line = part + (b"\n" if i < len(parts) - 1 else b"")
        if record == b"" and line.startswith(comment):
            continue
        kept.append(line)
        record += line
        if not quote_open(record):
            record = b""
    return b"".join(kept)


def prepare(data, encoding=None, skip_rows=0, comment=None):
    return drop_lines(decode(data, encoding), skip_rows, comment)


def sniff_delimiter(data):
    """Of , ; tab |, the one that splits the first 50 non-blank records into the same field
    count above one most often; the comma on ties and when none splits."""
    best, best_score = b",", 0
    for candidate in (b",", b";", b"\t", b"|"):
        reader, counts = RecordReader(data), []
        while len(counts) < 50:
            try:
                record = reader.read_record()
            except CsvError:
                break
            if record is None:
                break
            if not is_blank(record):
                counts.append(len(parse_line(record, candidate)))
        score = max([counts.count(c) for c in set(counts) if c > 1], default=0)
        if score > best_score:
            best, best_score = candidate, score
    return best
