import os
import pathlib

import _pelto_cpp

# The sanitizer run puts its own build first on the path; make sure that is what was loaded.
expected_dir = os.environ.get("PELTO_EXPECT_MODULE_DIR")
if expected_dir:
    import pelto._native

    for module, parent in ((_pelto_cpp, ""), (pelto._native, "pelto")):
        loaded = pathlib.Path(module.__file__).resolve().parent
        assert loaded == pathlib.Path(expected_dir, parent).resolve(), f"loaded {module.__file__}"


def pytest_configure(config):
    # In the processes the tests start (the command), LeakSanitizer's exit check crashes on a
    # thread-local block it misreads under this C library, after a reading error; those
    # processes skip thread-local storage, which only reports more (lsan.supp names the C
    # library's own). The processes that run the tests keep the full check: a controller that
    # starts test workers sets nothing, as they would inherit it.
    starts_workers = config.getoption("numprocesses", None) and not hasattr(config, "workerinput")
    if "LSAN_OPTIONS" in os.environ and not starts_workers:
        os.environ["LSAN_OPTIONS"] += ":use_tls=0"
