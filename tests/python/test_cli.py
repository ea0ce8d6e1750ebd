"""The pelto command, run as a subprocess; its outputs equal the same steps through the API."""
import json
import os
import subprocess
import sys
from pathlib import Path

import _pelto_cpp as core
import pytest

import pelto

MESSY = (b"id,name,city,age\r\n"
         b"1,  Ada lovelace ,helsinki,36\r\n"
         b"2,grace HOPPER,,\r\n"
         b"2,grace HOPPER,,\r\n"
         b'3,"Hamilton, Margaret",TAMPERE ,33\r\n'
         b"4,,oulu,unknown\r\n")
OTHER = b"id,name,city,age\n5, Li ,espoo,29\n6,Sean,,\n"
UNTERMINATED = b'id,name\n1,"never closed\n'


def run(*args, input=None, cwd=None):
    return subprocess.run([sys.executable, "-m", "pelto.cli", *map(str, args)], input=input,
                          capture_output=True, cwd=cwd, timeout=120)


MONEY = ('when,amount,share,note\n'
         '15/01/2023,"$1,234.50",12%,a\n'
         '29/02/2024,(12.00),0.5%,\n'
         '01/12/2024,\u20ac3,100%,N/A\n').encode()


def through_api(data, transform, tmp_path):
    """The bytes that the library writes for `data` after `transform` of its Table."""
    source, target = tmp_path / "api_in.csv", tmp_path / "api_out.csv"
    source.write_bytes(data)
    transform(pelto.read_csv(source)).write_csv(target)
    return target.read_bytes()


@pytest.fixture
def messy(tmp_path):
    path = tmp_path / "messy.csv"
    path.write_bytes(MESSY)
    return path


STEPS = [
    (["--strip"], lambda t: t.strip()),
    (["--strip=name,city"], lambda t: t.strip(["name", "city"])),
    (["--lower"], lambda t: t.lower()),
    (["--upper=city"], lambda t: t.upper(["city"])),
    (["--title=name"], lambda t: t.title(["name"])),
    (["--drop-nulls"], lambda t: t.drop_nulls()),
    (["--drop-nulls=age"], lambda t: t.drop_nulls(["age"])),
    (["--fill", "city=nowhere"], lambda t: t.fill_nulls({"city": "nowhere"})),
    (["--cast", "age=float64", "--cast-errors", "null"],
     lambda t: t.cast({"age": "float64"}, errors="null")),
    (["--cast", "id,name=string"], lambda t: t.cast({"id": "string", "name": "string"})),
    (["--rename", "name=full name"], lambda t: t.rename({"name": "full name"})),
    (["--select", "age,id"], lambda t: t.select(["age", "id"])),
    (["--drop", "name,city"], lambda t: t.drop(["name", "city"])),
    (["--replace", "city,name:oulu=Oulu"], lambda t: t.replace(["city", "name"],
                                                                {"oulu": "Oulu"})),
    (["--replace", "age:unknown="], lambda t: t.replace(["age"], {"unknown": None})),
    (["--clean-names"], lambda t: t.clean_names()),
    (["--drop-duplicates"], lambda t: t.drop_duplicates()),
    (["--drop-duplicates", "--keep", "last"], lambda t: t.drop_duplicates(keep="last")),
    (["--drop-duplicates", "--keep", "none"], lambda t: t.drop_duplicates(keep="none")),
    (["--drop-duplicates=name,city"], lambda t: t.drop_duplicates(["name", "city"])),
    (["--casefold=name", "--normalize-unicode"], lambda t: t.casefold("name").normalize_unicode()),
    (["--replace-text", "name,city:a=4"], lambda t: t.replace_text(["name", "city"], "a", "4")),
    (["--replace-text", r"name:(\w+) (\w+)=\2 \1", "--regex"],
     lambda t: t.replace_text("name", r"(\w+) (\w+)", r"\2 \1", regex=True)),
    (["--extract", r"name:(?P<initial>\w)\w*(?:, (\w))?"],
     lambda t: t.extract("name", r"(?P<initial>\w)\w*(?:, (\w))?")),
    (["--split", "name:, =last,first"], lambda t: t.split("name", ", ", ["last", "first"])),
    (["--split", r"name:\s+=a,b", "--regex"],
     lambda t: t.split("name", r"\s+", ["a", "b"], regex=True)),
    # Several steps run in command-line order: the cast's nulls are filled after it.
    (["--strip", "--title=name,city", "--drop-duplicates", "--cast", "age=int64",
      "--cast-errors", "null", "--fill", "age=0", "--drop-nulls=name", "--rename",
      "id=customer"],
     lambda t: t.strip().title(["name", "city"]).drop_duplicates().cast(
         {"age": "int64"}, errors="null").fill_nulls({"age": 0}).drop_nulls(["name"]).rename(
         {"id": "customer"})),
]


