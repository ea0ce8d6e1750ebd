"""TableData's value operations against today's path: each result equals
TableData.from_frame of what the Table (or the Frame-based native function) gives for the same
frame, with the same failure counts and the same errors, over random tables of every type."""
import random

import _pelto_cpp
import pytest

import pelto
from arrow_support import snapshot
from pelto import _native
from pelto._native import TableData

KINDS = [None, None, None, None, None, "date", "timestamp", "timestamp[UTC]"]
TEXTS = ["1,234", " 12 ", "abc", "", "  ", "1.5", "-7", "true", "FALSE", "0", "1e5", "$5",
         "(12)", "12%", "2024-01-02", "2024-01-02T10:00:00", "2024-01-02 10:00+02:00",
         "1999-12-31T23:59:59.5Z", "2023-02-30", "héllo wörld ✓", "日本語のテキスト", "\v",
         "a long text of more than twelve bytes", "12..5", "nan", "inf", "1e400"]


def random_frame(chooser, rows):
    """Text of every kind (numbers, dates, non-ASCII, blanks), int64, float64, bool, an
    all-null column, and int64 storage for a date and two timestamps, each with nulls."""
    def maybe(value):
        return None if chooser.random() < 0.2 else value
    data = {
        "s": [maybe(chooser.choice(TEXTS)) for _ in range(rows)],
        "w": [maybe(chooser.choice(TEXTS[:14])) for _ in range(rows)],
        "i": [maybe(chooser.randint(-3, 3)) for _ in range(rows)],
        "f": [maybe(chooser.choice([0.0, -0.0, 1.0, 2.5, float("nan"), 1e300])) for _ in range(rows)],
        "b": [maybe(chooser.random() < 0.5) for _ in range(rows)],
        "n": [None] * rows,
        "d": [maybe(chooser.randint(-800_000, 3_000_000)) for _ in range(rows)],
        "t": [maybe(chooser.randint(-2**50, 2**52)) for _ in range(rows)],
        "u": [maybe(chooser.randint(0, 2**51)) for _ in range(rows)],
    }
    return _pelto_cpp.Frame.from_dict(data, {"s": _pelto_cpp.STRING, "w": _pelto_cpp.STRING,
                                             "n": _pelto_cpp.NULL_TYPE, "i": _pelto_cpp.INT64,
                                             "f": _pelto_cpp.FLOAT64, "b": _pelto_cpp.BOOL,
                                             "d": _pelto_cpp.INT64, "t": _pelto_cpp.INT64,
                                             "u": _pelto_cpp.INT64})


FRAME_KINDS = [None] * 6 + ["date", "timestamp", "timestamp[UTC]"]
NAMES = ["s", "w", "i", "f", "b", "n", "d", "t", "u"]


def cases(count=60, seed=30):
    chooser = random.Random(seed)
    for _ in range(count):
        yield chooser, random_frame(chooser, chooser.choice([0, 1, 5, 40, 200]))


def state(table):
    return table.logical_types, snapshot(table.to_frame())


def outcome(call):
    """A call's result, or the type and text of the error it raised."""
    try:
        return "ok", call()
    except Exception as error:  # noqa: BLE001 - every error is compared, whatever its type
        return type(error), str(error)


def assert_same(got_call, expected_call, expected_kinds=FRAME_KINDS):
    """The TableData result equals from_frame of the reference's frame, or both raise alike;
    counts (a second item of a pair) are compared as they are."""
    got, expected = outcome(got_call), outcome(expected_call)
    assert got[0] == expected[0], (got, expected)
    if got[0] != "ok":
        assert got[1] == expected[1]
        return
    got, expected = got[1], expected[1]
    counts = None
    if isinstance(got, tuple):
        (got, counts), (expected, expected_counts) = got, expected
        assert counts == expected_counts
    if isinstance(expected, pelto.Table):
        expected_kinds = list(expected._kinds) or []
        expected = expected.frame
    assert state(got) == state(TableData.from_frame(expected, expected_kinds))


def table_of(frame):
    return pelto.Table._of(frame, tuple(FRAME_KINDS))


def some(chooser, names=NAMES):
    return chooser.sample(names, chooser.randint(1, 3))


