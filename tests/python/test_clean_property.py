"""The cleaning engine against a plain cell-by-cell path on random frames.

The reference reads every cell with Column.at / is_null and builds every result column with
Column.push_back, as the transforms are defined; only the text rules (number parsing, case
mapping) are written out here in Python."""
import math
import re

from hypothesis import given, settings, strategies as st

import _pelto_cpp as pelto
from _pelto_cpp import BOOL, FLOAT64, INT64, NULL_TYPE, STRING
from clean_support import snapshot

SETTINGS = settings(max_examples=300, derandomize=True, deadline=None)
NAMES = ["a", "b", "c"]
TYPES = [STRING, INT64, FLOAT64, BOOL, NULL_TYPE]
TYPE_BY_NAME = {"string": STRING, "int64": INT64, "float64": FLOAT64, "bool": BOOL}
NAN = float("nan")

TEXTS = ["", " ", "a", "A", " a ", "\x1f", "a\x1fb", "x\x1f", "\x1fy", "\t\n\r x \r\n", "\vx\f",
         "McDONALD o'neil", "snake_case.file/path", "a_b-c.d/e f\tg\vh", "mIxEd_CASE", "3RD place", "É", "é cole", "a\x00b", "12abc",
         " 7", "3.9", "TRUE", "1", "0", "false", "1e999", "1e-310", "inf", "-Infinity", "NaN",
         "0x1A", "-0x1.8p1", "9223372036854775808", "-9223372036854775808", "0.9999999", "+.5e1"]
# No letters of hexadecimal, infinity or NaN forms: those come from TEXTS only.
ALPHABET = " \t\n\r\v\x1f\x00-._/aAbBcCzZ01259eE+é"
FLOATS = [0.0, -0.0, NAN, -NAN, 1.0, 1.0000001, 1.0000002, 1e-7, 2.9, -2.9, 0.9999996, -2.9999996,
          math.inf, -math.inf, 1e20, 9.223372036854775807e18, -9.223372036854775808e18, 0.1]
INTS = [0, 1, -1, 2, 42, 2**63 - 1, -2**63]

texts = st.one_of(st.sampled_from(TEXTS), st.sampled_from(TEXTS), st.text(alphabet=ALPHABET, max_size=6))
floats = st.one_of(st.sampled_from(FLOATS), st.floats())
ints = st.one_of(st.sampled_from(INTS), st.integers(-2**63, 2**63 - 1))
VALUES = {STRING: texts, INT64: ints, FLOAT64: floats, BOOL: st.booleans(),
          NULL_TYPE: st.just(5)}  # a non-null push into a NULL_TYPE column: mask only


@st.composite
def frames(draw):
    """Up to four columns of any type from a few values each, so rows repeat; now and then
    one column a row shorter or longer than the rest, and now and then more rows than one
    64-bit word of a null mask holds."""
    row_count = draw(st.one_of(st.integers(0, 10), st.integers(0, 10), st.integers(60, 140)))
    frame = pelto.Frame()
    for _ in range(draw(st.integers(0, 4))):
        dtype = draw(st.sampled_from(TYPES))
        pool = draw(st.lists(st.one_of(st.none(), VALUES[dtype]), min_size=1, max_size=4))
        length = max(0, row_count + draw(st.sampled_from([0] * 8 + [-1, 1])))
        column = pelto.Column(draw(st.sampled_from(NAMES)), dtype)
        for _ in range(length):
            column.push_back(draw(st.sampled_from(pool)))
        frame.add_column(column)
    return frame


subsets = st.one_of(st.none(), st.lists(st.sampled_from(NAMES * 4 + ["missing"]), max_size=3))
fill_values = st.one_of(st.none(), st.booleans(), ints, floats, texts)


# ---- the reference path --------------------------------------------------------------------

def columns_of(frame):
    return [frame.column_by_index(i) for i in range(frame.num_cols())]


def frame_of(columns):
    frame = pelto.Frame()
    for column in columns:
        frame.add_column(column)  # a copy
    return frame


def resolve(frame, subset):
    names = frame.column_names()
    if subset is None:
        return list(range(len(names)))
    positions = []
    for name in subset:
        if name not in names:
            raise IndexError("Column not found: " + name)
        positions.append(len(names) - 1 - names[::-1].index(name))  # the last namesake
    return positions


