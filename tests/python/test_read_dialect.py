"""The package reader's dialect and its errors: quotes inside fields, rows wider than the header,
line ends, and faults named by file and line, on every read path (one thread, several,
scan_schema, the command, Dask)."""
import subprocess
import sys
import warnings

import pytest

import _pelto_cpp
import pelto
import pelto.reading
from pelto import CsvError, ReadWarning

# (file text, keywords, column "v" as read). The middle field is v.
QUOTE_CASES = [
    ('k,v,n\n1,5" screen,2\n', {}, ['5" screen']),
    ('k,v,n\n1,5" and 6" screens,2\n', {}, ['5" and 6" screens']),
    ('k,v,n\n1,"ab"cd,2\n', {}, ["abcd"]),
    ('k,v,n\n1,"ab"c"d,2\n', {}, ['abc"d']),
    ('k,v,n\n1,"a ""b"", c",2\n', {}, ['a "b", c']),
    ('k,v,n\n1,"two\nlines",2\n', {}, ["two\nlines"]),
    ('k,v,n\n1,x""y,2\n', {}, ['x""y']),
    ('k,v,n\n1,5" and 6" screens,2\n', {"quotes": "anywhere"}, ["5 and 6 screens"]),
]


@pytest.mark.parametrize("text, keywords, expected", QUOTE_CASES)
def test_quotes(tmp_path, text, keywords, expected):
    path = tmp_path / "q.csv"
    path.write_text(text)
    assert pelto.read_csv(path, **keywords).to_list("v") == expected


def test_text_after_a_closing_quote_is_kept_as_pandas_keeps_it(tmp_path):
    pd = pytest.importorskip("pandas")
    path = tmp_path / "tail.csv"
    path.write_text('a,b\n"ab"cd,1\n"x"y"z,2\n5" tall,3\n')
    assert pelto.read_csv(path).to_list("a") == pd.read_csv(path, dtype=str)["a"].tolist()


@pytest.mark.parametrize("text", [b"a,b\r1,2\r3,4\r", b"a,b\r\n1,2\r\n3,4", b"a,b\n1,2\r3,4\n"])
def test_every_line_end_ends_a_record(tmp_path, text):
    path = tmp_path / "ends.csv"
    path.write_bytes(text)
    assert pelto.read_csv(path).to_list("b") == [2, 4]


def read_with_warnings(path, **keywords):
    with warnings.catch_warnings(record=True) as caught:
        warnings.simplefilter("always")
        table = pelto.read_csv(path, **keywords)
    return table, [str(w.message) for w in caught if issubclass(w.category, ReadWarning)]


def test_rows_wider_than_the_header(tmp_path):
    path = tmp_path / "ragged.csv"
    path.write_text("a,b,c\n1,2,3\n4,5\n6,7,8,9\n")
    with pytest.raises(CsvError) as failed:
        pelto.read_csv(path)
    assert str(failed.value) == f"{path}, line 4: 4 fields, the header has 3"
    assert (failed.value.line, isinstance(failed.value, ValueError)) == (4, True)
    table, messages = read_with_warnings(path, ragged_rows="truncate")
    assert table.to_list("c") == [3, None, 8]
    assert messages == [f"{path}: 1 row wider than the header truncated to the header's width "
                        "(line 4)"]
    table, messages = read_with_warnings(path, ragged_rows="skip")
    assert table.to_list("a") == [1, 4]
    assert messages == [f"{path}: 1 row wider than the header skipped (line 4)"]


def test_a_preamble_read_as_the_header_is_named(tmp_path):
    path = tmp_path / "preamble.csv"
    path.write_text("Report\nid,name,qty\n1,a,2\n")
    with pytest.raises(CsvError, match=r"line 2: 3 fields, the header has 1$"):
        pelto.read_csv(path)
    assert pelto.read_csv(path, skip_rows=1).shape == (1, 3)


def test_many_wide_rows_report_the_first_lines(tmp_path):
    path = tmp_path / "wide.csv"
    path.write_text("a,b\n" + "".join("1,2,3\n" if i % 2 else "1,2\n" for i in range(20)))
    table, messages = read_with_warnings(path, ragged_rows="skip")
    assert table.shape == (10, 2)
    assert messages == [f"{path}: 10 rows wider than the header skipped "
                        "(lines 3, 5, 7, 9, 11, ...)"]


