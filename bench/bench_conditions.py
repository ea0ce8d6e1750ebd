"""Rows by condition, derived columns, sort and value counts, side by side with pandas, polars
and NumPy.

Data, generated once from a fixed seed into bench/data/: --rows rows (the issue's figures are
for --rows 10000000) of
`amount` (int64, 0-999), `country` (one of 8 codes, 2% nulls), `price` (float64) and `qty`
(int64), and 2.7 M short texts like flights' `tailnum` ("N123AB", 4,000 distinct, 2% nulls).
Each engine and job runs in a fresh process of its own, pelto, pandas, NumPy and polars with
one thread pinned to one core, polars with its default threads beside them; the figures are
the best of --repeat runs. Every engine builds its frame from Arrow arrays before the clock
starts.

    python bench/bench_conditions.py [--rows N] [--repeat R] [--only JOB]
"""
import json
import os
import pathlib

from measure import best_time_and_peak, operation_arguments, operation_figures, pin_to_one_core
from results import write_results

SEED = 20261217
TAILNUMS = 2_700_000
ENGINES = {"pelto": {}, "pelto TableData": {}, "pandas": {}, "numpy": {}, "polars 1 thread": {"POLARS_MAX_THREADS": "1"},
           "polars": {}}
PINNED = {"pelto", "pelto TableData", "pandas", "numpy", "polars 1 thread"}
JOBS = ["filter", "with_columns", "sort int64", "sort tailnum", "value_counts"]
COUNTRIES = ["FI", "SE", "NO", "DK", "DE", "FR", "EE", "IS"]


def data_path(rows):
    return pathlib.Path(__file__).parent / "data" / f"conditions_{rows}_{SEED}.parquet"


def tail_path():
    return pathlib.Path(__file__).parent / "data" / f"tailnum_{TAILNUMS}_{SEED}.parquet"


def generate(rows):
    import numpy as np
    import pyarrow as pa
    import pyarrow.parquet as pq

    rng = np.random.default_rng(SEED)
    country = pa.array(np.array(COUNTRIES)[rng.integers(0, len(COUNTRIES), rows)],
                       mask=rng.random(rows) < 0.02)
    table = pa.table({"amount": rng.integers(0, 1000, rows), "country": country,
                      "price": rng.random(rows) * 100, "qty": rng.integers(1, 20, rows)})
    pq.write_table(table, data_path(rows))
    plates = np.array([f"N{n}{chr(65 + n % 26)}{chr(65 + n // 26 % 26)}"
                       for n in rng.integers(100, 999, 4000)])
    tails = pa.array(plates[rng.integers(0, len(plates), TAILNUMS)],
                     mask=rng.random(TAILNUMS) < 0.02)
    pq.write_table(pa.table({"tailnum": tails}), tail_path())


def load(job, rows):
    import pyarrow.parquet as pq

    return pq.read_table(tail_path() if job == "sort tailnum" else data_path(rows))


def pelto_jobs(arrow):
    import pelto
    from pelto import col

    table = pelto.Table.from_arrow(arrow)
    return len, {
        "filter": lambda: table.filter("amount > 100 and country == 'FI'"),
        "with_columns": lambda: table.with_columns(total=col("price") * col("qty")),
        "sort int64": lambda: table.sort("amount"),
        "sort tailnum": lambda: table.sort("tailnum"),
        "value_counts": lambda: table.value_counts("country"),
    }


def table_data_jobs(arrow):
    """The package's own table, as the Table will call it: each condition parsed and compiled
    per call."""
    from pelto import _native, col
    from pelto._condition_parser import parse_condition
    from pelto.expressions import compile_expression

    data = _native.TableData.from_arrow(arrow)
    types = dict(zip(data.column_names, data.logical_types))

    def plan(expr):
        return compile_expression(expr, types).plan

    return len, {
        "filter": lambda: data.filter_by_condition(
            plan(parse_condition("amount > 100 and country == 'FI'"))),
        "with_columns": lambda: data.evaluate_expression(plan(col("price") * col("qty")),
                                                         "total"),
        "sort int64": lambda: data.sort_rows(["amount"], [False], True),
        "sort tailnum": lambda: data.sort_rows(["tailnum"], [False], True),
        "value_counts": lambda: data.value_counts("country", "count"),
    }


