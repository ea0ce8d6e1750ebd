"""The package's TableData (text as 16-byte views over shared blocks) against the module's
Frame (one std::string per cell) on one text column of --rows rows.

- filter 50% (a fixed random mask), take (a fixed random permutation) and head 10, for texts
  of 2-3, 6-12 and 20-30 bytes; pelto._native has no positional take for frames, so take is
  measured for TableData alone;
- memory: each layout's own count of the bytes it holds, and the resident memory the
  conversion adds;
- export of the text column to pyarrow (pyarrow.table) at --rows rows and at 10 rows.

Each layout and operation runs in a fresh process pinned to one core.

With --text, the text methods instead, on bench_text.py's 1 M rows of realistic text (ASCII
codes, names with accents and in other scripts, padded, 5% nulls): TableData's methods
against the Table's (the module's frames, as `pelto.Table` runs them today), pandas' str
methods and polars, pinned to one core, polars at its default threads beside them, and for
ASCII lower and upper the module's byte-wise normalize_case.

    python bench/bench_table_data.py [--rows N] [--repeat R]
    python bench/bench_table_data.py --text [--rows N] [--repeat R]

With --values, the value operations instead (VALUE_OPERATIONS): TableData's methods against
the Frame-based functions the Table calls today, on a table of formatted numbers, integer
texts, ISO dates, 6-12 byte names and day counts, each with 10% nulls.

    python bench/bench_table_data.py --values [--rows N] [--repeat R]
"""
import argparse
import os
import random

from measure import best_time_and_peak, pin_to_one_core, worker_figures
from results import write_results

WIDTHS = {"2-3": (2, 3), "6-12": (6, 12), "20-30": (20, 30)}
OPERATIONS = ["filter 50%", "take", "head 10", "export to pyarrow"]
LAYOUTS = ["TableData", "Frame"]


def texts(rows, width):
    low, high = WIDTHS[width]
    chooser = random.Random(17)
    alphabet = "abcdefghijklmnopqrstuvwxyz0123456789"
    return ["".join(chooser.choices(alphabet, k=chooser.randint(low, high))) for _ in range(rows)]


def prepare(layout, operation, rows, width):
    import _pelto_cpp
    import numpy as np
    import pyarrow as pa

    import pelto._native as native
    from pelto._native import TableData

    frame = _pelto_cpp.Frame.from_dict({"t": texts(rows, width)})
    chooser = np.random.default_rng(5)
    mask = chooser.random(rows) < 0.5
    order = chooser.permutation(rows)
    if layout == "Frame":
        calls = {
            "filter 50%": lambda: native.filter_rows(frame, mask),
            "take": None,
            "head 10": lambda: native.take_range(frame, 0, 10),
            "export to pyarrow": lambda: pa.table(_FrameExport(native, frame)),
        }
        return calls[operation], frame.memory_usage()
    table = TableData.from_frame(frame)
    del frame
    calls = {
        "filter 50%": lambda: table.filter(mask),
        "take": lambda: table.take(order),
        "head 10": lambda: table.head(10),
        "export to pyarrow": lambda: pa.table(table),
    }
    return calls[operation], table.memory_usage()


class _FrameExport:
    def __init__(self, native, frame):
        self.native, self.frame = native, frame

    def __arrow_c_stream__(self, requested_schema=None):
        return self.native.export_stream(self.frame)


def table_data_operations(data):
    import _pelto_cpp

    from bench_text import EXTRACT, REGEX
    from pelto._native import TableData

    table = TableData.from_frame(_pelto_cpp.Frame.from_dict(data))
    return lambda result: len(result), {
        "lower name": lambda: table.lower(["name"]),
        "upper name": lambda: table.upper(["name"]),
        "strip name": lambda: table.strip(["name"]),
        "lower code": lambda: table.lower(["code"]),
        "upper code": lambda: table.upper(["code"]),
        "replace literal name": lambda: table.replace_text(["name"], ", ", " "),
        "replace regex code": lambda: table.replace_text(["code"], REGEX, "#", True),
        "extract code": lambda: table.extract("code", EXTRACT),
    }