@pytest.mark.parametrize("steps, transform", STEPS, ids=lambda v: " ".join(v) if
                         isinstance(v, list) else "")
def test_each_step_matches_the_library(tmp_path, messy, steps, transform):
    result = run("clean", messy, "-o", tmp_path / "out.csv", *steps)
    assert result.returncode == 0, result.stderr
    assert (tmp_path / "out.csv").read_bytes() == through_api(MESSY, transform, tmp_path)


PARSE_STEPS = [
    (["--parse-numbers", "amount,share"], lambda t: t.parse_numbers(["amount", "share"])),
    (["--parse-dates", "when=%d/%m/%Y"], lambda t: t.parse_dates(["when"], format="%d/%m/%Y")),
    (["--parse-dates", "when,note", "--cast-errors", "null"],
     lambda t: t.parse_dates(["when", "note"], errors="null")),
    (["--parse-numbers", "note", "--cast-errors", "null", "--parse-numbers", "amount"],
     lambda t: t.parse_numbers("note", errors="null").parse_numbers("amount")),
]


@pytest.mark.parametrize("steps, transform", PARSE_STEPS, ids=lambda v: " ".join(v) if
                         isinstance(v, list) else "")
def test_parsing_steps_match_the_library(tmp_path, steps, transform):
    (tmp_path / "money.csv").write_bytes(MONEY)
    result = run("clean", tmp_path / "money.csv", "-o", "-", *steps)
    assert result.returncode == 0, result.stderr
    assert result.stdout == through_api(MONEY, transform, tmp_path)


def test_report_of_parsing_steps(tmp_path):
    (tmp_path / "money.csv").write_bytes(MONEY)
    result = run("clean", tmp_path / "money.csv", "-o", tmp_path / "out.csv", "--parse-numbers",
                 "amount,share", "--parse-dates", "when=%d/%m/%Y", "--parse-numbers", "note",
                 "--cast-errors", "null")
    assert result.returncode == 0, result.stderr
    report = result.stderr.decode()
    assert ("  --parse-numbers amount,share: 6 cells changed\n"
            "  --parse-dates when=%d/%m/%Y: 3 cells changed\n"
            "  --parse-numbers note: 2 cells failed to parse (now null)\n") in report
    assert "nulls: when 0, amount 0, share 0, note 1 -> 3" in report
    # A blank text becomes a null in a conversion without failing it.
    (tmp_path / "blank.csv").write_bytes(b'id,n\n1,"  "\n2,x\n3,4\n')
    result = run("clean", tmp_path / "blank.csv", "-o", "-", "--cast", "n=int64",
                 "--cast-errors", "null")
    assert "--cast n=int64: 2 cells changed, 1 cell failed to parse (now null)" in (
        result.stderr.decode())


def test_a_bare_flag_never_takes_the_file_name(tmp_path, messy):
    for args in (["--strip", messy, "-o", tmp_path / "out.csv"],
                 ["-o", tmp_path / "out.csv", "--drop-duplicates", messy, "--lower"]):
        result = run("clean", *args)
        assert result.returncode == 0, result.stderr
    assert (tmp_path / "out.csv").read_bytes() == through_api(
        MESSY, lambda t: t.drop_duplicates().lower(), tmp_path)