def pandas_jobs(arrow):
    frame = arrow.to_pandas()
    return len, {
        "filter": lambda: frame[(frame["amount"] > 100) & (frame["country"] == "FI")],
        "with_columns": lambda: frame.assign(total=frame["price"] * frame["qty"]),
        "sort int64": lambda: frame.sort_values("amount", kind="stable"),
        "sort tailnum": lambda: frame.sort_values("tailnum", kind="stable"),
        "value_counts": lambda: frame["country"].value_counts(dropna=False),
    }


def numpy_jobs(arrow):
    if "price" not in arrow.column_names:
        return len, {}
    price = arrow.column("price").to_numpy()
    qty = arrow.column("qty").to_numpy()
    return len, {"with_columns": lambda: price * qty}


def polars_jobs(arrow):
    import polars as pl

    frame = pl.from_arrow(arrow)
    return lambda result: result.height, {
        "filter": lambda: frame.filter((pl.col("amount") > 100) & (pl.col("country") == "FI")),
        "with_columns": lambda: frame.with_columns(total=pl.col("price") * pl.col("qty")),
        "sort int64": lambda: frame.sort("amount", maintain_order=True),
        "sort tailnum": lambda: frame.sort("tailnum", maintain_order=True),
        "value_counts": lambda: frame["country"].value_counts(sort=True),
    }


BUILDERS = {"pelto": pelto_jobs, "pelto TableData": table_data_jobs, "pandas": pandas_jobs, "numpy": numpy_jobs}


def run_worker(engine, job, rows, repeat):
    if engine in PINNED:
        pin_to_one_core()
    arrow = load(job, rows)
    row_count, jobs = BUILDERS.get(engine, polars_jobs)(arrow)
    call = jobs[job]
    del arrow, jobs
    best, peak_mib, rows_out = best_time_and_peak(call, repeat, row_count)
    print(json.dumps({"seconds": best, "peak_mib": peak_mib, "rows": rows_out}))


def main():
    args = operation_arguments(__doc__.splitlines()[0], 3, "jobs")
    if args.worker:
        run_worker(args.worker, args.operation, args.rows, args.repeat)
        return
    if not data_path(args.rows).exists() or not tail_path().exists():
        data_path(args.rows).parent.mkdir(exist_ok=True)
        generate(args.rows)
    jobs = [job for job in JOBS if args.only is None or args.only in job]
    figures = {}
    for engine, env in ENGINES.items():
        chosen = ["with_columns"] if engine == "numpy" else jobs
        figures[engine] = {job: operation_figures(__file__, engine, job, args, env)
                           for job in chosen if job in jobs}
    peers = [engine for engine in ENGINES if engine != "pelto"]
    print(f"{args.rows} rows ({TAILNUMS} for tailnum), best of {args.repeat}; "
          "ratio = peer time / pelto time (above 1: pelto faster)")
    print(f"{'job':14} {'pelto ms':>9}" + "".join(f" {p + ' ms':>17} {'ratio':>6}"
                                                 for p in peers))
    for job, ours in figures["pelto"].items():
        line = f"{job:14} {ours['seconds'] * 1e3:9.1f}"
        for peer in peers:
            theirs = figures[peer].get(job)
            line += (f" {theirs['seconds'] * 1e3:17.1f} {theirs['seconds'] / ours['seconds']:6.2f}"
                     if theirs else f" {'':17} {'':6}")
        print(line)
    write_results("conditions", {"rows": args.rows, "repeat": args.repeat,
                                 "engines": list(ENGINES), "jobs": jobs, "figures": figures})


if __name__ == "__main__":
    main()
