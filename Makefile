# The two commands of the README: `make run` builds and starts tarivon on the sample data,
# `make test` builds and passes every test. Missing Debian packages are installed first.

PACKAGES := cmake ninja-build g++ pkg-config libncurses-dev libgtest-dev libgmock-dev \
            libbenchmark-dev libvterm-dev libasound2-dev
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

.PHONY: all deps build run test sanitize test-sanitize bench clean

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

clean:
	rm -rf build build-sanitize
