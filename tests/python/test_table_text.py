"""The Table's Unicode text methods against Python's own str methods and re: a table of the
cases users met, then properties over random Unicode text with fixed seeds."""
from __future__ import annotations

import random
import re
import unicodedata

import pytest

import pelto
from pelto import Table
from text_support import SEED, random_texts, title_reference

TEXTS = random_texts(3000)
TABLE = Table.from_dict({"t": TEXTS})


def each(function, texts=TEXTS):
    return [None if text is None else function(text) for text in texts]


@pytest.mark.parametrize("method, text, expected", [
    ("lower", "ÉMILIE DU CHÂTELET", "émilie du châtelet"),
    ("title", "ÉMILIE DU CHÂTELET", "Émilie Du Châtelet"),
    ("title", "ÉCOLE normale", "École Normale"),
    ("title", "they're mary-jane", "They're Mary-Jane"),
    ("upper", "Café", "CAFÉ"),
    ("upper", "straße", "STRASSE"),
    ("lower", "ΟΔΥΣΣΕΥΣ", "οδυσσευς"),
    ("upper", "Москва", "МОСКВА"),
    ("casefold", "Straße", "strasse"),
    ("strip", "\u00a0 $5\u2009", "$5"),
])
def test_cases_users_met(method, text, expected):
    assert getattr(Table.from_dict({"n": [text]}), method)("n").to_list("n") == [expected]


@pytest.mark.parametrize("method", ["lower", "upper", "casefold", "strip"])
def test_case_and_strip_agree_with_str(method):
    assert TABLE.__getattribute__(method)().to_list("t") == each(getattr(str, method))


def test_title_is_per_word():
    assert TABLE.title().to_list("t") == each(title_reference)


def test_strip_chars_are_code_points():
    chars = "é*Σ \u3000"
    assert TABLE.strip(chars=chars).to_list("t") == each(lambda t: t.strip(chars))


@pytest.mark.parametrize("form", ["NFC", "NFD", "NFKC", "NFKD"])
def test_normalize_unicode_agrees_with_unicodedata(form):
    assert (TABLE.normalize_unicode(form=form).to_list("t")
            == each(lambda t: unicodedata.normalize(form, t)))


REGEX_CASES = [
    (r"\d+", "#"), (r"\w+", r"<\g<0>>"), (r"\s+", " "), (r"[aeΣσé]", ""), (r"(\w)(\w)", r"\2\1"),
    (r"(?P<a>[^\s\d]+)", r"[\g<a>]"), (r"x*", "-"), (r".", "."), (r"\D{2}", "_"), (r"ß|Σ+", "S"),
    (r"(a)?b", r"\1!"), (r"[^\w\s]", ""), (r"\W+", "|"), (r"\S+", "s"),
]


@pytest.mark.parametrize("pattern, replacement", REGEX_CASES)
def test_regex_replace_text_agrees_with_re_sub(pattern, replacement):
    result = TABLE.replace_text("t", pattern, replacement, regex=True).to_list("t")
    assert result == each(lambda t: re.sub(pattern, replacement, t))


@pytest.mark.parametrize("pattern", [r"\b", r"\B", r"\b\w", r"\w\b", r"\B\w+", r"(?i)\bé"])
def test_word_boundaries_agree_with_re(pattern):
    result = TABLE.replace_text("t", pattern, "|", regex=True).to_list("t")
    assert result == each(lambda t: re.sub(pattern, "|", t))


@pytest.mark.parametrize("pattern, replacement", [("Σ", "s"), ("", "-"), ("e\u0301", "é"),
                                                  ("\\1", "x"), (" ", "")])
def test_literal_replace_text_agrees_with_str_replace(pattern, replacement):
    result = TABLE.replace_text("t", pattern, replacement).to_list("t")
    assert result == each(lambda t: t.replace(pattern, replacement))


@pytest.mark.parametrize("pattern", [r"(\w)(\d)?", r"(?P<word>[a-zé]+)\s*(\d+)", r"(x*)"])
def test_extract_agrees_with_re_search(pattern):
    groups = re.compile(pattern).groups
    into = [f"g{i}" for i in range(groups)]
    table = TABLE.extract("t", pattern, into=into)
    expected = [[] for _ in range(groups)]
    for text in TEXTS:
        match = None if text is None else re.search(pattern, text)
        for i in range(groups):
            expected[i].append(match.group(i + 1) if match else None)
    assert [table.to_list(name) for name in into] == expected


@pytest.mark.parametrize("separator, regex", [(", ", False), ("Σ", False), (r"\s+", True),
                                              (r"[,.;]", True), ("x*", True)])
@pytest.mark.parametrize("parts", [1, 2, 3])
def test_split_agrees_with_str_and_re_split(separator, regex, parts):
    into = [f"p{i}" for i in range(parts)]
    table = TABLE.split("t", separator, into, regex=regex)
    expected = [[] for _ in range(parts)]
    for text in TEXTS:
        if text is None or parts == 1:  # re.split's maxsplit=0 means no limit
            pieces = [] if text is None else [text]
        else:
            pieces = (re.split(separator, text, maxsplit=parts - 1) if regex
                      else text.split(separator, parts - 1))
        for i in range(parts):
            expected[i].append(pieces[i] if i < len(pieces) else None)
    assert [table.to_list(name) for name in into] == expected


