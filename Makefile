# Thin wrapper over CMake. `make test` sets up, builds and runs the whole suite.
BUILD ?= build
CMAKE_FLAGS ?=

.PHONY: all build test setup clean asan bench

all: build

setup:
	@./tools/setup.sh

build: setup
	cmake -S . -B $(BUILD) $(CMAKE_FLAGS)
	cmake --build $(BUILD) -j$$(nproc)

test: build
	cd $(BUILD) && ctest --output-on-failure -j$$(nproc)

asan:
	$(MAKE) test BUILD=build-asan CMAKE_FLAGS="-DQZ_SANITIZE=ON"

bench: build
	bench/index_builders.sh

clean:
	rm -rf build build-asan
