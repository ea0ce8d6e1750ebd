"""Time and peak resident memory of one call, measured inside a benchmark's worker process, and
the run of such a worker in a fresh process of its own."""
import ctypes
import gc
import json
import os
import re
import subprocess
import sys
import time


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
