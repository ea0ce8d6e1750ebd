"""Strict casts, number and date parsing of pelto._native against plain Python references."""
import datetime as dt
import math

import pytest
from hypothesis import given, settings, strategies as st

import _pelto_cpp
from pelto import _native

SETTINGS = settings(max_examples=400, derandomize=True, deadline=None)
SPACE = " \t\n\v\f\r"
EPOCH = dt.datetime(1970, 1, 1)


def frame(**columns):
    return _pelto_cpp.Frame.from_dict(columns)


def values(result_frame, name):
    return result_frame.column_by_name(name).to_python_list()


def same(a, b):
    if isinstance(a, float) and isinstance(b, float):
        return (math.isnan(a) and math.isnan(b)) or (a == b and math.copysign(1, a) == math.copysign(1, b))
    return type(a) is type(b) and a == b


# Strict cast ------------------------------------------------------------------------------

def python_cast(text, target):
    """What int(), float() and the bool words give; None for blank text, ValueError else."""
    if text.strip(SPACE) == "":
        return None
    if target == "int64":
        value = int(text)
        if not -2**63 <= value < 2**63:
            raise ValueError(text)
        return value
    if target == "float64":
        return float(text)
    word = text.strip(SPACE).lower()
    if word in ("true", "false"):
        return word == "true"
    raise ValueError(text)


@SETTINGS
@given(st.lists(st.text(alphabet="0123456789+-.eEinfatyINF \t", max_size=12), max_size=8),
       st.sampled_from(["int64", "float64", "bool"]))
def test_strict_cast_reads_what_python_reads(texts, target):
    expected = []
    for text in texts:
        try:
            expected.append(python_cast(text, target))
        except ValueError:
            expected.append("fail")
    result = _native.cast_strict(frame(x=texts), {"x": target}, True)
    got = values(result.frame, "x")
    assert all(same(g, e) or (e == "fail" and g is None) for g, e in zip(got, expected)), (got, expected)
    assert result.failures == {"x": expected.count("fail")}


@SETTINGS
@given(st.lists(st.floats(allow_nan=False) | st.sampled_from([0.1, 1e16, 1e-5, -0.0, 5e-324]),
                max_size=8))
def test_floats_to_text_are_python_repr_and_read_back(numbers):
    result = _native.cast_strict(frame(x=numbers), {"x": "string"}, False)
    texts = values(result.frame, "x")
    assert texts == [repr(n) for n in numbers]
    back = _native.cast_strict(result.frame, {"x": "float64"}, False)
    assert all(same(a, b) for a, b in zip(values(back.frame, "x"), numbers))


@pytest.mark.parametrize("cells, target, message", [
    (["1", "2", "2,000"], "int64", "column 'amount', row 2: cannot cast '2,000' to int64"),
    (["1", "10%"], "float64", "column 'amount', row 1: cannot cast '10%' to float64"),
    (["yes"], "bool", "column 'amount', row 0: cannot cast 'yes' to bool"),
    ([1.5], "int64", "column 'amount', row 0: cannot cast '1.5' to int64"),
    ([2], "bool", "column 'amount', row 0: cannot cast '2' to bool"),
])
def test_strict_cast_failure_names_column_row_and_text(cells, target, message):
    with pytest.raises(ValueError) as error:
        _native.cast_strict(frame(amount=cells), {"amount": target}, False)
    assert str(error.value) == message


def test_cast_mapping_errors_come_before_any_work():
    source = frame(a=["1"], b=["x"])
    with pytest.raises(KeyError) as error:
        _native.cast_strict(source, {"a": "int64", "missing": "int64", "other": "int64"}, False)
    assert error.value.args == ("missing",)
    with pytest.raises(ValueError, match="unknown type 'integer' for column 'a'"):
        _native.cast_strict(source, {"b": "int64", "a": "integer"}, False)
    with pytest.raises(TypeError):
        _native.cast_strict(source, {"a": 5}, False)


# Numbers ------------------------------------------------------------------------------------

CURRENCIES = ["$", "€", "£", "¥"]


@st.composite
def formatted_numbers(draw):
    """A number written as exports write it, with the value Python reads from its plain form."""
    thousands, decimal = draw(st.sampled_from([(",", "."), (".", ","), ("", "."), (" ", ",")]))
    whole = draw(st.integers(0, 10**22))
    fraction = draw(st.none() | st.text(alphabet="0123456789", min_size=1, max_size=8))
    percent = draw(st.booleans())
    negative = draw(st.sampled_from(["", "-", "+", "()"]))
    currency = draw(st.sampled_from([None] + CURRENCIES))
    before = draw(st.booleans())
    digits = str(whole)
    if thousands and draw(st.booleans()):
        digits = f"{whole:,}".replace(",", thousands)
    body = digits + (decimal + fraction if fraction is not None else "")
    if currency:
        space = draw(st.sampled_from(["", " "]))
        body = currency + space + body if before else body + space + currency
    if percent:
        body += "%"
    text = f"({body})" if negative == "()" else negative + body
    plain = ("-" if negative in ("-", "()") else "") + str(whole) + (
        "." + fraction if fraction is not None else "") + ("e-2" if percent else "")
    is_whole = fraction is None and not percent and whole < 2**63
    expected = int(plain) if is_whole else float(plain)
    return text, thousands, decimal, expected


