"""Frame construction and NumPy export, side by side with pandas.

- Frame.from_dict on 1 million ints, floats, strings and bools (about 5% None each) against
  pandas.DataFrame(dict) on the same lists.
- to_numpy_float / to_numpy_int on 10 rows and on 10 million rows: a view costs the same.

Run: make bench (or .venv/bin/python bench/bench_frame.py). Data are generated with a fixed seed.
"""
import random
import statistics
import time

import _pelto_cpp as pelto

ROWS = 1_000_000


def best_of(call, repeat=5):
    times = []
    for _ in range(repeat):
        start = time.perf_counter()
        call()
        times.append(time.perf_counter() - start)
    return min(times)


def per_call(call, number=20_000):
    start = time.perf_counter()
    for _ in range(number):
        call()
    return (time.perf_counter() - start) / number


def with_nones(values, rng):
    return [None if rng.random() < 0.05 else v for v in values]


def make_lists():
    rng = random.Random(20261215)
    ints = with_nones([rng.randrange(-(10**9), 10**9) for _ in range(ROWS)], rng)
    floats = with_nones([rng.uniform(-1e6, 1e6) for _ in range(ROWS)], rng)
    strings = with_nones([f"name-{rng.randrange(100_000)}" for _ in range(ROWS)], rng)
    bools = with_nones([rng.random() < 0.5 for _ in range(ROWS)], rng)
    return {"i": ints, "f": floats, "s": strings, "b": bools}


def bench_from_dict():
    import pandas as pd

    data = make_lists()
    print(f"from_dict: {ROWS:,} rows x 4 columns (int, float, str, bool; ~5% None)")
    rows = []
    for name in data:
        single = {name: data[name]}
        ours = best_of(lambda: pelto.Frame.from_dict(single))
        theirs = best_of(lambda: pd.DataFrame(single))
        rows.append((name, ours, theirs))
    ours = best_of(lambda: pelto.Frame.from_dict(data))
    theirs = best_of(lambda: pd.DataFrame(data))
    rows.append(("all four", ours, theirs))
    print(f"  {'columns':<10} {'pelto ms':>9} {'pandas ms':>10} {'speed-up':>9}")
    for name, ours, theirs in rows:
        print(f"  {name:<10} {ours * 1e3:9.1f} {theirs * 1e3:10.1f} {theirs / ours:8.2f}x")


def bench_views():
    print("to_numpy views: cost per call by column length")
    print(f"  {'rows':>12} {'to_numpy_float us':>18} {'to_numpy_int us':>16}")
    for rows in (10, 10_000_000):
        frame = pelto.Frame.from_dict({"f": [0.5] * rows, "i": [1] * rows})
        floats, ints = frame.column_by_name("f"), frame.column_by_name("i")
        float_cost = statistics.median(per_call(floats.to_numpy_float) for _ in range(3))
        int_cost = statistics.median(per_call(ints.to_numpy_int) for _ in range(3))
        print(f"  {rows:>12,} {float_cost * 1e6:18.2f} {int_cost * 1e6:16.2f}")


if __name__ == "__main__":
    bench_from_dict()
    bench_views()