def rebuilt(source, name=None, dtype=None, convert=None):
    """A column pushed cell by cell: nulls stay null, other cells go through `convert`."""
    column = pelto.Column(source.name() if name is None else name,
                          source.dtype() if dtype is None else dtype)
    for i in range(source.size()):
        if source.is_null(i):
            column.push_null()
        else:
            value = source.at(i)
            column.push_back(value if convert is None else convert(value))
    return column


def take_rows(frame, rows):
    result = []
    for source in columns_of(frame):
        column = pelto.Column(source.name(), source.dtype())
        for r in rows:
            column.push_back(source.at(r))
        result.append(column)
    return frame_of(result)


def ref_drop_nulls(frame, subset):
    tested = [columns_of(frame)[p] for p in resolve(frame, subset)]
    kept = [i for i in range(frame.num_rows()) if not any(c.is_null(i) for c in tested)]
    return take_rows(frame, kept)


C_SPACE = b" \t\n\v\f\r"
INT_PREFIX = re.compile(rb"[ \t\n\v\f\r]*([+-]?[0-9]+)")
HEX_PREFIX = re.compile(rb"[ \t\n\v\f\r]*([+-]?0[xX](?:[0-9a-fA-F]+\.?[0-9a-fA-F]*|\.[0-9a-fA-F]+)(?:[pP][+-]?[0-9]+)?)")
WORD_PREFIX = re.compile(rb"[ \t\n\v\f\r]*([+-]?(?:infinity|inf|nan))", re.IGNORECASE)
DECIMAL_PREFIX = re.compile(rb"[ \t\n\v\f\r]*([+-]?(?:[0-9]+\.?[0-9]*|\.[0-9]+)(?:[eE][+-]?[0-9]+)?)")


def stoll_prefix(text):
    """(value, bytes consumed) as std::stoll reads the text, or None where it throws."""
    match = INT_PREFIX.match(text.encode())
    if not match or not -2**63 <= int(match[1]) < 2**63:
        return None
    return int(match[1]), match.end()


def stod_prefix(text):
    data = text.encode()
    for pattern, parse in ((HEX_PREFIX, float.fromhex), (WORD_PREFIX, float),
                           (DECIMAL_PREFIX, float)):
        match = pattern.match(data)
        if match:
            number = match[1].decode()
            value = parse(number)
            digits = re.sub(r"[eEpP].*|0[xX]", "", number)
            if pattern is not WORD_PREFIX and (
                    math.isinf(value) or (value == 0 and re.search(r"[1-9a-fA-F]", digits))
                    or 0 < abs(value) < 2.2250738585072014e-308):
                return None  # out of range, as strtod reports it
            return value, match.end()
    return None


def whole(parsed, text):
    return parsed[0] if parsed and parsed[1] == len(text.encode()) else None


def ascii_lower(text):
    return text.encode().lower().decode()


def ref_fill_value(dtype, value):
    if value is None:
        return None
    incompatible = ValueError("Fill value is incompatible with target column type")
    if dtype == NULL_TYPE:
        raise incompatible
    if isinstance(value, str):
        if dtype == STRING:
            return value
        if dtype == BOOL:
            lowered = ascii_lower(value)
            if lowered in ("true", "1", "false", "0"):
                return lowered in ("true", "1")
            raise incompatible
        parsed = whole(stoll_prefix(value) if dtype == INT64 else stod_prefix(value), value)
        if parsed is None:
            raise incompatible
        return parsed
    scratch = pelto.Column("", dtype)  # numbers and bools convert as appending does
    scratch.push_back(value)
    return scratch.at(0)


def ref_fill_nulls(frame, value, subset):
    selected = set(resolve(frame, subset))
    result = []
    for position, source in enumerate(columns_of(frame)):
        if position not in selected:
            result.append(source)
            continue
        fill = ref_fill_value(source.dtype(), value)
        column = pelto.Column(source.name(), source.dtype())
        for k in range(source.size()):
            column.push_back(fill if source.is_null(k) else source.at(k))
        result.append(column)
    return frame_of(result)


def cell_identity(value):
    if isinstance(value, float):
        return ("nan", math.copysign(1, value)) if math.isnan(value) else ("f", value, math.copysign(1, value))
    return (type(value).__name__, value)  # None is its own kind, apart from every value


