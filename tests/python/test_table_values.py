"""pelto.Table value cleaning: rows by mask and range, replace, strict cast, parse_numbers,
parse_dates and profile, against plain Python references and hand-written cases."""
import datetime as dt

import numpy as np
import pytest
from hypothesis import given, settings, strategies as st

from pelto import Table
from pelto._profile import share

SETTINGS = settings(max_examples=120, derandomize=True, deadline=None)


def column(values, name="x"):
    return Table.from_dict({name: values})


# ---------------------------------------------------------------------------------------------
# Rows


@SETTINGS
@given(st.lists(st.one_of(st.none(), st.integers(-5, 5))), st.integers(-12, 12), st.data())
def test_head_tail_and_filter_match_list_slicing(values, n, data):
    table = column(values)
    assert table.head(n).to_list("x") == values[:n]  # a negative n leaves out the last -n
    expected_tail = values[max(len(values) - n, 0):] if n >= 0 else values[min(-n, len(values)):]
    assert table.tail(n).to_list("x") == expected_tail
    mask = data.draw(st.lists(st.booleans(), min_size=len(values), max_size=len(values)))
    kept = [v for v, keep in zip(values, mask) if keep]
    assert table.filter(mask).to_list("x") == kept
    assert table.filter(np.array(mask, dtype=bool)).to_list("x") == kept
    rows = data.draw(st.lists(st.integers(0, max(len(values) - 1, 0)),
                              max_size=len(values) * 2)) if values else []
    assert table.take(rows).to_list("x") == [values[row] for row in rows]


def test_take_refuses_rows_past_the_end_and_other_types():
    table = Table.from_dict({"x": [1, 2, 3]})
    with pytest.raises(IndexError, match="Row 3 is out of range for a table of 3 rows"):
        table.take([0, 3])
    with pytest.raises(IndexError, match="Row -1"):
        table.take([-1])
    with pytest.raises(TypeError, match="rows must be a list or array of integers"):
        table.take([0.5])


def test_filter_by_bool_column_and_errors():
    table = Table.from_dict({"x": [1, 2, 3], "keep": [True, None, False],
                             "d": [dt.date(2020, 1, 1)] * 3})
    kept = table.filter("keep")
    assert kept.to_list("x") == [1]  # a null keeps no row
    assert kept.dtypes["d"] == "date"
    with pytest.raises(ValueError, match="filter mask has 2 values for a table of 3 rows"):
        table.filter([True, False])
    with pytest.raises(TypeError, match="sequence of bools"):
        table.filter([1, 0, 1])
    with pytest.raises(ValueError):
        table.filter("x")  # not a bool column
    with pytest.raises(KeyError, match="missing"):
        table.filter("missing")
    assert len(Table.from_dict({"x": []}).filter([])) == 0


def test_replace():
    table = Table.from_dict({"s": ["NA", "a", None, "-"], "n": [-1, 2, None, -1],
                             "d": [dt.date(1900, 1, 1), None, dt.date(2020, 5, 1), None]})
    assert table.replace(["s"], {"NA": None, "-": None}).to_list("s") == [None, "a", None, None]
    assert table.replace("s", {None: "?"}).to_list("s") == ["NA", "a", "?", "-"]
    assert table.replace(["n"], {-1: None}).to_list("n") == [None, 2, None, None]
    placeholder = {dt.date(1900, 1, 1): None}
    assert table.replace(["d"], placeholder).to_list("d") == [None, None, dt.date(2020, 5, 1), None]
    with pytest.raises(TypeError, match="'n'"):
        table.replace(["n"], {"x": 1})
    with pytest.raises(KeyError, match="missing"):
        table.replace(["s", "missing"], {"a": "b"})


# ---------------------------------------------------------------------------------------------
# cast


