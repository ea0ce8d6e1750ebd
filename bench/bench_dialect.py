"""What the package reader's dialect costs: pelto.read_csv with its defaults (quotes only at a
field's start, a lone CR ends a record, rows wider than the header checked) against the same
reads by the module's rule, which is what pelto.read_csv ran before it had a dialect of its own.

Smaller files than bench_csv.py's (its generators, fixed seeds), each read in a fresh process:
one thread pinned to one core, and the threaded read on the cores there are.

    python bench/bench_dialect.py [--mb 40] [--repeat 3]
"""
import argparse
import json
import pathlib
import random
import sys

from bench_csv import FILES
from measure import best_time_and_peak, pin_to_one_core, worker_figures

DATA = pathlib.Path(__file__).resolve().parent / "data"
KINDS = ("numeric", "mixed", "strings")
# What each engine runs, as its users write it.
ENGINES = {
    "module rule, 1 thread": "_pelto_cpp.CsvReader(_pelto_cpp.CsvConfig()).read(path)",
    "dialect, 1 thread": "pelto.read_csv(path, threads=1)",
    "module rule, threads": "_native.read_in_parts(path, _pelto_cpp.CsvConfig(), 2, 2)",
    "dialect, threads": "pelto.read_csv(path, threads=2)",
}


def generate(kind, megabytes):
    path = DATA / f"dialect_{kind}_{megabytes}mb.csv"
    if path.exists():
        return path
    DATA.mkdir(parents=True, exist_ok=True)
    header, rows = FILES[kind]
    rng = random.Random(2029)
    partial = path.with_suffix(".partial")
    with open(partial, "w", encoding="utf-8", newline="") as out:
        out.write(header)
        written = len(header)
        for row in rows(rng):
            out.write(row)
            written += len(row)
            if written >= megabytes * 10**6:
                break
    partial.rename(path)
    return path


def worker(engine, path, repeat):
    import _pelto_cpp
    import pelto
    from pelto import _native

    if "1 thread" in engine:
        pin_to_one_core()
    names = {"_pelto_cpp": _pelto_cpp, "pelto": pelto, "_native": _native, "path": path}
    seconds, peak, rows = best_time_and_peak(lambda: eval(ENGINES[engine], names), repeat,
                                             lambda read: read.shape[0] if isinstance(
                                                 read.shape, tuple) else read.shape()[0])
    print(json.dumps({"seconds": seconds, "peak_mib": peak, "rows": rows}))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--worker", nargs=3)
    parser.add_argument("--mb", type=int, default=40)
    parser.add_argument("--repeat", type=int, default=3)
    args = parser.parse_args()
    if args.worker:
        engine, path, repeat = args.worker
        worker(engine, path, int(repeat))
        return
    print("| file | MB | " + " | ".join(ENGINES) + " | 1 thread ratio | threads ratio |")
    print("|---|---|" + "---|" * (len(ENGINES) + 2))
    for kind in KINDS:
        path = generate(kind, args.mb)
        seconds = {}
        for engine in ENGINES:
            figures = worker_figures(__file__, [engine, str(path), str(args.repeat)], engine)
            seconds[engine] = figures["seconds"]
        engines = list(ENGINES)
        one = seconds[engines[1]] / seconds[engines[0]]
        threaded = seconds[engines[3]] / seconds[engines[2]]
        size = path.stat().st_size / 10**6
        cells = " | ".join(f"{size / seconds[engine]:.0f} MB/s" for engine in ENGINES)
        print(f"| {kind} | {size:.0f} | {cells} | {one:.3f} | {threaded:.3f} |")
        sys.stdout.flush()


if __name__ == "__main__":
    main()
