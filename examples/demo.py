"""Clean a messy customer CSV and show it before and after.

The file has padded and mixed-case text, duplicate rows, blank cells, an age column with a
stray text value, CRLF line ends and quoted fields holding commas.
"""
import pathlib

import pelto

DATA = pathlib.Path(__file__).resolve().parent / "data" / "messy_customers.csv"
SHOWN_ROWS = 8


def clean(table: pelto.Table) -> pelto.Table:
    return (
        table
        .strip()
        .title(["name", "city"])
        .lower("plan")
        .drop_duplicates()
        .replace("age", {"unknown": None})  # the profile's hint points at it
        .cast({"age": "int64"})              # strict: any other text would be an error
        .drop_nulls("name")
        .fill_nulls({"plan": "basic", "active": False})
        .rename({"monthly_fee": "fee_eur", "customer_id": "id"})
    )


def main() -> None:
    before = pelto.read_csv(DATA)
    print(f"Profile of {DATA.name}:")
    print(before.profile())
    print("\n== Before")
    print(pelto.preview(before, rows=SHOWN_ROWS))
    after = clean(before)
    print("\n== After strip, case, dedupe, replace, cast, drop/fill nulls, rename")
    print(pelto.preview(after, rows=SHOWN_ROWS))
    print("\nfee_eur as NumPy (nulls as NaN):", after.to_numpy("fee_eur"))


if __name__ == "__main__":
    main()