@pytest.mark.parametrize("values, target, expected", [
    (["12", " 7 ", "-3", None], "int64", [12, 7, -3, None]),
    (["1.5", "1e3", "-inf", " 2 "], "float64", [1.5, 1000.0, float("-inf"), 2.0]),
    (["TRUE", "false", "True", None], "bool", [True, False, True, None]),
    ([0.1, 1e16, 3.0, -0.0], "string", ["0.1", "1e+16", "3.0", "-0.0"]),
    ([2.0, -3.0, None], "int64", [2, -3, None]),
    ([0, 1], "bool", [False, True]),
])
def test_cast(values, target, expected):
    assert column(values).cast({"x": target}).to_list("x") == expected


@pytest.mark.parametrize("values, target, message", [
    (["1", "2", "3", "2,000"], "int64", "column 'x', row 3: cannot cast '2,000' to int64"),
    (["10%"], "float64", "column 'x', row 0: cannot cast '10%' to float64"),
    (["2023-01-15"], "int64", "column 'x', row 0: cannot cast '2023-01-15' to int64"),
    (["yes"], "bool", "column 'x', row 0: cannot cast 'yes' to bool"),
    ([2.5], "int64", "column 'x', row 0: cannot cast"),
    ([2], "bool", "column 'x', row 0: cannot cast"),
])
def test_strict_cast_names_column_row_and_text(values, target, message):
    with pytest.raises(ValueError, match="^" + message.replace("(", r"\(")):
        column(values).cast({"x": target})
    nulled = column(values).cast({"x": target}, errors="null").to_list("x")
    assert nulled[-1] is None


def test_cast_argument_errors_and_dates():
    table = Table.from_dict({"x": ["1"], "d": [dt.date(2023, 1, 15)]})
    with pytest.raises(ValueError, match="cast target for column 'x' must be one of string, "
                                         "int64, float64, bool, not 'integer'"):
        table.cast({"x": "integer"})
    with pytest.raises(ValueError, match="errors must be 'raise' or 'null'"):
        table.cast({"x": "int64"}, errors="ignore")
    with pytest.raises(KeyError, match="missing"):
        table.cast({"missing": "int64"})
    as_text = table.cast({"d": "string"})
    assert as_text.dtypes["d"] == "string" and as_text.to_list("d") == ["2023-01-15"]
    assert table.cast({"d": "int64"}).to_list("d") == [19372]


@SETTINGS
@given(st.lists(st.floats(allow_nan=False), max_size=20))
def test_float_to_text_is_the_shortest_round_trip(values):
    assert column(values).cast({"x": "string"}).to_list("x") == [repr(v) for v in values]


@SETTINGS
@given(st.lists(st.integers(-2**63, 2**63 - 1), max_size=20))
def test_integer_text_casts_back(values):
    text = column([f" {v} " for v in values], "x") if values else column([], "x")
    assert text.cast({"x": "int64"}).to_list("x") == values


# ---------------------------------------------------------------------------------------------
# parse_numbers

CURRENCIES = ["", "$", "€", "£", "¥"]


@st.composite
def money(draw):
    """A number written as people write money, and its value: (text, value, is_whole)."""
    units = draw(st.integers(0, 10**9))
    cents = draw(st.one_of(st.none(), st.integers(0, 99)))
    grouped = draw(st.booleans())
    digits = f"{units:,}" if grouped else str(units)
    text = digits if cents is None else f"{digits}.{cents:02d}"
    value = units if cents is None else units + cents / 100
    negative = draw(st.sampled_from(["", "-", "()"]))
    percent = draw(st.booleans())
    if percent:
        text += "%"
    symbol = "" if percent else draw(st.sampled_from(CURRENCIES))
    before = draw(st.booleans())
    text = symbol + text if before else text + symbol
    if negative == "()":
        text = f"({text})"
    elif negative == "-":
        text = "-" + text
    sign = -1 if negative else 1
    return text, sign * (value / 100 if percent else value), cents is None and not percent


@SETTINGS
@given(st.lists(money(), min_size=1, max_size=12))
def test_parse_numbers_matches_a_plain_reference(cells):
    parsed = column([text for text, _, _ in cells]).parse_numbers("x")
    whole = all(is_whole for _, _, is_whole in cells)
    assert parsed.dtypes["x"] == ("int64" if whole else "float64")
    assert parsed.to_list("x") == pytest.approx([value for _, value, _ in cells], rel=1e-12)


