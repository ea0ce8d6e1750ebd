# Dask, distributed and pandas ship without type information for these calls.
# mypy: disable-error-code="no-untyped-call,import-untyped"
"""Clean a directory of daily CSV exports on a local two-worker Dask cluster and write Parquet.

The exports repeat customers across days, pad and mix the case of names, leave plans blank and
hold notes with quoted line ends. pelto reads and cleans every partition; Dask schedules them,
shuffles for the cross-file duplicate drop, shows its progress bar and writes the Parquet files.
"""
import logging
import pathlib
import random
import shutil
import tempfile

import _pelto_cpp
import distributed
import pandas as pd

import pelto.dask as pdask

DAYS = 12
ROWS_PER_DAY = 20_000
NAMES = ["ann lee", " BOB STONE", "carl  ", "Dana White", "eve", "FRANK o'neil"]
PLANS = ["basic", "PRO", "", "Team"]


def write_exports(directory: pathlib.Path) -> None:
    rng = random.Random(13)
    for day in range(DAYS):
        lines = ["customer_id,name,plan,fee,note"]
        for _ in range(ROWS_PER_DAY):
            customer = rng.randrange(60_000)  # the same customers show up on other days
            note = '"called twice,\nthen paid"' if customer % 7 == 0 else "ok"
            lines.append(f"{customer},{NAMES[customer % len(NAMES)]},"
                         f"{PLANS[customer % len(PLANS)]},{customer % 50}.5,{note}")
        (directory / f"export-{day:02}.csv").write_text("\n".join(lines) + "\n")


STEPS: list[pdask.Step] = [
    (_pelto_cpp.strip_whitespace, {}),
    (_pelto_cpp.normalize_case, {"subset": ["name"], "case_type": "title"}),
    (_pelto_cpp.normalize_case, {"subset": ["plan"], "case_type": "lower"}),
    (_pelto_cpp.fill_nulls, {"value": "basic", "subset": ["plan"]}),
]


def main() -> None:
    # Dask's shuffle logs every start and end as a warning; the progress bar says enough.
    logging.getLogger("distributed.shuffle").setLevel(logging.ERROR)
    work = pathlib.Path(tempfile.mkdtemp(prefix="pelto-dask-demo-"))
    try:
        exports, output = work / "exports", work / "clean.parquet"
        exports.mkdir()
        write_exports(exports)
        print(f"{DAYS} exports of {ROWS_PER_DAY} rows in {exports}")
        with distributed.LocalCluster(n_workers=2, threads_per_worker=1,
                                      dashboard_address=None) as cluster, \
                distributed.Client(cluster) as client:
            frame = pdask.read_csv(str(exports / "*.csv"), blocksize=256 * 1024)
            print(f"{frame.npartitions} partitions; columns and folded types:")
            print(frame.dtypes.to_string())
            cleaned = pdask.drop_duplicates(pdask.clean(frame, STEPS), subset=["customer_id"])
            job = client.compute(cleaned.to_parquet(output, compute=False))
            distributed.progress(job)
            job.result()
        written = pd.read_parquet(output)
        print(f"\n\nwrote {len(written)} distinct customers to {output.name}; first rows:")
        print(written.head(6).to_string(index=False))
    finally:
        shutil.rmtree(work)


if __name__ == "__main__":
    main()
