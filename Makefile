# The test command is `make test`; `make demo` shows telka at work on examples/. Each target
# checks for the tools it needs (scripts/deps) and names those that are missing.
BUILD_DIR ?= build
BUILD_TYPE ?= RelWithDebInfo
PREFIX ?= /usr/local
CMAKE_FLAGS ?=
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
FUZZ_SECONDS ?= 40

.PHONY: all build test demo sanitize fuzz bench gbench package windows windows-test deps clean update-po \
        install uninstall package-reproducible

CONFIGURE = cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) $(CMAKE_FLAGS)
COMPILE = cmake --build $(BUILD_DIR) -j $(JOBS)

all: build

# What building needs; `scripts/deps test` what the tests need too.
deps:
	@scripts/deps build

# telka alone needs no test tools: without GoogleTest the tests are not built.
build: deps
	$(CONFIGURE)
	$(COMPILE)

test:
	@scripts/deps test
	$(CONFIGURE)
	$(COMPILE)
	ctest --test-dir $(BUILD_DIR) --output-on-failure --no-tests=error -j $(JOBS)

# The messages of the sources into po/telka.pot, merged into each po/LANG.po.
update-po: build
	cmake --build $(BUILD_DIR) --target update-po

# Only what the demo runs: telka and its catalogues, not the tests that GoogleTest would bring.
demo: deps
	$(CONFIGURE)
	cmake --build $(BUILD_DIR) -j $(JOBS) --target telka translations
	@scripts/demo $(BUILD_DIR)/telka

# The whole suite again, under AddressSanitizer and UndefinedBehaviorSanitizer.
sanitize:
	@scripts/deps test
	cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTELKA_SANITIZE=ON
	cmake --build build-asan -j $(JOBS)
	ctest --test-dir build-asan --output-on-failure --no-tests=error -j $(JOBS)

# Each fuzz target for FUZZ_SECONDS on the seed corpus; any finding fails.
fuzz:
	@scripts/deps tools clang libclang-rt-14-dev
	CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTELKA_FUZZ=ON -DBUILD_TESTING=OFF
	cmake --build build-fuzz -j $(JOBS)
	scripts/fuzz build-fuzz $(FUZZ_SECONDS)

# bench/run times telka against cat, unix2dos and awk on 16 MB and 256 MB files.
bench:
	bench/run

# The Google Benchmark of the scan's per-line costs, briefly.
gbench:
	@scripts/deps tools libbenchmark-dev
	cmake -S . -B build-gbench -DCMAKE_BUILD_TYPE=Release -DTELKA_BENCH=ON -DBUILD_TESTING=OFF
	cmake --build build-gbench -j $(JOBS)
	build-gbench/bench/scan_bench --benchmark_min_time=0.2

# telka.exe for 64-bit Windows (MinGW-w64), and its tests under Wine, in a Wine prefix of the
# build folder's own (not ~/.wine), which make clean removes with it.
windows windows-test: export WINEPREFIX = $(CURDIR)/build-win/wineprefix
windows:
	@scripts/deps tools g++-mingw-w64-x86-64-posix wine wine64 googletest
	cmake -S . -B build-win -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake -DCMAKE_BUILD_TYPE=Release
	WINEDEBUG=-all cmake --build build-win -j $(JOBS)

# ... and the differential of telka.exe against the Linux build on 300 generated cases. Under
# load, Wine now and then fails to start a test's process at all (it ends at once, with no
# output): a test that fails is run once more, and each failure stays in the log.
windows-test: windows build
	cd build-win && WINEDEBUG=-all ctest --output-on-failure -j $(JOBS) --repeat until-pass:2
	sh tests/windows/differential.sh $(BUILD_DIR)/telka build-win/telka.exe 300
	cd build-win && cpack
	sh tests/windows/zip_texts.sh build-win/telka-*-win64.zip .

# The Debian package of debian/ (build-pkg/telka_VERSION_ARCH.deb), built by dpkg-buildpackage
# from a copy of the sources, and checked with lintian; as root it is installed and tried only
# where no telka package is installed, and otherwise tried from its unpacked files.
package:
	@scripts/deps tools dpkg-dev debhelper lintian
	scripts/build-package build-pkg
	scripts/check-package build-pkg/telka_*.deb

# Two builds of the package in two folders: the same bytes.
package-reproducible:
	@scripts/deps tools dpkg-dev debhelper
	scripts/check-reproducible build-pkg/reproducible

# Under PREFIX (/usr/local), below DESTDIR when set (a staging folder); uninstall, with the same
# DESTDIR, removes the files that install put there, and the folders it made that are left empty.
install: deps
	$(CONFIGURE) -DCMAKE_INSTALL_PREFIX=$(PREFIX)
	$(COMPILE)
	DESTDIR="$(DESTDIR)" scripts/install $(BUILD_DIR)

uninstall:
	DESTDIR="$(DESTDIR)" scripts/install --uninstall $(BUILD_DIR)

clean:
	rm -rf $(BUILD_DIR) build-asan build-fuzz build-bench build-gbench build-pkg build-win
