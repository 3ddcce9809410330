# Thin wrapper over CMake. `make test` sets up, builds and runs the whole suite.
BUILD ?= build
CMAKE_FLAGS ?=
JOBS ?= $(shell nproc)

.PHONY: all configure build programs test release-test setup browser-setup demo clean asan \
	bench fuzz install uninstall package check-format

all: build

setup:
	@./tools/setup.sh

# The test runs treat warnings as errors; a plain build only shows them.
test asan release-test: WERROR_FLAGS = -DQZ_WERROR=ON -DBUILD_TESTING=ON

configure: setup
	cmake -S . -B $(BUILD) $(CMAKE_FLAGS) $(WERROR_FLAGS)

build: configure
	cmake --build $(BUILD) -j$(JOBS)

# The four programs alone, without the test suite.
programs: configure
	cmake --build $(BUILD) -j$(JOBS) --target programs

test: build browser-setup
	cd $(BUILD) && ctest --output-on-failure -j$(JOBS)

asan:
	$(MAKE) test BUILD=build-asan CMAKE_FLAGS="-DQZ_SANITIZE=ON"

# The suite on an optimized build, as a packager builds it.
release-test:
	$(MAKE) test BUILD=build-release CMAKE_FLAGS="-DCMAKE_BUILD_TYPE=Release"

# The demo: the sample description built into the HTML application $(BUILD)/demo/index.html.
# A demo folder of the earliest layout (the project's files and a link to the generator beside
# the page) is removed first, and so is a page of an earlier version without the mark that
# build replaces a page by: both are the build tree's own.
demo: programs
	@[ ! -L $(BUILD)/demo/generator ] || rm -rf $(BUILD)/demo
	@if [ -f $(BUILD)/demo/index.html ] && \
	  ! tail -c 100 $(BUILD)/demo/index.html | grep -q 'a page made by projectfile build'; then \
	  rm -f $(BUILD)/demo/index.html; fi
	$(BUILD)/bin/projectfile build examples/sample.json $(BUILD)/demo

# What the browser test of the HTML application needs (Chromium, node, playwright-core).
browser-setup:
	@./tools/setup.sh --browser

# The fuzz targets of fuzz/, built with clang's libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer into build-fuzz/, each run for FUZZ_SECONDS over a copy of its
# seed corpus.
FUZZ_SECONDS ?= 60
FUZZ_BUILD ?= build-fuzz

fuzz:
	@./tools/setup.sh --fuzz
	CC=clang CXX=clang++ cmake -S . -B $(FUZZ_BUILD) -DQZ_FUZZ=ON -DQZ_WERROR=ON
	cmake --build $(FUZZ_BUILD) -j$(JOBS) --target fuzz_targets
	fuzz/run.sh $(FUZZ_BUILD) $(FUZZ_SECONDS)

# Installs the programs, the HTML template set, the manual pages and the documents under
# PREFIX (GNU layout: bin/, share/qz/templates/html/, share/man/, share/doc/qz/ with the sample
# project in examples/, share/bash-completion/); DESTDIR stages it elsewhere, as packagers do.
# Only what is installed is built, not the test suite.
PREFIX ?= /usr/local
install: configure
	cmake --build $(BUILD) -j$(JOBS) --target installable
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix "$(PREFIX)"

# Removes exactly the files `make install` puts under PREFIX (and DESTDIR), and the project's
# own folders it leaves empty.
uninstall: configure
	cmake --build $(BUILD) -j$(JOBS) --target installable
	DESTDIR="$(DESTDIR)" cmake -DQZ_PREFIX="$(PREFIX)" -P $(BUILD)/qz_uninstall.cmake

# The Debian package: a Release build of the programs alone, installed under /usr, packed by
# CPack into $(PACKAGE_BUILD)/qz_VERSION_ARCH.deb. Every file in it is dated by
# SOURCE_DATE_EPOCH, the time of the last commit unless it is set, so two runs on one commit
# give the same package, byte for byte.
PACKAGE_BUILD ?= build-package
package: setup
	cmake -S . -B $(PACKAGE_BUILD) -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
	  -DCMAKE_INSTALL_PREFIX=/usr $(CMAKE_FLAGS)
	cmake --build $(PACKAGE_BUILD) -j$(JOBS)
	epoch="$${SOURCE_DATE_EPOCH:-$$(git -C "$(CURDIR)" log -1 --format=%ct 2>/dev/null)}"; \
	  if [ -n "$$epoch" ]; then export SOURCE_DATE_EPOCH="$$epoch"; fi; \
	  cd $(PACKAGE_BUILD) && cpack -G DEB

# Lists the C++ files that are not formatted as .clang-format says (with the one clang-format
# version the project uses).
check-format:
	@./tools/setup.sh --format
	tools/check_format.sh

# The benchmarks, in the default build type: the index builders beside their floor and sort,
# the generator beside cat. BENCH_BASE=OTHER_BUILD/bin runs that build's programs in the same
# rounds and shows them beside these.
BENCH_BASE ?=
bench: build
	BENCH_BASE="$(BENCH_BASE)" bench/index_builders.sh $(BUILD)/bin
	BENCH_BASE="$(BENCH_BASE)" bench/generator.sh $(BUILD)/bin
	BENCH_BASE="$(BENCH_BASE)" bench/projectfile_build.sh $(BUILD)/bin

clean:
	rm -rf build build-asan build-release build-fuzz build-package
