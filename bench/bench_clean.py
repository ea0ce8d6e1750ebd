"""Cleaning transforms on a 1-million-row frame, side by side with pandas and polars.

The data (int, float, padded mixed-case string and bool columns, about 10% nulls per column,
about 30% duplicate rows) is generated once from a fixed seed into bench/data/. Every engine
and transform then runs in a subprocess of its own, which loads the data, builds its frame,
frees the input lists and returns the freed memory to the system before it measures. The
table gives the best of --repeat runs, the ratio to each peer (above 1 means pelto is faster)
and the peak resident memory that the first run adds (the process's peak is reset before it,
through /proc/self/clear_refs). pelto, pandas and polars with one thread run pinned to one
core (os.sched_setaffinity); polars also runs with its default threads.

    python bench/bench_clean.py [--rows N] [--repeat R]
"""
import pathlib

from measure import (PEER_ENGINES, PINNED_PEERS, measure_stored_operation, operation_bench,
                     pin_to_one_core, print_ratio_table)
from results import write_results

SEED = 20261215
ENGINES = PEER_ENGINES
PINNED = PINNED_PEERS
OPERATIONS = ["drop_nulls", "fill_nulls", "fill_nulls i, f", "drop_duplicates first", "drop_duplicates last",
              "drop_duplicates none", "strip_whitespace", "normalize_case lower",
              "normalize_case upper", "normalize_case title", "rename_columns",
              "cast int64 to float64", "cast int64 to int64", "cast float64 to string"]
RENAMES = {"i": "id", "f": "score", "s": "name", "b": "flag"}
FIRST = ["ann", "Bob", "CARL", "dana", "Eve", "frank", "Gina", "hugo", "Ines", "JOHN", "kim", "Lea"]
LAST = ["smith", "O'Neil", "MCDONALD", "van-dyke", "Lee", "garcia", "Ng", "st. clair", "Moe"]
PADS = ["", "", " ", "  ", "\t", " \r"]


def generate(rows):
    """Columns as Python lists with None for nulls; the same for every engine."""
    import numpy as np

    rng = np.random.default_rng(SEED)
    unique = rows - int(rows * 0.3)
    ints = rng.integers(-10**9, 10**9, unique).tolist()
    floats = np.round(rng.normal(100.0, 50.0, unique), 2).tolist()
    bools = (rng.random(unique) < 0.5).tolist()
    picks = [rng.integers(0, len(options), unique).tolist() for options in (PADS, FIRST, LAST, PADS)]
    strings = [PADS[a] + FIRST[b] + " " + LAST[c] + PADS[d] for a, b, c, d in zip(*picks)]
    base = {"i": ints, "f": floats, "s": strings, "b": bools}
    for values in base.values():
        for row in np.flatnonzero(rng.random(unique) < 0.1).tolist():
            values[row] = None
    order = np.concatenate([np.arange(unique), rng.integers(0, unique, rows - unique)])
    rng.shuffle(order)
    order = order.tolist()
    return {name: [values[row] for row in order] for name, values in base.items()}


def pelto_operations(data):
    import _pelto_cpp as pelto

    frame = pelto.Frame.from_dict(data)
    assert [str(t) for t in (frame.column_by_name(n).dtype() for n in "ifsb")] == [
        "DType.INT64", "DType.FLOAT64", "DType.STRING", "DType.BOOL"]
    return lambda result: result.num_rows(), {
        "drop_nulls": lambda: pelto.drop_nulls(frame),
        "fill_nulls": lambda: pelto.fill_nulls(frame, "0"),
        "fill_nulls i, f": lambda: pelto.fill_nulls(frame, 0, ["i", "f"]),
        "drop_duplicates first": lambda: pelto.drop_duplicates(frame, keep="first"),
        "drop_duplicates last": lambda: pelto.drop_duplicates(frame, keep="last"),
        "drop_duplicates none": lambda: pelto.drop_duplicates(frame, keep="none"),
        "strip_whitespace": lambda: pelto.strip_whitespace(frame),
        "normalize_case lower": lambda: pelto.normalize_case(frame, case_type="lower"),
        "normalize_case upper": lambda: pelto.normalize_case(frame, case_type="upper"),
        "normalize_case title": lambda: pelto.normalize_case(frame, case_type="title"),
        "rename_columns": lambda: pelto.rename_columns(frame, RENAMES),
        "cast int64 to float64": lambda: pelto.cast_types(frame, {"i": "float64"}),
        "cast int64 to int64": lambda: pelto.cast_types(frame, {"i": "int64"}),
        "cast float64 to string": lambda: pelto.cast_types(frame, {"f": "string"}),
    }