@pytest.mark.parametrize("values, options, expected", [
    (["1,234.50", "(12.00)", "12%", "-€3", "1e5"], {}, [1234.5, -12.0, 0.12, -3.0, 1e5]),
    (["1.234,5", "7"], {"thousands": ".", "decimal": ","}, [1234.5, 7.0]),
    (["1 234", "€ 5"], {"thousands": " "}, [1234, 5]),
    (["1,234", None, "-0"], {}, [1234, None, 0]),
    (["1234"], {"thousands": ""}, [1234]),
])
def test_parse_numbers_cases(values, options, expected):
    assert column(values).parse_numbers(["x"], **options).to_list("x") == expected


@pytest.mark.parametrize("text", ["1,23", "12..5", "1,2345", "$", "12$$", "1.5.5"])
def test_parse_numbers_refuses_what_is_not_a_number(text):
    table = column(["1", text])
    with pytest.raises(ValueError, match=f"^column 'x', row 1: cannot parse '{text}' as a "
                                         "number$".replace("$", r"\$", text.count("$"))):
        table.parse_numbers("x")
    assert table.parse_numbers("x", errors="null").to_list("x") == [1, None]


def test_parse_numbers_wants_text():
    with pytest.raises(ValueError, match="^column 'x' is int64, not text$"):
        column([1]).parse_numbers("x")


# ---------------------------------------------------------------------------------------------
# parse_dates


@SETTINGS
@given(st.lists(st.dates(dt.date(1600, 1, 1), dt.date(2400, 12, 31)), min_size=1, max_size=10))
def test_parse_dates_matches_python_dates(dates):
    iso = column([d.isoformat() for d in dates]).parse_dates("x")
    assert iso.dtypes["x"] == "date" and iso.to_list("x") == dates
    european = column([d.strftime("%d/%m/%Y") for d in dates]).parse_dates("x", "%d/%m/%Y")
    assert european.to_list("x") == dates


@SETTINGS
@given(st.lists(st.datetimes(dt.datetime(1700, 1, 1), dt.datetime(2300, 1, 1)), min_size=1,
                max_size=10),
       st.integers(-14 * 60, 14 * 60))
def test_parse_timestamps_with_offsets_match_python(moments, offset_minutes):
    zone = dt.timezone(dt.timedelta(minutes=offset_minutes))
    texts = [m.replace(tzinfo=zone).isoformat() for m in moments]
    parsed = column(texts).parse_dates("x")
    assert parsed.dtypes["x"] == "timestamp"
    assert parsed.to_list("x") == [m.replace(tzinfo=zone) for m in moments]  # aware compare


@pytest.mark.parametrize("values, formats, expected", [
    (["2000-02-29", "2024-02-29"], None, [dt.date(2000, 2, 29), dt.date(2024, 2, 29)]),
    (["2023-01-15T05:00", "2023-01-15 05:00:00.123456"], None,
     [dt.datetime(2023, 1, 15, 5), dt.datetime(2023, 1, 15, 5, 0, 0, 123456)]),
    (["2023-01-01T00:30+01:00", "2023-01-01T23:30Z"], None,   # offsets across midnight
     [dt.datetime(2022, 12, 31, 23, 30, tzinfo=dt.timezone.utc),
      dt.datetime(2023, 1, 1, 23, 30, tzinfo=dt.timezone.utc)]),
    (["15 Jan 2023", "2023-02-01"], ["%d %b %Y", "%Y-%m-%d"],
     [dt.date(2023, 1, 15), dt.date(2023, 2, 1)]),
    (["03/04/23 07:05 PM"], "%d/%m/%y %I:%M %p", [dt.datetime(2023, 4, 3, 19, 5)]),
])
def test_parse_dates_cases(values, formats, expected):
    assert column(values).parse_dates("x", formats).to_list("x") == expected