def test_report_counts_nulls_as_the_output_reads_back(tmp_path):
    # Stripped to an empty text: CSV writes it as a null, Parquet keeps the empty text.
    (tmp_path / "s.csv").write_bytes(b'id,name\n1,"   "\n2,Ada\n')
    result = run("clean", tmp_path / "s.csv", "-o", tmp_path / "out.csv", "--strip",
                 "--drop-nulls")
    assert result.returncode == 0, result.stderr
    report = result.stderr.decode()
    assert "  --strip: 1 cell changed\n  --drop-nulls: no change\n" in report
    assert "nulls: id 0, name 0 -> 1" in report
    assert core.CsvReader(core.CsvConfig()).read(str(tmp_path / "out.csv")).column_by_name(
        "name").to_python_list() == [None, "Ada"]
    pytest.importorskip("pyarrow")
    result = run("clean", tmp_path / "s.csv", "-o", tmp_path / "out.parquet", "--strip")
    assert "nulls: id 0, name 0\n" in result.stderr.decode()


def test_reading_flags_for_messy_files(tmp_path):
    (tmp_path / "messy.csv").write_bytes("# exported\nt;ville;\n1;Espoo;x\nNA;Jyv\xe4skyl\xe4;y\n"
                                         .encode("latin-1"))
    flags = ["--comment", "#", "--delimiter", "auto", "--null-values", "NA", "--encoding",
             "latin-1", "--repair-names"]
    result = run("clean", tmp_path / "messy.csv", "-o", "-", *flags)
    assert result.returncode == 0, result.stderr
    assert result.stdout == "t,ville,column_3\n1,Espoo,x\n,Jyv\xe4skyl\xe4,y\n".encode()
    assert "messy.csv (delimiter ';') -> <stdout>" in result.stderr.decode()
    schema = run("schema", tmp_path / "messy.csv", *flags).stdout.decode()
    assert "(delimiter ';')" in schema and "'int64'" in schema
    (tmp_path / "report.csv").write_bytes(b"Sales report\n\nregion,total\nnorth,3\n")
    assert run("head", tmp_path / "report.csv", "--skip-rows", "2").returncode == 0
    bad = run("head", tmp_path / "report.csv", "--encoding", "ebcdic")
    assert bad.returncode == 1 and bad.stderr.decode().count("\n") == 1


def test_reader_flags(tmp_path):
    source = tmp_path / "semi.csv"
    source.write_bytes(b"1;a;x\n2;b;y\n3;c;z\n")
    result = run("clean", source, "-o", tmp_path / "out.csv", "--delimiter", ";", "--no-header",
                 "--usecols", "col_2,col_0", "--nrows", "2")
    assert result.returncode == 0, result.stderr
    assert (tmp_path / "out.csv").read_bytes() == b"col_2,col_0\nx,1\ny,2\n"


def test_report_on_stderr_without_progress_off_a_terminal(tmp_path, messy):
    result = run("clean", messy, "-o", tmp_path / "out.csv", "--cast", "age=int64",
                 "--cast-errors", "null", "--drop-duplicates", "--drop-nulls=name", "--select",
                 "age,city,name", "--rename", "city=town")
    assert result.returncode == 0
    report = result.stderr.decode()
    assert f"{messy} -> {tmp_path / 'out.csv'}: 5 rows x 4 columns -> 3 rows x 3 columns in" in report
    assert ("  --cast age=int64: 2 cells changed, 1 cell failed to parse (now null)\n"
            "  --drop-duplicates: 1 row removed\n  --drop-nulls=name: 1 row removed\n"
            "  --select age,city,name: 1 column removed (id)\n  --rename city=town: 1 name changed\n"
            ) in report
    # Nulls as read and as written, column by column through the selection and the rename.
    assert "nulls: age 2 -> 1, town 2 -> 1, name 1 -> 0" in report
    assert "\r" not in report and "\x1b" not in report
    assert run("clean", messy, "-o", tmp_path / "out.csv", "-q").stderr == b""


def test_stdin_to_stdout(tmp_path):
    result = run("clean", "-", "-o", "-", "--strip", "--lower", input=MESSY)
    assert result.returncode == 0, result.stderr
    expected = through_api(MESSY, lambda t: t.strip().lower(), tmp_path)
    assert result.stdout == expected
    assert b"<stdin> -> <stdout>" in result.stderr
    schema = run("schema", "-", input=MESSY)
    assert b"'age'" in schema.stdout and b"'string'" in schema.stdout
    head = run("head", "-", "-n", "2", input=MESSY)
    assert head.returncode == 0
    assert b"shape: (2, 4)" in head.stdout and b"'  Ada lovelace '" in head.stdout


