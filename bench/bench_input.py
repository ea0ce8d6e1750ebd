"""What reading takes in, and what it costs: the UTF-8 check of pelto.read_csv against the same
read without it, and a gzip file read by pelto and by pandas.

Generates one mixed file of about 120 MB under bench/data (fixed seed; text with accented
letters, numbers, quoted fields) and its .gz. Each engine runs in a fresh process; the
single-thread figures are pinned to one core with os.sched_setaffinity, the threaded ones beside
them take the cores this process may use. Prints the best of --repeat reads, MB/s of text and
the ratios.

    python bench/bench_input.py [--repeat 3]
"""
import argparse
import gzip
import json
import os
import pathlib
import random

from measure import best_time_and_peak, pin_to_one_core, worker_figures

DATA = pathlib.Path(__file__).resolve().parent / "data"
TEXT = DATA / "input_mixed.csv"
PACKED = DATA / "input_mixed.csv.gz"
ROWS = 1_500_000

# What each engine runs, as its users write it.
ENGINES = {
    "pelto, no check (today's read)": (
        "import _pelto_cpp\nfrom pelto import _native\n"
        "read = lambda: _native.read_in_parts(PATH, _pelto_cpp.CsvConfig(), PARTS, THREADS)"),
    "pelto.read_csv (UTF-8 checked)": (
        "import pelto\nread = lambda: pelto.read_csv(PATH, threads=THREADS)"),
    "pandas.read_csv": "import pandas\nread = lambda: pandas.read_csv(PATH)",
}
RUNS = [  # engine, file, threads
    ("pelto, no check (today's read)", TEXT, 1),
    ("pelto.read_csv (UTF-8 checked)", TEXT, 1),
    ("pelto, no check (today's read)", TEXT, 0),
    ("pelto.read_csv (UTF-8 checked)", TEXT, 0),
    ("pelto.read_csv (UTF-8 checked)", PACKED, 1),
    ("pandas.read_csv", PACKED, 1),
    ("pelto.read_csv (UTF-8 checked)", PACKED, 0),
]


def generate():
    if TEXT.exists() and PACKED.exists():
        return
    DATA.mkdir(exist_ok=True)
    rng = random.Random(29)
    cities = ["Helsinki", "Tampere", "Montr\u00e9al", "S\u00e3o Paulo", "K\u00f6ln", "Oslo",
              "\u00c5rhus", "Z\u00fcrich", '"Paris, France"', "Ume\u00e5"]
    with open(TEXT, "w", encoding="utf-8", newline="") as out:
        out.write("id,name,city,amount,share,when,note\n")
        for i in range(ROWS):
            out.write(f"{i},name {rng.randrange(10**6)},{rng.choice(cities)},"
                      f"{rng.uniform(-1e4, 1e4):.2f},{rng.random():.6f},"
                      f"2024-{rng.randint(1, 12):02d}-{rng.randint(1, 28):02d},"
                      f"{'caf' + chr(0xe9) if rng.random() < 0.1 else 'plain text here'}\n")
    with open(TEXT, "rb") as source, gzip.open(PACKED, "wb", compresslevel=6) as packed:
        packed.write(source.read())


def worker(engine, path, threads):
    if threads == 1:
        pin_to_one_core()
    cores = len(os.sched_getaffinity(0))
    scope = {"PATH": path, "THREADS": threads or cores, "PARTS": 1 if threads == 1 else 2 * cores}
    exec(ENGINES[engine], scope)
    best, peak, _ = best_time_and_peak(scope["read"], int(os.environ.get("REPEAT", "3")))
    print(json.dumps({"seconds": best, "peak_mib": peak}))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--repeat", type=int, default=3)
    parser.add_argument("--worker", nargs=3)
    args = parser.parse_args()
    if args.worker:
        engine, path, threads = args.worker
        worker(engine, path, int(threads))
        return
    generate()
    megabytes = TEXT.stat().st_size / 1e6
    print(f"{TEXT.name}: {megabytes:.0f} MB of text, {ROWS} rows; "
          f"{PACKED.name}: {PACKED.stat().st_size / 1e6:.0f} MB")
    for engine, path, threads in RUNS:
        label = f"{engine} on {path.name}, {'1 core' if threads == 1 else 'all cores'}"
        result = worker_figures(__file__, [engine, str(path), str(threads)], label,
                                env={"REPEAT": str(args.repeat)})
        print(f"{label:72s} {result['seconds']:7.3f} s  {megabytes / result['seconds']:6.0f} MB/s"
              f"  peak +{result['peak_mib']:.0f} MiB")


if __name__ == "__main__":
    main()
