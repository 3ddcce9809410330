# Thin wrapper over CMake. `make test` sets up, builds and runs the whole suite.
BUILD ?= build
CMAKE_FLAGS ?=

.PHONY: all build test setup browser-setup demo clean asan bench fuzz

all: build

setup:
	@./tools/setup.sh

build: setup
	cmake -S . -B $(BUILD) $(CMAKE_FLAGS)
	cmake --build $(BUILD) -j$$(nproc)

test: build browser-setup
	cd $(BUILD) && ctest --output-on-failure -j$$(nproc)

asan:
	$(MAKE) test BUILD=build-asan CMAKE_FLAGS="-DQZ_SANITIZE=ON"

# The demo: the sample description built into the HTML application $(BUILD)/demo/index.html.
# A demo folder of the earlier layout (the project's files and a link to the generator beside
# the page) is removed first: build replaces only a folder that holds nothing but its page.
demo: build
	@[ ! -L $(BUILD)/demo/generator ] || rm -rf $(BUILD)/demo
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
	CC=clang CXX=clang++ cmake -S . -B $(FUZZ_BUILD) -DQZ_FUZZ=ON
	cmake --build $(FUZZ_BUILD) -j$$(nproc) --target fuzz_targets
	fuzz/run.sh $(FUZZ_BUILD) $(FUZZ_SECONDS)

# The benchmarks, in the default build type: the index builders beside their floor and sort,
# the generator beside cat. BENCH_BASE=OTHER_BUILD/bin runs that build's programs in the same
# rounds and shows them beside these.
BENCH_BASE ?=
bench: build
	BENCH_BASE="$(BENCH_BASE)" bench/index_builders.sh $(BUILD)/bin
	BENCH_BASE="$(BENCH_BASE)" bench/generator.sh $(BUILD)/bin

clean:
	rm -rf build build-asan build-fuzz