@pytest.mark.parametrize("text", ["1900-02-29", "2100-02-29", "2023-02-30", "2023-13-01",
                                  "15/01/2023"])
def test_parse_dates_refuses_days_that_do_not_exist(text):
    table = column(["2023-01-01", "2023-01-02", text], "when")
    with pytest.raises(ValueError, match=f"^column 'when', row 2: cannot parse '{text}' as a "
                                         "date$"):
        table.parse_dates("when")
    assert table.parse_dates(["when"], errors="null").to_list("when")[2] is None


# ---------------------------------------------------------------------------------------------
# profile


def test_profile_counts_and_hints():
    amounts = [f"{i},000" for i in range(1, 50)] + ["NA"]
    table = Table.from_dict({
        "amount": amounts,
        "n": [3, None, 3, 1] + [2] * 46,
        "d": [dt.date(2020, 1, 1), dt.date(1999, 12, 31)] + [None] * 48,
    })
    profile = table.profile()
    assert profile.columns == ["column", "type", "nulls", "distinct", "min", "max", "top",
                               "top_count", "hint"]
    rows = {row[0]: row for row in zip(*(profile.to_list(c) for c in profile.columns))}
    assert rows["amount"][1:4] == ("string", 0, 50)
    assert rows["amount"][8] == "98% numbers; 'NA' in 2%: null marker?"
    assert rows["n"][1:8] == ("int64", 1, 3, "1", "3", "2", 46)
    assert rows["n"][8] == ""
    assert rows["d"][1:6] == ("date", 48, 2, "1999-12-31", "2020-01-01")


@pytest.mark.parametrize("count, total, shown", [
    (5, 5, "100%"), (999, 1000, "99%"), (1, 1000, "<1%"), (1, 3, "33%"), (2, 3, "67%")])
def test_hint_shares_say_all_and_none_only_when_they_mean_it(count, total, shown):
    assert share(count, total) == shown


# The profile counts what the readers accept without running every reader on every text; its
# counts must be those of the operations themselves, cell by cell.
PROFILE_ALPHABET = "0123456789 +-.,eE()%$€£¥:/TtrufalsinyNA\t"


@SETTINGS
@given(st.lists(st.one_of(st.none(), st.text(PROFILE_ALPHABET, max_size=12),
                          st.sampled_from(["1,234.50", "-$3", "(12.00)", "1e5", "inf", "NaN",
                                           "True", "2023-01-15", "12%", " 7 "]))))
def test_profile_shares_count_what_the_operations_accept(texts):
    from pelto import _native

    table = column(texts)
    profile = _native.profile_columns(table.frame)[0]

    def accepted(result):
        return sum(value is not None for value in result.to_list("x"))

    assert profile.numbers == accepted(table.parse_numbers("x", errors="null"))
    assert profile.dates == accepted(table.parse_dates("x", errors="null"))
    assert profile.casts == max(accepted(table.cast({"x": kind}, errors="null"))
                                for kind in ("int64", "float64", "bool"))


# Texts repeated far apart and in runs, some sharing a place in the table of recent results:
# each cell gets its own text's value.
@pytest.mark.parametrize("fmt", [None, "%Y-%m-%d %H:%M:%S"])
@pytest.mark.parametrize("distinct", [200, 1500])
def test_parse_dates_of_repeated_texts_match_strptime(fmt, distinct):
    rng = np.random.default_rng(20261216)
    start = dt.datetime(2013, 1, 1)
    moments = [start + dt.timedelta(minutes=int(m)) for m in rng.integers(0, 10**6, distinct)]
    picks = rng.integers(0, len(moments), 20_000).tolist()
    texts = [moments[p].strftime("%Y-%m-%d %H:%M:%S") for p in picks]
    texts[100:110] = [texts[99]] * 10
    parsed = column(texts).parse_dates("x", format=fmt).to_list("x")
    assert parsed == [dt.datetime.strptime(t, "%Y-%m-%d %H:%M:%S") for t in texts]