def text_engines():
    import bench_text

    return {"TableData": table_data_operations, "Table (Frame)": bench_text.pelto_operations,
            "pandas": bench_text.pandas_operations,
            "polars 1 thread": bench_text.polars_operations,
            "polars": bench_text.polars_operations,
            "module normalize_case": bench_text.pelto_today_operations}


TEXT_ENV = {"polars 1 thread": {"POLARS_MAX_THREADS": "1"}}


def text_worker(engine, operation, rows, repeat):
    import pickle

    import bench_text

    if engine != "polars":
        pin_to_one_core()
    with open(bench_text.data_path(rows), "rb") as stored:
        data = pickle.load(stored)
    count, operations = text_engines()[engine](data)
    call = operations[operation]
    del data, operations
    seconds, peak, rows_out = best_time_and_peak(call, repeat, count)
    return {"seconds": seconds, "peak_mib": peak, "rows": rows_out}


def text_main(args):
    import bench_text

    from measure import store_once

    store_once(bench_text.data_path(args.rows), lambda: bench_text.generate(args.rows))
    engines = list(text_engines())
    figures = {}
    print(f"{args.rows} rows, best of {args.repeat}; ratio = engine time / TableData time")
    print(f"{'method':22}" + "".join(f" {engine[:16]:>16} {'ratio':>6}" for engine in engines))
    for operation in bench_text.OPERATIONS:
        row = {}
        for engine in engines:
            if engine == "module normalize_case" and not operation.endswith(("lower code",
                                                                            "upper code")):
                continue
            row[engine] = worker_figures(__file__, [engine, operation, "--text",
                                                    "--rows", str(args.rows),
                                                    "--repeat", str(args.repeat)],
                                         f"{engine} {operation}", TEXT_ENV.get(engine))
        figures[operation] = row
        ours = row["TableData"]["seconds"]
        print(f"{operation:22}" + "".join(
            f" {row[e]['seconds'] * 1e3:16.1f} {row[e]['seconds'] / ours:6.2f}" if e in row
            else f" {'':16} {'':6}" for e in engines))
    write_results("table_data_text", {"rows": args.rows, "repeat": args.repeat,
                                      "engines": engines, "figures": figures})


def worker(layout, operation, rows, width, repeat):
    pin_to_one_core()
    call, held = prepare(layout, operation, rows, width)
    if call is None:
        return {"seconds": None, "held_mib": held / 2**20}
    seconds, peak, _ = best_time_and_peak(call, repeat)
    return {"seconds": seconds, "peak_mib": peak, "held_mib": held / 2**20}


# ---------------------------------------------------------------------------------------------
# Value operations: TableData's methods against today's Frame path.

VALUE_OPERATIONS = ["parse_numbers", "cast to int64", "parse_dates", "format_temporal",
                    "drop_nulls", "fill_nulls", "replace_values"]


def value_frame(rows):
    import _pelto_cpp

    chooser = random.Random(23)

    def maybe(make):
        return [None if chooser.random() < 0.1 else make() for _ in range(rows)]
    return _pelto_cpp.Frame.from_dict({
        "amount": maybe(lambda: f"{chooser.randint(0, 9_999_999):,}.{chooser.randint(0, 99):02}"),
        "count": maybe(lambda: str(chooser.randint(-99_999, 99_999))),
        "when": maybe(lambda: f"20{chooser.randint(10, 29)}-{chooser.randint(1, 12):02}-"
                              f"{chooser.randint(1, 28):02}"),
        "name": maybe(lambda: "".join(chooser.choices("abcdefghij", k=chooser.randint(6, 12)))),
        "day": maybe(lambda: chooser.randint(0, 20_000)),
    })


