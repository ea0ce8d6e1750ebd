import os
import pathlib

import _pelto_cpp

# The sanitizer run puts its own build first on the path; make sure that is what was loaded.
expected_dir = os.environ.get("PELTO_EXPECT_MODULE_DIR")
if expected_dir:
    loaded = pathlib.Path(_pelto_cpp.__file__).resolve().parent
    assert loaded == pathlib.Path(expected_dir).resolve(), f"loaded {_pelto_cpp.__file__}"
