"""Arrow exchange: a frame to a pyarrow Table and back, against the paths users take today.

- export: pyarrow.table(pelto.to_arrow(frame)) against pyarrow.Table.from_pandas of the same
  data held in pandas (as pandas.DataFrame makes it: float64 with NaN for nulls, object bools,
  and strings in pandas 3's Arrow-backed dtype, or as object strings as pandas 2 held them),
  per column set of the --rows bench frame (about 5% None in every column).
- numeric export cost at 10 rows and at --rows rows: constant in the length.
- import: pelto.from_arrow(table) against Frame.from_dict of the same data as Python lists,
  with polars.from_arrow and Table.to_pandas beside.
- the round trip pelto -> pyarrow -> pelto is checked value for value (NaN, -0.0, nulls, names).

Each engine and operation runs in a process of its own, pinned to one core; the pyarrow and
polars peers are also shown at their default thread counts.

    python bench/bench_arrow.py [--rows N] [--repeat R]
"""
import argparse
import json
import math
import os
import pickle
import time

from bench_frame import COLUMN_SETS, data_path, make_lists
from measure import best_time_and_peak, pin_to_one_core, worker_figures
from results import write_results

OPERATIONS = {
    "export": ["pelto", "pandas->pyarrow", "pandas(object str)->pyarrow"],
    "import": ["pelto", "from_dict", "polars", "pyarrow->pandas"],
}
THREADED = {"pandas->pyarrow", "pandas(object str)->pyarrow", "polars", "pyarrow->pandas"}


def load(rows, column_set):
    with open(data_path(rows), "rb") as stored:
        data = pickle.load(stored)
    return {key: data[key] for key in COLUMN_SETS[column_set]}


def prepare(operation, engine, lists):
    """The call to time, built from the same lists for every engine."""
    import _pelto_cpp
    import pyarrow as pa

    import pelto

    frame = _pelto_cpp.Frame.from_dict(lists)
    if operation == "export":
        if engine == "pelto":
            return lambda: pa.table(pelto.to_arrow(frame))
        import pandas

        df = pandas.DataFrame(lists)
        if engine.startswith("pandas(object str)") and "s" in df:
            df["s"] = df["s"].astype(object)  # pandas 2's default; pandas 3 keeps Arrow strings
        return lambda: pa.Table.from_pandas(df, preserve_index=False)
    table = pa.table(pelto.to_arrow(frame))
    if engine == "pelto":
        return lambda: pelto.from_arrow(table)
    if engine == "from_dict":
        return lambda: _pelto_cpp.Frame.from_dict(lists)
    if engine == "polars":
        import polars

        return lambda: polars.from_arrow(table)
    return lambda: table.to_pandas()


def run_worker(args):
    if args.pin:
        pin_to_one_core()
    call = prepare(args.operation, args.engine, load(args.rows, args.columns))
    seconds, peak_mib, _ = best_time_and_peak(call, args.repeat)
    print(json.dumps({"seconds": seconds, "peak_mib": peak_mib}))


def measure(operation, engine, column_set, args, pin=True):
    arguments = ["--operation", operation, "--engine", engine, "--columns", column_set,
                 "--rows", str(args.rows), "--repeat", str(args.repeat)]
    if pin:
        arguments.append("--pin")
    return worker_figures(__file__, arguments, f"{operation} {engine} {column_set}")


def numeric_export_cost(rows):
    """Microseconds per pyarrow.table(to_arrow(frame)) of one null-free numeric column."""
    import _pelto_cpp
    import pyarrow as pa

    import pelto

    costs = {}
    pa.table(pelto.to_arrow(_pelto_cpp.Frame.from_dict({"x": [1]})))  # imports, first calls
    for dtype, value in (("float64", 1.5), ("int64", 7)):
        costs[dtype] = []
        for n in (10, rows):
            frame = _pelto_cpp.Frame.from_dict({"x": [value] * n})
            number = 2000
            start = time.perf_counter()
            for _ in range(number):
                pa.table(pelto.to_arrow(frame))
            costs[dtype].append((time.perf_counter() - start) / number * 1e6)
    return costs


def check_round_trip(rows):
    import _pelto_cpp
    import pyarrow as pa

    import pelto

    lists = make_lists(rows)
    lists["f"][:3] = [float("nan"), -0.0, None]
    frame = _pelto_cpp.Frame.from_dict(lists)
    back = pelto.from_arrow(pa.table(pelto.to_arrow(frame)))
    assert back.column_names() == frame.column_names()
    assert back.dtypes() == frame.dtypes()
    for name in frame.column_names():
        want = frame.column_by_name(name).to_python_list()
        got = back.column_by_name(name).to_python_list()
        same = [(a == b or (isinstance(a, float) and math.isnan(a) and math.isnan(b)))
                and (not isinstance(a, float) or math.copysign(1, a) == math.copysign(1, b))
                for a, b in zip(want, got)]
        assert len(want) == len(got) and all(same), name
    return True


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--rows", type=int, default=1_000_000)
    parser.add_argument("--repeat", type=int, default=5)
    parser.add_argument("--worker", action="store_true")
    parser.add_argument("--operation")
    parser.add_argument("--engine")
    parser.add_argument("--columns")
    parser.add_argument("--pin", action="store_true")
    args = parser.parse_args()
    if args.worker:
        return run_worker(args)

    path = data_path(args.rows)
    if not path.exists():
        path.parent.mkdir(exist_ok=True)
        with open(path, "wb") as stored:
            pickle.dump(make_lists(args.rows), stored, protocol=pickle.HIGHEST_PROTOCOL)
    figures = {"rows": args.rows, "repeat": args.repeat, "column_sets": list(COLUMN_SETS),
               "operations": OPERATIONS}
    for operation, engines in OPERATIONS.items():
        results = {}
        for engine in engines:
            results[engine] = {name: measure(operation, engine, name, args) for name in COLUMN_SETS}
            if engine in THREADED:
                results[engine + " (threads)"] = {
                    name: measure(operation, engine, name, args, pin=False) for name in COLUMN_SETS}
        figures[operation] = results
        print(f"{operation}: {args.rows:,} rows, best of {args.repeat}, one core unless marked; "
              "ratio = other time / pelto time (above 1: pelto faster)")
        others = [e for e in results if e != "pelto"]
        print(f"  {'columns':<10} {'pelto ms':>9}" + "".join(f" {e[:22] + ' ms':>25} {'ratio':>6}" for e in others))
        for name in COLUMN_SETS:
            ours = results["pelto"][name]["seconds"]
            line = f"  {name:<10} {ours * 1e3:9.2f}"
            for engine in others:
                theirs = results[engine][name]["seconds"]
                line += f" {theirs * 1e3:25.2f} {theirs / ours:6.1f}"
            print(line)
    figures["numeric_export_us"] = numeric_export_cost(args.rows)
    print("numeric export, µs per pyarrow.table(to_arrow(frame)) at 10 and "
          f"{args.rows:,} rows: {json.dumps(figures['numeric_export_us'])}")
    figures["round_trip_exact"] = check_round_trip(min(args.rows, 200_000))
    print("round trip pelto -> pyarrow -> pelto: every value, null and name kept")
    write_results("arrow", figures)


if __name__ == "__main__":
    main()
