"""One cleaning job over a directory of CSV files: pelto on a local Dask cluster against
dask.dataframe.read_csv with the pandas equivalents of the steps on the same cluster, and against
pelto in one process (pinned to one core), with one and two workers; and, for reference, the
pandas job with the task-based shuffle that pelto.dask uses for its own small shuffles.

The job: read every file, strip whitespace from the text columns, upper-case the names, fill the
empty plans, drop rows repeated across all files (keep the first), write Parquet. Each engine runs
in its own process; a cluster's start-up is not timed. Prints a table, leaves bench/out/dask.json
and draws bench/charts/dask.png.

    python bench/bench_dask.py [--files 8] [--rows 300000] [--repeat 2]
"""
import argparse
import json
import os
import pathlib
import random
import shutil
import subprocess
import sys
import tempfile
import time

from measure import pin_to_one_core

HERE = pathlib.Path(__file__).resolve().parent
HEADER = "id,name,city,plan,amount,paid\n"
NAMES = ["ann lee", " bob stone", "Carl  ", "dana white", "EVE", "frank o'neil", "gus"]
CITIES = ["Oslo", "  Bergen", "Turku ", "Tampere", '"Espoo, FI"', "Lahti"]
PLANS = ["basic", "pro", "", "team"]


def generate(directory, files, rows):
    rng = random.Random(42)
    for number in range(files):
        lines = []
        for _ in range(rows):
            # Keys drawn from 0.9 x the row count: about two rows in five repeat an earlier one,
            # mostly from another file.
            key = rng.randrange(rows * files * 9 // 10)
            lines.append(f"{key},{NAMES[key % 7]},{CITIES[key % 6]},{PLANS[key % 4]},"
                         f"{key % 997}.{key % 100:02},{'true' if key % 3 else 'false'}\n")
        (directory / f"day{number:03}.csv").write_text(HEADER + "".join(lines))


def joined_file(directory):
    path = directory.parent / "joined.csv"
    with open(path, "w") as out:
        out.write(HEADER)
        for part in sorted(directory.glob("*.csv")):
            out.write(part.read_text().split("\n", 1)[1])
    return path


# ---------------------------------------------------------------------------------------------
# Engines, each run in a process of its own by run_engine.

def pelto_steps():
    import _pelto_cpp
    return [
        (_pelto_cpp.strip_whitespace, {}),
        (_pelto_cpp.normalize_case, {"subset": ["name"], "case_type": "upper"}),
        (_pelto_cpp.fill_nulls, {"value": "basic", "subset": ["plan"]}),
    ]


def job_pelto_dask(directory, output):
    import pelto.dask as pdask
    frame = pdask.read_csv(str(directory / "*.csv"))
    cleaned = pdask.drop_duplicates(pdask.clean(frame, pelto_steps()))
    cleaned.to_parquet(output)


def job_pandas_dask(directory, output):
    import dask.dataframe as dd
    frame = dd.read_csv(str(directory / "*.csv"), dtype_backend="pyarrow")
    for column in ("name", "city", "plan"):
        frame[column] = frame[column].str.strip()
    frame["name"] = frame["name"].str.upper()
    frame["plan"] = frame["plan"].fillna("basic")
    frame.drop_duplicates().to_parquet(output)


def job_pandas_dask_tasks_shuffle(directory, output):
    # Not a default: the same pandas job with the task-based shuffle that pelto.dask picks for
    # its own small shuffles, to show how much of the gap is the shuffle method.
    import dask
    with dask.config.set({"dataframe.shuffle.method": "tasks"}):
        job_pandas_dask(directory, output)


def job_pelto_one_process(joined, output):
    import _pelto_cpp
    import pelto.dask as pdask
    frame = _pelto_cpp.CsvReader().read(str(joined))
    for function, kwargs in pelto_steps():
        frame = function(frame, **kwargs)
    frame = _pelto_cpp.drop_duplicates(frame)
    pdask._frame_to_pandas(frame).to_parquet(output)


def run_engine(engine, workers, data, repeat):
    directory = pathlib.Path(data) / "files"
    output = pathlib.Path(data) / f"out-{engine}-{workers}"
    times = []
    if engine == "pelto-1-process":
        pin_to_one_core()
        joined = pathlib.Path(data) / "joined.csv"
        for _ in range(repeat):
            shutil.rmtree(output, ignore_errors=True)
            output.mkdir()
            start = time.perf_counter()
            job_pelto_one_process(joined, output / "part.parquet")
            times.append(time.perf_counter() - start)
    else:
        import distributed
        job = {"pelto-dask": job_pelto_dask, "pandas-dask": job_pandas_dask,
               "pandas-dask-tasks": job_pandas_dask_tasks_shuffle}[engine]
        with distributed.LocalCluster(n_workers=workers, threads_per_worker=1,
                                      dashboard_address=None) as cluster, \
                distributed.Client(cluster):
            for _ in range(repeat):
                shutil.rmtree(output, ignore_errors=True)
                start = time.perf_counter()
                job(directory, output)
                times.append(time.perf_counter() - start)
    import pandas as pd
    rows = len(pd.read_parquet(output))
    print(json.dumps({"engine": engine, "workers": workers, "seconds": min(times), "rows": rows}))


# ---------------------------------------------------------------------------------------------


def chart(results, path):
    import matplotlib
    matplotlib.use("Agg")
    import matplotlib.pyplot as plt
    labels = [f"{r['engine']}\n{r['workers']} worker{'s' if r['workers'] > 1 else ''}"
              for r in results]
    figure, axes = plt.subplots(figsize=(8, 3.5))
    axes.barh(labels, [r["seconds"] for r in results], color="#4a7ab5")
    axes.invert_yaxis()
    axes.set_xlabel("seconds (lower is better)")
    axes.set_title("Read, clean, drop duplicates, write Parquet")
    figure.tight_layout()
    figure.savefig(path, dpi=110)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--files", type=int, default=8)
    parser.add_argument("--rows", type=int, default=300_000)
    parser.add_argument("--repeat", type=int, default=2)
    parser.add_argument("--engine")
    parser.add_argument("--workers", type=int, default=2)
    parser.add_argument("--data")
    args = parser.parse_args()
    if args.engine:
        run_engine(args.engine, args.workers, args.data, args.repeat)
        return

    data = pathlib.Path(tempfile.mkdtemp(prefix="pelto-bench-dask-"))
    try:
        (data / "files").mkdir()
        generate(data / "files", args.files, args.rows)
        joined = joined_file(data / "files")
        size_mib = joined.stat().st_size / 2**20
        print(f"{args.files} files, {args.files * args.rows} rows, {size_mib:.0f} MiB; "
              f"best of {args.repeat}")
        plan = [("pelto-dask", 2), ("pandas-dask", 2), ("pandas-dask-tasks", 2), ("pelto-dask", 1),
                ("pandas-dask", 1), ("pelto-1-process", 1)]
        results = []
        for engine, workers in plan:
            done = subprocess.run(
                [sys.executable, __file__, "--engine", engine, "--workers", str(workers),
                 "--data", str(data), "--repeat", str(args.repeat)],
                check=True, capture_output=True, text=True)
            results.append(json.loads(done.stdout.strip().splitlines()[-1]))
            print(f"  {engine:17} {workers} worker(s): {results[-1]['seconds']:7.2f} s, "
                  f"{results[-1]['rows']} rows", flush=True)
    finally:
        shutil.rmtree(data)

    by = {(r["engine"], r["workers"]): r["seconds"] for r in results}
    summary = {
        "files": args.files, "rows": args.files * args.rows, "mib": round(size_mib, 1),
        "results": results,
        "pandas_over_pelto_2_workers": by[("pandas-dask", 2)] / by[("pelto-dask", 2)],
        "pandas_tasks_over_pelto_2_workers": by[("pandas-dask-tasks", 2)] / by[("pelto-dask", 2)],
        "pelto_scaling_1_to_2": by[("pelto-dask", 1)] / by[("pelto-dask", 2)],
        "pandas_scaling_1_to_2": by[("pandas-dask", 1)] / by[("pandas-dask", 2)],
    }
    print(f"\npelto.dask is {summary['pandas_over_pelto_2_workers']:.2f}x dask+pandas on two "
          f"workers ({summary['pandas_tasks_over_pelto_2_workers']:.2f}x with its shuffle set to "
          f"tasks); 1->2 workers: pelto {summary['pelto_scaling_1_to_2']:.2f}x, pandas "
          f"{summary['pandas_scaling_1_to_2']:.2f}x")
    (HERE / "out").mkdir(exist_ok=True)
    (HERE / "out" / "dask.json").write_text(json.dumps(summary, indent=2))
    chart(results, HERE / "charts" / "dask.png")


if __name__ == "__main__":
    main()
