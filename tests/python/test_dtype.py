import pickle

import _pelto_cpp as pelto
from _pelto_cpp import DType


def test_module_attributes():
    assert pelto.__doc__ == "pelto C++ backend"
    for member in ("STRING", "INT64", "FLOAT64", "BOOL", "NULL_TYPE"):
        assert getattr(pelto, member) is getattr(DType, member)


def test_dtype_is_a_strict_enumeration():
    assert [int(m) for m in (DType.STRING, DType.INT64, DType.FLOAT64, DType.BOOL, DType.NULL_TYPE)] == [0, 1, 2, 3, 4]
    assert DType.INT64 != 1 and not (DType.INT64 == 1)
    assert DType(1) == DType.INT64 and DType.INT64.name == "INT64" and DType.INT64.value == 1
    assert pickle.loads(pickle.dumps(DType.BOOL)) == DType.BOOL
    assert len({DType.INT64, DType(1)}) == 1
