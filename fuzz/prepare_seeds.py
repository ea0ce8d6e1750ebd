"""Seed corpora for the fuzz targets: the checked-in seeds, the example data, and, when the
shared CSV corpora are present next to the repository, every file of them (with its
delimiter as the reader's option) and the distinct field texts of them for number typing."""
import pathlib
import shutil
import sys

REPO = pathlib.Path(__file__).resolve().parent.parent
SHARED = REPO / ".." / "shared" / "corpora"
OPTION_BYTES_TAIL = bytes(5)  # nrows, usecols count and picks, unused: all zero
MAX_FIELD_SEEDS = 3000


def csv_seed(delimiter, has_header, data):
    flags = 2 | (1 if has_header else 0)  # trim_headers always set
    return bytes([delimiter, flags, 0]) + OPTION_BYTES_TAIL + data


def main(out):
    out = pathlib.Path(out)
    for target in ("csv_read", "number_typing", "transforms", "text_input"):
        destination = out / target
        destination.mkdir(parents=True, exist_ok=True)
        for seed in (REPO / "fuzz" / "seeds" / target).iterdir():
            shutil.copy(seed, destination / seed.name)
    for example in (REPO / "examples" / "data").glob("*.csv"):
        (out / "csv_read" / f"example_{example.stem}").write_bytes(csv_seed(ord(","), True, example.read_bytes()))
    listing = SHARED / "delimiters.tsv"
    if not listing.exists():
        print(f"no shared corpora at {SHARED}: checked-in seeds only")
        return
    fields = set()
    for line in listing.read_text(encoding="utf-8").splitlines():
        path, delimiter = line.split("\t")
        delimiter = b"\t" if delimiter == "TAB" else delimiter.encode()
        data = (SHARED / path).read_bytes()
        name = path.replace("/", "__")
        # A multi-byte delimiter can only be given by its first byte.
        (out / "csv_read" / f"shared_{name}").write_bytes(csv_seed(delimiter[0], True, data))
        (out / "csv_read" / f"shared_nohdr_{name}").write_bytes(csv_seed(delimiter[0], False, data[:4096]))
        for record in data[:20000].splitlines():
            fields.update(record.split(delimiter))
    for i, field in enumerate(sorted(fields)[:MAX_FIELD_SEEDS]):
        (out / "number_typing" / f"shared_field_{i:04d}").write_bytes(field[:64])


if __name__ == "__main__":
    main(sys.argv[1])