def test_several_files_into_a_directory_with_failures(tmp_path, messy):
    (tmp_path / "other.csv").write_bytes(OTHER)
    (tmp_path / "broken.csv").write_bytes(UNTERMINATED)
    out = tmp_path / "out"
    out.mkdir()
    files = [messy, tmp_path / "missing.csv", tmp_path / "broken.csv", tmp_path / "other.csv"]
    result = run("clean", *files, "-o", out, "--strip")
    assert result.returncode == 1
    errors = result.stderr.decode()
    assert f"pelto: error: {tmp_path / 'missing.csv'}: No such file or directory" in errors
    assert f"pelto: error: {tmp_path / 'broken.csv'}, line 2: Unterminated quoted CSV record" \
        in errors
    assert sorted(p.name for p in out.iterdir()) == ["messy.csv", "other.csv"]
    assert (out / "other.csv").read_bytes() == through_api(OTHER, lambda t: t.strip(), tmp_path)

    for written in out.iterdir():
        written.unlink()
    fail_fast = run("clean", *files, "-o", out, "--strip", "--fail-fast")
    assert fail_fast.returncode == 1
    assert [p.name for p in out.iterdir()] == ["messy.csv"]
    assert "broken.csv" not in fail_fast.stderr.decode()


@pytest.mark.parametrize("steps, message", [
    (["--drop-nulls=nosuch"], "--drop-nulls=nosuch: Column not found: nosuch"),
    (["--cast", "age=float64"], "--cast age=float64: column 'age', row 4: cannot cast 'unknown' "
     "to float64"),
    (["--fill", "id=abc"], "--fill id=abc: 'abc' is not a value of column 'id' of type int64"),
    (["--fill", "nosuch=1"], "--fill nosuch=1: Column not found: nosuch"),
    (["--usecols", "nosuch"], "Column not found: nosuch"),
])
def test_a_failing_step_fails_its_file(tmp_path, messy, steps, message):
    result = run("clean", messy, "-o", tmp_path / "out.csv", *steps)
    assert result.returncode == 1
    assert result.stderr.decode() == f"pelto: error: {messy}: {message}\n"
    assert not (tmp_path / "out.csv").exists()


@pytest.mark.parametrize("args", [
    ["--fill", "age"],
    ["--fill", "=0"],
    ["--cast", "age=integer"],
    ["--rename", "name="],
    ["--keep", "maybe"],
    ["--strip="],
    ["--nrows", "-1"],
    ["--delimiter", '"'],
    ["--no-such-flag"],
])
def test_usage_errors_exit_2(tmp_path, messy, args):
    result = run("clean", messy, "-o", tmp_path / "out.csv", *args)
    assert result.returncode == 2
    assert b"usage: pelto clean" in result.stderr
    assert not (tmp_path / "out.csv").exists()


def test_output_usage_errors_exit_2(tmp_path, messy):
    assert run("clean", messy, messy, "-o", tmp_path / "file.csv").returncode == 2
    assert run("clean", messy, messy, "-o", tmp_path).returncode == 2  # same output name twice
    assert run("clean", messy, messy).returncode == 2  # several inputs need -o DIR/
    assert run("frobnicate", messy).returncode == 2


def test_schema_and_head_of_files(tmp_path, messy):
    (tmp_path / "other.csv").write_bytes(OTHER)
    result = run("schema", messy, tmp_path / "other.csv", tmp_path / "missing.csv")
    assert result.returncode == 1
    out = result.stdout.decode()
    assert f"{messy}:" in out and f"{tmp_path / 'other.csv'}:" in out
    assert "'age'  | 'string'" in out and "'age'  | 'int64'" in out
    head = run("head", messy, "-n", "1", "--usecols", "name")
    assert head.stdout.decode() == repr(pelto.preview(
        core.Frame.from_dict({"name": ["  Ada lovelace "]}), rows=1)) + "\n"


