"""CSV reading speed and memory: _pelto_cpp against pandas, pyarrow, polars and DuckDB.

Generates four files of at least 150 MB under bench/data (fixed seeds, reused when present),
then reads each file with each reader in a fresh subprocess and prints MB/s of input, the
ratio of _pelto_cpp's speed to each peer's, and the peak RSS increase during the read.

    python bench/bench_csv.py [--files numeric,mixed] [--readers pelto,pandas] [--repeat 2]
"""
import argparse
import json
import os
import pathlib
import random
import re
import subprocess
import sys
import time

from results import write_results

DATA = pathlib.Path(__file__).resolve().parent / "data"
MIN_BYTES = 150 * 10**6
VERSION = 1  # bump when a generator changes, so stale files are rebuilt


# ---------------------------------------------------------------------------- data generation

def numeric_rows(rng):
    while True:
        yield "%d,%d,%d,%d,%.4f,%.6f,%s,%.3e\n" % (
            rng.randint(-10**9, 10**9),
            rng.randint(0, 1000),
            rng.randint(-10**15, 10**15),
            rng.randint(0, 10**6),
            rng.uniform(-1000, 1000),
            rng.random(),
            repr(rng.gauss(0, 1e5)),
            rng.expovariate(1e-3),
        )


NUMERIC_HEADER = "id,small,big,count,price,ratio,gauss,sci\n"

WORDS = ["alpha", "beta", "gamma", "delta", "north", "south", "red", "blue", "Acme Inc",
         "Smith", "O'Brien", "Zürich", "東京", "x", "", "data", "cleaning", "pelto"]


def maybe_empty(rng, text):
    return "" if rng.random() < 0.1 else text


def mixed_field_text(rng):
    word = rng.choice(WORDS)
    roll = rng.random()
    if roll < 0.05:
        return '"%s, %s"' % (word, rng.choice(WORDS))  # a comma inside quotes
    if roll < 0.08:
        return '"say ""%s"""' % word  # doubled quotes
    return word


def mixed_rows(rng):
    while True:
        yield "%s,%s,%s,%s,%s,%s\r\n" % (
            maybe_empty(rng, str(rng.randint(-10**6, 10**6))),
            maybe_empty(rng, "%.2f" % rng.uniform(0, 10**4)),
            maybe_empty(rng, mixed_field_text(rng)),
            maybe_empty(rng, rng.choice(("true", "false"))),
            maybe_empty(rng, str(rng.randint(0, 100))),
            maybe_empty(rng, mixed_field_text(rng)),
        )


MIXED_HEADER = "id,amount,label,active,score,note\r\n"

SYLLABLES = ["ka", "lo", "mi", "ne", "su", "ta", "ri", "po", "an", "el", "or", "un"]


def name(rng, parts):
    return "".join(rng.choice(SYLLABLES) for _ in range(parts)).capitalize()


def string_rows(rng):
    while True:
        first, last = name(rng, 2), name(rng, 3)
        sentence = " ".join(name(rng, rng.randint(1, 3)).lower() for _ in range(rng.randint(3, 9)))
        yield '%s,%s,%s.%s@example.org,"%d %s Street, %s",%s,%s\n' % (
            first, last, first.lower(), last.lower(), rng.randint(1, 999), name(rng, 2),
            name(rng, 2), sentence, rng.choice(("FI", "SE", "NO", "DK", "EE", "DE")),
        )


STRING_HEADER = "first,last,email,address,comment,country\n"
WIDE_COLUMNS = 1200


def wide_rows(rng):
    while True:
        values = [str(rng.randint(0, 10**5)) if i % 3 else "%.2f" % rng.uniform(0, 100)
                  for i in range(WIDE_COLUMNS)]
        yield ",".join(values) + "\n"


WIDE_HEADER = ",".join("c%d" % i for i in range(WIDE_COLUMNS)) + "\n"

FILES = {
    "numeric": (NUMERIC_HEADER, numeric_rows),
    "mixed": (MIXED_HEADER, mixed_rows),
    "strings": (STRING_HEADER, string_rows),
    "wide": (WIDE_HEADER, wide_rows),
}


def generate(kind):
    path = DATA / ("%s_v%d.csv" % (kind, VERSION))
    if path.exists() and path.stat().st_size >= MIN_BYTES:
        return path
    DATA.mkdir(parents=True, exist_ok=True)
    header, rows = FILES[kind]
    rng = random.Random(kind)  # fixed seed per file
    partial = path.with_suffix(".partial")
    with open(partial, "w", encoding="utf-8", newline="") as out:
        out.write(header)
        written = len(header)
        source = rows(rng)
        while written < MIN_BYTES:
            block = "".join(next(source) for _ in range(20000))
            out.write(block)
            written += len(block.encode())
    partial.rename(path)
    return path