def ref_drop_duplicates(frame, subset, keep):
    positions = resolve(frame, subset)
    if keep not in ("first", "last", "none"):
        raise ValueError("keep must be 'first', 'last', or 'none'")
    columns = columns_of(frame)
    groups = {}
    for i in range(frame.num_rows()):
        key = tuple(cell_identity(columns[p].at(i)) for p in positions)
        groups.setdefault(key, []).append(i)
    if keep == "first":
        kept = [rows[0] for rows in groups.values()]
    elif keep == "last":
        kept = [rows[-1] for rows in groups.values()]
    else:
        kept = [rows[0] for rows in groups.values() if len(rows) == 1]
    return take_rows(frame, sorted(kept))


def title(text):
    out = bytearray()
    word_start = True
    for byte in text.encode():
        if byte in C_SPACE or byte in b"-./_":
            out.append(byte)
            word_start = True
        else:
            out += bytes([byte]).upper() if word_start else bytes([byte]).lower()
            word_start = False
    return out.decode()


def ref_rewrite(frame, subset, function):
    selected = set(resolve(frame, subset))
    return frame_of([rebuilt(c, convert=function) if p in selected and c.dtype() == STRING else c
                     for p, c in enumerate(columns_of(frame))])


CASES = {"lower": ascii_lower, "upper": lambda t: t.encode().upper().decode(), "title": title}


def ref_normalize_case(frame, subset, case_type):
    resolve(frame, subset)
    if case_type not in CASES:
        raise ValueError("case must be 'lower', 'upper', or 'title'")
    return ref_rewrite(frame, subset, CASES[case_type])


def ref_rename(frame, mapping):
    # A non-null NULL_TYPE cell reads as None; pushing any value keeps it non-null.
    return frame_of([rebuilt(c, name=mapping[c.name()], convert=lambda v: 0 if v is None else v)
                     if c.name() in mapping else c for c in columns_of(frame)])


def text_form(value):
    if value is None:
        return ""
    if isinstance(value, bool):
        return "true" if value else "false"
    if isinstance(value, float):
        if math.isnan(value):
            return "-nan" if math.copysign(1, value) < 0 else "nan"
        return "%f" % value
    return str(value)


def cast_value(source_type, target):
    """The conversion of one non-null value for a cast from source_type to target."""
    def convert(value):
        numeric = {INT64, FLOAT64}
        if source_type == target or {source_type, target} in ({BOOL, INT64}, {BOOL, FLOAT64}):
            return value  # kept, or converted as appending does
        text = text_form(value)
        if target == STRING:
            return text
        if target == BOOL:
            return ascii_lower(text) in ("true", "1")
        parsed = stoll_prefix(text) if target == INT64 else stod_prefix(text)
        return None if parsed is None else parsed[0]
    return convert


def ref_cast(frame, mapping):
    result = []
    for source in columns_of(frame):
        if source.name() not in mapping:
            result.append(source)
            continue
        target_name = mapping[source.name()]
        if target_name not in TYPE_BY_NAME:
            raise ValueError(f"Unknown target dtype for column '{source.name()}': {target_name}")
        target = TYPE_BY_NAME[target_name]
        result.append(rebuilt(source, dtype=target, convert=cast_value(source.dtype(), target)))
    return frame_of(result)


# ---- the comparison ------------------------------------------------------------------------

def outcome(call):
    try:
        return snapshot(call())
    except (IndexError, ValueError) as error:
        return type(error), str(error)


def agree(frame, engine, reference):
    before = snapshot(frame)
    assert outcome(engine) == outcome(reference)
    assert snapshot(frame) == before


@SETTINGS
@given(frames(), subsets)
def test_drop_nulls(frame, subset):
    agree(frame, lambda: pelto.drop_nulls(frame, subset), lambda: ref_drop_nulls(frame, subset))


@SETTINGS
@given(frames(), fill_values, subsets)
def test_fill_nulls(frame, value, subset):
    agree(frame, lambda: pelto.fill_nulls(frame, value, subset),
          lambda: ref_fill_nulls(frame, value, subset))


@SETTINGS
@given(frames(), subsets, st.sampled_from(["first", "last", "none", "First"]))
def test_drop_duplicates(frame, subset, keep):
    agree(frame, lambda: pelto.drop_duplicates(frame, subset, keep),
          lambda: ref_drop_duplicates(frame, subset, keep))


