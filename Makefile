# The two set-up commands: `make run` builds and starts Pelmora, `make test` builds and runs every test.
JOBS ?= $(shell nproc)
# One compile more than cores keeps every core busy while a link or a moc step waits.
BUILD_JOBS ?= $(shell echo $$(($(JOBS) + 1)))

.PHONY: run test deps build bench clang fuzz clean

deps:
	scripts/install-deps

build/release/build.ninja: CMakeLists.txt | deps
	cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPELMORA_TESTS=OFF

build: deps build/release/build.ninja
	cmake --build build/release -j $(BUILD_JOBS)

run: build
	build/release/app/Pelmora

# Every test twice: in the sanitizer build, and in the optimised build that `make run` ships. The
# tests that drive the real program on a virtual screen (label "road") are built and run in the
# shipped build only.
test: deps
	cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DPELMORA_SANITIZE=ON -DPELMORA_BENCH=OFF -DPELMORA_WERROR=ON -DPELMORA_ROAD_TESTS=OFF
	cmake --build build/test -j $(BUILD_JOBS)
	cd build/test && ctest --output-on-failure -j $(JOBS) -LE road
	cmake -S . -B build/test-release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPELMORA_BENCH=OFF -DPELMORA_WERROR=ON
	cmake --build build/test-release -j $(BUILD_JOBS)
	cd build/test-release && ctest --output-on-failure -j $(JOBS)

bench: deps
	cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DPELMORA_TESTS=OFF
	cmake --build build/bench -j $(BUILD_JOBS)

# The whole tree (program, tests, benchmarks) built with clang, warnings as errors: the code
# stays within what both compilers take. Builds only (the tests run in `make test`); needs the
# Debian package clang, as `make fuzz` does.
clang: deps
	CC=clang CXX=clang++ cmake -S . -B build/clang -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPELMORA_WERROR=ON
	cmake --build build/clang -j $(BUILD_JOBS)

# libFuzzer targets (clang); run for example build/fuzz/fuzz/exiftool_response -max_total_time=300
fuzz: deps
	CC=clang CXX=clang++ cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPELMORA_FUZZ=ON -DPELMORA_TESTS=OFF -DPELMORA_BENCH=OFF
	cmake --build build/fuzz -j $(BUILD_JOBS)

clean:
	rm -rf build
