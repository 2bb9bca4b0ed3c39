# The door to the project: make play, make edit, make test. Each installs what it needs first.
BUILD ?= build
PREFIX ?= $(HOME)/.local/coilrun
JOBS ?= $(shell nproc)

.PHONY: all deps build play edit test bench fuzz install clean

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

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

clean:
	rm -rf $(BUILD)