def test_split_and_extract_place_and_name_columns():
    table = Table.from_dict({"id": [1, 2], "name": ["Curie, Marie", "Noether"], "n": [1.0, 2.0]})
    split = table.split("name", ", ", ["last", "first"], drop=True)
    assert split.columns == ["id", "last", "first", "n"]
    assert split.to_list("first") == ["Marie", None]
    assert table.split("name", ",", "name2").columns == ["id", "name", "name2", "n"]
    extracted = table.extract("name", r"(?P<initial>\w)\w*(?:, (\w))?")
    assert extracted.columns == ["id", "name", "initial", "name_2", "n"]
    assert extracted.to_list("name_2") == ["M", None]
    assert table.extract("name", r"(\w+)", into="word").to_list("word") == ["Curie", "Noether"]
    with pytest.raises(ValueError, match="column 'n' already exists"):
        table.split("name", ",", ["a", "n"])
    with pytest.raises(ValueError, match="no groups"):
        table.extract("name", r"\w+")
    with pytest.raises(ValueError, match="into names 2 columns"):
        table.extract("name", r"(\w+)", into=["a", "b"])
    with pytest.raises(ValueError, match="separator cannot be empty"):
        table.split("name", "", ["a"])


@pytest.mark.parametrize("pattern, message", [
    ("(ab", r"invalid pattern '\(ab': missing \), unterminated subpattern at position 0"),
    (r"(a)\1", r"backreference \\1 at position 3 is not supported"),
    (r"a(?<=b)", r"lookbehind \(\?<= at position 1 is not supported"),
    (r"(?P<x>a)(?P=x)", r"backreference \(\?P= at position 8 is not supported"),
])
def test_pattern_errors_name_pattern_and_position(pattern, message):
    with pytest.raises(ValueError, match=message):
        TABLE.replace_text("t", pattern, "", regex=True)


@pytest.mark.parametrize("run", [
    lambda t: t.replace_text("t", r"(a|aa)+$", "", regex=True),
    lambda t: t.extract("t", r"((a|aa)+)$"),
    lambda t: t.filter("matches(t, '(a|aa)+$')"),
])
def test_runaway_backtracking_is_an_error_not_a_hang(run):
    with pytest.raises(ValueError, match=r"pattern '\(\(?a\|aa\)\+\)?\$' backtracks too much on "
                                         r"a text of 61 bytes"):
        run(Table.from_dict({"t": ["ok", "a" * 60 + "!"]}))


def test_replacement_errors_and_other_argument_errors():
    with pytest.raises(ValueError, match=r"invalid group reference 2 at position 0"):
        TABLE.replace_text("t", r"(a)", r"\2", regex=True)
    with pytest.raises(ValueError, match="form must be one of"):
        TABLE.normalize_unicode(form="nfc")
    with pytest.raises(KeyError, match="missing"):
        TABLE.replace_text("missing", "a", "b")
    with pytest.raises(ValueError, match="column 'n' is int64, not text"):
        Table.from_dict({"n": [1]}).lower("n")


def test_invalid_utf8_names_column_and_row():
    import pyarrow as pa

    offsets = pa.py_buffer(bytes([0, 0, 0, 0, 2, 0, 0, 0, 6, 0, 0, 0]))
    bad = pa.Array.from_buffers(pa.string(), 2, [None, offsets, pa.py_buffer(b"okcaf\xe9")])
    # Text is checked where it enters a table, so no text method meets it.
    with pytest.raises(ValueError, match="Column 'city': the text in row 1 is not valid UTF-8"):
        Table.from_arrow(pa.table({"city": bad}))



# Python's $ also matches just before a final newline; texts over a small alphabet with
# newlines where they matter, and patterns placing $ in groups, branches and flag scopes.
END_TEXTS = ["".join(random.Random(SEED + n).choices("ab \n", k=n % 6)) for n in range(400)]
END_PATTERNS = [r"$", r"a$", r"\s$", r"\s*$", r"(a)$", r"(a$)", r"(a|b$)", r"a$|b", r"(?:b\n?)$",
                r"(?P<x>\w*)$", r"(a)(?m:$)", r"(?m)b$", r"[$]", r"\$", r"(?:(a)|(b))$$"]
# $ with more pattern after it, which can only take the final newline; (?m)^ after it.
MORE_AFTER_END = [r"a$b", r"a$\n", r"(a$)?b", r"(a$)+", r"(a$|b)c", r"a$\n?$", r"(?m)^", r"(?m)^b"]


@pytest.mark.parametrize("pattern", END_PATTERNS + MORE_AFTER_END)
def test_text_end_agrees_with_re(pattern):
    table = Table.from_dict({"t": END_TEXTS})
    assert (table.replace_text("t", pattern, "<\\g<0>>", regex=True).to_list("t")
            == [re.sub(pattern, "<\\g<0>>", t) for t in END_TEXTS])
    groups = re.compile(pattern).groups
    if groups:
        into = [f"g{i}" for i in range(groups)]
        extracted = table.extract("t", pattern, into=into)
        matches = [re.search(pattern, t) for t in END_TEXTS]
        assert [extracted.to_list(name) for name in into] == [
            [m.group(g + 1) if m else None for m in matches] for g in range(groups)]
    else:  # re.split would also return the groups
        split = table.split("t", pattern, ["p0", "p1", "p2"], regex=True)
        pieces = [re.split(pattern, t, maxsplit=2) for t in END_TEXTS]
        assert [split.to_list(f"p{i}") for i in range(3)] == [
            [p[i] if i < len(p) else None for p in pieces] for i in range(3)]


