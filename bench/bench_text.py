"""Unicode text methods on 1 million rows, side by side with pandas' str methods and polars.

Two text columns, generated once from a fixed seed into bench/data/: `code`, ASCII product
codes ("sku-04217-AB"), and `name`, names with accents and in other scripts ("  Émilie Du
Châtelet", "Οδυσσέας Ελύτης", "Фёдор Достоевский", "李小龍"), padded with spaces and NBSP,
about 5% nulls. Each engine and method runs in a fresh process of its own, pelto, pandas and
polars with one thread pinned to one core, polars with its default threads beside them; the
figures are the best of --repeat runs. "pelto today" is the module's byte-wise
normalize_case, the speed ASCII columns must keep.

    python bench/bench_text.py [--rows N] [--repeat R] [--only TEXT]
"""
import json
import pathlib
import pickle

from measure import (PEER_ENGINES, PINNED_PEERS, best_time_and_peak, operation_arguments,
                     operation_figures, pin_to_one_core, store_once)
from results import write_results

SEED = 20261217
ENGINES = PEER_ENGINES
PINNED = PINNED_PEERS
OPERATIONS = ["lower name", "upper name", "strip name", "lower code", "upper code",
              "replace literal name", "replace regex code", "extract code"]
FIRST = ["Émilie", "ANN", "josé", "Zoë", "Οδυσσέας", "Фёдор", "李", "Grace", "björn", "Łukasz",
         "mary-jane", "O'Neil", "Ærøskøbing", "straße"]
LAST = ["Du Châtelet", "HOPPER", "García", "Ελύτης", "Достоевский", "小龍", "Lovelace", "Müller",
        "Nguyễn", "van der Berg", "ÅSTRÖM", "Smith"]
PADS = ["", "", "", " ", "  ", "\u00a0", "\t"]
REGEX = r"\d+"
EXTRACT = r"(\w+)-(\d+)"


def generate(rows):
    import numpy as np

    rng = np.random.default_rng(SEED)
    picks = [rng.integers(0, len(options), rows).tolist()
             for options in (PADS, FIRST, LAST, PADS)]
    names = [PADS[a] + FIRST[b] + ", " + LAST[c] + PADS[d] for a, b, c, d in zip(*picks)]
    numbers = rng.integers(0, 100_000, rows).tolist()
    letters = rng.integers(0, 26, (rows, 2)).tolist()
    codes = [f"sku-{n:05d}-{chr(65 + a)}{chr(65 + b)}" for n, (a, b) in zip(numbers, letters)]
    for values in (names, codes):
        for row in np.flatnonzero(rng.random(rows) < 0.05).tolist():
            values[row] = None
    return {"code": codes, "name": names}


def pelto_operations(data):
    import pelto

    table = pelto.Table.from_dict(data)
    return lambda result: len(result), {
        "lower name": lambda: table.lower("name"),
        "upper name": lambda: table.upper("name"),
        "strip name": lambda: table.strip("name"),
        "lower code": lambda: table.lower("code"),
        "upper code": lambda: table.upper("code"),
        "replace literal name": lambda: table.replace_text("name", ", ", " "),
        "replace regex code": lambda: table.replace_text("code", REGEX, "#", regex=True),
        "extract code": lambda: table.extract("code", EXTRACT),
    }


def pelto_today_operations(data):
    import _pelto_cpp

    frame = _pelto_cpp.Frame.from_dict({"code": data["code"]})
    return lambda result: result.num_rows(), {
        "lower code": lambda: _pelto_cpp.normalize_case(frame, ["code"], "lower"),
        "upper code": lambda: _pelto_cpp.normalize_case(frame, ["code"], "upper"),
    }


