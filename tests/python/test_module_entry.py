import pathlib
import shutil
import subprocess
import sys

import pytest

import _pelto_cpp

# Real interpreters only (pyenv shims refuse versions that are not selected).
OTHER_PYTHONS = [
    path
    for version in ("3.12", "3.13", "3.10")
    for path in [pathlib.Path(f"/usr/bin/python{version}")]
    + sorted(pathlib.Path.home().glob(f".pyenv/versions/{version}*/bin/python{version}"))
    if path.is_file()
]


@pytest.mark.skipif(not OTHER_PYTHONS, reason="no interpreter other than 3.11 on this machine")
def test_import_is_refused_by_another_interpreter(tmp_path):
    # A plain .so name is importable by any version, so the module's own check must refuse it.
    shutil.copy(_pelto_cpp.__file__, tmp_path / "_pelto_cpp.so")
    other = str(OTHER_PYTHONS[0])
    result = subprocess.run(
        [other, "-c", "import _pelto_cpp"], cwd=tmp_path, capture_output=True, text=True, timeout=60
    )
    version = subprocess.run(
        [other, "-c", "import sys; print(sys.version)"], capture_output=True, text=True
    ).stdout.strip()
    assert result.returncode != 0
    assert (
        "ImportError: Python version mismatch: module was compiled for Python 3.11, "
        f"but the interpreter version is incompatible: {version}."
    ) in result.stderr


def test_running_interpreter_is_the_one_built_for():
    assert sys.version_info[:2] == (3, 11)