@pytest.mark.parametrize("text, line, what", [
    ('id,note\n1,"fine"\n2,"never closed\n3,x\n', 3, "Unterminated quoted CSV record"),
    ("a,,b\n1,2,3\n", 1,
     'CSV header contains an empty column name (header_names="repair" renames them)'),
    ("a,b,a\n1,2,3\n", 1, 'Duplicate column name: a (header_names="repair" renames them)'),
])
def test_errors_name_the_file_and_line(tmp_path, text, line, what):
    path = tmp_path / "bad.csv"
    path.write_text(text)
    for read in (pelto.read_csv, pelto.scan_schema):
        with pytest.raises(CsvError) as failed:
            read(path)
        assert (failed.value.path, failed.value.line, failed.value.what) == (str(path), line, what)


def test_skip_rows_past_the_end_names_the_file(tmp_path):
    path = tmp_path / "short.csv"
    path.write_text("a,b\n1,2\n")
    with pytest.raises(CsvError, match="short.csv: skip_rows=2 leaves nothing to read: the "
                       "file has 2 lines$"):
        pelto.read_csv(path, skip_rows=2)
    path.write_text("title\na,b\n1,2\n1,2,3\n")
    with pytest.raises(CsvError, match="line 4: 3 fields"):  # skipped lines still count
        pelto.read_csv(path, skip_rows=1)


# Comment lines are found where records start by the read's own quote rule: after a literal
# mid-field quote, or as text inside a quoted field over several lines.
COMMENT_CASES = [
    ('k,v\n1,5" screen\n#note\n2,x\n', {}, ['5" screen', "x"]),
    ('k,v\n1,"two\n#not a comment"\n#note\n2,x\n', {}, ["two\n#not a comment", "x"]),
    ('k,v\r1,"a\r#in"\r#note\r2,x\r', {}, ["a\r#in", "x"]),
    ('k,v\n1,a"b\n#in"\n2,x\n', {"quotes": "anywhere"}, ["ab\n#in", "x"]),
    ('k;v\n1;5" screen\n#note\n2;x\n', {"delimiter": "auto"}, ['5" screen', "x"]),
]


@pytest.mark.parametrize("text, keywords, expected", COMMENT_CASES)
def test_comment_lines_follow_the_quote_rule(tmp_path, text, keywords, expected):
    path = tmp_path / "c.csv"
    path.write_bytes(text.encode())
    assert pelto.read_csv(path, comment="#", **keywords).to_list("v") == expected


def test_lines_named_after_left_out_lines_are_the_files_own(tmp_path):
    """Comment lines, a preamble and blank lines before the fault all count."""
    path = tmp_path / "lines.csv"
    path.write_text("Report\n# made today\na,b\n#c\n\n1,2\n#c\n#c\n3,4,5\n6,7\n8,9,10\n")
    keywords = {"comment": "#", "skip_rows": 1}
    with pytest.raises(CsvError, match=r"lines.csv, line 9: 3 fields, the header has 2$"):
        pelto.read_csv(path, **keywords)
    table, messages = read_with_warnings(path, ragged_rows="skip", **keywords)
    assert table.to_list("a") == [1, 6]
    assert messages == [f"{path}: 2 rows wider than the header skipped (lines 9, 11)"]
    path.write_text('a,b\n#c\n1,2\n#c\n\n2,"open\n3,4\n')
    with pytest.raises(CsvError) as failed:
        pelto.read_csv(path, comment="#")
    assert failed.value.line == 6


@pytest.mark.parametrize("keywords, message", [
    ({"quotes": "never"}, "quotes must be one of"),
    ({"ragged_rows": "drop"}, "ragged_rows must be one of"),
])
def test_bad_options(tmp_path, keywords, message):
    with pytest.raises(ValueError, match=message):
        pelto.read_csv(tmp_path / "none.csv", **keywords)


