"""Helpers shared by the column and export tests."""
from _pelto_cpp import Column


def column_of(dtype, *values, name="c"):
    """A column of `dtype` holding `values`, each appended with push_back."""
    column = Column(name, dtype)
    for value in values:
        column.push_back(value)
    return column