def test_profile_shows_hints_with_the_flags_that_act_on_them(tmp_path, messy):
    (tmp_path / "money.csv").write_bytes(MONEY)
    result = run("profile", tmp_path / "money.csv", messy, tmp_path / "missing.csv")
    assert result.returncode == 1
    assert result.stderr.decode().startswith(f"pelto: error: {tmp_path / 'missing.csv'}: ")
    shown = result.stdout.decode()
    assert f"{tmp_path / 'money.csv'}: 3 rows x 4 columns\n" in shown
    assert "  amount: 100% numbers  (try --parse-numbers amount)\n" in shown
    assert "  note: 'N/A' in 50%: null marker?  (try --null-values N/A)\n" in shown
    assert "'  Ada lovelace '" in shown  # text quoted, so padding shows
    profiles = json.loads(run("profile", tmp_path / "money.csv", "--json").stdout)
    [money] = profiles
    assert money["file"] == str(tmp_path / "money.csv") and money["rows"] == 3
    by_name = {column["column"]: column for column in money["columns"]}
    assert by_name["amount"]["try"] == ["--parse-numbers amount"]
    assert by_name["note"]["nulls"] == 1 and by_name["note"]["top"] in ("a", "N/A")


def test_parquet_output(tmp_path, messy):
    pq = pytest.importorskip("pyarrow.parquet")
    result = run("clean", messy, "-o", tmp_path / "out.parquet", "--cast", "age=int64",
                 "--cast-errors", "null")
    assert result.returncode == 0, result.stderr
    table = pq.read_table(tmp_path / "out.parquet").to_pydict()
    assert table["age"] == [36, None, None, 33, None]
    assert table["name"] == ["  Ada lovelace ", "grace HOPPER", "grace HOPPER",
                             "Hamilton, Margaret", None]


def test_parquet_input_and_a_new_output_folder(tmp_path, messy):
    pytest.importorskip("pyarrow")
    assert run("clean", messy, "-o", tmp_path / "messy.parquet", "-q").returncode == 0
    result = run("clean", tmp_path / "messy.parquet", messy, "-o", f"{tmp_path}/new/", "--strip")
    assert result.returncode == 0, result.stderr
    from_parquet = (tmp_path / "new/messy.parquet").read_bytes()
    assert from_parquet.startswith(b"PAR1")
    back = run("clean", tmp_path / "new/messy.parquet", "-o", "-", "-q")
    assert back.stdout == (tmp_path / "new/messy.csv").read_bytes()


RECIPE = b"""
[read]
nrows = 4

[[step]]
op = "strip"

[[step]]
op = "cast"
mapping = { age = "int64" }

[[step]]
op = "drop_duplicates"
keep = "last"

[[step]]
op = "fill_nulls"
value_or_mapping = { age = 0, city = "nowhere" }
"""


def test_recipe_runs_its_steps_where_it_stands(tmp_path, messy):
    (tmp_path / "steps.toml").write_bytes(RECIPE)
    result = run("clean", messy, "-o", "-", "--recipe", tmp_path / "steps.toml", "--upper=name")
    assert result.returncode == 0, result.stderr
    flags = run("clean", messy, "-o", "-", "--nrows", "4", "--strip", "--cast", "age=int64",
                "--drop-duplicates", "--keep", "last", "--fill", "age=0", "--fill",
                "city=nowhere", "--upper=name")
    assert result.stdout == flags.stdout
    assert "drop_duplicates (step 3 of " in result.stderr.decode()


def test_recipe_text_steps_equal_their_flags(tmp_path, messy):
    (tmp_path / "text.toml").write_text(r"""
[[step]]
op = "replace_text"
columns = ["name"]
pattern = '\s+'
replacement = " "
regex = true
[[step]]
op = "split"
column = "name"
separator = ", "
into = ["last", "first"]
[[step]]
op = "extract"
column = "city"
pattern = '^(\w)'
""", "utf-8")
    result = run("clean", messy, "-o", "-", "--recipe", tmp_path / "text.toml")
    assert result.returncode == 0, result.stderr
    flags = run("clean", messy, "-o", "-", "--replace-text", r"name:\s+= ", "--regex",
                "--split", "name:, =last,first", "--extract", r"city:^(\w)")
    assert result.stdout == flags.stdout
    assert b"Hamilton,Margaret" in result.stdout.replace(b'"', b"")
    assert "2 columns added" in result.stderr.decode()


