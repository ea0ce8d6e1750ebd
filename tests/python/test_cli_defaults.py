"""What `pelto clean` and `pelto head` do by default and what they tell: output to standard
output, tab output, reports of dropped columns and failures, flag values read as casts read
them, and usage slips told as such."""
import subprocess
import sys

import pytest

SCORES = (b"id,name,age,score,when\n"
          b"1,Ada,36,-999,2024-01-01 10:00\n"
          b"2,Bo,,2.5,2024-01-01 12:00+02:00\n"
          b"3,Cy,,x,2024-01-02 10:00\n")


def run(*args, cwd=None):
    return subprocess.run([sys.executable, "-m", "pelto.cli", *map(str, args)],
                          capture_output=True, cwd=cwd, timeout=120)


@pytest.fixture
def scores(tmp_path):
    path = tmp_path / "scores.csv"
    path.write_bytes(SCORES)
    return path


def test_one_input_without_output_goes_to_stdout(scores):
    done = run("clean", scores, "--select", "id,name")
    assert done.returncode == 0, done.stderr
    assert done.stdout == b"id,name\n1,Ada\n2,Bo\n3,Cy\n"
    several = run("clean", scores, scores)
    assert several.returncode == 2 and b"-o DIR/" in several.stderr


@pytest.mark.parametrize("flags, target, first_line", [
    ([], "out.tsv", b"id\tname\n"),
    (["--output-delimiter", ";"], "out.csv", b"id;name\n"),
    (["--output-delimiter", "tab"], "out.txt", b"id\tname\n"),
    (["--output-delimiter", "|"], "out.tsv", b"id|name\n"),
])
def test_output_delimiter_follows_the_flag_or_a_tsv_name(scores, tmp_path, flags, target,
                                                         first_line):
    done = run("clean", scores, "-o", tmp_path / target, "--select", "id,name", *flags)
    assert done.returncode == 0, done.stderr
    assert (tmp_path / target).read_bytes().startswith(first_line)


@pytest.mark.parametrize("flag, said", [
    ("--drop=name,age", b"--drop name,age: 2 columns removed (name, age)"),
    ("--select=id", b"--select id: 4 columns removed (name, age, score, when)"),
])
def test_report_names_the_columns_that_went(scores, flag, said):
    name, _, value = flag.partition("=")
    done = run("clean", scores, name, value)
    assert said in done.stderr, done.stderr


def test_cast_errors_null_counts_the_conversions_own_failures(tmp_path):
    path = tmp_path / "blank.csv"
    path.write_bytes(b"a,b\n1, \nx,2\n,3\n")
    done = run("clean", path, "--cast=a,b=int64", "--cast-errors", "null")
    assert b"1 cell failed to parse (now null)" in done.stderr, done.stderr


@pytest.mark.parametrize("flags, expected", [
    (["--fill", "age=1_000"], b"'1_000' is not a value of column 'age' of type int64"),
    (["--fill", "age=\u0661\u0662"], b"is not a value of column 'age' of type int64"),
    (["--fill", "age=+7"], b"1,Ada,36\n2,Bo,7\n3,Cy,7\n"),
    (["--fill", "name=", "--fill", "age= 8 "], b"2,Bo,8\n"),
])
def test_fill_values_are_read_as_a_cast_reads_them(scores, flags, expected):
    done = run("clean", scores, "--select", "id,name,age", *flags)
    assert expected in done.stdout + done.stderr


def test_replace_reads_old_and_new_as_values_of_the_column(scores):
    done = run("clean", scores, "--select", "id,score", "--parse-numbers", "score",
               "--cast-errors", "null", "--replace", "score:-999=", "--replace", "id:3=30")
    assert done.returncode == 0, done.stderr
    assert done.stdout == b"id,score\n1,\n2,2.5\n30,\n"


def test_a_columns_flag_before_a_missing_name_says_how_to_write_it(scores, tmp_path):
    done = run("clean", scores, "-o", tmp_path / "out.csv", "--lower", "name")
    assert done.returncode == 2
    assert b"name: no such file (for columns, write --lower=name)" in done.stderr


def test_assume_timezone_reads_mixed_offsets(scores):
    failed = run("clean", scores, "--select", "when", "--parse-dates", "when")
    assert failed.returncode == 1 and b"row 1" in failed.stderr
    done = run("clean", scores, "--select", "when", "--parse-dates", "when",
               "--assume-timezone", "+01:00")
    assert done.returncode == 0, done.stderr
    assert done.stdout.splitlines()[1] == b"2024-01-01T09:00:00Z"


def test_head_types_columns_as_schema_does(tmp_path):
    path = tmp_path / "wide.csv"
    path.write_bytes(b"a,b\n" + b"1,2.5\n" * 5)
    done = run("head", path, "-n", "0")
    assert b"int64" in done.stdout and b"float64" in done.stdout and b"string" not in done.stdout
    assert b"shape: (0, 2)" in done.stdout


@pytest.mark.parametrize("recipe, said", [
    ('[[step]]\nop = "cast"\nmapping = ["id"]\n', b"mapping"),
    ('[[step]]\nop = "drop_duplicates"\nkeep = false\n', b"keep must be"),
    ('[read]\nnrows = -5\n', b"nrows must be at least 0"),
])
def test_recipe_mistakes_are_one_line(scores, tmp_path, recipe, said):
    path = tmp_path / "r.toml"
    path.write_text(recipe)
    done = run("clean", scores, "--recipe", path)
    assert done.returncode == 1 and said in done.stderr, done.stderr
    assert b"Traceback" not in done.stderr and b"incompatible" not in done.stderr
