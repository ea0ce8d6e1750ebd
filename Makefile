# Set-up and checks. Every target installs what it needs and is quick when run again.
PYTHON ?= python3.11
VENV := .venv
PY := $(VENV)/bin/python
PIP := $(PY) -m pip -q --disable-pip-version-check
SOURCES := $(shell find src -name '*.cpp' -o -name '*.h') $(shell find python -name '*.py' -o -name '*.pyi') \
  stubs/_pelto_cpp.pyi CMakeLists.txt pyproject.toml
CMAKE := $(VENV)/bin/cmake
# Rebuilds in several checkouts share compiled objects when ccache is installed.
CCACHE := $(shell command -v ccache 2>/dev/null)
ifneq ($(CCACHE),)
export CMAKE_CXX_COMPILER_LAUNCHER := $(CCACHE)
endif

.PHONY: demo demo-dask test test-cpp test-python stubs sanitize bench fuzz fuzz-deps build-deps system-deps clean

# The Python demo, then the same job from the shell: the profile, whose hints say what to clean,
# then the cleaning with the pelto command. It needs the package alone, not the test extra's
# peers.
DEMO_DATA := examples/data/messy_customers.csv
DEMO_STEPS := --null-values N/A --clean-names --strip --title=name,city \
  --lower=plan --drop-duplicates --parse-numbers monthly_fee,discount \
  --parse-dates signup_date=%d.%m.%Y --fill plan=basic --drop-nulls=name
demo: $(VENV)/.package
	$(PY) examples/demo.py
	@echo; echo '$$ pelto profile $(DEMO_DATA)'
	@$(VENV)/bin/pelto profile $(DEMO_DATA)
	@echo; echo '$$ pelto clean $(DEMO_DATA) -o - $(DEMO_STEPS)'
	@$(VENV)/bin/pelto clean $(DEMO_DATA) -o - $(DEMO_STEPS) 2>&1

# The same kind of cleaning over a directory of CSV files, on a local two-worker Dask cluster.
demo-dask: $(VENV)/.package
	$(PIP) install --no-build-isolation '.[dask]'
	$(PY) examples/demo_dask.py

test: test-cpp test-python

# One test process a core (pytest-xdist).
test-python: $(VENV)/.module
	$(PY) -m pytest -q -n auto

# Regenerates the type stub from the installed module (after a binding changed).
stubs: $(VENV)/.module
	$(PY) -m pybind11_stubgen --exit-code -o stubs _pelto_cpp
	$(PY) -m pybind11_stubgen --exit-code -o python pelto._native

test-cpp: $(VENV)/.tools system-deps
	$(CMAKE) -S . -B build/cpp -G Ninja -DCMAKE_BUILD_TYPE=Release -DPELTO_BUILD_TESTS=ON \
	  -DCMAKE_MAKE_PROGRAM=$(abspath $(VENV))/bin/ninja >/dev/null
	$(CMAKE) --build build/cpp
	$(VENV)/bin/ctest --test-dir build/cpp --output-on-failure -j2

# The libraries the module links, from Debian: ICU (Unicode data), PCRE2 (patterns) and the
# compression libraries. The package's own build needs them, so `make demo` installs them too.
build-deps:
	@if [ ! -f /usr/include/unicode/ucasemap.h ] || [ ! -f /usr/include/pcre2.h ] || \
	  [ ! -f /usr/include/zlib.h ] || [ ! -f /usr/include/zstd.h ] || \
	  [ ! -f /usr/include/bzlib.h ] || [ ! -f /usr/include/lzma.h ] || \
	  [ ! -f /usr/include/isa-l/igzip_lib.h ]; then \
	  apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq \
	    libicu-dev libpcre2-dev zlib1g-dev libzstd-dev libbz2-dev liblzma-dev \
	    libisal-dev >/dev/null; \
	fi

# GoogleTest and Google Benchmark for the C++ tests, beside the build's own libraries.
system-deps: build-deps
	@if [ ! -f /usr/include/gtest/gtest.h ] || [ ! -f /usr/include/benchmark/benchmark.h ]; then \
	  apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq \
	    libgtest-dev libgmock-dev libbenchmark-dev >/dev/null; \
	fi

$(PY):
	$(PYTHON) -m venv $(VENV)

$(VENV)/.tools: pyproject.toml | $(PY)
	$(PIP) install --upgrade pip
	$(PIP) install 'scikit-build-core>=0.10' 'pybind11>=3,<4' cmake ninja
	touch $@

