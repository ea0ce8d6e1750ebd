"""The counts behind the report of `pelto clean`: cells a step changed, nulls as written."""
import math

import _pelto_cpp as core
import pytest

from pelto import _native


@pytest.mark.parametrize("before, after, counts", [
    ([1, 2, None], [1, 2, None], (0, 0)),
    ([1, 2, None], [1, 3, 4], (2, 0)),           # a value rewritten, a null filled
    (["a", "b"], ["a", None], (0, 1)),            # a value made null
    ([0.0, math.nan], [-0.0, math.nan], (1, 0)),  # -0.0 is written differently; NaN is NaN
    (["1", "x", None], [1, None, None], (1, 1)),  # converted: every kept value counts
    ([True, None], [True, False], (1, 0)),
])
def test_cell_changes(before, after, counts):
    frames = [core.Frame.from_dict({"c": values, "same": [0] * len(values)})
              for values in (before, after)]
    assert _native.cell_changes(*frames) == counts


def test_cell_changes_refuses_frames_of_another_shape():
    with pytest.raises(ValueError):
        _native.cell_changes(core.Frame.from_dict({"a": [1]}), core.Frame.from_dict({"a": [1, 2]}))


def test_written_null_counts():
    frame = core.strip_whitespace(core.Frame.from_dict({"t": ["  ", None, "x"], "n": [None, 1, 2]}))
    assert _native.written_null_counts(frame, True) == [2, 1]
    assert _native.written_null_counts(frame, False) == [1, 1]


def test_operations_hand_back_their_own_failure_counts():
    # A blank cell becomes a null without failing; only "abc" failed to read.
    from pelto import Table, _operations

    table = Table.from_dict({"n": ["12", "\v", "abc"]})
    cast, failed = _operations.run(table, "cast", {"mapping": {"n": "int64"}, "errors": "null"})
    assert cast.to_list("n") == [12, None, None] and failed == 1
    assert _operations.run(table, "strip", {})[1] == 0
    with pytest.raises(ValueError, match="'head' is not a cleaning operation"):
        _operations.run(table, "head", {})
    assert all(callable(getattr(Table, op)) for op in _operations.OPERATIONS)
