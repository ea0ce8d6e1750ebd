"""drop_duplicates and write_csv on the package's TableData against the module's Frame path,
pandas and polars.

--rows rows (1 M by default), 30% of them repeats of others: codes of 2-3 bytes, ids of 6-12,
names of 20-30 (some non-ASCII), an int64, a float64 with nulls and a date. Every engine builds
its frame from the same stored lists; pelto, pandas and polars 1 thread are pinned to one core
(PELTO_BENCH_CORE, see measure.py), polars at its default threads beside them. write_csv writes to /dev/shm, so the disk is no part
of the figure. The Frame path's drop_duplicates is the module's Frame; its write_csv goes
through a Table made from the Frame, and a Table now holds a TableData, so that figure times the
same writer as TableData's (it was the Frame's writer, with dates formatted into text first).

    python bench/bench_table_rows.py [--rows N] [--repeat R] [--only NAME]
"""
import os
import pathlib
import pickle

from measure import (operation_bench, pin_to_one_core, print_operation_figures,
                     print_ratio_table)
from results import write_results

SEED = 20270104
ENGINES = {  # name: extra environment
    "TableData": {},
    "Frame": {},
    "pandas": {},
    "polars 1 thread": {"POLARS_MAX_THREADS": "1"},
    "polars": {},
}
PINNED = {"TableData", "Frame", "pandas", "polars 1 thread"}
OPERATIONS = ["drop_duplicates", "write_csv"]
OUTPUT = pathlib.Path("/dev/shm") / f"bench_table_rows_{os.getpid()}.csv"
ALPHABET = "abcdefghijklmnopqrstuvwxyz0123456789"


def data_path(rows):
    return pathlib.Path(__file__).resolve().parent / "data" / f"table_rows_{rows}.pickle"


def generate(rows):
    """Columns as Python lists with None for nulls; dates as days since 1970-01-01."""
    import numpy as np

    rng = np.random.default_rng(SEED)
    unique = rows - int(rows * 0.3)

    def texts(low, high, letters):
        lengths = rng.integers(low, high + 1, unique)
        picks = rng.integers(0, len(letters), int(lengths.sum()))
        joined = "".join(letters[p] for p in picks.tolist())
        ends = np.cumsum(lengths).tolist()
        return [joined[end - size:end] for end, size in zip(ends, lengths.tolist())]

    base = {
        "code": texts(2, 3, "ABCDEFGH"),
        "id": texts(6, 12, ALPHABET),
        "name": texts(20, 30, ALPHABET + "éü "),
        "i": rng.integers(-10**9, 10**9, unique).tolist(),
        "f": np.round(rng.normal(100.0, 50.0, unique), 2).tolist(),
        "d": rng.integers(0, 20_000, unique).tolist(),
    }
    for row in np.flatnonzero(rng.random(unique) < 0.1).tolist():
        base["f"][row] = None
    order = np.concatenate([np.arange(unique), rng.integers(0, unique, rows - unique)])
    rng.shuffle(order)
    order = order.tolist()
    return {name: [values[row] for row in order] for name, values in base.items()}


def pelto_operations(data, layout):
    import _pelto_cpp

    from pelto import Table, _native
    from pelto._native import TableData

    hints = {"code": _pelto_cpp.STRING, "id": _pelto_cpp.STRING, "name": _pelto_cpp.STRING,
             "i": _pelto_cpp.INT64, "f": _pelto_cpp.FLOAT64, "d": _pelto_cpp.INT64}
    frame = _pelto_cpp.Frame.from_dict(data, hints)
    kinds = [None] * 5 + ["date"]
    path = os.fsencode(OUTPUT)
    if layout == "Frame":
        table = Table._of(frame, tuple(kinds))
        return {
            "drop_duplicates": lambda: _native.drop_duplicates(frame, None, "first").num_rows(),
            "write_csv": lambda: table.write_csv(OUTPUT),
        }
    table_data = TableData.from_frame(frame, kinds)
    del frame
    return {
        "drop_duplicates": lambda: len(table_data.drop_duplicates(None, "first")),
        "write_csv": lambda: _native._write_csv_path(table_data, path),
    }


def pandas_operations(data):
    import pandas as pd

    frame = pd.DataFrame({**data, "d": pd.to_datetime(data["d"], unit="D")})
    return {
        "drop_duplicates": lambda: len(frame.drop_duplicates()),
        "write_csv": lambda: frame.to_csv(OUTPUT, index=False),
    }


def polars_operations(data):
    import polars as pl

    frame = pl.DataFrame(data).with_columns(pl.col("d").cast(pl.Date))
    return {
        "drop_duplicates": lambda: frame.unique(keep="first", maintain_order=True).height,
        "write_csv": lambda: frame.write_csv(OUTPUT),
    }


def run_worker(engine, operation_name, rows, repeat):
    if engine in PINNED:
        pin_to_one_core()
    with open(data_path(rows), "rb") as stored:
        data = pickle.load(stored)
    if engine in ("TableData", "Frame"):
        operations = pelto_operations(data, engine)
    elif engine == "pandas":
        operations = pandas_operations(data)
    else:
        operations = polars_operations(data)
    operation = operations[operation_name]
    del data, operations
    try:
        print_operation_figures(operation, repeat, lambda result: result)
    finally:
        OUTPUT.unlink(missing_ok=True)


def main():
    args, names, figures = operation_bench(__file__, __doc__.splitlines()[0], "operations",
                                           OPERATIONS, ENGINES, data_path, generate,
                                           run_worker)
    if figures is None:
        return
    print(f"{args.rows} rows, best of {args.repeat}; ratio = peer time / TableData time "
          "(above 1: TableData faster); peak = resident memory the call adds, MiB")
    print_ratio_table(figures, "TableData", "operation", width=16)
    write_results("table_rows", {"rows": args.rows, "repeat": args.repeat, "engines": list(ENGINES),
                                 "operations": names, "figures": figures})


if __name__ == "__main__":
    main()
