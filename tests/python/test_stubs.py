"""The checked-in type stub matches the built module, ships with it, and types the examples."""
import importlib.metadata
import os
import pathlib
import subprocess
import sys

ROOT = pathlib.Path(__file__).resolve().parents[2]
STUB = ROOT / "stubs" / "_pelto_cpp.pyi"
REGENERATE = "pybind11-stubgen --exit-code -o stubs _pelto_cpp"


def run(command, cwd, env=None):
    return subprocess.run([sys.executable, "-m", *command], cwd=cwd, env=env,
                          capture_output=True, text=True)


def test_checked_in_stub_is_what_the_generator_writes(tmp_path):
    # The generator imports the module the tests run against (the same path and environment).
    done = run(["pybind11_stubgen", "--exit-code", "-o", str(tmp_path), "_pelto_cpp"], ROOT)
    assert done.returncode == 0, done.stdout + done.stderr
    generated = (tmp_path / "_pelto_cpp.pyi").read_text(encoding="utf-8")
    assert generated == STUB.read_text(encoding="utf-8"), (
        f"stubs/_pelto_cpp.pyi is stale: regenerate it with `{REGENERATE}`")


def test_installed_stubs_are_the_checked_in_one():
    files = {str(f): f for f in importlib.metadata.files("pelto-cpp")}
    expected = STUB.read_bytes()
    for installed in ("_pelto_cpp.pyi", "_pelto_cpp-stubs/__init__.pyi"):
        assert installed in files, f"{installed} is not installed"
        assert files[installed].locate().read_bytes() == expected, installed


def test_mypy_strict_accepts_the_examples_with_the_installed_stubs(tmp_path):
    # mypy reads the stubs, it never loads the module: no sanitizer runtime in its process.
    env = {k: v for k, v in os.environ.items() if k not in ("LD_PRELOAD", "PYTHONMALLOC")}
    done = run(["mypy", "--strict", "--no-incremental", "--cache-dir", str(tmp_path), "examples"],
               ROOT, env)
    assert done.returncode == 0, done.stdout + done.stderr