def test_drop_nulls_select_drop_and_rename_match_the_table():
    for chooser, frame in cases():
        data, table = TableData.from_frame(frame, FRAME_KINDS), table_of(frame)
        subset = chooser.choice([None, [], some(chooser), ["s", "missing"]])
        assert_same(lambda: data.drop_nulls(subset), lambda: table.drop_nulls(subset))
        names = chooser.choice([some(chooser), ["i", "i"], ["nope"]])
        assert_same(lambda: data.select(names), lambda: table.select(names))
        assert_same(lambda: data.drop(names), lambda: table.drop(names))
        mapping = chooser.choice([{"s": "x"}, {"s": "w", "w": "s"}, {"s": "i"}, {"s": ""},
                                  {"zz": "a"}, {"i": "q", "f": "q"}, {"d": "day", "n": "none"}])
        assert_same(lambda: data.rename(mapping), lambda: table.rename(mapping))


def test_select_and_rename_share_the_storage():
    frame = random_frame(random.Random(1), 1000)
    data = TableData.from_frame(frame, FRAME_KINDS)
    assert data.select(["s", "d"]).logical_types == ["string", "date"]
    assert data.rename({"s": "x"}).drop(["x"]).column_names == NAMES[1:]
    assert data.drop_nulls([]).memory_usage() == data.memory_usage()


FILL_VALUES = {"s": "filled ✓", "w": "", "i": -9, "f": 0.5, "b": False, "d": 5, "t": -1,
               "u": 2**40}


def test_fill_nulls_matches_the_module_per_column():
    for chooser, frame in cases():
        data = TableData.from_frame(frame, FRAME_KINDS)
        names = some(chooser, list(FILL_VALUES))
        values = {name: FILL_VALUES[name] for name in names}
        if "f" in values and chooser.random() < 0.5:
            values["f"] = 3  # an int fills float64 as a float

        def reference():
            result = frame
            for name, value in values.items():
                result = _pelto_cpp.fill_nulls(result, value, [name])
            return result
        assert_same(lambda: data.fill_nulls(values), reference)


@pytest.mark.parametrize("values, error, message", [
    ({"i": "x"}, TypeError, "fill value 'x' does not fit column 'i' of type int64"),
    ({"s": 1}, TypeError, "fill value 1 does not fit column 's' of type string"),
    ({"b": 1}, TypeError, "fill value 1 does not fit column 'b' of type bool"),
    ({"i": True}, TypeError, "fill value True does not fit column 'i' of type int64"),
    ({"u": 1.5}, TypeError, "fill value 1.5 does not fit column 'u' of type timestamp"),
    ({"n": 1}, TypeError, "fill value 1 does not fit column 'n' of type null"),
    ({"gone": 1}, KeyError, "'gone'"),
])
def test_fill_nulls_refuses_what_the_table_refuses(values, error, message):
    data = TableData.from_frame(random_frame(random.Random(2), 5), FRAME_KINDS)
    with pytest.raises(error) as raised:
        data.fill_nulls(values)
    assert str(raised.value) == message
    assert state(data.fill_nulls({"i": None})) == state(data)


def test_casts_match_the_table_with_counts():
    targets = ["string", "int64", "float64", "bool"]
    for chooser, frame in cases():
        data, table = TableData.from_frame(frame, FRAME_KINDS), table_of(frame)
        mapping = {name: chooser.choice(targets) for name in some(chooser)}
        errors = chooser.choice(["raise", "null"])

        def expected():
            cast, count = table._cast_counted(mapping, errors)
            return cast, count

        def got():
            cast, failures = data.cast_strict(mapping, errors == "null")
            assert list(failures) == list(mapping)
            return cast, sum(failures.values())
        assert_same(got, expected)
        plain = {name: target for name, target in mapping.items() if name not in "dtu"}
        if plain:
            assert_same(lambda: data.cast_strict(plain, errors == "null"),
                        lambda: _frame_counts(_native.cast_strict(frame, plain, errors == "null")))


def _frame_counts(result):
    return result.frame, result.failures


