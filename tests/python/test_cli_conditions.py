"""The command's --filter, --with, --sort, --concat, `pelto count` and the recipe ops of
the same methods: each equals the Table method through the API."""
import subprocess
import sys

import pytest

import pelto

SALES = (b"id,country,amount,price,qty\n"
         b"1,FI,150,2.5,4\n"
         b"2,SE,90,1.0,3\n"
         b"3,FI,80,,2\n"
         b"4,FI,300,4.0,1\n"
         b"5,,120,3.0,5\n")
MORE = b"country,id,amount,note\nNO,6,200,x\nFI,7,101,y\n"


def run(*args, input=None):
    return subprocess.run([sys.executable, "-m", "pelto.cli", *map(str, args)], input=input,
                          capture_output=True, timeout=120)


@pytest.fixture
def sales(tmp_path):
    path = tmp_path / "sales.csv"
    path.write_bytes(SALES)
    return path


def api_bytes(tmp_path, table):
    target = tmp_path / "api.csv"
    table.write_csv(target)
    return target.read_bytes()


@pytest.mark.parametrize("flags, transform", [
    (["--filter", "amount > 100 and country == 'FI'"],
     lambda t: t.filter("amount > 100 and country == 'FI'")),
    (["--filter", "amount > 100", "--filter", "country is not null"],
     lambda t: t.filter("amount > 100").filter("country is not null")),
    (["--with", "total=price * qty"], lambda t: t.with_columns(total=pelto.col("price")
                                                               * pelto.col("qty"))),
    (["--sort", "country,amount"], lambda t: t.sort(["country", "amount"])),
    (["--sort", "amount", "--descending"], lambda t: t.sort("amount", descending=True)),
])
def test_flags_equal_the_methods(tmp_path, sales, flags, transform):
    result = run("clean", sales, "-o", "-", "-q", *flags)
    assert result.returncode == 0, result.stderr
    assert result.stdout == api_bytes(tmp_path, transform(pelto.read_csv(sales)))


def test_concat_writes_one_output_of_every_input(tmp_path, sales):
    more = tmp_path / "more.csv"
    more.write_bytes(MORE)
    target = tmp_path / "all.csv"
    result = run("clean", sales, more, "-o", target, "--concat", "--sort", "id",
                 "--filter", "amount > 100")
    assert result.returncode == 0, result.stderr
    expected = pelto.concat([pelto.read_csv(sales), pelto.read_csv(more)]).sort("id").filter(
        "amount > 100")
    assert target.read_bytes() == api_bytes(tmp_path, expected)
    assert result.stderr.count(b"\n") >= 1  # one report for the whole


def test_bad_conditions_are_usage_errors_or_name_the_file(sales):
    result = run("clean", sales, "--filter", "amount >> 1")
    assert result.returncode == 2 and b"column 9" in result.stderr
    result = run("clean", sales, "--filter", "country > 1")
    assert result.returncode == 1
    assert b"--filter country > 1" in result.stderr and b"(string)" in result.stderr
    result = run("clean", sales, "--with", "noequals")
    assert result.returncode == 2 and b"NAME=EXPR" in result.stderr


def test_count_prints_value_counts(sales):
    result = run("count", sales, "country")
    assert result.returncode == 0, result.stderr
    lines = result.stdout.decode().splitlines()
    assert any("FI" in line and "3" in line for line in lines)
    assert lines.index(next(line for line in lines if "FI" in line)) < \
        lines.index(next(line for line in lines if "SE" in line))
    missing = run("count", sales, "nope")
    assert missing.returncode == 1 and b"no column 'nope'" in missing.stderr


def test_recipe_runs_filter_with_columns_and_sort(tmp_path, sales):
    recipe = tmp_path / "steps.toml"
    recipe.write_text('[[step]]\nop = "filter"\ncondition = "amount >= 90"\n'
                      '[[step]]\nop = "with_columns"\ntotal = "price * qty"\n'
                      '[[step]]\nop = "sort"\nby = ["country", "id"]\ndescending = [true, false]\n')
    result = run("clean", sales, "-o", "-", "-q", "--recipe", recipe)
    assert result.returncode == 0, result.stderr
    expected = pelto.read_csv(sales).filter("amount >= 90").with_columns(
        total="price * qty").sort(["country", "id"], descending=[True, False])
    assert result.stdout == api_bytes(tmp_path, expected)
