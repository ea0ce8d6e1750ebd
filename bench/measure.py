"""Time and peak resident memory of one call, measured inside a benchmark's worker process, and
the run of such a worker in a fresh process of its own."""
import argparse
import ctypes
import gc
import json
import os
import pickle
import re
import subprocess
import sys
import time


# The engines of a benchmark against pandas and polars (name: extra environment), and those of
# them pinned to one core: polars runs both on one thread and at its default threads.
PEER_ENGINES = {"pelto": {}, "pandas": {}, "polars 1 thread": {"POLARS_MAX_THREADS": "1"},
                "polars": {}}
PINNED_PEERS = {"pelto", "pandas", "polars 1 thread"}


def pin_to_one_core():
    """Pins this process to one core: PELTO_BENCH_CORE if set (on a shared machine the first
    core is where every other benchmark pins itself too), else the first it may use."""
    chosen = os.environ.get("PELTO_BENCH_CORE")
    os.sched_setaffinity(0, {int(chosen) if chosen else min(os.sched_getaffinity(0))})


def memory_kib(field):
    with open("/proc/self/status") as status:
        return int(re.search(field + r":\s+(\d+)", status.read()).group(1))


def best_time_and_peak(call, repeat, inspect=lambda result: None):
    """Best wall time of `repeat` calls, the resident memory the first call adds (MiB), and
    inspect() of the first call's result."""
    gc.collect()
    ctypes.CDLL("libc.so.6").malloc_trim(0)  # so the call cannot reuse memory freed before it
    with open("/proc/self/clear_refs", "w") as clear:
        clear.write("5")  # resets the peak resident size to the current one
    baseline = memory_kib("VmRSS")
    start = time.perf_counter()
    result = call()
    best = time.perf_counter() - start
    peak_mib = (memory_kib("VmHWM") - baseline) / 1024
    info = inspect(result)
    del result
    for _ in range(repeat - 1):
        start = time.perf_counter()
        result = call()
        best = min(best, time.perf_counter() - start)
        del result
    return best, peak_mib, info


def worker_figures(script, arguments, label, env=None):
    """Runs `script --worker ARGUMENTS` in a fresh process (with `env` over this one's) and
    gives the JSON its last line prints; the benchmark stops with the worker's errors if it
    failed."""
    done = subprocess.run([sys.executable, script, "--worker", *arguments],
                          env={**os.environ, **(env or {})}, capture_output=True, text=True)
    if done.returncode != 0:
        sys.exit(f"{label} failed:\n{done.stderr}")
    return json.loads(done.stdout.strip().splitlines()[-1])


def operation_arguments(description, default_repeat, what):
    """The command line of a benchmark of named operations: --rows, --repeat, --only, and the
    switches its own worker processes are started with."""
    parser = argparse.ArgumentParser(description=description)
    parser.add_argument("--rows", type=int, default=1_000_000)
    parser.add_argument("--repeat", type=int, default=default_repeat)
    parser.add_argument("--only", help=f"run only the {what} whose name contains this")
    parser.add_argument("--worker", help=argparse.SUPPRESS)
    parser.add_argument("--operation", help=argparse.SUPPRESS)
    return parser.parse_args()


def store_once(path, generate):
    """Pickles generate() at `path` unless it is there: every engine's worker then loads the
    same rows."""
    if not path.exists():
        path.parent.mkdir(exist_ok=True)
        with open(path, "wb") as stored:
            pickle.dump(generate(), stored, protocol=pickle.HIGHEST_PROTOCOL)


def operation_figures(script, engine, name, args, env=None):
    """The worker's figures of one engine running one named operation."""
    arguments = [engine, "--operation", name, "--rows", str(args.rows), "--repeat", str(args.repeat)]
    return worker_figures(script, arguments, f"{engine} {name}", env)


def every_engine_figures(script, engines, names, args):
    """The worker's figures of every engine (name: extra environment) running each named
    operation."""
    return {engine: {name: operation_figures(script, engine, name, args, env) for name in names}
            for engine, env in engines.items()}


def operation_bench(script, description, what, operations, engines, data_path, generate,
                    run_worker, default_repeat=5):
    """The start every benchmark of named operations shares: in its worker process, the
    worker's run and no figures; else the rows stored once and every engine's figures of the
    operations --only picks. Returns (arguments, the operations' names, figures or None)."""
    args = operation_arguments(description, default_repeat, what)
    if args.worker:
        run_worker(args.worker, args.operation, args.rows, args.repeat)
        return args, [], None
    store_once(data_path(args.rows), lambda: generate(args.rows))
    names = [name for name in operations if args.only is None or args.only in name]
    return args, names, every_engine_figures(script, engines, names, args)


def print_operation_figures(operation, repeat, row_count):
    """The worker's last line: best time, peak and row count of `operation`, as JSON."""
    best, peak_mib, rows = best_time_and_peak(operation, repeat, row_count)
    print(json.dumps({"seconds": best, "peak_mib": peak_mib, "rows": rows}))


def measure_stored_operation(path, build, name, repeat):
    """In a worker: the rows stored at `path` (see store_once), build(rows) -> (row_count,
    operations), the rows and the other operations dropped, then the figures of
    operations[name] printed."""
    with open(path, "rb") as stored:
        data = pickle.load(stored)
    row_count, operations = build(data)
    operation = operations[name]
    del data, operations
    print_operation_figures(operation, repeat, row_count)


def print_ratio_table(figures, ours, label, width=24):
    """One line per operation of `figures` (engine: operation: worker figures): the time of
    `ours`, each peer's time and its ratio (peer time / ours), then each engine's peak; notes
    where the engines' row counts differ."""
    peers = [engine for engine in figures if engine != ours]
    header = f"{label:{width}} {ours + ' ms':>12}" + "".join(f" {p + ' ms':>17} {'ratio':>6}" for p in peers)
    header += f" {ours[:10] + ' peak':>15}" + "".join(f" {p[:10] + ' peak':>15}" for p in peers)
    print(header)
    print(f"(machine: {os.cpu_count()} CPUs)")
    for name, mine in figures[ours].items():
        line = f"{name:{width}} {mine['seconds'] * 1e3:12.1f}"
        for peer in peers:
            theirs = figures[peer][name]
            line += f" {theirs['seconds'] * 1e3:17.1f} {theirs['seconds'] / mine['seconds']:6.2f}"
        line += f" {mine['peak_mib']:15.1f}" + "".join(f" {figures[p][name]['peak_mib']:15.1f}" for p in peers)
        counts = {figures[engine][name]["rows"] for engine in figures}
        if len(counts) > 1:
            line += f"  (row counts differ: {sorted(counts, key=str)})"
        print(line)
