"""pelto: clean messy CSV files fast.

The frames, the reader and the seven transforms live in the native module `_pelto_cpp`; this
package adds what users need around them.
"""
from pelto.arrow import ArrowFrame, from_arrow, to_arrow
from pelto.csv_output import write_csv
from pelto.interchange import read_parquet, to_pandas, to_polars, write_parquet
from pelto.preview import Preview, preview
from pelto.reading import Schema, read_csv, scan_schema

__all__ = [
    "ArrowFrame",
    "Preview",
    "Schema",
    "from_arrow",
    "preview",
    "read_csv",
    "read_parquet",
    "scan_schema",
    "to_arrow",
    "to_pandas",
    "to_polars",
    "write_csv",
    "write_parquet",
]