@SETTINGS
@given(st.lists(formatted_numbers(), min_size=1, max_size=6))
def test_parse_numbers_reads_formatted_numbers(cases):
    for text, thousands, decimal, expected in cases:
        result = _native.parse_numbers(frame(x=[text]), ["x"], thousands, decimal, False)
        assert same(values(result.frame, "x")[0], expected), (text, expected)


def test_parse_numbers_column_is_int64_only_when_every_cell_is_whole():
    result = _native.parse_numbers(frame(a=["1,000", "(5)", None], b=["1", "2.0", "3"], c=["1", "5%", None]),
                                   ["a", "b", "c"], ",", ".", False)
    assert result.frame.dtypes() == {"a": "int64", "b": "float64", "c": "float64"}
    assert values(result.frame, "a") == [1000, -5, None]
    assert values(result.frame, "c") == [1.0, 0.05, None]
    assert result.failures == {"a": 0, "b": 0, "c": 0}


@pytest.mark.parametrize("text", ["12..5", "1,23", "12,3456", "(-5)", "$5$", "five", "1.2.3", "€",
                                  "--1", "1e", "nan"])
def test_parse_numbers_refuses_what_is_not_a_number(text):
    with pytest.raises(ValueError) as error:
        _native.parse_numbers(frame(price=["1", text]), ["price"], ",", ".", False)
    assert str(error.value) == f"column 'price', row 1: cannot parse '{text}' as a number"
    result = _native.parse_numbers(frame(price=["1", text]), ["price"], ",", ".", True)
    assert values(result.frame, "price") == [1, None] and result.failures == {"price": 1}


def test_parse_numbers_argument_errors():
    with pytest.raises(ValueError, match="column 'n' is int64, not text"):
        _native.parse_numbers(frame(n=[1]), ["n"], ",", ".", False)
    with pytest.raises(KeyError):
        _native.parse_numbers(frame(n=["1"]), ["m"], ",", ".", False)
    with pytest.raises(ValueError):
        _native.parse_numbers(frame(n=["1"]), ["n"], ",", ",", False)


# Dates --------------------------------------------------------------------------------------

moments = st.datetimes(min_value=dt.datetime(1, 1, 1), max_value=dt.datetime(9999, 12, 31, 23, 59))


def micros(moment):
    return (moment - EPOCH) // dt.timedelta(microseconds=1)


@SETTINGS
@given(st.lists(moments, min_size=1, max_size=6),
       st.sampled_from(["%Y-%m-%d", "%d/%m/%Y", "%b %d, %Y", "%B %d %Y", "%Y%m%d"]))
def test_dates_in_a_format_read_back_as_days(days, fmt):
    texts = [d.strftime(fmt) if d.year >= 1000 else d.replace(year=2000 + d.year % 100).strftime(fmt)
             for d in days]
    expected = [(dt.datetime.strptime(t, fmt) - EPOCH).days for t in texts]
    result = _native.parse_dates(frame(d=texts), ["d"], [fmt], False)
    assert values(result.frame, "d") == expected
    assert result.kinds == ["date"]


@SETTINGS
@given(st.lists(moments, min_size=1, max_size=6),
       st.sampled_from(["%Y-%m-%d %H:%M:%S.%f", "%d/%m/%y %I:%M %p", "%Y-%m-%dT%H:%M"]))
def test_timestamps_in_a_format_agree_with_strptime(stamps, fmt):
    texts = [s.replace(year=max(s.year, 1000)).strftime(fmt) for s in stamps]
    expected = [micros(dt.datetime.strptime(t, fmt)) for t in texts]
    result = _native.parse_dates(frame(t=texts), ["t"], [fmt], False)
    assert values(result.frame, "t") == expected
    assert result.kinds == ["timestamp"]


@SETTINGS
@given(st.lists(st.tuples(moments, st.integers(-23 * 60 - 59, 23 * 60 + 59), st.booleans()),
                min_size=1, max_size=6))
