"""pelto.dask: filter and with_columns per partition, sort and value_counts across them, each
equal to the Table method on one table of all rows."""
import pytest

dd = pytest.importorskip("dask.dataframe")

import dask  # noqa: E402
import pandas as pd  # noqa: E402

import pelto  # noqa: E402
import pelto.dask as pdask  # noqa: E402

HEADER = "id,country,amount\n"
BODIES = ["1,FI,150\n2,SE,90\n3,,80\n4,FI,300\n",
          "5,SE,120\n6,FI,\n7,NO,150\n",
          "8,FI,90\n9,,150\n10,SE,40\n"]


@pytest.fixture
def files(tmp_path):
    paths = []
    for number, body in enumerate(BODIES):
        path = tmp_path / f"part{number}.csv"
        path.write_text(HEADER + body)
        paths.append(str(path))
    whole = tmp_path / "whole.csv"
    whole.write_text(HEADER + "".join(BODIES))
    return paths, pelto.read_csv(whole)


@pytest.fixture(autouse=True)
def synchronous():
    with dask.config.set(scheduler="synchronous"):
        yield


def same(ddf, table):
    pd.testing.assert_frame_equal(ddf.compute().reset_index(drop=True), table.to_pandas(),
                                  check_dtype=False)


def test_filter_and_with_columns_per_partition(files):
    paths, whole = files
    steps = [("filter", {"condition": "amount > 100 or country is null"}),
             ("with_columns", {"double": pelto.col("amount") * 2})]
    result = pdask.clean(pdask.read_csv(paths, blocksize=20), steps)
    expected = whole.filter("amount > 100 or country is null").with_columns(
        double=pelto.col("amount") * 2)
    same(result, expected)


@pytest.mark.parametrize("by, descending", [("amount", False), (["country", "id"], [True, False])])
def test_sort_across_partitions(files, by, descending):
    paths, whole = files
    ddf = pdask.read_csv(paths, blocksize=20)
    same(pdask.sort(ddf, by, descending=descending), whole.sort(by, descending=descending))


@pytest.mark.parametrize("column", ["country", "amount"])
def test_value_counts_across_partitions(files, column):
    paths, whole = files
    ddf = pdask.read_csv(paths, blocksize=20)
    assert ddf.npartitions > 3
    same(pdask.value_counts(ddf, column), whole.value_counts(column))


@pytest.mark.parametrize("step", ["sort", ("value_counts", {"column": "country"})])
def test_a_whole_table_step_is_refused_per_partition(files, step):
    paths, _ = files
    with pytest.raises(ValueError, match="needs every row at once; use pelto.dask"):
        pdask.clean(pdask.read_csv(paths), [step])
