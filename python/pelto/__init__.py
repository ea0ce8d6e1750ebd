"""pelto: clean messy CSV files fast.

`Table` is what users hold: `read_csv`, `read_parquet`, `Table.from_dict` and
`Table.from_arrow` make one, and its methods clean it. The frames, the reader and the
transforms beneath live in the native module `_pelto_cpp`.
"""
from pelto.arrow import ArrowFrame, from_arrow, to_arrow
from pelto.csv_output import write_csv
from pelto.errors import CsvError, ReadWarning
from pelto.expressions import Expr, col, lit
from pelto.interchange import read_parquet, to_pandas, to_polars, write_parquet
from pelto.preview import Preview, preview
from pelto.reading import Schema, read_csv, scan_schema
from pelto.table import Table, concat

__all__ = [
    "ArrowFrame",
    "CsvError",
    "Expr",
    "Preview",
    "ReadWarning",
    "Schema",
    "Table",
    "col",
    "concat",
    "from_arrow",
    "lit",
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
