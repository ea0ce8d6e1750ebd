"""Dates and timestamps as a Table stores them: int64 days, or microseconds, since 1970-01-01
(UTC for a column that had offsets), turned into Python and NumPy values and back."""
from __future__ import annotations

import datetime as dt
import re
from typing import TYPE_CHECKING, Any

if TYPE_CHECKING:
    import numpy as np

DATE = "date"
TIMESTAMP = "timestamp"
TIMESTAMP_UTC = "timestamp[UTC]"
KINDS = (DATE, TIMESTAMP, TIMESTAMP_UTC)

_EPOCH_DAY = dt.date(1970, 1, 1)
_EPOCH = dt.datetime(1970, 1, 1)
_EPOCH_UTC = dt.datetime(1970, 1, 1, tzinfo=dt.timezone.utc)
_MICROSECOND = dt.timedelta(microseconds=1)

#: The NumPy unit of each kind's storage, for zero-copy views.
NUMPY_UNITS = {DATE: "datetime64[D]", TIMESTAMP: "datetime64[us]", TIMESTAMP_UTC: "datetime64[us]"}


_OFFSET = re.compile(r"([+-])(\d\d):?(\d\d)?")


def offset_minutes(zone: object) -> int:
    """"UTC" (or "Z") as 0, an offset "+02:00", "-0530" or "+02" as its minutes east of UTC."""
    if not isinstance(zone, str):
        raise TypeError(f"assume_timezone takes 'UTC' or an offset such as '+02:00', not "
                        f"{type(zone).__name__}")
    if zone.upper() in ("UTC", "Z"):
        return 0
    match = _OFFSET.fullmatch(zone)
    if match is None or int(match[2]) > 23 or int(match[3] or 0) > 59:
        raise ValueError(f"assume_timezone must be 'UTC' or an offset such as '+02:00', not "
                         f"{zone!r}")
    total = int(match[2]) * 60 + int(match[3] or 0)
    return -total if match[1] == "-" else total


def type_name(kind: str) -> str:
    """The name `Table.dtypes` gives a logical kind: a UTC timestamp is still a timestamp."""
    return TIMESTAMP if kind == TIMESTAMP_UTC else kind


def from_storage(kind: str, value: int | None) -> Any:
    """The Python value of one stored cell: a date, or a datetime (aware for UTC columns)."""
    if value is None:
        return None
    if kind == DATE:
        return _EPOCH_DAY + dt.timedelta(days=value)
    epoch = _EPOCH_UTC if kind == TIMESTAMP_UTC else _EPOCH
    return epoch + value * _MICROSECOND


def fits(kind: str, value: object) -> bool:
    """Whether a Python value can stand in a column of this kind (a datetime is no date here:
    it would lose its time)."""
    if kind == DATE:
        return isinstance(value, dt.date) and not isinstance(value, dt.datetime)
    return isinstance(value, dt.datetime)


def to_storage(kind: str, value: Any) -> Any:
    """The stored number of a date or datetime; other values pass through unchanged, so the
    transform that receives them names the column in its error. A naive datetime in a UTC
    column is taken as UTC, as parsing takes a cell without an offset there."""
    if not fits(kind, value):
        return value
    if kind == DATE:
        return (value - _EPOCH_DAY).days
    if value.tzinfo is not None:
        value = value.astimezone(dt.timezone.utc).replace(tzinfo=None)
    return (value - _EPOCH) // _MICROSECOND


def to_numpy(kind: str, days_or_micros: np.ndarray, nulls: np.ndarray | None) -> np.ndarray:
    """The stored numbers as NumPy datetimes; a view when there is no null, else a copy with
    NaT in the null cells."""
    values = days_or_micros.view(NUMPY_UNITS[kind])
    if nulls is None:
        return values
    import numpy as np

    values = values.copy()
    values[nulls] = np.datetime64("NaT")
    return values
