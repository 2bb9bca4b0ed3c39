# The door to the project: make play, make edit, make test. Each installs what it needs first.
BUILD ?= build
ASAN_BUILD ?= build-asan
FUZZ_BUILD ?= build-fuzz
PREFIX ?= $(HOME)/.local/coilrun
JOBS ?= $(shell nproc)
FUZZ_SECONDS ?= 300

.PHONY: all deps build play edit test test-gui test-asan test-fuzz bench fuzz install clean

all: build

deps:
	@tools/install-deps

$(BUILD)/build.ninja: | deps
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo

build: deps $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS)

play: build
	$(BUILD)/bin/Coilrun

edit: build
	$(BUILD)/bin/Coilwork

# Every test: a short run of the level loader's fuzzer, the window-free tests under AddressSanitizer and
# UndefinedBehaviorSanitizer, and the main build's tests (unit, window and end-to-end).
# The main build's tests run last, so that their summary closes the output.
test: test-fuzz test-asan test-gui

test-gui: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

$(ASAN_BUILD)/build.ninja: | deps
	cmake -S . -B $(ASAN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCOIL_GUI=OFF -DCOIL_SANITIZE=ON

test-asan: deps $(ASAN_BUILD)/build.ninja
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	cd $(ASAN_BUILD) && ctest --output-on-failure -j $(JOBS)

$(FUZZ_BUILD)/build.ninja: | deps
	CXX=clang++ cmake -S . -B $(FUZZ_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCOIL_GUI=OFF -DCOIL_FUZZ=ON

test-fuzz: deps $(FUZZ_BUILD)/build.ninja
	cmake --build $(FUZZ_BUILD) -j $(JOBS) --target fuzz_level_load
	tools/run-fuzz $(FUZZ_BUILD) 30

fuzz: deps $(FUZZ_BUILD)/build.ninja
	cmake --build $(FUZZ_BUILD) -j $(JOBS) --target fuzz_level_load
	tools/run-fuzz $(FUZZ_BUILD) $(FUZZ_SECONDS)

bench: build
	cmake --build $(BUILD) -j $(JOBS) --target benchmarks
	tools/run-bench $(BUILD)

install: build
	cmake --install $(BUILD) --prefix "$(PREFIX)"

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(FUZZ_BUILD)
