"""The checked-in type stub matches the built module, ships with it, and types the examples."""
import importlib.metadata
import os
import pathlib
import subprocess
import sys

import pybind11_stubgen

ROOT = pathlib.Path(__file__).resolve().parents[2]
STUB = ROOT / "stubs" / "_pelto_cpp.pyi"


def test_checked_in_stub_is_what_the_generator_writes(tmp_path):
    # In this process, so the generator inspects the very module the tests run against.
    pybind11_stubgen.main(["--exit-code", "-o", str(tmp_path), "_pelto_cpp"])
    generated = (tmp_path / "_pelto_cpp.pyi").read_text(encoding="utf-8")
    assert generated == STUB.read_text(encoding="utf-8"), (
        "stubs/_pelto_cpp.pyi is stale: regenerate it with `make stubs`")


def test_installed_stubs_are_the_checked_in_one():
    files = {str(f): f for f in importlib.metadata.files("pelto-cpp")}
    expected = STUB.read_bytes()
    for installed in ("_pelto_cpp.pyi", "_pelto_cpp-stubs/__init__.pyi"):
        assert installed in files, f"{installed} is not installed"
        assert files[installed].locate().read_bytes() == expected, installed


def test_mypy_strict_accepts_the_examples_with_the_installed_stubs(tmp_path):
    # mypy reads the stubs, it never loads the module: no sanitizer runtime in its process.
    env = {k: v for k, v in os.environ.items() if k not in ("LD_PRELOAD", "PYTHONMALLOC")}
    command = [sys.executable, "-m", "mypy", "--strict", "--no-incremental", "--cache-dir",
               str(tmp_path), "examples"]
    done = subprocess.run(command, cwd=ROOT, env=env, capture_output=True, text=True)
    assert done.returncode == 0, done.stdout + done.stderr


PACKAGE_STUB = ROOT / "python" / "pelto" / "_native.pyi"


def test_checked_in_package_stub_is_what_the_generator_writes(tmp_path):
    pybind11_stubgen.main(["--exit-code", "-o", str(tmp_path), "pelto._native"])
    generated = (tmp_path / "pelto" / "_native.pyi").read_text(encoding="utf-8")
    assert generated == PACKAGE_STUB.read_text(encoding="utf-8"), (
        "python/pelto/_native.pyi is stale: regenerate it with `make stubs`")


def test_mypy_strict_accepts_the_installed_package(tmp_path):
    env = {k: v for k, v in os.environ.items() if k not in ("LD_PRELOAD", "PYTHONMALLOC")}
    command = [sys.executable, "-m", "mypy", "--strict", "--no-incremental", "--cache-dir",
               str(tmp_path), "-p", "pelto"]
    done = subprocess.run(command, cwd=tmp_path, env=env, capture_output=True, text=True)
    assert done.returncode == 0, done.stdout + done.stderr
