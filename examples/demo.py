"""Clean a messy customer CSV and show it before and after.

The file has padded and mixed-case text, duplicate rows, blank cells, an age column with a
stray text value, CRLF line ends and quoted fields holding commas.
"""
import pathlib

import _pelto_cpp

import pelto

DATA = pathlib.Path(__file__).resolve().parent / "data" / "messy_customers.csv"
SHOWN_ROWS = 8


def show(title: str, frame: _pelto_cpp.Frame) -> None:
    names = frame.column_names()
    nulls = [int(frame.column_by_index(i).get_null_mask().sum()) for i in range(len(names))]
    print(f"\n== {title}")
    print("  nulls: " + ", ".join(f"{name} {count}" for name, count in zip(names, nulls)))
    print(pelto.preview(frame, rows=SHOWN_ROWS))


def clean(frame: _pelto_cpp.Frame) -> _pelto_cpp.Frame:
    frame = _pelto_cpp.strip_whitespace(frame)
    frame = _pelto_cpp.normalize_case(frame, subset=["name", "city"], case_type="title")
    frame = _pelto_cpp.normalize_case(frame, subset=["plan"], case_type="lower")
    frame = _pelto_cpp.drop_duplicates(frame, keep="first")
    frame = _pelto_cpp.cast_types(frame, {"age": "int64"})  # the stray "unknown" becomes a null
    frame = _pelto_cpp.drop_nulls(frame, subset=["name"])
    frame = _pelto_cpp.fill_nulls(frame, "basic", subset=["plan"])
    frame = _pelto_cpp.fill_nulls(frame, False, subset=["active"])
    return _pelto_cpp.rename_columns(frame, {"monthly_fee": "fee_eur", "customer_id": "id"})


def main() -> None:
    reader = _pelto_cpp.CsvReader(_pelto_cpp.CsvConfig())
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
