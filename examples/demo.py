"""Clean a messy customer CSV and show it before and after.

The file has padded and mixed-case text, duplicate rows, blank cells, an age column with a
stray text value, CRLF line ends and quoted fields holding commas.
"""
import pathlib
from typing import Any

import _pelto_cpp as pelto

DATA = pathlib.Path(__file__).resolve().parent / "data" / "messy_customers.csv"
SHOWN_ROWS = 8


def cell_text(value: Any) -> str:
    return "·" if value is None else repr(value) if isinstance(value, str) else str(value)


def show(title: str, frame: pelto.Frame) -> None:
    names = frame.column_names()
    types = frame.dtypes()
    rows, cols = frame.shape()
    print(f"\n== {title}: {rows} rows x {cols} columns")
    columns = [frame.column_by_name(name) for name in names]
    nulls = [int(column.get_null_mask().sum()) for column in columns]
    print("  " + ", ".join(f"{n}: {types[n]} ({k} null)" for n, k in zip(names, nulls)))
    values = [column.to_python_list()[:SHOWN_ROWS] for column in columns]
    table = [names] + [[cell_text(v[i]) for v in values] for i in range(min(rows, SHOWN_ROWS))]
    widths = [max(len(row[j]) for row in table) for j in range(cols)]
    for k, row in enumerate(table):
        print("  " + " | ".join(text.ljust(width) for text, width in zip(row, widths)))
        if k == 0:
            print("  " + "-+-".join("-" * width for width in widths))
    print("  (· is a null)")


def clean(frame: pelto.Frame) -> pelto.Frame:
    frame = pelto.strip_whitespace(frame)
    frame = pelto.normalize_case(frame, subset=["name", "city"], case_type="title")
    frame = pelto.normalize_case(frame, subset=["plan"], case_type="lower")
    frame = pelto.drop_duplicates(frame, keep="first")
    frame = pelto.cast_types(frame, {"age": "int64"})  # the stray "unknown" becomes a null
    frame = pelto.drop_nulls(frame, subset=["name"])
    frame = pelto.fill_nulls(frame, "basic", subset=["plan"])
    frame = pelto.fill_nulls(frame, False, subset=["active"])
    return pelto.rename_columns(frame, {"monthly_fee": "fee_eur", "customer_id": "id"})


def main() -> None:
    reader = pelto.CsvReader(pelto.CsvConfig())
    print(f"Scanned schema of {DATA.name}:")
    for name, type_name in reader.scan_schema(str(DATA)).items():
        print(f"  {name}: {type_name}")

    before = reader.read(str(DATA))
    show("Before", before)
    after = clean(before)
    show("After strip, case, dedupe, cast, drop/fill nulls, rename", after)

    ages = after.column_by_name("age")
    print("\nage as NumPy (a zero-copy view):", ages.to_numpy_int())
    print("age null mask:                  ", ages.get_null_mask())


if __name__ == "__main__":
    main()
