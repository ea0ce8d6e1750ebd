"""pelto.read_csv (a Table on the package's TableData) against pandas, polars and pyarrow: the
string-heavy file of bench_csv.py and the flights table (x8) of bench_pipeline.py, on one core
and at each engine's default threads.

Each engine reads in a fresh process; the one-core ones are pinned to one core before their
library loads (polars also gets POLARS_MAX_THREADS=1). Figures: the best wall time of --repeat
reads; the resident memory the first read's result holds right after the read, and with
--settle, that many seconds later (the result still held; malloc_trim between, as a long
session's allocator would hand back freed pages in time).

    python bench/bench_table_read.py [--files strings,flights] [--repeat 3] [--rounds 2]
                                     [--settle 12] [--core N]

The engines run in --rounds interleaved rounds (each engine once per round, in turn), and each
time is the best over all rounds, so a burst of load on a shared machine meets every engine
alike. One-core engines run on --core (default: the highest core this process may use, as the
lowest is where other programs' pinned runs go; PELTO_BENCH_CORE overrides it).

Each engine's code, as its users write it ("NA" is a marker of the flights file only; pandas
takes it by default):
    Table      pelto.read_csv(path, threads=T, null_values=["NA"])
    pandas     pandas.read_csv(path)
    polars     polars.read_csv(path, null_values="NA")
    pyarrow    pyarrow.csv.read_csv(path, read_options=ReadOptions(use_threads=T != 1))
"""
import argparse
import ctypes
import gc
import json
import os
import pathlib
import sys
import time

from measure import memory_kib, worker_figures
from results import write_results

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
import bench_csv  # noqa: E402  (the data files and their generators)

FILES = {"strings": lambda: bench_csv.generate("strings"), "flights": bench_csv.flights}


def markers(path):
    return path.name.startswith("flights")


def read_table(path, threads):
    import pelto

    options = {"null_values": ["NA"]} if markers(path) else {}
    table = pelto.read_csv(path, threads=threads, **options)
    return table, len(table)


def read_pandas(path, threads):
    import pandas

    frame = pandas.read_csv(path)
    return frame, len(frame)


def read_polars(path, threads):
    import polars

    frame = polars.read_csv(path, **({"null_values": "NA"} if markers(path) else {}))
    return frame, frame.height


def read_pyarrow(path, threads):
    from pyarrow import csv

    table = csv.read_csv(path, read_options=csv.ReadOptions(use_threads=threads != 1))
    return table, table.num_rows


# name: (read, threads: 1 = pinned to one core, None = the engine's default)
ENGINES = {
    "Table-1": (read_table, 1),
    "pandas-1": (read_pandas, 1),
    "polars-1": (read_polars, 1),
    "pyarrow-1": (read_pyarrow, 1),
    "Table": (read_table, None),
    "polars": (read_polars, None),
    "pyarrow": (read_pyarrow, None),
}
IMPORTS = {"Table": "pelto", "pandas": "pandas",
           "polars": "polars", "pyarrow": "pyarrow.csv"}


def trimmed_rss_mib(baseline):
    gc.collect()
    ctypes.CDLL("libc.so.6").malloc_trim(0)
    return (memory_kib("VmRSS") - baseline) / 1024


def worker(engine, path, repeat, settle, core):
    read, threads = ENGINES[engine]
    if threads == 1:
        os.sched_setaffinity(0, {core})
    __import__(IMPORTS[engine.split("-")[0]])
    path = pathlib.Path(path)
    baseline = memory_kib("VmRSS")
    start = time.perf_counter()
    result, rows = read(path, threads)
    best = time.perf_counter() - start
    held = trimmed_rss_mib(baseline)
    settled = None
    if settle:
        time.sleep(settle)
        settled = trimmed_rss_mib(baseline)
    del result
    for _ in range(repeat - 1):
        gc.collect()
        start = time.perf_counter()
        result, rows = read(path, threads)
        best = min(best, time.perf_counter() - start)
        del result
    print(json.dumps({"seconds": best, "held_mib": held, "settled_mib": settled, "rows": rows}))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--files", default="strings,flights")
    parser.add_argument("--engines", default=",".join(ENGINES))
    parser.add_argument("--repeat", type=int, default=3)
    parser.add_argument("--settle", type=float, default=12.0,
                        help="seconds to wait before the settled memory (flights only)")
    parser.add_argument("--rounds", type=int, default=2)
    parser.add_argument("--core", type=int, default=int(os.environ.get(
        "PELTO_BENCH_CORE", max(os.sched_getaffinity(0)))))
    parser.add_argument("--worker", nargs=5, help=argparse.SUPPRESS)
    args = parser.parse_args()
    if args.worker:
        engine, path, repeat, settle, core = args.worker
        worker(engine, path, int(repeat), float(settle), int(core))
        return
    figures = {}
    for name in args.files.split(","):
        path = FILES[name]()
        print(f"\n{name}: {path.stat().st_size / 1e6:.0f} MB")
        print(f"{'engine':<12} {'seconds':>8} {'MB/s':>7} {'held MiB':>9} {'settled MiB':>12}")
        figures[name] = {}
        for round_ in range(args.rounds):
            for engine in args.engines.split(","):
                one_core = {"POLARS_MAX_THREADS": "1"} if ENGINES[engine][1] == 1 else {}
                settle = args.settle if name == "flights" and round_ == 0 else 0
                got = worker_figures(__file__, [engine, str(path), str(args.repeat), str(settle),
                                                str(args.core)], engine, one_core)
                if engine in figures[name]:  # memory from the first round, the best time
                    figures[name][engine]["seconds"] = min(figures[name][engine]["seconds"],
                                                           got["seconds"])
                else:
                    figures[name][engine] = got
        for engine, got in figures[name].items():
            settled = "" if got["settled_mib"] is None else f"{got['settled_mib']:.0f}"
            print(f"{engine:<12} {got['seconds']:>8.3f} "
                  f"{path.stat().st_size / 1e6 / got['seconds']:>7.0f} "
                  f"{got['held_mib']:>9.0f} {settled:>12}", flush=True)
        for subject in ("Table-1", "Table"):
            if subject not in figures[name]:
                continue
            own = figures[name][subject]["seconds"]
            ratios = ", ".join(f"{peer} {figures[name][peer]['seconds'] / own:.2f}x"
                               for peer in figures[name] if peer != subject
                               and (peer.endswith("-1") == subject.endswith("-1")))
            print(f"{subject} speed ratio (peer time / its time): {ratios}")
    write_results("table_read", {"files": figures})


if __name__ == "__main__":
    main()
