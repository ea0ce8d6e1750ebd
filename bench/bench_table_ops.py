"""pelto.Table's row and text methods on 1 M rows, side by side with pandas and polars, and the
export of a text column to polars and pyarrow at 1 M rows against 10 rows.

The data (generated once from a fixed seed into bench/data/): codes of 2-3 bytes, ids of 6-12
bytes, names of 20-30 bytes (mixed case, some with spaces or a tab around them), an int64 and a
float64, about 10% nulls in every column, 20% of the rows repeats of others. Every engine and
operation runs in a subprocess of its own, which loads the stored lists, builds its frame the
way its users build one from Python lists (`pelto.Table.from_dict`, `pandas.DataFrame`: pandas
3's default `str` dtype, `polars.DataFrame`), frees the lists and then measures. pelto, pandas
and polars with one thread are pinned to one core (PELTO_BENCH_CORE, see measure.py); polars
also runs at its default threads. Time is the best of --repeat runs; peak the resident memory the
first run adds. The export runs only for pelto (the peers' own frames need no export) and is
the best of at least 50 calls.

    python bench/bench_table_ops.py [--rows N] [--repeat R] [--only NAME]
"""
import pathlib

from measure import (PEER_ENGINES, PINNED_PEERS, measure_stored_operation, operation_bench,
                     operation_figures, pin_to_one_core, print_ratio_table)
from results import write_results

SEED = 20270106
ENGINES = PEER_ENGINES
PINNED = PINNED_PEERS
OPERATIONS = ["filter (bool mask)", "take (row array)", "drop_nulls", "drop_duplicates", "strip",
              "lower", "upper", "replace"]
EXPORTS = ["polars.DataFrame 1 M", "polars.DataFrame 10", "pyarrow.table 1 M",
           "pyarrow.table 10"]
TEXT = ["code", "id", "name"]
CODES = ["FI", "SE", "NO", "DK", "EE", "de", "Fr", "USA", "gbr", "Ita", "ESP", "nl", "BE", "at"]
REPLACEMENTS = {"FI": "FIN", "SE": "SWE", "de": "DEU", "gbr": "GBR"}
FIRST = ["annika", "Bertil", "CARITA", "Dagmar", "eeva-liisa", "Fredrik", "gunilla", "Henrikki"]
LAST = ["Virtanen", "KORHONEN", "nieminen", "Mäkelä", "Hämäläinen", "laaksonen", "Heikkinen"]
PADS = ["", "", "", "", "", "", " ", "  ", "\t"]


def fitted(name):
    """The name cut or lengthened to 20-26 bytes of UTF-8 (a pad of up to 2 on each side
    makes 20-30)."""
    while len(name.encode()) > 26:
        name = name[:-1]
    return name if len(name.encode()) >= 20 else fitted(name + " jr.")


def generate(rows):
    """Columns as Python lists with None for nulls; the same for every engine."""
    import numpy as np

    rng = np.random.default_rng(SEED)
    unique = rows - int(rows * 0.2)

    def pick(options):
        return [options[p] for p in rng.integers(0, len(options), unique).tolist()]

    digits = rng.integers(10**3, 10**9, unique).tolist()
    cut = rng.integers(4, 10, unique).tolist()  # 2 letters, a dash, 3-9 digits: 6-12 bytes
    ids = [a + "-" + str(d)[:c - 1] for a, d, c in zip(pick(["AB", "cd", "Ef", "GH", "ij"]), digits, cut)]
    towns = pick(["Espoo", "TAMPERE", "vantaa", "Oulu", "Turku", "jyväskylä", "Lahti"])
    names = [fitted(l + ", " + f + " " + t) for f, l, t in zip(pick(FIRST), pick(LAST), towns)]
    names = [a + n + b for a, n, b in zip(pick(PADS), names, pick(PADS))]
    base = {
        "code": pick(CODES),
        "id": ids,
        "name": names,
        "n": rng.integers(-10**6, 10**6, unique).tolist(),
        "x": np.round(rng.normal(100.0, 50.0, unique), 2).tolist(),
    }
    for values in base.values():
        for row in np.flatnonzero(rng.random(unique) < 0.1).tolist():
            values[row] = None
    order = np.concatenate([np.arange(unique), rng.integers(0, unique, rows - unique)])
    rng.shuffle(order)
    order = order.tolist()
    columns = {name: [values[row] for row in order] for name, values in base.items()}
    columns["mask"] = (rng.random(rows) < 0.5).tolist()
    columns["rows"] = rng.permutation(rows).tolist()
    return columns


def split_inputs(data):
    """The frame's columns, the filter's mask and take's rows (as NumPy arrays: what a user
    hands to all three)."""
    import numpy as np

    mask = np.array(data.pop("mask"), dtype=np.bool_)
    rows = np.array(data.pop("rows"), dtype=np.int64)
    return data, mask, rows


