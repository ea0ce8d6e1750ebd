"""The installed pelto command on bad input: one line "pelto: error: <file>: <what>", exit 1
(usage: 2), no traceback, and no output file left behind."""
import os
import signal
import subprocess
import sys
import time
from pathlib import Path

import pytest

GOOD = b"a,b\n1,2\n3,4\n"


def pelto_command():
    script = Path(sys.executable).with_name("pelto")
    return [str(script)] if script.exists() else [sys.executable, "-m", "pelto.cli"]


def run(*args, input=None, cwd=None):
    return subprocess.run([*pelto_command(), *map(str, args)], input=input, capture_output=True,
                          cwd=cwd, timeout=120)


def files_left(directory):
    return sorted(path.name for path in directory.iterdir())


def junk():
    # The first 3 KB of a program: NUL bytes, stray quotes, no sensible records.
    return Path(sys.executable).resolve().read_bytes()[:3072]


def unwritable_folder(tmp_path):
    folder = tmp_path / "read-only"
    folder.mkdir()
    folder.chmod(0o555)
    if os.access(folder, os.W_OK):  # root writes anywhere: a file cannot hold a folder
        folder.chmod(0o755)
        folder.rmdir()
        folder.write_bytes(b"")
        return folder, "Not a directory"
    return folder, "Permission denied"


# (files to make, arguments, the message after "pelto: error: "); {tmp} is the test's folder.
FAILURES = [
    ({}, ["clean", "{tmp}/missing.csv", "-o", "{tmp}/out/x.csv"],
     "{tmp}/missing.csv: No such file or directory"),
    ({"empty.csv": b""}, ["clean", "{tmp}/empty.csv", "-o", "{tmp}/out/x.csv"],
     "{tmp}/empty.csv: the file is empty: no header, no columns"),
    ({"folder/a.csv": GOOD}, ["clean", "{tmp}/folder", "-o", "{tmp}/out/x.csv"],
     "{tmp}/folder: Is a directory"),
    ({"s.csv": GOOD}, ["clean", "{tmp}/s.csv", "-o", "{tmp}/out/x.csv", "--cast", "nosuch=int64"],
     "{tmp}/s.csv: --cast nosuch=int64: Column not found: nosuch"),
    ({"s.csv": GOOD}, ["clean", "{tmp}/s.csv", "-o", "{tmp}/out/x.csv", "--strip=a,nosuch"],
     "{tmp}/s.csv: --strip=a,nosuch: Column not found: nosuch"),
    ({"s.csv": GOOD}, ["clean", "{tmp}/s.csv", "-o", "{tmp}/out/x.csv", "--rename", "a=b"],
     "{tmp}/s.csv: --rename a=b: rename would give two columns the name 'b'"),
    ({"s.csv": GOOD}, ["clean", "{tmp}/s.csv", "-o", "{tmp}/out/missing/x.parquet"],
     "{tmp}/s.csv: Cannot write file: {tmp}/out/missing/x.parquet: No such file or directory"),
    ({"s.csv": GOOD}, ["clean", "{tmp}/s.csv", "-o", "{tmp}/out/missing/x.csv"],
     "{tmp}/s.csv: Cannot write file: {tmp}/out/missing/x.csv: No such file or directory"),
    ({"out/s.csv": GOOD}, ["clean", "{tmp}/out/s.csv", "-o", "{tmp}/out/s.csv", "--strip"],
     "{tmp}/out/s.csv: the output {tmp}/out/s.csv is the input file; write to another path"),
    ({"out/s.csv": GOOD}, ["clean", "{tmp}/out/s.csv", "-o", "{tmp}/out/"],
     "{tmp}/out/s.csv: the output {tmp}/out/s.csv is the input file; write to another path"),
    ({"s.csv": b"a,b\n1,\"2\n"}, ["head", "{tmp}/s.csv"],
     "{tmp}/s.csv, line 2: Unterminated quoted CSV record"),
    ({"s.parquet": b"PAR1 not really"}, ["clean", "{tmp}/s.parquet", "-o", "{tmp}/out/x.csv"],
     None),  # pyarrow's own words
]


@pytest.mark.parametrize("made, args, message", FAILURES,
                         ids=[" ".join(case[1][:1] + case[1][3:]) or "plain" for case in FAILURES])
def test_failures_are_one_line_and_leave_no_output(tmp_path, made, args, message):
    (tmp_path / "out").mkdir()
    for name, data in made.items():
        (tmp_path / name).parent.mkdir(exist_ok=True)
        (tmp_path / name).write_bytes(data)
    before = files_left(tmp_path / "out")
    result = run(*(arg.format(tmp=tmp_path) for arg in args))
    assert result.returncode == 1, result.stderr
    lines = result.stderr.decode().splitlines()
    assert len(lines) == 1 and lines[0].startswith("pelto: error: "), result.stderr
    if message is not None:
        assert lines[0] == "pelto: error: " + message.format(tmp=tmp_path)
    assert result.stdout == b""
    assert files_left(tmp_path / "out") == before