def value_calls(layout, frame):
    import _pelto_cpp

    import pelto._native as native
    from pelto._native import TableData

    kinds = [None, None, None, None, "date"]
    swaps = {"abcdef": "x", None: "none"}
    if layout == "Frame":
        return {
            "parse_numbers": lambda: native.parse_numbers(frame, ["amount"], ",", ".", True),
            "cast to int64": lambda: native.cast_strict(frame, {"count": "int64"}, True),
            "parse_dates": lambda: native.parse_dates(frame, ["when"], None, True),
            "format_temporal": lambda: native.format_temporal(frame, kinds),
            "drop_nulls": lambda: _pelto_cpp.drop_nulls(frame, None),
            "fill_nulls": lambda: _pelto_cpp.fill_nulls(frame, "x", ["name"]),
            "replace_values": lambda: native.replace_values(frame, ["name"], swaps),
        }
    table = TableData.from_frame(frame, kinds)
    return {
        "parse_numbers": lambda: table.parse_numbers(["amount"], ",", ".", True),
        "cast to int64": lambda: table.cast_strict({"count": "int64"}, True),
        "parse_dates": lambda: table.parse_dates(["when"], None, True),
        "format_temporal": lambda: table.format_temporal(kinds),
        "drop_nulls": lambda: table.drop_nulls(None),
        "fill_nulls": lambda: table.fill_nulls({"name": "x"}),
        "replace_values": lambda: table.replace_values(["name"], swaps),
    }


def value_worker(layout, operation, rows, repeat):
    pin_to_one_core()
    call = value_calls(layout, value_frame(rows))[operation]
    seconds, peak, _ = best_time_and_peak(call, repeat)
    return {"seconds": seconds, "peak_mib": peak}


def main_values(args):
    figures = {}
    print(f"{'operation':>16} {'TableData ms':>13} {'Frame ms':>9} {'Frame / TableData':>18}")
    for operation in VALUE_OPERATIONS:
        row = {layout: worker_figures(__file__, [layout, operation, str(args.rows), "-",
                                                 "--repeat", str(args.repeat)],
                                      f"{layout} {operation}")
               for layout in LAYOUTS}
        figures[operation] = row
        td, fr = row["TableData"]["seconds"], row["Frame"]["seconds"]
        print(f"{operation:>16} {td * 1e3:13.2f} {fr * 1e3:9.2f} {fr / td:17.2f}x")
    write_results("table_data_values", {"rows": args.rows, "figures": figures})


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--rows", type=int, default=1_000_000)
    parser.add_argument("--repeat", type=int, default=5)
    parser.add_argument("--worker", nargs="+")
    parser.add_argument("--text", action="store_true", help="the text methods instead")
    parser.add_argument("--values", action="store_true", help="the value operations instead")
    args = parser.parse_args()
    if args.worker and args.text:
        import json

        print(json.dumps(text_worker(*args.worker, args.rows, args.repeat)))
        return
    if args.text:
        text_main(args)
        return
    if args.values and not args.worker:
        main_values(args)
        return
    if args.worker:
        import json

        layout, operation, rows, width = args.worker
        if operation in VALUE_OPERATIONS:
            print(json.dumps(value_worker(layout, operation, int(rows), args.repeat)))
        else:
            print(json.dumps(worker(layout, operation, int(rows), width, args.repeat)))
        return
    figures = {}
    print(f"{'texts':>6} {'operation':>18} {'TableData ms':>13} {'Frame ms':>9} {'ratio':>6}"
          f" {'held MiB TD/Frame':>18}")
    for width in WIDTHS:
        for operation in OPERATIONS:
            row = {}
            for layout in LAYOUTS:
                row[layout] = worker_figures(__file__, [layout, operation, str(args.rows), width,
                                                        "--repeat", str(args.repeat)],
                                             f"{layout} {operation}")
            figures[f"{width} {operation}"] = row
            td, fr = row["TableData"]["seconds"], row["Frame"]["seconds"]
            ratio = f"{fr / td:.2f}x" if fr and td else "-"
            print(f"{width:>6} {operation:>18} {td * 1e3:13.2f} "
                  f"{fr * 1e3 if fr else float('nan'):9.2f} {ratio:>6} "
                  f"{row['TableData']['held_mib']:8.1f}/{row['Frame']['held_mib']:.1f}")
    for rows in (10, args.rows):
        result = worker_figures(__file__, ["TableData", "export to pyarrow", str(rows), "20-30",
                                           "--repeat", str(args.repeat)], "export")
        figures[f"export {rows} rows"] = result
        print(f"export of {rows:>9} rows of 20-30 byte texts to pyarrow: "
              f"{result['seconds'] * 1e3:.3f} ms")
    write_results("table_data", {"rows": args.rows, "figures": figures})


if __name__ == "__main__":
    main()