def pelto_operations(data):
    import pelto

    data, mask, rows = split_inputs(data)
    table = pelto.Table.from_dict(data)
    assert table.dtypes == {"code": "string", "id": "string", "name": "string", "n": "int64",
                            "x": "float64"}, table.dtypes
    return lambda result: result.shape[0], {
        "filter (bool mask)": lambda: table.filter(mask),
        "take (row array)": lambda: table.take(rows),
        "drop_nulls": lambda: table.drop_nulls(),
        "drop_duplicates": lambda: table.drop_duplicates(),
        "strip": lambda: table.strip(TEXT),
        "lower": lambda: table.lower(TEXT),
        "upper": lambda: table.upper(TEXT),
        "replace": lambda: table.replace("code", REPLACEMENTS),
    }


def pandas_operations(data):
    import pandas as pd

    data, mask, rows = split_inputs(data)
    frame = pd.DataFrame(data)  # str, str, str, float64 (the int column has nulls), float64
    assert all(str(frame[c].dtype) == "str" for c in TEXT), frame.dtypes
    return lambda result: len(result), {
        "filter (bool mask)": lambda: frame[mask],
        "take (row array)": lambda: frame.take(rows),
        "drop_nulls": lambda: frame.dropna(),
        "drop_duplicates": lambda: frame.drop_duplicates(),
        "strip": lambda: frame.assign(**{c: frame[c].str.strip() for c in TEXT}),
        "lower": lambda: frame.assign(**{c: frame[c].str.lower() for c in TEXT}),
        "upper": lambda: frame.assign(**{c: frame[c].str.upper() for c in TEXT}),
        "replace": lambda: frame.assign(code=frame["code"].replace(REPLACEMENTS)),
    }


def polars_operations(data):
    import polars as pl

    data, mask, rows = split_inputs(data)
    frame = pl.DataFrame(data)
    return lambda result: result.height, {
        "filter (bool mask)": lambda: frame.filter(mask),
        "take (row array)": lambda: frame[rows],
        "drop_nulls": lambda: frame.drop_nulls(),
        "drop_duplicates": lambda: frame.unique(maintain_order=True),
        "strip": lambda: frame.with_columns(pl.col(TEXT).str.strip_chars()),
        "lower": lambda: frame.with_columns(pl.col(TEXT).str.to_lowercase()),
        "upper": lambda: frame.with_columns(pl.col(TEXT).str.to_uppercase()),
        "replace": lambda: frame.with_columns(pl.col("code").replace(REPLACEMENTS)),
    }


def export_operations(data):
    """One text column (the names) of every row and of the first ten, each a Table of its own."""
    import polars
    import pyarrow

    import pelto

    big = pelto.Table.from_dict({"name": data["name"]})
    small = pelto.Table.from_dict({"name": data["name"][:10]})
    return lambda result: len(result), {
        "polars.DataFrame 1 M": lambda: polars.DataFrame(big),
        "polars.DataFrame 10": lambda: polars.DataFrame(small),
        "pyarrow.table 1 M": lambda: pyarrow.table(big),
        "pyarrow.table 10": lambda: pyarrow.table(small),
    }


def data_path(rows):
    return pathlib.Path(__file__).resolve().parent / "data" / f"table_ops_{rows}_{SEED}.pickle"


def run_worker(engine, operation_name, rows, repeat):
    if engine in PINNED:
        pin_to_one_core()
    if operation_name in EXPORTS:
        build, repeat = export_operations, max(repeat, 50)
    else:
        build = {"pelto": pelto_operations, "pandas": pandas_operations}.get(engine, polars_operations)
    measure_stored_operation(data_path(rows), build, operation_name, repeat)


def main():
    args, names, figures = operation_bench(__file__, __doc__.splitlines()[0], "operations",
                                           OPERATIONS, ENGINES, data_path, generate,
                                           run_worker)
    if figures is None:
        return
    exports = {name: operation_figures(__file__, "pelto", name, args) for name in EXPORTS
               if args.only is None or args.only in name}

    print(f"{args.rows} rows, best of {args.repeat}; ratio = peer time / pelto time "
          "(above 1: pelto faster); peak = resident memory the operation adds, MiB")
    if names:
        print_ratio_table(figures, "pelto", "operation")
    if exports:
        print(f"\nexport of one text column, pelto pinned to one core, best of {max(args.repeat, 50)}")
        for name, got in exports.items():
            print(f"{name:24} {got['seconds'] * 1e3:10.4f} ms {got['peak_mib']:8.1f} MiB")
    write_results("table_ops", {"rows": args.rows, "repeat": args.repeat, "engines": list(ENGINES),
                                "operations": names, "figures": figures, "exports": exports})


if __name__ == "__main__":
    main()
