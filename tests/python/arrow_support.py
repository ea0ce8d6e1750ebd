"""Frames of every type for the Arrow tests, and a comparison that tells NaN, -0.0 and null
apart."""
import math

import _pelto_cpp

NAN = float("nan")


def every_type_frame():
    return _pelto_cpp.Frame.from_dict(
        {
            "i": [1, None, -(2**63), 2**63 - 1],
            "f": [NAN, -0.0, None, 1.5],
            "b": [True, None, False, True],
            "s": ["hé", None, "", "日本"],
            "n": [None, None, None, None],
            "ñame ✓": [0, 1, 2, 3],
        },
        {"n": _pelto_cpp.NULL_TYPE},
    )


def snapshot(frame):
    """Names, types and cells of a frame, with floats as (is NaN, sign, value) triples."""
    def cell(value):
        if isinstance(value, float):
            return ("float", math.isnan(value), math.copysign(1.0, value), 0.0 if math.isnan(value) else value)
        return value

    columns = []
    for i in range(frame.num_cols()):
        column = frame.column_by_index(i)
        columns.append((column.name(), column.dtype(), [cell(v) for v in column.to_python_list()]))
    return columns
