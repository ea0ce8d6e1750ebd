"""The engine against the plain reference reading on generated CSV bytes and options."""
import os
import tempfile

from hypothesis import HealthCheck, given, settings
from hypothesis import strategies as st

from csv_helpers import compare_read, compare_scan

NUMBER_TEXTS = [
    "0", "-0", "42", " 42", "42 ", "+7", "007", "\t-3", "99999999999999999999",
    "-9223372036854775808", "9223372036854775807", "9223372036854775808",
    "-9223372036854775809", "123456789012345678", "1234567890123456789", "3.5", "-2.25",
    "1e5", "1E+5", ".5", "5.", "-.5e-3", "1e400", "-1e400", "1e-310", "1e-400", "0x1A",
    "0x1p-3", "0x", "inf", "-Infinity", "INF", "infinit", "nan", "NaN", "nan(12)", "1e",
    "1,5", "1_000", "0.1", "123456789.123456789", "4.9e-324", "2.2250738585072014e-308",
    "1.7976931348623157e308", "1.8e308", "9007199254740993",
]
WORD_TEXTS = ["true", "FALSE", "tRuE", " true", "false ", "yes", "NA", "null", "-", "abc",
              "a b", "\u00e9t\u00e9", "x\x00y", "5\x00z", "\xff"]
STRUCTURE = [",", ";", "\t", "|", '"', '""', "\r", "\n", "\r\n", " ", "a", "1"]
DELIMITERS = [",", ",", ",", ";", "\t", "|", " ", "a", '"', "\r", "\n", "\u00e9"]
NAMES = ["a", "b", " c ", "d", "a ", "col_0", "col_1", "1", ""]


def encode(text):
    # Latin-1 keeps U+00FF as the single byte 0xFF (not UTF-8) and the delimiter U+00E9 as 0xE9.
    return text.encode("utf-8") if all(ord(c) < 0x80 or c == "\u00e9" for c in text) else text.encode("latin-1")


def quoted(text):
    return '"' + text.replace('"', '""') + '"'


field = st.one_of(
    st.sampled_from(NUMBER_TEXTS + WORD_TEXTS),
    st.sampled_from(NUMBER_TEXTS + WORD_TEXTS).map(quoted),
    st.tuples(st.sampled_from(["ab", "", "1"]), st.sampled_from(["x,y", 'q""r', "2\n3", "4\r\n5"]),
              st.sampled_from(["", "z", "6"])).map(lambda t: t[0] + '"' + t[1] + '"' + t[2]),
    st.just(""),
)


@st.composite
def structured_csv(draw, delimiter):
    lines = []
    width = draw(st.integers(1, 4))
    if draw(st.booleans()):
        lines.append(delimiter.join(draw(st.lists(st.sampled_from(NAMES), min_size=width, max_size=width, unique=True))))
    for _ in range(draw(st.integers(0, 6))):
        if draw(st.integers(0, 5)) == 0:
            lines.append(draw(st.sampled_from(["", "\r", "  "])))
            continue
        row_width = max(1, width + draw(st.integers(-1, 1)))
        lines.append(delimiter.join(draw(st.lists(field, min_size=row_width, max_size=row_width))))
    ending = draw(st.sampled_from(["\n", "\r\n", "\n", "\r\n"]))
    text = ending.join(lines)
    if draw(st.booleans()):
        text += ending
    if draw(st.integers(0, 9)) == 0:
        text += '"unterminated'
    return text


@st.composite
def csv_case(draw):
    delimiter = draw(st.sampled_from(DELIMITERS))
    soup = draw(st.integers(0, 3)) == 0
    if soup:
        text = "".join(draw(st.lists(st.sampled_from(STRUCTURE + NUMBER_TEXTS[:12] + WORD_TEXTS[:6]), max_size=30)))
    else:
        text = draw(structured_csv(delimiter if delimiter not in '"\r\n' else ","))
    data = encode(text)
    if draw(st.integers(0, 5)) == 0:
        data = b"\xef\xbb\xbf" + data
    options = dict(
        delimiter=delimiter,
        has_header=draw(st.booleans()),
        usecols=draw(st.one_of(st.none(), st.lists(st.sampled_from(["a", "b", "c", "col_0", "col_1", "zz"]), max_size=3))),
        nrows=draw(st.one_of(st.none(), st.integers(0, 4))),
        trim_headers=draw(st.booleans()),
    )
    return data, options


@settings(max_examples=400, derandomize=True, deadline=None,
          suppress_health_check=[HealthCheck.too_slow])
@given(csv_case())
def test_engine_matches_reference(case):
    data, options = case
    handle, path = tempfile.mkstemp(suffix=".csv")
    try:
        with os.fdopen(handle, "wb") as out:
            out.write(data)
        compare_read(path, data, **options)
        compare_scan(path, data, options["delimiter"], options["trim_headers"])
    finally:
        os.unlink(path)


def test_digit_runs_of_every_length_before_every_ending(tmp_path):
    # Runs of one to nine digits ended by each byte that can follow them, with the rest of the
    # file after them or not: the short-integer step and the general number scan must agree.
    endings = [",", "\n", "\r\n", ".5,", "e3,", "x,", '"",', " ,", "-,"]
    for digits in range(1, 10):
        run = "1234567890"[:digits]
        for ending in endings:
            for tail in ["", "7,8\n" * 3]:
                text = f"a,b\n{run}{ending}{run}\n{run},{run}{ending}{tail}"
                path = tmp_path / "runs.csv"
                path.write_bytes(text.encode())
                compare_read(path, text.encode())
