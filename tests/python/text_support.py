"""Random Unicode text with a fixed seed, and references of the text methods that Python's
str has no method for, shared by the tests of the Table's and TableData's text methods."""
from __future__ import annotations

import itertools
import random
import sys
import unicodedata

# Python 3.11's unicodedata is Unicode 14.0 and ICU here is a later version: random text
# draws only code points assigned in 14.0 (so assigned in both), whose properties agree.
ASSIGNED = [chr(c) for c in range(0x20, sys.maxunicode + 1)
            if unicodedata.category(chr(c)) not in ("Cn", "Cs", "Co")]
PIECES = ["Σ", "ς", "ß", "İ", "ﬁ", "ǆ", "'", "’", "-", " ", "\u00a0", "\u2028", "\u3000",
          "\t", "\n", "e\u0301", "Ⓐ", "٣", "Ⅻ", "ΌΣΟΣ", "straße", "ÉCOLE", "they're", "x"]
SEED = 20261217


def random_texts(count: int, seed: int = SEED) -> list[str | None]:
    rng = random.Random(seed)
    texts: list[str | None] = []
    for _ in range(count):
        if rng.random() < 0.05:
            texts.append(None)
            continue
        parts = []
        for _ in range(rng.randrange(0, 8)):
            roll = rng.random()
            if roll < 0.35:
                parts.append(rng.choice(PIECES))
            elif roll < 0.6:
                parts.append(rng.choice("abcdefghijXYZ0123456789 ,.;"))
            else:
                parts.append(rng.choice(ASSIGNED))
        texts.append("".join(parts))
    return texts


def is_word_character(c: str) -> bool:
    return c in "'\u2019" or unicodedata.category(c)[0] in "LMN"


def title_reference(text: str) -> str:
    out = []
    for is_word, run in itertools.groupby(text, is_word_character):
        run = "".join(run)
        if is_word:
            out.append(run[0].title() + run.lower()[len(run[0].lower()):])
        else:
            out.append(run.lower())
    return "".join(out)