# ---------------------------------------------------------------------------- readers

def read_pelto(path, threads):
    import _pelto_cpp

    frame = _pelto_cpp.CsvReader().read(str(path))
    return frame, {"rows": frame.num_rows(), "memory_usage": frame.memory_usage()}


def read_pandas(path, threads):
    import pandas

    frame = pandas.read_csv(path)
    return frame, {"rows": len(frame)}


def read_pyarrow(path, threads):
    from pyarrow import csv

    table = csv.read_csv(path, read_options=csv.ReadOptions(use_threads=threads != 1))
    return table, {"rows": table.num_rows}


def read_polars(path, threads):
    import polars  # its thread count comes from POLARS_MAX_THREADS, set by run()

    frame = polars.read_csv(path)
    return frame, {"rows": frame.height}


def read_duckdb(path, threads):
    import duckdb

    connection = duckdb.connect(config={"threads": threads} if threads else {})
    table = connection.read_csv(str(path)).to_arrow_table()
    return table, {"rows": table.num_rows}


READERS = {
    "pelto": (read_pelto, 1),
    "pandas": (read_pandas, 1),
    "pyarrow-1": (read_pyarrow, 1),
    "pyarrow": (read_pyarrow, None),
    "polars-1": (read_polars, 1),
    "polars": (read_polars, None),
    "duckdb-1": (read_duckdb, 1),
    "duckdb": (read_duckdb, None),
}
IMPORTS = {"pelto": "_pelto_cpp", "pandas": "pandas", "pyarrow": "pyarrow.csv",
           "polars": "polars", "duckdb": "duckdb"}


def status_kib(field):
    with open("/proc/self/status") as status:
        return int(re.search(r"%s:\s+(\d+)" % field, status.read()).group(1))


def worker(reader, path, repeat):
    """Runs in its own process: times `repeat` reads and measures the first one's peak RSS."""
    function, threads = READERS[reader]
    __import__(IMPORTS[reader.split("-")[0]])
    times, peak, info = [], None, {}
    for attempt in range(repeat):
        baseline = status_kib("VmRSS")
        with open("/proc/self/clear_refs", "w") as clear:
            clear.write("5")  # restart the peak (VmHWM) from the current RSS
        start = time.perf_counter()
        result, info = function(path, threads)
        times.append(time.perf_counter() - start)
        if attempt == 0:
            peak = (status_kib("VmHWM") - baseline) * 1024
        del result
    print(json.dumps({"seconds": min(times), "peak_increase": peak, **info}))


# ---------------------------------------------------------------------------- driver

def run(reader, path, repeat):
    environment = dict(os.environ)
    if READERS[reader][1] == 1:
        environment["POLARS_MAX_THREADS"] = "1"
    output = subprocess.run(
        [sys.executable, __file__, "--worker", reader, str(path), "--repeat", str(repeat)],
        check=True, capture_output=True, text=True, env=environment,
    ).stdout
    return json.loads(output.strip().splitlines()[-1])


def machine():
    lines = subprocess.run(["lscpu"], capture_output=True, text=True).stdout.splitlines()
    model = next((l.split(":", 1)[1].strip() for l in lines if l.startswith("Model name")), "?")
    return "%s, %d cores" % (model, os.cpu_count())


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--files", default=",".join(FILES))
    parser.add_argument("--readers", default=",".join(READERS))
    parser.add_argument("--repeat", type=int, default=2)
    parser.add_argument("--worker")
    parser.add_argument("path", nargs="?")
    args = parser.parse_args()
    if args.worker:
        worker(args.worker, args.path, args.repeat)
        return
    print("machine:", machine())
    readers = args.readers.split(",")
    figures = {}
    for kind in args.files.split(","):
        path = generate(kind)
        size = path.stat().st_size
        results = {reader: run(reader, path, args.repeat) for reader in readers}
        figures[kind] = {"file": path.name, "bytes": size, "readers": results}
        print("\n%s: %s, %.0f MB, %d rows" % (kind, path.name, size / 1e6, results[readers[0]]["rows"]))
        print("%-10s %9s %9s %12s %s" % ("reader", "MB/s", "pelto x", "peak RSS MB", "note"))
        pelto = results.get("pelto")
        for reader, result in results.items():
            speed = size / 1e6 / result["seconds"]
            ratio = result["seconds"] / pelto["seconds"] if pelto else float("nan")
            note = ""
            if "memory_usage" in result:
                budget = size + 1.2 * result["memory_usage"]
                note = "frame %.0f MB; RSS budget %.0f MB" % (result["memory_usage"] / 1e6, budget / 1e6)
            print("%-10s %9.1f %9.2f %12.0f %s" % (reader, speed, ratio, result["peak_increase"] / 1e6, note))
    write_results("csv", {"repeat": args.repeat, "files": figures})


if __name__ == "__main__":
    main()