def test_threaded_read_is_the_one_thread_read(tmp_path, monkeypatch):
    """Quotes mid-field next to cut points, quoted line ends whose next line looks like a
    quoted field, wide rows and CR-only files read alike on one thread and on several."""
    monkeypatch.setattr(pelto.reading, "MIN_PART_BYTES", 4096)
    rows = []
    for i in range(6000):
        rows.append([f'{i},5" x,1', f'{i},"two\n",2', f'{i},"a""b"c,3',
                     f'{i},x",4'][i % 4])
    for end in ("\n", "\r", "\r\n"):
        path = tmp_path / "many.csv"
        path.write_text("id,v,n" + end + end.join(rows) + end, newline="")
        for keywords in ({}, {"quotes": "anywhere"}):
            one = pelto.read_csv(path, threads=1, **keywords)
            several = pelto.read_csv(path, threads=2, **keywords)
            assert one.shape == ((6000, 3) if not keywords else (3000, 3))  # quotes pair up
            assert contents(several) == contents(one)
    path.write_text("id,v\n" + "".join(f"{i},{'1,2' if i % 999 == 5 else 'x'}\n"
                                       for i in range(6000)))
    with pytest.raises(CsvError, match=r"line 7: 3 fields, the header has 2$"):
        pelto.read_csv(path, threads=2)
    one, first = read_with_warnings(path, threads=1, ragged_rows="skip")
    several, second = read_with_warnings(path, threads=2, ragged_rows="skip")
    assert contents(several) == contents(one) and first == second and one.shape == (5993, 2)


def test_scan_schema_reads_the_same_dialect(tmp_path):
    path = tmp_path / "s.csv"
    path.write_bytes(b'a,b\r1,5" x\r2,y\r')
    assert pelto.scan_schema(path) == {"a": "int64", "b": "string"}


def test_scan_schema_checks_widths_as_the_read_does(tmp_path):
    path = tmp_path / "wide.csv"
    path.write_text("a,b\n#c\n1,2\nx,2,3\n")
    with pytest.raises(CsvError, match=r"wide.csv, line 4: 3 fields, the header has 2$"):
        pelto.scan_schema(path, comment="#")
    assert pelto.scan_schema(path, comment="#", ragged_rows="truncate") == {
        "a": "string", "b": "int64"}
    table, _ = read_with_warnings(path, comment="#", ragged_rows="skip")
    assert pelto.scan_schema(path, comment="#", ragged_rows="skip") == table.dtypes


def test_module_reader_keeps_its_rules(tmp_path):
    path = tmp_path / "m.csv"
    path.write_text('a,b\n1,5" and 6" x\n2,3,4\n')
    frame = _pelto_cpp.CsvReader(_pelto_cpp.CsvConfig()).read(str(path))
    assert frame.column_by_name("b").to_python_list() == ["5 and 6 x", "3"]


def contents(table):
    return table.dtypes, {name: table.to_list(name) for name in table.columns}


def run_command(*args):
    return subprocess.run([sys.executable, "-m", "pelto.cli", *map(str, args)],
                          capture_output=True, text=True, timeout=120)


def test_command_takes_the_options_and_names_lines(tmp_path):
    path = tmp_path / "ragged.csv"
    path.write_text('a,b\n1,5" x\n2,y,z\n')
    failed = run_command("head", path)
    assert failed.returncode == 1
    assert failed.stderr == f"pelto: error: {path}, line 3: 3 fields, the header has 2\n"
    done = run_command("clean", path, "-o", tmp_path / "out.csv", "--ragged-rows", "skip",
                       "--quiet")
    assert done.returncode == 0, done.stderr
    assert "pelto: warning: " + f"{path}: 1 row wider than the header skipped (line 3)" \
        in done.stderr
    assert (tmp_path / "out.csv").read_text() == 'a,b\n1,"5"" x"\n'
    header = tmp_path / "header.csv"
    header.write_text("a,a\n1,2\n")
    failed = run_command("schema", header)
    assert failed.stderr.strip().endswith("Duplicate column name: a (--repair-names renames them)")
    path.write_text('a,b\n1,5" and 6" x\n2,y,z\n')
    quoted = run_command("head", path, "--quotes", "anywhere", "--ragged-rows", "truncate")
    assert quoted.returncode == 0 and "5 and 6 x" in quoted.stdout
    assert "1 row wider than the header truncated" in quoted.stderr


def test_recipe_read_table_takes_the_options(tmp_path):
    path = tmp_path / "r.csv"
    path.write_text("a,b\n1,2,3\n")
    recipe = tmp_path / "recipe.toml"
    recipe.write_text('[read]\nragged_rows = "truncate"\nquotes = "anywhere"\n')
    done = run_command("clean", path, "-o", tmp_path / "out.csv", "--recipe", recipe, "--quiet")
    assert done.returncode == 0, done.stderr
    assert (tmp_path / "out.csv").read_text() == "a,b\n1,2\n"


