"""TableData's text methods against the Table's (the module's frames) and Python's own str
methods and re, over random Unicode text with a fixed seed (non-ASCII, NBSP, final sigma, ß,
empty texts and nulls, short texts inline in their views and long ones in blocks); and the
storage its results share."""
from __future__ import annotations

import re
import unicodedata

import pyarrow as pa
import pytest

from pelto import Table
from pelto._native import TableData
from text_support import random_texts, title_reference

SHORT = random_texts(1500, seed=31)
# Three random texts joined: most are past the 12 bytes a view holds inline.
LONG = [None if None in parts else "".join(parts)
        for parts in zip(*(random_texts(1500, seed=s) for s in (32, 33, 34)))]
TEXTS = SHORT + LONG + ["", "\u00a0 padded text, past twelve bytes\u2009", "ΌΣΟΣ ΟΔΥΣΣΕΥΣ"]
NUMBERS = list(range(len(TEXTS)))
TABLE = Table.from_dict({"t": TEXTS, "n": NUMBERS})
DATA = TableData.from_frame(TABLE._frame)


def each(function):
    return [None if text is None else function(text) for text in TEXTS]


def column(data: TableData, name: str) -> list:
    return data.to_frame().column_by_index(data.column_names.index(name)).to_python_list()


def text_buffers(data: TableData, name: str) -> list[int]:
    """Addresses of the Arrow buffers of a column: views, then data blocks."""
    array = pa.table(data).column(name).chunks[0]
    return [buffer.address for buffer in array.buffers()[1:] if buffer is not None]


CASES = [
    ("lower", (), str.lower),
    ("upper", (), str.upper),
    ("casefold", (), str.casefold),
    ("title", (), title_reference),
    ("strip", (), str.strip),
    ("strip", (None, "é*Σ \u3000"), lambda t: t.strip("é*Σ \u3000")),
    *[("normalize_unicode", (None, form), lambda t, f=form: unicodedata.normalize(f, t))
      for form in ("NFC", "NFD", "NFKC", "NFKD")],
]


@pytest.mark.parametrize("method, arguments, reference", CASES)
def test_case_strip_and_normalization_agree_with_the_table_and_str(method, arguments, reference):
    result = getattr(DATA, method)(*arguments)
    expected = each(reference)
    assert column(result, "t") == expected
    assert getattr(TABLE, method)(*arguments).to_list("t") == expected


@pytest.mark.parametrize("pattern, replacement, regex", [
    ("Σ", "s", False), ("", "-", False), (" ", "", False), ("e\u0301", "é", False),
    (r"\d+", "#", True), (r"\w+", r"<\g<0>>", True), (r"\s+", " ", True),
    (r"(\w)(\w)", r"\2\1", True), (r"(?P<a>[^\s\d]+)", r"[\g<a>]", True), (r"x*", "-", True),
    (r"ß|Σ+", "S", True), (r"(a)?b", r"\1!", True), (r"$", "!", True),
])
def test_replace_text_agrees_with_the_table_and_re(pattern, replacement, regex):
    result = column(DATA.replace_text(["t"], pattern, replacement, regex), "t")
    expected = each(lambda t: re.sub(pattern, replacement, t) if regex
                    else t.replace(pattern, replacement))
    assert result == expected
    assert TABLE.replace_text("t", pattern, replacement, regex=regex).to_list("t") == expected


@pytest.mark.parametrize("pattern, into", [(r"(\w)(\d)?", ["a", "b"]),
                                           (r"(?P<word>[a-zé]+)\s*(\d+)", None), (r"(x*)", None)])
def test_extract_agrees_with_the_table_and_re_search(pattern, into):
    result = DATA.extract("t", pattern, into)
    table = TABLE.extract("t", pattern, into=into)
    assert result.column_names == table.columns
    matches = [None if text is None else re.search(pattern, text) for text in TEXTS]
    for group, name in enumerate(result.column_names[1:-1], start=1):
        expected = [match.group(group) if match else None for match in matches]
        assert column(result, name) == expected == table.to_list(name)


@pytest.mark.parametrize("separator, regex", [(", ", False), ("Σ", False), (r"\s+", True),
                                              ("x*", True)])
@pytest.mark.parametrize("into, drop", [(["a"], False), (["a", "b", "c"], True)])
def test_split_agrees_with_the_table_and_str_split(separator, regex, into, drop):
    result = DATA.split("t", separator, into, regex, drop)
    table = TABLE.split("t", separator, into, regex=regex, drop=drop)
    assert result.column_names == table.columns
    for i, name in enumerate(into):
        expected = []
        for text in TEXTS:
            if text is None or len(into) == 1:
                pieces = [] if text is None else [text]
            else:
                pieces = (re.split(separator, text, maxsplit=len(into) - 1) if regex
                          else text.split(separator, len(into) - 1))
            expected.append(pieces[i] if i < len(pieces) else None)
        assert column(result, name) == expected == table.to_list(name)


