"""Every Python code block of the usage guide runs, in order, in a scratch directory."""
import pathlib
import re

import pytest

GUIDE = pathlib.Path(__file__).resolve().parents[2] / "docs" / "guide.md"
BLOCK = re.compile(r"^```python\n(.*?)^```$", re.MULTILINE | re.DOTALL)


def test_guide_code_blocks_run(tmp_path, monkeypatch):
    blocks = BLOCK.findall(GUIDE.read_text(encoding="utf-8"))
    assert blocks, "the guide has no code blocks"
    monkeypatch.chdir(tmp_path)
    namespace = {"__name__": "guide"}
    for number, block in enumerate(blocks, start=1):
        try:
            exec(compile(block, f"{GUIDE.name} block {number}", "exec"), namespace)
        except Exception as error:  # name the block that failed
            pytest.fail(f"block {number} failed: {error!r}\n{block}")