# The module is rebuilt (incrementally, in build/) only when a source changed.
$(VENV)/.package: $(VENV)/.tools $(SOURCES) | build-deps
	$(PIP) install --no-build-isolation .
	touch $@

$(VENV)/.module: $(VENV)/.package
	$(PIP) install --no-build-isolation '.[test]'
	touch $@

clean:
	rm -rf build $(VENV)

# Peer comparisons: every bench/bench_*.py script, each printing its table and leaving its
# figures in bench/out/; then the charts of bench/RESULTS.md are redrawn from them.
bench: $(VENV)/.module $(VENV)/.bench
	@for script in bench/bench_*.py; do echo "== $$script"; $(PY) $$script || exit 1; done
	$(PY) bench/charts.py

$(VENV)/.bench: pyproject.toml | $(VENV)/.module
	$(PIP) install '.[bench]' --no-build-isolation
	touch $@

# The C++ tests and the Python tests against a module built with AddressSanitizer and
# UndefinedBehaviorSanitizer; the Python run preloads the sanitizer runtime.
SAN_ENV := ASAN_OPTIONS=abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# Leaks are checked over the Python run too; PYTHONMALLOC=malloc lets LeakSanitizer see every
# allocation, and the suppressions drop only what the interpreter itself keeps until exit.
# At exit LeakSanitizer stops every thread of the process from a tracer and reads each one's
# registers and stack. The peers the suite compares against (polars' Rust pool, Arrow's CPU and
# I/O pools, OpenBLAS) keep pools of background threads that their libraries' exit code
# is still winding down at that moment; a thread that ends while the tracer walks the thread
# list leaves it reading a thread that is gone, and the tracer crashes ("Tracer caught signal
# 11") after every test passed. One thread per pool leaves next to nothing moving at exit.
PEER_POOLS_SMALL := POLARS_MAX_THREADS=1 RAYON_NUM_THREADS=1 OMP_NUM_THREADS=1 \
  ARROW_IO_THREADS=1 OPENBLAS_NUM_THREADS=1 MKL_NUM_THREADS=1
PY_SAN_ENV := LSAN_OPTIONS=suppressions=$(abspath tests/python/lsan.supp):print_suppressions=0 \
  PYTHONMALLOC=malloc $(PEER_POOLS_SMALL)
sanitize: $(VENV)/.module system-deps
	$(CMAKE) -S . -B build/sanitize -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DCMAKE_MAKE_PROGRAM=$(abspath $(VENV))/bin/ninja -DPELTO_SANITIZE=ON \
	  -DPELTO_BUILD_TESTS=ON -DPELTO_BUILD_PYTHON=ON -DPython_EXECUTABLE=$(abspath $(PY)) \
	  -Dpybind11_DIR=$$($(PY) -m pybind11 --cmakedir) >/dev/null
	$(CMAKE) --build build/sanitize
	$(SAN_ENV) $(VENV)/bin/ctest --test-dir build/sanitize --output-on-failure -j2
	$(SAN_ENV) $(PY_SAN_ENV) LD_PRELOAD="$$($(CXX) -print-file-name=libasan.so) $$($(CXX) -print-file-name=libstdc++.so)" PELTO_EXPECT_MODULE_DIR=build/sanitize \
	  PYTHONPATH=build/sanitize $(PY) -m pytest -q -p no:cacheprovider -n auto

# libFuzzer targets (fuzz/*_fuzz.cpp), built with clang and the sanitizers, each run for
# FUZZ_SECONDS; corpora grow in build/fuzz/corpus and crashing inputs land in
# build/fuzz/artifacts.
FUZZ_SECONDS ?= 180
FUZZ_CXX := clang++-14
fuzz-deps:
	@if ! command -v $(FUZZ_CXX) >/dev/null || \
	    ! ls /usr/lib/llvm-14/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a >/dev/null 2>&1; then \
	  apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq \
	    clang-14 libclang-rt-14-dev >/dev/null; \
	fi

fuzz: $(VENV)/.tools fuzz-deps
	$(CMAKE) -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPELTO_BUILD_FUZZ=ON \
	  -DCMAKE_CXX_COMPILER=$(FUZZ_CXX) -DCMAKE_MAKE_PROGRAM=$(abspath $(VENV))/bin/ninja >/dev/null
	$(CMAKE) --build build/fuzz
	fuzz/run.sh build/fuzz $(FUZZ_SECONDS)
