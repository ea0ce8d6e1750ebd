"""Frame construction and NumPy export, side by side with pandas and polars.

- Frame.from_dict on --rows ints, floats, strings and bools (about 5% None each) against
  pandas.DataFrame(dict) and polars.DataFrame(dict) on the same lists. Each engine and column
  set runs in a subprocess of its own (allocators keep freed memory for later use, so one
  process per measurement keeps the peaks honest), which loads the lists and measures the best
  of --repeat builds and the resident memory the first build adds (peak reset just before it).
- to_numpy_float / to_numpy_int on 10 rows and on --view-rows rows, against pandas' and
  polars' Series.to_numpy() on null-free columns (also zero-copy there): a view costs the
  same at any length.

    python bench/bench_frame.py [--rows N] [--view-rows N] [--repeat R]

The lists are generated once from a fixed seed into bench/data/.
"""
import argparse
import json
import pathlib
import pickle
import random
import statistics
import time

from measure import best_time_and_peak, worker_figures
from results import write_results

SEED = 20261215
ENGINES = ["pelto", "pandas", "polars"]
COLUMN_SETS = {"int": ["i"], "float": ["f"], "str": ["s"], "bool": ["b"], "all four": ["i", "f", "s", "b"]}


def with_nones(values, rng):
    return [None if rng.random() < 0.05 else v for v in values]


def make_lists(rows):
    rng = random.Random(SEED)
    ints = with_nones([rng.randrange(-(10**9), 10**9) for _ in range(rows)], rng)
    floats = with_nones([rng.uniform(-1e6, 1e6) for _ in range(rows)], rng)
    strings = with_nones([f"name-{rng.randrange(100_000)}" for _ in range(rows)], rng)
    bools = with_nones([rng.random() < 0.5 for _ in range(rows)], rng)
    return {"i": ints, "f": floats, "s": strings, "b": bools}


def data_path(rows):
    return pathlib.Path(__file__).resolve().parent / "data" / f"frame_{rows}_{SEED}.pickle"


def builder(engine):
    if engine == "pelto":
        import _pelto_cpp

        return _pelto_cpp.Frame.from_dict
    if engine == "pandas":
        import pandas

        return pandas.DataFrame
    import polars

    return polars.DataFrame


def run_worker(engine, column_set, rows, repeat):
    build = builder(engine)
    with open(data_path(rows), "rb") as stored:
        data = pickle.load(stored)
    columns = {key: data[key] for key in COLUMN_SETS[column_set]}
    del data
    seconds, peak_mib, _ = best_time_and_peak(lambda: build(columns), repeat)
    print(json.dumps({"seconds": seconds, "peak_mib": peak_mib}))


def measure(engine, column_set, args):
    arguments = [engine, "--columns", column_set, "--rows", str(args.rows),
                 "--repeat", str(args.repeat)]
    return worker_figures(__file__, arguments, f"{engine} {column_set}")


def bench_from_dict(args):
    path = data_path(args.rows)
    if not path.exists():
        path.parent.mkdir(exist_ok=True)
        with open(path, "wb") as stored:
            pickle.dump(make_lists(args.rows), stored, protocol=pickle.HIGHEST_PROTOCOL)
    figures = {engine: {name: measure(engine, name, args) for name in COLUMN_SETS}
               for engine in ENGINES}

    peers = ENGINES[1:]
    print(f"from_dict: {args.rows:,} rows (int, float, str, bool; ~5% None), best of {args.repeat}; "
          "ratio = peer time / pelto time (above 1: pelto faster); peak = MiB the first build adds")
    header = f"  {'columns':<10} {'pelto ms':>9}" + "".join(f" {p + ' ms':>10} {'ratio':>6}" for p in peers)
    print(header + f" {'pelto peak':>10}" + "".join(f" {p + ' peak':>12}" for p in peers))
    for name in COLUMN_SETS:
        ours = figures["pelto"][name]
        line = f"  {name:<10} {ours['seconds'] * 1e3:9.1f}"
        for peer in peers:
            theirs = figures[peer][name]
            line += f" {theirs['seconds'] * 1e3:10.1f} {theirs['seconds'] / ours['seconds']:6.2f}"
        line += f" {ours['peak_mib']:10.1f}" + "".join(f" {figures[p][name]['peak_mib']:12.1f}" for p in peers)
        print(line)
    return figures


def per_call(call, number=20_000):
    start = time.perf_counter()
    for _ in range(number):
        call()
    return (time.perf_counter() - start) / number


def export_calls(rows):
    """One zero-copy export call per engine and element type, over columns of `rows` values."""
    import _pelto_cpp
    import numpy as np
    import pandas
    import polars

    frame = _pelto_cpp.Frame.from_dict({"f": [0.5] * rows, "i": [1] * rows})
    floats, ints = frame.column_by_name("f"), frame.column_by_name("i")
    arrays = {"f": np.full(rows, 0.5), "i": np.ones(rows, dtype=np.int64)}
    pandas_frame, polars_frame = pandas.DataFrame(arrays), polars.DataFrame(arrays)
    return {
        "pelto": {"float64": floats.to_numpy_float, "int64": ints.to_numpy_int},
        "pandas": {"float64": pandas_frame["f"].to_numpy, "int64": pandas_frame["i"].to_numpy},
        "polars": {"float64": polars_frame["f"].to_numpy, "int64": polars_frame["i"].to_numpy},
    }


def bench_views(args):
    lengths = [10, args.view_rows]
    costs = {engine: {"float64": [], "int64": []} for engine in ENGINES}
    for rows in lengths:
        for engine, calls in export_calls(rows).items():
            for dtype, call in calls.items():
                costs[engine][dtype].append(statistics.median(per_call(call) for _ in range(3)) * 1e6)
    print("to_numpy: cost per call (us, median of 3 x 20,000 calls) by column length")
    print(f"  {'engine':<8} {'dtype':<8}" + "".join(f" {rows:>12,}" for rows in lengths))
    for engine in ENGINES:
        for dtype, values in costs[engine].items():
            print(f"  {engine:<8} {dtype:<8}" + "".join(f" {us:12.2f}" for us in values))
    return {"rows": lengths, "cost_us": costs}


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--rows", type=int, default=1_000_000)
    parser.add_argument("--view-rows", type=int, default=10_000_000)
    parser.add_argument("--repeat", type=int, default=5)
    parser.add_argument("--worker", help=argparse.SUPPRESS)
    parser.add_argument("--columns", help=argparse.SUPPRESS)
    args = parser.parse_args()
    if args.worker:
        run_worker(args.worker, args.columns, args.rows, args.repeat)
        return
    from_dict = bench_from_dict(args)
    views = bench_views(args)
    write_results("frame", {"rows": args.rows, "repeat": args.repeat, "engines": ENGINES,
                            "column_sets": list(COLUMN_SETS), "from_dict": from_dict,
                            "views": views})


if __name__ == "__main__":
    main()
