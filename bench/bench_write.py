"""Writing CSV: pelto.write_csv against pandas.DataFrame.to_csv and pyarrow.csv.write_csv.

Two frames, generated once from fixed seeds into bench/data/: the 1-million-row frame of the
cleaning benchmark (int, float, padded mixed-case string and bool columns, ~10% nulls), and a
numeric frame of 1 million rows (four int64 and four float64 columns, full-precision doubles).
Each engine builds its own frame from the same lists in a subprocess of its own, pinned to one
core, then writes it to a file under bench/data/; pyarrow runs a second time unpinned, at its
default threads. The table gives MB/s of CSV written, the ratio of each peer's time to
pelto's (above 1: pelto is faster) and the peak resident memory the write adds.

    python bench/bench_write.py [--rows N] [--repeat R]
"""
import argparse
import json
import os
import pathlib
import pickle
import subprocess
import sys

from bench_clean import generate as generate_mixed
from measure import best_time_and_peak, pin_to_one_core
from results import write_results

SEED = 20261216
DATA = pathlib.Path(__file__).resolve().parent / "data"
ENGINES = {  # name: pinned to one core
    "pelto": True,
    "pandas": True,
    "pyarrow 1 thread": True,
    "pyarrow": False,
}
FRAMES = ["mixed", "numeric"]


def generate_numeric(rows):
    import numpy as np

    rng = np.random.default_rng(SEED)
    columns = {f"i{k}": rng.integers(-10**12, 10**12, rows).tolist() for k in range(4)}
    columns |= {f"f{k}": rng.normal(0.0, 10.0**k, rows).tolist() for k in range(4)}
    return columns


def data_path(kind, rows):
    return DATA / f"write_{kind}_{rows}_{SEED}.pickle"


def pelto_writer(data):
    import _pelto_cpp as core
    import pelto

    frame = core.Frame.from_dict(data)
    return lambda path: pelto.write_csv(frame, path)


def pandas_writer(data):
    import pandas as pd

    # The nullable types keep integers integers and bools bools where a column has nulls, so
    # pandas writes the same texts as the others.
    def column(values):
        first = next(v for v in values if v is not None)
        dtype = {int: "Int64", bool: "boolean"}.get(type(first))
        return pd.array(values, dtype=dtype) if dtype else values

    frame = pd.DataFrame({name: column(values) for name, values in data.items()})
    return lambda path: frame.to_csv(path, index=False)


def pyarrow_writer(data):
    import pyarrow as pa
    import pyarrow.csv

    table = pa.table(data)
    return lambda path: pyarrow.csv.write_csv(table, path)


def run_worker(engine, kind, rows, repeat):
    if ENGINES[engine]:
        pin_to_one_core()
    with open(data_path(kind, rows), "rb") as stored:
        data = pickle.load(stored)
    build = {"pelto": pelto_writer, "pandas": pandas_writer}.get(engine, pyarrow_writer)
    write = build(data)
    del data
    target = DATA / f"written_{kind}_{engine.replace(' ', '_')}.csv"
    best, peak_mib, _ = best_time_and_peak(lambda: write(str(target)), repeat)
    size = target.stat().st_size
    target.unlink()
    print(json.dumps({"seconds": best, "peak_mib": peak_mib, "bytes": size}))


def measure(engine, kind, args):
    command = [sys.executable, __file__, "--worker", engine, "--frame", kind, "--rows",
               str(args.rows), "--repeat", str(args.repeat)]
    done = subprocess.run(command, capture_output=True, text=True)
    if done.returncode != 0:
        sys.exit(f"{engine} {kind} failed:\n{done.stderr}")
    return json.loads(done.stdout.strip().splitlines()[-1])


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--rows", type=int, default=1_000_000)
    parser.add_argument("--repeat", type=int, default=3)
    parser.add_argument("--worker", help=argparse.SUPPRESS)
    parser.add_argument("--frame", help=argparse.SUPPRESS)
    args = parser.parse_args()
    if args.worker:
        run_worker(args.worker, args.frame, args.rows, args.repeat)
        return

    DATA.mkdir(exist_ok=True)
    for kind, generate in (("mixed", generate_mixed), ("numeric", generate_numeric)):
        if not data_path(kind, args.rows).exists():
            with open(data_path(kind, args.rows), "wb") as stored:
                pickle.dump(generate(args.rows), stored, protocol=pickle.HIGHEST_PROTOCOL)
    figures = {kind: {engine: measure(engine, kind, args) for engine in ENGINES}
               for kind in FRAMES}

    peers = [engine for engine in ENGINES if engine != "pelto"]
    print(f"{args.rows} rows, best of {args.repeat}; MB/s of CSV written; ratio = peer time / "
          "pelto time (above 1: pelto faster); peak = resident memory the write adds, MiB")
    print(f"{'frame':8} {'MB':>6} {'pelto MB/s':>10}" +
          "".join(f" {p + ' MB/s':>21} {'ratio':>6}" for p in peers) +
          f" {'pelto peak':>10}" + "".join(f" {p + ' peak':>21}" for p in peers))
    for kind, engines in figures.items():
        ours = engines["pelto"]
        megabytes = ours["bytes"] / 1e6
        line = f"{kind:8} {megabytes:6.1f} {megabytes / ours['seconds']:10.1f}"
        for peer in peers:
            theirs = engines[peer]
            line += (f" {theirs['bytes'] / 1e6 / theirs['seconds']:21.1f}"
                     f" {theirs['seconds'] / ours['seconds']:6.2f}")
        line += f" {ours['peak_mib']:10.1f}" + "".join(
            f" {engines[p]['peak_mib']:21.1f}" for p in peers)
        print(line)
    write_results("write", {"rows": args.rows, "repeat": args.repeat, "engines": list(ENGINES),
                            "frames": figures})


if __name__ == "__main__":
    main()