def test_number_and_date_parsing_match_the_frame_functions_with_counts():
    for chooser, frame in cases():
        data = TableData.from_frame(frame, FRAME_KINDS)
        names = chooser.choice([["s"], ["w", "s"], ["n"], ["s", "i"], ["nope"]])
        errors_null = chooser.random() < 0.7
        separators = chooser.choice([(",", "."), (".", ","), (" ", ".")])
        assert_same(lambda: data.parse_numbers(names, *separators, errors_null),
                    lambda: _frame_counts(_native.parse_numbers(frame, names, *separators,
                                                                errors_null)))
        formats = chooser.choice([None, ["%Y-%m-%d"], ["%d/%m/%Y", "%Y-%m-%dT%H:%M:%S"]])
        offset = chooser.choice([None, 0, 120])

        def dates():
            result = _native.parse_dates(frame, names, formats, errors_null, offset)
            return result.frame, result.failures, result.kinds

        got, expected = outcome(lambda: data.parse_dates(names, formats, errors_null, offset)), \
            outcome(dates)
        assert got[0] == expected[0], (got, expected)
        if got[0] != "ok":
            assert got[1] == expected[1]
            continue
        (table, counts), (parsed, failures, kinds) = got[1], expected[1]
        assert counts == failures
        merged = [parsed_kind or kind for parsed_kind, kind in zip(kinds, FRAME_KINDS)]
        assert state(table) == state(TableData.from_frame(parsed, merged))


@pytest.mark.parametrize("call, message", [
    (lambda d: d.parse_numbers(["d"], ",", ".", True), "column 'd' is date, not text"),
    (lambda d: d.parse_dates(["u"], None, True), "column 'u' is timestamp, not text"),
    (lambda d: d.cast_strict({"s": "int64", "d": "bool"}, False),
     "cannot cast date to bool (column 'd')"),
    (lambda d: d.cast_strict({"s": "text"}, False),
     "unknown type 'text' for column 's': use string, int64, float64 or bool"),
    (lambda d: d.format_temporal([None] * 8 + ["bad"]), "unknown"),
])
def test_conversion_errors_name_the_column(call, message):
    data = TableData.from_frame(random_frame(random.Random(3), 20), FRAME_KINDS)
    with pytest.raises(ValueError, match=message.replace("(", r"\(").replace(")", r"\)")):
        call(data)


def test_format_temporal_matches_the_frame_function():
    for chooser, frame in cases(20):
        data = TableData.from_frame(frame, FRAME_KINDS)
        kinds = [None] * 6 + [chooser.choice([None, "date", "timestamp", "timestamp[UTC]"])
                              for _ in range(3)]
        expected_kinds = [None if kind else original for kind, original in zip(kinds, FRAME_KINDS)]
        assert_same(lambda: data.format_temporal(kinds),
                    lambda: _native.format_temporal(frame, kinds), expected_kinds)
    bad = [None] * 8 + ["date"]
    bad[0] = "date"
    assert_same(lambda: data.format_temporal(bad), lambda: _native.format_temporal(frame, bad))


REPLACEMENTS = [
    (["s", "w"], {"abc": "x", None: "was null", "": None, "日本語のテキスト": "ü"}),
    (["s"], {"a long text of more than twelve bytes": "short", "nothing": "here"}),
    (["i", "d"], {1: 100, None: 0, -3: None}),
    (["f"], {float("nan"): 1.0, -0.0: 7, None: 2.5}),
    (["b"], {True: False, None: True}),
    (["n", "s", "s"], {None: None}),
    (["i"], {"x": 1}),
    (["s"], {1: "x"}),
    (["missing"], {1: 2}),
]


def test_replace_values_matches_the_frame_function():
    for chooser, frame in cases(30):
        data = TableData.from_frame(frame, FRAME_KINDS)
        columns, mapping = chooser.choice(REPLACEMENTS)
        assert_same(lambda: data.replace_values(columns, mapping),
                    lambda: _native.replace_values(frame, columns, mapping))


def test_unchanged_text_stays_shared():
    data = TableData.from_frame(random_frame(random.Random(4), 2000), FRAME_KINDS)
    before = data.memory_usage()
    replaced = data.replace_values(["s"], {"no such text": "x"})
    assert replaced.memory_usage() == before
    assert data.fill_nulls({"s": None}).memory_usage() == before


@pytest.mark.parametrize("call", [
    lambda d: d.parse_numbers(["s"], ",", ".", True),
    lambda d: d.cast_strict({"s": "float64"}, True),
    lambda d: d.parse_dates(["s"], None, True, 0),
    lambda d: d.replace_values(["s"], {"abc": "x"}),
    lambda d: d.fill_nulls({"s": "x"}),
])
def test_ctrl_c_stops_the_work(call):
    from test_read_input import _interrupt_soon, _stop_interrupts

    data = TableData.from_frame(random_frame(random.Random(5), 300_000), FRAME_KINDS)
    previous = _interrupt_soon()
    try:
        with pytest.raises(KeyboardInterrupt):
            for _ in range(2000):
                call(data)
    finally:
        _stop_interrupts(previous)
    call(data)  # the next call starts afresh
