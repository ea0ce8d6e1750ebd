"""pelto.preview: a readable table of the first rows for terminals and notebooks."""
import _pelto_cpp
import pytest

import pelto
from pelto.preview import MAX_CELL_WIDTH, MAX_COLUMNS, display_width


@pytest.fixture
def frame():
    return _pelto_cpp.Frame.from_dict({
        "id": [1, 2, None, 4],
        "price": [9.5, None, float("nan"), -0.0],
        "name": ["Ada", None, "x" * 40, "<b>&"],
        "ok": [True, False, None, True],
    })


def test_text_table_shows_shape_names_types_nulls_and_cut_text(frame):
    text = repr(pelto.preview(frame, rows=3))
    lines = text.splitlines()
    assert lines[0] == "shape: (4, 4)"
    assert [cell.strip() for cell in lines[1].split("|")] == ["id", "price", "name", "ok"]
    assert [cell.strip() for cell in lines[2].split("|")] == ["int64", "float64", "string", "bool"]
    assert set(lines[3]) <= {"-", "+"}
    rows = [[cell.strip() for cell in line.split("|")] for line in lines[4:7]]
    assert rows[0] == ["1", "9.5", "'Ada'", "true"]
    assert rows[1] == ["2", "null", "null", "false"]
    assert rows[2][0] == "null" and rows[2][1] == "nan"
    assert rows[2][2] == "'" + "x" * (MAX_CELL_WIDTH - 2) + "…"
    assert lines[7] == "... 1 more rows"


def test_html_escapes_text_and_marks_nulls(frame):
    page = pelto.preview(frame)._repr_html_()
    assert "&lt;b&gt;&amp;" in page and "<b>&" not in page
    assert "<em>null</em>" in page
    assert page.count("<tr>") == 5  # the header and all four rows
    assert "more rows" not in page


@pytest.mark.parametrize("rows", [0, 1, 10])
def test_row_count_is_capped_by_the_frame(frame, rows):
    assert len(pelto.preview(frame, rows=rows).rows) == min(rows, 4)


def test_negative_row_count_is_refused(frame):
    with pytest.raises(ValueError, match="rows must be 0 or more"):
        pelto.preview(frame, rows=-1)


def test_repeated_names_short_columns_and_undecodable_text(tmp_path):
    # Columns reached by position keep both namesakes; a short column shows empty cells;
    # bytes that are not UTF-8 show as escapes rather than raising, in names too.
    path = tmp_path / "latin1.csv"
    path.write_bytes(b"a\ncaf\xe9\nok\n")
    frame = _pelto_cpp.CsvReader(_pelto_cpp.CsvConfig()).read(str(path))
    second_a = _pelto_cpp.Column("a", _pelto_cpp.INT64)
    for value in (1, 2):
        second_a.push_back(value)
    frame.add_column(second_a)
    frame.add_column(_pelto_cpp.Column("short", _pelto_cpp.INT64))
    shown = pelto.preview(frame)
    assert shown.names == ("a", "a", "short")
    assert shown.rows[0] == ("'caf\\xe9'", "1", "")
    assert shown.rows[1] == ("'ok'", "2", "")
    path.write_bytes(b"caf\xe9\n1\n")
    named = pelto.preview(_pelto_cpp.CsvReader().read(str(path)))
    assert named.names == ("caf\\xe9",)
    assert "caf\\xe9" in repr(named) and "caf\\xe9" in named._repr_html_()


def test_empty_frame():
    assert repr(pelto.preview(_pelto_cpp.Frame())) == "shape: (0, 0)"


def test_wide_tables_hide_middle_columns():
    names = [f"c{i}" for i in range(MAX_COLUMNS + 3)]
    table = pelto.Table.from_dict({name: [i] for i, name in enumerate(names)})
    shown = pelto.preview(table)
    half = MAX_COLUMNS // 2
    assert shown.names == tuple(names[:half] + names[-half:])
    header = [cell.strip() for cell in repr(shown).splitlines()[1].split("|")]
    assert header == names[:half] + ["…"] + names[-half:]
    assert shown._repr_html_().count("<th>") == MAX_COLUMNS + 1
    assert repr(shown).splitlines()[4].split("|")[half].strip() == "…"


def test_wide_characters_keep_columns_aligned():
    table = pelto.Table.from_dict({"名前": ["東京都", "ab"], "n": [1, 22],
                                   "line": ["a\nb", "é"]})
    lines = repr(table).splitlines()
    # Every row's separators stand at the same terminal places: wide characters take two.
    assert len({tuple(_separator_places(line)) for line in lines[1:3] + lines[4:6]}) == 1
    assert "'a\\nb'" in lines[4]  # a line end stays inside its cell


def _separator_places(line):
    places, place = [], 0
    for char in line:
        if char == "|":
            places.append(place)
        place += display_width(char)
    return places
