"""Building frames cell by cell and reading them back exactly, for the cleaning tests."""
import math

import _pelto_cpp as pelto


def make_frame(*columns):
    """Frame from (name, dtype, cells) triples; columns may differ in length."""
    frame = pelto.Frame()
    for name, dtype, cells in columns:
        column = pelto.Column(name, dtype)
        for cell in cells:
            column.push_back(cell)
        frame.add_column(column)
    return frame


def cell_key(value):
    """A comparable form of a cell that tells NaNs of one sign alike and 0.0 from -0.0."""
    if isinstance(value, float):
        if math.isnan(value):
            return ("nan", math.copysign(1.0, value))
        return ("float", value, math.copysign(1.0, value))
    return (type(value).__name__, value)


def snapshot(frame):
    """Names, types, null masks, cells and, for numbers, the stored slots of every column."""
    result = []
    for i in range(frame.num_cols()):
        column = frame.column_by_index(i)
        entry = [column.name(), column.dtype(), [column.is_null(r) for r in range(column.size())],
                 [cell_key(column.at(r)) for r in range(column.size())]]
        if column.dtype() == pelto.INT64:
            entry.append(column.to_numpy_int().tolist())
        elif column.dtype() == pelto.FLOAT64:
            entry.append(column.to_numpy_float().tobytes())
        result.append(entry)
    return result


def column_cells(frame, name):
    column = frame.column_by_name(name)
    return [column.at(r) for r in range(column.size())]