def test_unwritable_folder(tmp_path):
    (tmp_path / "s.csv").write_bytes(GOOD)
    folder, reason = unwritable_folder(tmp_path)
    for out in (folder / "x.csv", folder / "x.parquet", Path(f"{folder}/new/")):
        result = run("clean", tmp_path / "s.csv", "-o", out)
        assert result.returncode == 1
        lines = result.stderr.decode().splitlines()
        assert len(lines) == 1 and reason in lines[0] and str(folder) in lines[0], lines
        assert ".pelto" not in lines[0] and ".tmp" not in lines[0]
    assert folder.is_file() or files_left(folder) == []


def test_junk_never_raises(tmp_path):
    (tmp_path / "junk.csv").write_bytes(junk())
    for args in (["head"], ["schema"], ["clean", "-o", tmp_path / "out.csv"]):
        result = run(*args[:1], tmp_path / "junk.csv", *args[1:])
        assert b"Traceback" not in result.stderr
        if result.returncode == 0:
            continue
        assert result.returncode == 1
        assert result.stderr.decode("utf-8", "replace").startswith("pelto: error: ")
        assert result.stderr.count(b"\n") == 1
    assert not (tmp_path / "out.csv").exists() or run(
        "head", tmp_path / "out.csv").returncode in (0, 1)


def test_names_that_are_not_utf8_fail_at_the_read(tmp_path):
    (tmp_path / "l1.csv").write_bytes(b"Caf\xe9,x\n1,2\n")
    result = run("head", tmp_path / "l1.csv")
    assert result.returncode == 1
    assert f"{tmp_path / 'l1.csv'}, line 1: invalid UTF-8" in result.stderr.decode()
    cleaned = run("clean", tmp_path / "l1.csv", "-o", tmp_path / "out.csv", "--strip",
                  "--encoding", "latin-1")
    assert cleaned.returncode == 0, cleaned.stderr
    assert (tmp_path / "out.csv").read_bytes() == "Caf\u00e9,x\n1,2\n".encode()
    assert "nulls: Caf\u00e9 0, x 0" in cleaned.stderr.decode()


def test_usage_errors_exit_2_without_traceback(tmp_path):
    (tmp_path / "s.csv").write_bytes(GOOD)
    for args in (["clean", tmp_path / "s.csv", tmp_path / "s.csv"],
                 ["clean", tmp_path / "s.csv", "-o", "x.csv", "--cast", "a=decimal"], ["nosuch"],
                 []):
        result = run(*args)
        assert result.returncode == 2
        assert b"usage: pelto" in result.stderr and b"Traceback" not in result.stderr


def test_version_and_examples_in_help():
    version = run("--version")
    assert version.returncode == 0 and version.stdout.startswith(b"pelto ")
    for command in ("schema", "head", "clean"):
        shown = run(command, "--help").stdout.decode()
        assert f"\n  pelto {command} " in shown, shown
    assert "--strip[=COLS]" in run("clean", "--help").stdout.decode()


def test_closed_pipe_ends_quietly(tmp_path):
    rows = b"".join(b"%d,text of row %d\n" % (i, i) for i in range(200_000))
    (tmp_path / "big.csv").write_bytes(b"a,b\n" + rows)
    for args in (["clean", tmp_path / "big.csv", "-o", "-", "-q"], ["head", tmp_path / "big.csv",
                                                                    "-n", "100000"]):
        shell = " ".join([*pelto_command(), *map(str, args)]) + " | head -c 10"
        result = subprocess.run(["bash", "-c", f"set -o pipefail; {shell}"],
                                capture_output=True, timeout=120)
        assert result.stderr == b""
        assert result.returncode == 141  # as a tool ended by SIGPIPE
        assert len(result.stdout) == 10


def wait_until_reading_a_pipe(pid):
    """Until the process sleeps in a read of a pipe (its start-up is over)."""
    wchan = Path(f"/proc/{pid}/wchan")
    deadline = time.monotonic() + 60
    while "pipe" not in wchan.read_text() and time.monotonic() < deadline:
        time.sleep(0.05)


def test_ctrl_c_exits_130_quietly_leaving_no_partial_output(tmp_path):
    # stdin that never ends: the command is still reading when interrupted.
    (tmp_path / "out").mkdir()
    process = subprocess.Popen([*pelto_command(), "clean", "-", "-o", str(tmp_path / "out/x.csv")],
                               stdin=subprocess.PIPE, stderr=subprocess.PIPE)
    process.stdin.write(b"a,b\n" + b"1,2\n" * 1000)
    process.stdin.flush()
    wait_until_reading_a_pipe(process.pid)
    process.send_signal(signal.SIGINT)
    stderr = process.communicate(timeout=60)[1]
    assert process.returncode == 130
    assert stderr == b""
    assert files_left(tmp_path / "out") == []


def test_start_up_leaves_numpy_unimported():
    # NumPy's import alone would take the command's whole start-up budget.
    check = ("import sys, pelto, pelto.cli; "
             "assert 'numpy' not in sys.modules, 'pelto imports numpy at start-up'")
    done = subprocess.run([sys.executable, "-c", check], capture_output=True, timeout=120)
    assert done.returncode == 0, done.stderr.decode()
