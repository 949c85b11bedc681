# The two commands of the README: `make run` builds and starts tarivon on the sample data,
# `make test` builds and passes every test. Missing Debian packages are installed first, and
# each command only the ones it needs: building and running, then the tests, then fuzzing.

RUN_PACKAGES  := cmake ninja-build g++ pkg-config libncurses-dev libasound2-dev
TEST_PACKAGES := libgtest-dev libgmock-dev libbenchmark-dev libvterm-dev mandoc groff-base \
                 dpkg-dev lintian parallel locales
FUZZ_PACKAGES := clang
BENCH_PACKAGES := parallel
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
PREFIX ?= /usr/local

.PHONY: all deps test-deps build build-tests run test install package sanitize test-sanitize \
        bench fuzz fuzz-ci clean

all: build

deps:
	@sh tools/ensure-packages.sh $(RUN_PACKAGES)

test-deps: deps
	@sh tools/ensure-packages.sh $(TEST_PACKAGES)

# A first configuration leaves the tests out, so that running needs none of their libraries;
# `make test` turns them on, and from then on they stay on.
build: deps
	@if [ -f build/CMakeCache.txt ]; then cmake --preset default; \
	 else cmake --preset default -DBUILD_TESTING=OFF; fi
	cmake --build --preset default -j $(JOBS)

build-tests: test-deps
	cmake --preset default -DBUILD_TESTING=ON
	cmake --build --preset default -j $(JOBS)

run: build
	cd data && ../build/bin/tarivon

test: build-tests
	ctest --preset default -j $(JOBS)

# `make install PREFIX=/opt/tarivon`; DESTDIR=dir stages the tree under dir.
install: build
	DESTDIR="$(DESTDIR)" cmake --install build --prefix "$(PREFIX)"

# The Debian package, build-package/package/tarivon_VERSION_ARCH.deb (packaging/debian.cmake), of a
# build of its own: the `package` preset builds the programs alone, as a distribution does (the
# shared C++ runtime, no build paths). dpkg-dev names its library dependencies, gives the hardening
# flags and reads the changelog's date, the files' time in the package.
package: deps
	@sh tools/ensure-packages.sh dpkg-dev
	cmake --preset package
	cmake --build --preset package -j $(JOBS)
	cd build-package && umask 022 && cpack -G DEB

sanitize: test-deps
	cmake --preset sanitize
	cmake --build --preset sanitize -j $(JOBS)

test-sanitize: sanitize
	ctest --preset sanitize -j $(JOBS)

bench: build-tests
	@sh tools/ensure-packages.sh $(BENCH_PACKAGES)
	sh bench/run-all.sh

# The fuzz targets, with clang's libFuzzer under ASan and UBSan, in build-fuzz/bin. The fuzzer
# runtime comes with the clang version installed.
fuzz: test-deps
	@sh tools/ensure-packages.sh $(FUZZ_PACKAGES)
	@sh tools/ensure-packages.sh libclang-rt-$$(clang -dumpversion | cut -d. -f1)-dev
	CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DTARIVON_FUZZ=ON -DTARIVON_SANITIZE=ON -DTARIVON_BENCH=OFF
	cmake --build build-fuzz --target fuzzers -j $(JOBS)

# Each fuzz target for 30 seconds; fails on a finding.
fuzz-ci: fuzz
	sh fuzz/run.sh 30

clean:
	rm -rf build build-sanitize build-fuzz build-package