def test_iso_offsets_convert_to_utc(cases):
    texts, expected = [], []
    for moment, offset_minutes, with_offset in cases:
        zone = dt.timezone(dt.timedelta(minutes=offset_minutes))
        aware = moment.replace(tzinfo=zone if with_offset else dt.timezone.utc)
        texts.append(aware.isoformat() if with_offset else moment.isoformat())
        expected.append(micros(aware.astimezone(dt.timezone.utc).replace(tzinfo=None)))
    # Cells without an offset are UTC here; a column that mixes them with offsets says so.
    mixed = len({c[2] for c in cases}) > 1
    result = _native.parse_dates(frame(t=texts), ["t"], None, False, 0 if mixed else None)
    assert values(result.frame, "t") == expected
    kind = "timestamp[UTC]" if any(c[2] for c in cases) else "timestamp"
    assert result.kinds == [kind]


@pytest.mark.parametrize("text, fmt", [
    ("1900-02-29", None), ("2100-02-29", None), ("2023-02-30", None), ("2023-04-31", None),
    ("29/02/1900", "%d/%m/%Y"), ("31/04/2023", "%d/%m/%Y"), ("2023-01-15 25:00", "%Y-%m-%d %H:%M"),
    ("Foo 15 2023", "%b %d %Y"), ("13:00 PM", "%I:%M %p"),
])
def test_invalid_dates_fail_like_strptime(text, fmt):
    if fmt:
        with pytest.raises(ValueError):
            dt.datetime.strptime(text, fmt)
    with pytest.raises(ValueError) as error:
        valid = dt.datetime(2000, 2, 29).strftime(fmt or "%Y-%m-%d")
        _native.parse_dates(frame(when=[valid, text]), ["when"], [fmt] if fmt else None, False)
    assert str(error.value) == f"column 'when', row 1: cannot parse '{text}' as a date"


@pytest.mark.parametrize("text, fmt", [
    ("2000-02-29", "%Y-%m-%d"), ("29 feb 2000", "%d %b %Y"), ("FEBRUARY 29 2024", "%B %d %Y"),
    ("01/01/68", "%d/%m/%y"), ("01/01/69", "%d/%m/%y"), ("12:30 am", "%I:%M %p"), ("7:05 PM", "%I:%M %p"),
    ("12", "%I"), ("2023-01-15T05:00:00+0530", "%Y-%m-%dT%H:%M:%S%z"),
    ("2023-01-15 00:30:00Z", "%Y-%m-%d %H:%M:%S%z"), ("5  1   2023", "%d %m %Y"), ("100% 2023", "100%% %Y"),
])
def test_format_codes_agree_with_strptime(text, fmt):
    parsed = dt.datetime.strptime(text, fmt)
    if parsed.tzinfo:
        parsed = parsed.astimezone(dt.timezone.utc).replace(tzinfo=None)
    result = _native.parse_dates(frame(t=[text]), ["t"], [fmt], False)
    [kind] = result.kinds
    expected = (parsed - EPOCH).days if kind == "date" else micros(parsed)
    assert values(result.frame, "t") == [expected]


def test_formats_tried_in_order_and_kind_of_mixed_cells():
    texts = ["2023-01-15", "15/01/2023", None, " "]
    result = _native.parse_dates(frame(d=texts), ["d"], ["%Y-%m-%d", "%d/%m/%Y"], False)
    assert values(result.frame, "d") == [19372, 19372, None, None]
    mixed = _native.parse_dates(frame(d=["2023-01-15", "2023-01-15 05:00"]), ["d"], None, False)
    assert mixed.kinds == ["timestamp"]
    assert values(mixed.frame, "d") == [19372 * 86400 * 10**6, (19372 * 86400 + 5 * 3600) * 10**6]
    with pytest.raises(ValueError, match="unsupported code '%a'"):
        _native.parse_dates(frame(d=["x"]), ["d"], ["%a"], False)


def test_format_temporal_writes_iso_text():
    source = frame(d=[19372, None, -719162], t=[0, 1_500_000, -1], u=[0, 86_400_000_000 - 1, None])
    texts = _native.format_temporal(source, ["date", "timestamp", "timestamp[UTC]"])
    assert values(texts, "d") == ["2023-01-15", None, "0001-01-01"]
    assert values(texts, "t") == ["1970-01-01T00:00:00", "1970-01-01T00:00:01.500000",
                                  "1969-12-31T23:59:59.999999"]
    assert values(texts, "u") == ["1970-01-01T00:00:00Z", "1970-01-01T23:59:59.999999Z", None]
    with pytest.raises(ValueError, match="not int64"):
        _native.format_temporal(frame(x=["a"]), ["date"])
    with pytest.raises(ValueError, match="logical gives 1 kinds for 3 columns"):
        _native.format_temporal(source, ["date"])


@SETTINGS
@given(st.lists(moments, min_size=1, max_size=6))
def test_parse_then_format_round_trips_iso(stamps):
    texts = [s.isoformat() for s in stamps]
    parsed = _native.parse_dates(frame(t=texts), ["t"], None, False)
    shown = _native.format_temporal(parsed.frame, parsed.kinds)
    assert values(shown, "t") == [dt.datetime.fromisoformat(t).isoformat() for t in texts]