@pytest.mark.parametrize("recipe, message", [
    (b'[[step]]\nop = "write_csv"\n', "step 1: unknown op 'write_csv'"),
    (b'[[step]]\nop = "strip"\n[[step]]\nop = "cast"\ncolumn = "a"\n',
     "step 2: unknown keyword 'column' for op 'cast' (known: mapping, errors)"),
    (b'[read]\nseparator = ";"\n', "[read]: unknown keyword 'separator'"),
    (b'[[step]]\nmapping = {}\n', "step 1: no op"),
    (b'[[step]\n', "not TOML"),
])
def test_recipe_errors_name_the_step(tmp_path, messy, recipe, message):
    (tmp_path / "steps.toml").write_bytes(recipe)
    result = run("clean", messy, "-o", tmp_path / "out.csv", "--recipe", tmp_path / "steps.toml")
    assert result.returncode == 2
    assert f"{tmp_path / 'steps.toml'}: {message}" in result.stderr.decode()
    assert not (tmp_path / "out.csv").exists()


def test_console_script(tmp_path, messy):
    script = Path(sys.executable).with_name("pelto")
    if not script.exists():
        pytest.skip("the package is not installed with its scripts here")
    result = subprocess.run([script, "head", messy, "-n", "1"], capture_output=True, timeout=120)
    assert result.returncode == 0 and b"shape: (1, 4)" in result.stdout


def test_progress_line_only_on_a_terminal(tmp_path, messy):
    # The same run as above with stderr on a pseudo-terminal: a progress line, then cleared.
    import pty

    (tmp_path / "other.csv").write_bytes(OTHER)
    out = tmp_path / "out"
    out.mkdir()
    controller, terminal = pty.openpty()
    try:
        result = subprocess.run([sys.executable, "-m", "pelto.cli", "clean", str(messy),
                                 str(tmp_path / "other.csv"), "-o", str(out), "-q"],
                                stderr=terminal, timeout=120)
        os.close(terminal)
        shown = b""
        while True:
            try:
                chunk = os.read(controller, 4096)
            except OSError:  # the terminal side is closed: everything was read
                break
            if not chunk:
                break
            shown += chunk
    finally:
        os.close(controller)
    assert result.returncode == 0
    assert b"[0/2]" in shown and b"[1/2]" in shown and shown.endswith(b"\r\x1b[K")


LATIN1 = "name,city\nAnna,Oslo\nRen\u00e9,Paris\n".encode("latin-1")


def test_encoding_errors_name_the_line_and_the_flags(tmp_path):
    path = tmp_path / "latin.csv"
    path.write_bytes(LATIN1)
    failed = run("head", path)
    assert failed.returncode == 1
    message = failed.stderr.decode()
    assert message.startswith(f"pelto: error: {path}, line 3: invalid UTF-8 byte 0xE9 at column 4")
    assert "--encoding cp1252" in message and "--encoding-errors replace" in message
    replaced = run("clean", path, "-o", "-", "--encoding-errors", "replace", "--quiet")
    assert replaced.stdout == "name,city\nAnna,Oslo\nRen\ufffd,Paris\n".encode()
    chosen = run("schema", path, "--encoding", "auto")
    assert "(encoding cp1252)" in chosen.stdout.decode()
    report = run("clean", path, "-o", tmp_path / "out.csv", "--encoding", "auto")
    assert "(encoding cp1252)" in report.stderr.decode()
    (tmp_path / "read.toml").write_bytes(b'[read]\nencoding_errors = "replace"\n')
    recipe = run("clean", path, "-o", "-", "--quiet", "--recipe", tmp_path / "read.toml")
    assert recipe.stdout == replaced.stdout
    help_text = run("clean", "--help").stdout.decode()
    assert "--encoding-errors" in help_text and "auto" in help_text


def test_compressed_in_and_out(tmp_path):
    import gzip

    (tmp_path / "in.csv.gz").write_bytes(gzip.compress(OTHER))
    result = run("clean", tmp_path / "in.csv.gz", "-o", tmp_path / "out.csv.gz", "--strip")
    assert result.returncode == 0, result.stderr
    assert gzip.decompress((tmp_path / "out.csv.gz").read_bytes()) == (
        b"id,name,city,age\n5,Li,espoo,29\n6,Sean,,\n")
    piped = run("clean", "-", "-o", "-", "--quiet", input=gzip.compress(OTHER))
    assert piped.stdout == OTHER