def test_untouched_columns_and_kept_cells_share_storage():
    padded = TableData.from_frame(Table.from_dict({
        "t": ["  a text past twelve bytes  ", "already stripped, and long", None],
        "u": ["x", "y", "z"], "n": [1, 2, 3]})._frame)
    stripped = padded.strip(["t"])
    assert column(stripped, "t") == ["a text past twelve bytes", "already stripped, and long",
                                     None]
    source, result = text_buffers(padded, "t"), text_buffers(stripped, "t")
    assert result[1:] == source[1:], "the stripped texts are views of the source's block"
    assert text_buffers(stripped, "u") == text_buffers(padded, "u")
    unchanged = padded.lower()
    assert text_buffers(unchanged, "t") == source, "a column no text of which changes is kept"
    assert pa.table(stripped).column("n").chunks[0].buffers()[1].address == \
        pa.table(padded).column("n").chunks[0].buffers()[1].address


ERROR_CASES = [
    (lambda t: t.lower(["missing"]), KeyError, "missing"),
    (lambda t: t.replace_text(["missing"], "a", "b"), KeyError, "missing"),
    (lambda t: t.extract("missing", "(a)"), KeyError, "missing"),
    (lambda t: t.lower(["n"]), ValueError, "column 'n' is int64, not text"),
    (lambda t: t.split("n", ",", ["a"]), ValueError, "column 'n' is int64, not text"),
    (lambda t: t.replace_text(["t"], r"(a)\1", "", True), ValueError,
     r"backreference \\1 at position 3 is not supported"),
    (lambda t: t.replace_text(["t"], "(a)", r"\2", True), ValueError,
     "invalid group reference 2 at position 0"),
    (lambda t: t.normalize_unicode(None, "nfc"), ValueError, "form must be"),
    (lambda t: t.extract("t", r"\w+"), ValueError, "no groups"),
    (lambda t: t.extract("t", r"(\w+)", ["a", "b"]), ValueError, "into names 2 columns"),
    (lambda t: t.split("t", "", ["a"]), ValueError, "separator cannot be empty"),
    (lambda t: t.split("t", ",", []), ValueError, "into must name at least one column"),
    (lambda t: t.split("t", ",", ["a", "n"]), ValueError, "column 'n' already exists"),
    (lambda t: t.split("t", ",", ["a", "a"]), ValueError, "into names column 'a' twice"),
]


@pytest.mark.parametrize("call, error, message", ERROR_CASES)
def test_errors_are_the_tables(call, error, message):
    with pytest.raises(error, match=message):
        call(DATA)
    with pytest.raises(error, match=message):
        call(_TableCalls(TABLE))


class _TableCalls:
    """The Table's methods under TableData's signatures, for comparing their errors."""

    def __init__(self, table: Table):
        self.table = table

    def lower(self, columns=None):
        return self.table.lower(columns)

    def normalize_unicode(self, columns=None, form="NFC"):
        return self.table.normalize_unicode(columns, form)

    def replace_text(self, columns, pattern, replacement, regex=False):
        return self.table.replace_text(columns, pattern, replacement, regex=regex)

    def extract(self, name, pattern, into=None):
        return self.table.extract(name, pattern, into)

    def split(self, name, separator, into, regex=False, drop=False):
        return self.table.split(name, separator, into, regex=regex, drop=drop)


def test_invalid_utf8_is_refused_where_text_enters_the_table():
    """Text is checked as it enters a table, so its text methods never meet invalid UTF-8,
    and the error names column and row."""
    offsets = pa.py_buffer(bytes([0, 0, 0, 0, 2, 0, 0, 0, 6, 0, 0, 0]))
    bad = pa.Array.from_buffers(pa.string(), 2, [None, offsets, pa.py_buffer(b"okcaf\xe9")])
    with pytest.raises(ValueError, match="Column 'city': the text in row 1 is not valid UTF-8"):
        TableData.from_arrow(pa.table({"city": bad}))


# Code points of two and three UTF-8 bytes change case by tables read from ICU: each of them
# assigned in Python's Unicode (see text_support), alone, between ASCII letters, and in runs
# with a capital sigma, against str.
BMP = [chr(c) for c in range(0x80, 0x10000)
       if unicodedata.category(chr(c)) not in ("Cn", "Cs", "Co")]
BMP_TEXTS = BMP + [f"aB{c}Zy" for c in BMP] + [
    "".join(BMP[i:i + 7]) + "Σ" for i in range(0, len(BMP), 7)]


@pytest.mark.parametrize("method", ["lower", "upper", "casefold"])
def test_case_of_every_code_point_of_up_to_three_bytes_agrees_with_str(method):
    table = Table.from_dict({"t": BMP_TEXTS})
    expected = [getattr(text, method)() for text in BMP_TEXTS]
    assert column(getattr(TableData.from_frame(table._frame), method)(), "t") == expected
    assert getattr(table, method)().to_list("t") == expected
