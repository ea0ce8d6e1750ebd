"""Conditions written as text: each grammar form against the same expression built in Python,
and errors that point at the column of the text."""
import datetime as dt
import os

import pytest

from pelto import Table, col, lit

TABLE = Table.from_dict({
    "amount": [50, 150, None, 300, 120],
    "country": ["FI", "FI", "SE", None, "fi"],
    "Postal code": ["00100", "00200", None, "11122", "00100"],
    "price": [1.5, 2.0, 3.0, None, 0.5],
    "day": [dt.date(2024, 1, 31), dt.date(2024, 2, 1), None, dt.date(2023, 1, 1),
            dt.date(2024, 1, 1)],
    "ok": [True, False, None, True, False],
})


@pytest.mark.parametrize("text, expr", [
    ("amount > 100 and country == 'FI'", (col("amount") > 100) & (col("country") == "FI")),
    ('country = "FI" or amount < 100', (col("country") == "FI") | (col("amount") < 100)),
    ("not (amount >= 150)", ~(col("amount") >= 150)),
    ("amount != 150 AND amount <> 50", (col("amount") != 150) & (col("amount") != 50)),
    ("`Postal code` == '00100'", col("Postal code") == "00100"),
    ("amount * price > 200 - 1", col("amount") * col("price") > lit(200) - 1),
    ("amount / 2 + 1 <= 76", col("amount") / 2 + 1 <= 76),
    ("-amount < -100", -col("amount") < -100),
    ("price > 1e0 and price < .9e1", (col("price") > 1.0) & (col("price") < 9.0)),
    ("country in ('FI', 'SE')", col("country").isin(["FI", "SE"])),
    ("country not in ('FI')", ~col("country").isin(["FI"])),
    ("amount between 100 and 200", col("amount").between(100, 200)),
    ("amount not between 100 and 200", ~col("amount").between(100, 200)),
    ("country is null", col("country").is_null()),
    ("country is not null", col("country").is_not_null()),
    ("ok", col("ok")),
    ("ok == true or ok = false", (col("ok") == True) | (col("ok") == False)),  # noqa: E712
    ("amount == null", col("amount") == lit(None)),
    ("day < date '2024-01-31'", col("day") < dt.date(2024, 1, 31)),
    ("contains(country, 'I')", col("country").str.contains("I")),
    ("startswith(`Postal code`, '001')", col("Postal code").str.startswith("001")),
    ("endswith(country, 'i')", col("country").str.endswith("i")),
    ("matches(country, '^[A-Z]+$')", col("country").str.contains("^[A-Z]+$", regex=True)),
    ("length(country) = 2 and (amount > 60 or amount is null)",
     (col("country").str.len() == 2) & ((col("amount") > 60) | col("amount").is_null())),
])
def test_each_form_matches_the_python_expression(text, expr):
    assert TABLE.with_columns(r=text).to_list("r") == TABLE.with_columns(r=expr).to_list("r")
    assert TABLE.filter(text).to_list("amount") == TABLE.filter(expr).to_list("amount")


def test_quotes_double_to_escape():
    table = Table.from_dict({"it's": ["a'b", 'say "hi"']})
    assert table.filter("`it's` == 'a''b'").to_list("it's") == ["a'b"]
    assert table.filter('`it\'s` == "say ""hi"""').to_list("it's") == ['say "hi"']


def test_a_column_named_like_a_keyword_reads_in_backticks():
    table = Table.from_dict({"and": [1, 2], "date": [5, 6]})
    assert table.filter("`and` > 1").to_list("and") == [2]
    assert table.filter("date > 5").to_list("date") == [6]


@pytest.mark.parametrize("text, column, words", [
    ("__import__('os').system('touch x')", 1, "unknown function '__import__'"),
    ("amount > ", 10, "ends too early"),
    ("amount >> 3", 9, "cannot read '>'"),
    ("amount > 100 and", 17, "ends too early"),
    ("country == 'FI", 12, "no closing '"),
    ("(amount > 1", 12, r"expected \)"),
    ("amount is 5", 11, "expected null"),
    ("amount in (1, amount)", 15, "values only"),
    ("amount ; drop", 8, "cannot read ';'"),
    ("day > date '2024-13-01'", 12, "not an ISO 8601 date"),
    ("12abc > 1", 3, "after a number"),
    ("amount > 99999999999999999999", 10, "beyond int64"),
    ("matches(country, '(')", 18, "invalid pattern"),
])
def test_errors_point_at_the_column(text, column, words, tmp_path, monkeypatch):
    monkeypatch.chdir(tmp_path)
    with pytest.raises(ValueError, match=words) as error:
        TABLE.filter(text)
    message = str(error.value)
    assert f"column {column}:" in message
    assert message.splitlines()[-1] == "  " + " " * (column - 1) + "^"
    assert not os.path.exists("x")


def test_type_errors_say_which_side_is_which_and_where():
    with pytest.raises(TypeError, match=r"col\('amount'\) \(int64\) with 'x' \(string\) "
                                        r"\(at column 8 of"):
        TABLE.filter("amount > 'x'")
    with pytest.raises(TypeError, match=r"\(date\) with '2024-01-01' \(string\)"):
        TABLE.filter("day > '2024-01-01'")
