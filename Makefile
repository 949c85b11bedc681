# The two commands of the README: `make run` builds and starts tarivon on the sample data,
# `make test` builds and passes every test. Missing Debian packages are installed first.

PACKAGES := cmake ninja-build g++ pkg-config libncurses-dev libgtest-dev libgmock-dev \
            libbenchmark-dev libvterm-dev libasound2-dev clang libclang-rt-14-dev
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

.PHONY: all deps build run test sanitize test-sanitize bench fuzz fuzz-ci clean

all: build

deps:
	@sh tools/ensure-packages.sh $(PACKAGES)

build: deps
	cmake --preset default
	cmake --build --preset default -j $(JOBS)

run: build
	cd data && ../build/bin/tarivon

test: build
	ctest --preset default

sanitize: deps
	cmake --preset sanitize
	cmake --build --preset sanitize -j $(JOBS)

test-sanitize: sanitize
	ctest --preset sanitize

bench: build
	sh bench/run-all.sh

# The fuzz targets, with clang's libFuzzer under ASan and UBSan, in build-fuzz/bin.
fuzz: deps
	CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DTARIVON_FUZZ=ON -DTARIVON_SANITIZE=ON -DTARIVON_BENCH=OFF
	cmake --build build-fuzz --target fuzzers -j $(JOBS)

# Each fuzz target for 30 seconds; fails on a finding.
fuzz-ci: fuzz
	sh fuzz/run.sh 30

clean:
	rm -rf build build-sanitize build-fuzz