@SETTINGS
@given(frames(), subsets)
def test_strip_whitespace(frame, subset):
    agree(frame, lambda: pelto.strip_whitespace(frame, subset),
          lambda: ref_rewrite(frame, subset, lambda t: t.strip(" \t\n\r")))


@SETTINGS
@given(frames(), subsets, st.sampled_from(["lower", "upper", "title", "title", "Title"]))
def test_normalize_case(frame, subset, case_type):
    agree(frame, lambda: pelto.normalize_case(frame, subset, case_type),
          lambda: ref_normalize_case(frame, subset, case_type))


@SETTINGS
@given(frames(), st.dictionaries(st.sampled_from(NAMES + ["missing"]), st.sampled_from(NAMES + ["x", ""])))
def test_rename_columns(frame, mapping):
    agree(frame, lambda: pelto.rename_columns(frame, mapping), lambda: ref_rename(frame, mapping))


@SETTINGS
@given(frames(), st.dictionaries(st.sampled_from(NAMES + ["missing"]),
                                 st.sampled_from(list(TYPE_BY_NAME) * 3 + ["null", "Int64"])))
def test_cast_types(frame, mapping):
    agree(frame, lambda: pelto.cast_types(frame, mapping), lambda: ref_cast(frame, mapping))


# ---- frames that share storage with earlier frames -----------------------------------------

# Each gives a frame equal to its input that shares every column's storage with it.
SHARERS = [lambda f: f.clone(), lambda f: pelto.rename_columns(f, {}),
           lambda f: pelto.cast_types(f, {}), lambda f: pelto.fill_nulls(f, None, []),
           lambda f: pelto.strip_whitespace(f, [])]
renames = st.dictionaries(st.sampled_from(NAMES), st.sampled_from(NAMES + ["x"]))
casts = st.dictionaries(st.sampled_from(NAMES), st.sampled_from(list(TYPE_BY_NAME)))
TRANSFORMS = {  # arguments, engine, reference
    "drop_nulls": (st.tuples(subsets), pelto.drop_nulls, ref_drop_nulls),
    "fill_nulls": (st.tuples(fill_values, subsets), pelto.fill_nulls, ref_fill_nulls),
    "drop_duplicates": (st.tuples(subsets, st.sampled_from(["first", "last", "none"])),
                        pelto.drop_duplicates, ref_drop_duplicates),
    "strip_whitespace": (st.tuples(subsets), pelto.strip_whitespace,
                         lambda f, s: ref_rewrite(f, s, lambda t: t.strip(" \t\n\r"))),
    "normalize_case": (st.tuples(subsets, st.sampled_from(list(CASES))), pelto.normalize_case,
                       ref_normalize_case),
    "rename_columns": (st.tuples(renames), pelto.rename_columns, ref_rename),
    "cast_types": (st.tuples(casts), pelto.cast_types, ref_cast),
}


def scribble(frame):
    """Appends a null to every column and writes through the numeric views."""
    for i in range(frame.num_cols()):
        column = frame.column_by_index(i)
        if column.dtype() == FLOAT64 and column.size():
            frame.column_by_index(i).to_numpy_float()[0] = 123.25  # that handle holds the view
        elif column.dtype() == INT64 and column.size():
            frame.column_by_index(i).to_numpy_int()[0] = 123
        column.push_null()


@SETTINGS
@given(frames(), st.sampled_from(SHARERS), st.sampled_from(sorted(TRANSFORMS)), st.data())
def test_transforms_of_frames_that_share_storage(frame, share, name, data):
    arguments, engine, reference = TRANSFORMS[name]
    args = data.draw(arguments)
    earlier = snapshot(frame)
    shared = share(frame)
    assert outcome(lambda: engine(shared, *args)) == outcome(lambda: reference(shared, *args))
    try:
        result = engine(shared, *args)
    except (IndexError, ValueError):
        result = None
    if result is not None:
        scribble(result)  # changes reach neither the input nor the frame it shares with
    scribbled = data.draw(st.sampled_from([None, 0, 1]))
    pair = [frame, shared]
    if scribbled is not None:
        scribble(pair.pop(scribbled))
    for untouched in pair:
        assert snapshot(untouched) == earlier