def test_dask_read_csv_takes_the_options(tmp_path):
    pytest.importorskip("dask")
    import pelto.dask

    path = tmp_path / "d.csv"
    path.write_text('a,b\n1,5" x\n2,"q"\n')
    ddf = pelto.dask.read_csv(path)
    assert ddf.compute()["b"].tolist() == ['5" x', "q"]
    open_quote = tmp_path / "open.csv"
    open_quote.write_text('a,b\n1,"x\n2,y\n')
    with pytest.raises(CsvError) as failed:
        pelto.dask.read_csv(open_quote).compute()
    assert failed.value.line == 2


def dask_read_with_warnings(paths, **keywords):
    dask = pytest.importorskip("dask")
    import pelto.dask

    with dask.config.set(scheduler="synchronous"), warnings.catch_warnings(record=True) as caught:
        warnings.simplefilter("always")
        ddf = pelto.dask.read_csv(paths, **keywords)
        built = [str(w.message) for w in caught if issubclass(w.category, ReadWarning)]
        data = ddf.compute()
        computed = [str(w.message) for w in caught if issubclass(w.category, ReadWarning)]
    assert computed == built  # computing the frame warns no more
    return data, built


def test_dask_warns_once_of_wide_rows_in_every_partition_by_file_line(tmp_path):
    path = tmp_path / "wide.csv"
    path.write_text("a,b\n" + "".join("1,2,3\n" if i % 7 == 3 else "1,2\n" for i in range(60)))
    table, expected = read_with_warnings(path, ragged_rows="skip")
    data, messages = dask_read_with_warnings(path, blocksize=40, ragged_rows="skip")
    assert messages == expected == [f"{path}: 9 rows wider than the header skipped "
                                    "(lines 5, 12, 19, 26, 33, ...)"]
    assert len(data) == len(table) == 51
    _, messages = dask_read_with_warnings(path, blocksize=40, ragged_rows="truncate")
    assert messages == [m.replace("skipped", "truncated to the header's width") for m in expected]
    other = tmp_path / "other.csv"
    other.write_text("a,b\n1,2,3\n")
    _, messages = dask_read_with_warnings([other, path], blocksize=40, ragged_rows="skip")
    assert messages == [f"2 files: 10 rows wider than the header skipped (lines {other}:2, {path}:5, "
                        f"{path}:12, {path}:19, {path}:26, ...)"]


# Rows the read skips take no part in the types: "x" and "1.5" are in skipped rows only.
@pytest.mark.parametrize("text, keywords", [
    ("a,b\n1,2\nx,2,3\n3,4\n", {}),
    ("a,b\n1,2\n1.5,2,3\n3,4\n", {}),
    ("a,b\n1,2\nx,2,3\n3,4\nx,5,6\n", {"nrows": 3}),
    ("a,b\n#note\n1,2\nx,2,3\n3,4\n", {"comment": "#"}),
    ("a,b\n1,2\nx,2,3\n3,4\n", {"usecols": ["b", "a"]}),
])
def test_skipped_rows_take_no_part_in_the_types(tmp_path, text, keywords):
    path = tmp_path / "skip.csv"
    path.write_text(text)
    table, _ = read_with_warnings(path, ragged_rows="skip", **keywords)
    assert table.to_list("a") == [1, 3] and table.dtypes["a"] == "int64"
    comment = keywords.get("comment")
    assert pelto.scan_schema(path, ragged_rows="skip", comment=comment)["a"] == "int64"
    keywords.pop("nrows", None)  # Dask reads whole files
    data, _ = dask_read_with_warnings(path, blocksize=8, ragged_rows="skip", **keywords)
    assert data["a"].tolist()[:2] == [1, 3] and str(data["a"].dtype) == "int64[pyarrow]"


def test_command_reports_the_encoding_auto_chose_from_flags_and_recipes(tmp_path):
    path = tmp_path / "latin.csv"
    path.write_bytes("name,city\nJosé,Zürich\n".encode("latin-1"))
    recipe = tmp_path / "recipe.toml"
    recipe.write_text('[read]\nencoding = "auto"\n')
    out = tmp_path / "out.csv"
    for options in (["--encoding", "auto"], ["--recipe", recipe]):
        done = run_command("clean", path, "-o", out, "--usecols", "city", *options)
        assert done.returncode == 0, done.stderr
        assert "latin.csv (encoding cp1252) -> " in done.stderr
        assert out.read_text(encoding="utf-8") == "city\nZürich\n"
    joined = run_command("clean", path, path, "--concat", "--encoding", "auto", "-o", out)
    assert joined.returncode == 0, joined.stderr
    assert out.read_text(encoding="utf-8") == "name,city\nJosé,Zürich\nJosé,Zürich\n"