def pandas_operations(data):
    import pandas as pd

    frame = pd.DataFrame(data)
    name, code = frame["name"].str, frame["code"].str
    return lambda result: len(result), {
        "lower name": lambda: frame.assign(name=name.lower()),
        "upper name": lambda: frame.assign(name=name.upper()),
        "strip name": lambda: frame.assign(name=name.strip()),
        "lower code": lambda: frame.assign(code=code.lower()),
        "upper code": lambda: frame.assign(code=code.upper()),
        "replace literal name": lambda: frame.assign(name=name.replace(", ", " ", regex=False)),
        "replace regex code": lambda: frame.assign(code=code.replace(REGEX, "#", regex=True)),
        "extract code": lambda: frame.join(code.extract(EXTRACT)),
    }


def polars_operations(data):
    import polars as pl

    frame = pl.DataFrame(data)
    name, code = pl.col("name").str, pl.col("code").str
    return lambda result: result.height, {
        "lower name": lambda: frame.with_columns(name.to_lowercase()),
        "upper name": lambda: frame.with_columns(name.to_uppercase()),
        "strip name": lambda: frame.with_columns(name.strip_chars()),
        "lower code": lambda: frame.with_columns(code.to_lowercase()),
        "upper code": lambda: frame.with_columns(code.to_uppercase()),
        "replace literal name": lambda: frame.with_columns(name.replace_all(", ", " ",
                                                                            literal=True)),
        "replace regex code": lambda: frame.with_columns(code.replace_all(REGEX, "#")),
        "extract code": lambda: frame.with_columns(
            code.extract_groups(EXTRACT).alias("parts")).unnest("parts"),
    }


BUILDERS = {"pelto": pelto_operations, "pelto today": pelto_today_operations,
            "pandas": pandas_operations}


def data_path(rows):
    return pathlib.Path(__file__).parent / "data" / f"text_{rows}_{SEED}.pickle"


def run_worker(engine, operation_name, rows, repeat):
    if engine in PINNED or engine == "pelto today":
        pin_to_one_core()
    with open(data_path(rows), "rb") as stored:
        data = pickle.load(stored)
    row_count, operations = BUILDERS.get(engine, polars_operations)(data)
    operation = operations[operation_name]
    del data, operations
    best, peak_mib, rows_out = best_time_and_peak(operation, repeat, row_count)
    print(json.dumps({"seconds": best, "peak_mib": peak_mib, "rows": rows_out}))


def main():
    args = operation_arguments(__doc__.splitlines()[0], 5, "methods")
    if args.worker:
        run_worker(args.worker, args.operation, args.rows, args.repeat)
        return
    store_once(data_path(args.rows), lambda: generate(args.rows))
    names = [name for name in OPERATIONS if args.only is None or args.only in name]
    engines = {**ENGINES, "pelto today": {}}
    figures = {}
    for engine, env in engines.items():
        chosen = names if engine != "pelto today" else [n for n in names if n.endswith("code")
                                                        and n.split()[0] in ("lower", "upper")]
        figures[engine] = {name: operation_figures(__file__, engine, name, args, env)
                           for name in chosen}
    peers = [engine for engine in ENGINES if engine != "pelto"]
    print(f"{args.rows} rows, best of {args.repeat}; ratio = peer time / pelto time "
          "(above 1: pelto faster)")
    print(f"{'method':22} {'pelto ms':>9}" + "".join(f" {p + ' ms':>17} {'ratio':>6}"
                                                     for p in peers + ["pelto today"]))
    for name, ours in figures["pelto"].items():
        line = f"{name:22} {ours['seconds'] * 1e3:9.1f}"
        for peer in peers + ["pelto today"]:
            theirs = figures[peer].get(name)
            line += (f" {theirs['seconds'] * 1e3:17.1f} {theirs['seconds'] / ours['seconds']:6.2f}"
                     if theirs else f" {'':17} {'':6}")
        print(line)
    write_results("text", {"rows": args.rows, "repeat": args.repeat,
                           "engines": list(engines), "operations": names, "figures": figures})


if __name__ == "__main__":
    main()