def pandas_operations(data):
    import pandas as pd

    frame = pd.DataFrame(data)  # the types pandas infers: float64, float64, str, object
    text = frame["s"].str
    return lambda result: len(result), {
        "drop_nulls": lambda: frame.dropna(),
        "fill_nulls": lambda: frame.fillna({"i": 0, "f": 0.0, "s": "0", "b": False}),
        "fill_nulls i, f": lambda: frame.fillna({"i": 0, "f": 0.0}),
        "drop_duplicates first": lambda: frame.drop_duplicates(keep="first"),
        "drop_duplicates last": lambda: frame.drop_duplicates(keep="last"),
        "drop_duplicates none": lambda: frame.drop_duplicates(keep=False),
        "strip_whitespace": lambda: frame.assign(s=text.strip()),
        "normalize_case lower": lambda: frame.assign(s=text.lower()),
        "normalize_case upper": lambda: frame.assign(s=text.upper()),
        "normalize_case title": lambda: frame.assign(s=text.title()),
        "rename_columns": lambda: frame.rename(columns=RENAMES),
        "cast int64 to float64": lambda: frame.astype({"i": "float64"}),
        "cast int64 to int64": lambda: frame.astype({"i": "float64"}),  # its column is float64
        "cast float64 to string": lambda: frame.astype({"f": "str"}),
    }


def polars_operations(data):
    import polars as pl

    frame = pl.DataFrame(data)
    s = pl.col("s").str
    return lambda result: result.height, {
        "drop_nulls": lambda: frame.drop_nulls(),
        "fill_nulls": lambda: frame.with_columns(
            pl.col("i").fill_null(0), pl.col("f").fill_null(0.0), pl.col("s").fill_null("0"),
            pl.col("b").fill_null(False)),
        "fill_nulls i, f": lambda: frame.with_columns(pl.col("i").fill_null(0),
                                                      pl.col("f").fill_null(0.0)),
        "drop_duplicates first": lambda: frame.unique(keep="first", maintain_order=True),
        "drop_duplicates last": lambda: frame.unique(keep="last", maintain_order=True),
        "drop_duplicates none": lambda: frame.unique(keep="none", maintain_order=True),
        "strip_whitespace": lambda: frame.with_columns(s.strip_chars()),
        "normalize_case lower": lambda: frame.with_columns(s.to_lowercase()),
        "normalize_case upper": lambda: frame.with_columns(s.to_uppercase()),
        "normalize_case title": lambda: frame.with_columns(s.to_titlecase()),
        "rename_columns": lambda: frame.rename(RENAMES),
        "cast int64 to float64": lambda: frame.with_columns(pl.col("i").cast(pl.Float64)),
        "cast int64 to int64": lambda: frame.with_columns(pl.col("i").cast(pl.Int64)),
        "cast float64 to string": lambda: frame.with_columns(pl.col("f").cast(pl.String)),
    }


def data_path(rows):
    return pathlib.Path(__file__).parent / "data" / f"clean_{rows}_{SEED}.pickle"


def run_worker(engine, operation_name, rows, repeat):
    if engine in PINNED:
        pin_to_one_core()
    build = {"pelto": pelto_operations, "pandas": pandas_operations}.get(engine, polars_operations)
    measure_stored_operation(data_path(rows), build, operation_name, repeat)


def main():
    args, names, figures = operation_bench(__file__, __doc__.splitlines()[0], "transforms",
                                           OPERATIONS, ENGINES, data_path, generate,
                                           run_worker)
    if figures is None:
        return

    print(f"{args.rows} rows, best of {args.repeat}; ratio = peer time / pelto time "
          "(above 1: pelto faster); peak = resident memory the transform adds, MiB")
    print_ratio_table(figures, "pelto", "transform")
    write_results("clean", {"rows": args.rows, "repeat": args.repeat, "engines": list(ENGINES),
                            "operations": names, "figures": figures})


if __name__ == "__main__":
    main()
