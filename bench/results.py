"""Where the benchmark scripts leave their figures for bench/charts.py: bench/out/<family>.json."""
import json
import os
import pathlib
import platform
import subprocess

OUT = pathlib.Path(__file__).resolve().parent / "out"


def machine():
    lines = subprocess.run(["lscpu"], capture_output=True, text=True).stdout.splitlines()
    model = next((l.split(":", 1)[1].strip() for l in lines if l.startswith("Model name")), "?")
    return f"{model}, {os.cpu_count()} CPUs, Python {platform.python_version()}"


def write_results(family, figures):
    OUT.mkdir(exist_ok=True)
    path = OUT / f"{family}.json"
    path.write_text(json.dumps({"family": family, "machine": machine(), **figures}, indent=1))
    print(f"(figures written to bench/out/{path.name})")
