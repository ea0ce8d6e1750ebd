"""Ctrl-C during building a table from Python values or Arrow, and during an export: the call
stops with KeyboardInterrupt, and only the call it was meant for stops."""
import threading

import pyarrow as pa
import pytest

import _pelto_cpp
import pelto
from pelto import _native
from test_read_input import _interrupt_soon, _stop_interrupts

ROWS = 1_000_000


@pytest.fixture(scope="module")
def arrow_table():
    return pa.table({"s": pa.array([f"text {i % 977}" for i in range(ROWS)]),
                     "n": pa.array(range(ROWS))})


def _interrupted(call, times=200):
    previous = _interrupt_soon()
    try:
        with pytest.raises(KeyboardInterrupt):
            for _ in range(times):
                call()
    finally:
        _stop_interrupts(previous)


def test_building_from_python_values_stops():
    values = {"s": [f"text {i}" for i in range(ROWS)], "n": list(range(ROWS))}
    hints = {"s": _pelto_cpp.STRING, "n": _pelto_cpp.INT64}  # no Python pass over the values
    _interrupted(lambda: pelto.Table.from_dict(values, hints))
    assert pelto.Table.from_dict(values, hints).shape == (ROWS, 2)  # the next call is whole


@pytest.mark.parametrize("call", [
    lambda t, table: pelto.Table.from_arrow(t),
    lambda t, table: pelto.Table.from_arrow(t.to_batches()[0]),  # __arrow_c_array__
    lambda t, table: pa.table(table.to_arrow_large_string()),
    lambda t, table: _native.TableData.from_arrow(t, True),
    lambda t, table: pelto.arrow.from_arrow(t),
    lambda t, table: pa.table(pelto.arrow.to_arrow(table.to_frame())),
], ids=["stream", "array", "large string export", "as text", "frame import", "frame export"])
def test_arrow_import_and_export_stop(arrow_table, call):
    table = pelto.Table.from_arrow(arrow_table)._data
    _interrupted(lambda: call(arrow_table, table))
    assert pelto.Table.from_arrow(arrow_table).shape == (ROWS, 2)


def test_ctrl_c_stops_only_the_call_it_was_meant_for(arrow_table):
    # Another thread's call of the same native loops runs on while the main thread's calls are
    # interrupted; it must end whole, not be stopped by their Ctrl-C.
    table = pelto.Table.from_arrow(arrow_table)
    interrupted = threading.Event()
    failures = []
    results = []

    def other_calls():
        try:
            while not interrupted.is_set():
                results.append(table.sort(["s", "n"]).shape)
        except BaseException as failure:  # noqa: B036 - KeyboardInterrupt is the fault
            failures.append(failure)

    worker = threading.Thread(target=other_calls)
    worker.start()
    try:
        while not results and not failures:  # the other calls are under way
            worker.join(0.001)
        _interrupted(lambda: table.sort(["s", "n"]), times=2000)
    finally:
        interrupted.set()
        worker.join()
    assert failures == [] and results and set(results) == {(ROWS, 2)}
