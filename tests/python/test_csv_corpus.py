"""Every corpus file reads as the plain reference reading reads it, with the default options
and with the file's own delimiter."""
import pytest

from csv_helpers import CORPORA, compare_read, compare_scan, corpus_files, make_config


def corpus_cases():
    return [pytest.param(name, delimiter, id=name) for name, delimiter in corpus_files()]


pytestmark = pytest.mark.skipif(not CORPORA.is_dir(), reason="corpus directory not present")


@pytest.mark.parametrize(("name", "delimiter"), corpus_cases())
def test_corpus_file(name, delimiter):
    path = CORPORA / name
    data = path.read_bytes()
    delimiters = {","}
    if len(delimiter) == 1 and ord(delimiter) < 0x100:  # what CsvConfig accepts
        delimiters.add(delimiter)
    else:
        # A delimiter of several bytes is refused, not cut short; its first byte splits.
        with pytest.raises(ValueError):
            make_config(delimiter=delimiter)
        delimiters.add(chr(delimiter.encode()[0]))
    for d in sorted(delimiters):
        for has_header in (True, False):
            compare_read(path, data, delimiter=d, has_header=has_header)
        compare_read(path, data, delimiter=d, nrows=3)
        compare_scan(path, data, delimiter=d)
