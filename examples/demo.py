"""Clean a messy customer export with pelto: its profile first, then the cleaning in one chain.

The file has a null marker (N/A), names with spaces and capitals, padded and mixed-case text,
duplicate rows, money written as $1,299.00, (15.00) and €12.50, percentages, dates written day
first (29.02.2024 among them), CRLF line ends and quoted fields holding commas.
"""
import pathlib

import pelto

DATA = pathlib.Path(__file__).resolve().parent / "data" / "messy_customers.csv"


def clean(table: pelto.Table) -> pelto.Table:
    return (
        table
        .clean_names()                   # "Monthly Fee" -> monthly_fee
        .strip()
        .title(["name", "city"])
        .lower("plan")
        .drop_duplicates()
        .parse_numbers(["monthly_fee", "discount"])  # $1,299.00, (15.00), 25%
        .parse_dates("signup_date", format="%d.%m.%Y")
        .fill_nulls({"plan": "basic"})
        .drop_nulls("name")
    )


def main() -> None:
    before = pelto.read_csv(DATA)
    print(f"Profile of {DATA.name}:")
    print(before.profile())
    print("\n== Before")
    print(before)
    # The profile's hint: N/A marks a missing value. Read so, age is a column of numbers.
    after = clean(pelto.read_csv(DATA, null_values=["N/A"]))
    print("\n== Read with null_values=['N/A'], then clean_names, strip, case, dedupe, parse "
          "numbers and dates, fill, drop")
    print(after)
    print("\nmonthly_fee as NumPy:", after.to_numpy("monthly_fee"))
    print("signup_date as NumPy:", after.to_numpy("signup_date"))


if __name__ == "__main__":
    main()
