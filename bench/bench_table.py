"""What a pelto.Table method adds over the transform it wraps.

Each method runs on a small table (100 rows, 8 columns, a date column among them) so the
per-call cost of the Python layer shows rather than the work on the cells; the wrapped
transform runs on the same frame with the same arguments (for the kernels that return a result
object, up to taking its `.frame`). The process is pinned to one core;
every figure is the best of --repeat rounds of --number calls, in microseconds per call, the
method and its transform measured in turns; the median of the rounds' differences beside.

    python bench/bench_table.py [--repeat R] [--number N]
"""
import argparse
import datetime as dt
import os
import statistics
import timeit

import _pelto_cpp as core
import numpy as np

import pelto
from pelto import _native
from measure import pin_to_one_core
from results import write_results

ROWS = 100


def make_table():
    rng = np.random.default_rng(20261216)
    return pelto.Table.from_dict({
        "id": list(range(ROWS)),
        "name": [f" name {i % 7} " for i in range(ROWS)],
        "price": [f"${i},{i % 1000:03d}.50" for i in range(ROWS)],
        "when": [f"2023-01-{1 + i % 28:02d}" for i in range(ROWS)],
        "score": rng.normal(size=ROWS).tolist(),
        "flag": (rng.random(ROWS) < 0.5).tolist(),
        "day": [dt.date(2020, 1, 1) + dt.timedelta(days=i) for i in range(ROWS)],
        "note": [None if i % 3 else "x" for i in range(ROWS)],
    })


def pairs(table):
    """(label, Table method call, the wrapped transform's call) for each method measured."""
    frame = table.frame
    mask = np.arange(ROWS) % 2 == 0
    return [
        ("drop_nulls", lambda: table.drop_nulls(["note"]),
         lambda: core.drop_nulls(frame, ["note"])),
        ("strip", lambda: table.strip(["name"]), lambda: core.strip_whitespace(frame, ["name"])),
        ("lower", lambda: table.lower(["name"]),
         lambda: core.normalize_case(frame, ["name"], "lower")),
        ("drop_duplicates", lambda: table.drop_duplicates(["flag"]),
         lambda: core.drop_duplicates(frame, ["flag"], "first")),
        ("rename", lambda: table.rename({"id": "key"}),
         lambda: core.rename_columns(frame, {"id": "key"})),
        ("filter", lambda: table.filter(mask), lambda: _native.filter_rows(frame, mask)),
        ("head", lambda: table.head(10), lambda: _native.take_range(frame, 0, 10)),
        ("cast", lambda: table.cast({"id": "float64"}),
         lambda: _native.cast_strict(frame, {"id": "float64"}, False).frame),
        ("parse_numbers", lambda: table.parse_numbers(["price"]),
         lambda: _native.parse_numbers(frame, ["price"], ",", ".", False).frame),
        ("parse_dates", lambda: table.parse_dates(["when"]),
         lambda: _native.parse_dates(frame, ["when"], None, False).frame),
        ("replace", lambda: table.replace(["name"], {" name 1 ": None}),
         lambda: _native.replace_values(frame, ["name"], {" name 1 ": None})),
    ]


def rounds_us(calls, repeat, number):
    """Per round, the time per call of each of `calls`, measured in turns so both see the
    same moments of a busy machine."""
    rounds = []
    for _ in range(repeat):
        rounds.append([timeit.timeit(call, number=number) / number * 1e6 for call in calls])
    return rounds


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--repeat", type=int, default=60)
    parser.add_argument("--number", type=int, default=300)
    args = parser.parse_args()
    pin_to_one_core()
    table = make_table()
    figures = {}
    print(f"{'method':<16} {'transform us':>12} {'Table us':>9} {'added us':>9} "
          f"{'median added':>12}")
    for label, method, transform in pairs(table):
        rounds = rounds_us([transform, method], args.repeat, args.number)
        wrapped = min(pair[0] for pair in rounds)
        whole = min(pair[1] for pair in rounds)
        median = statistics.median(pair[1] - pair[0] for pair in rounds)
        figures[label] = {"transform_us": wrapped, "table_us": whole, "added_us": whole - wrapped,
                          "median_added_us": median}
        print(f"{label:<16} {wrapped:>12.2f} {whole:>9.2f} {whole - wrapped:>9.2f} "
              f"{median:>12.2f}")
    write_results("table", {"rows": ROWS, "methods": figures})


if __name__ == "__main__":
    main()
