# The door to the project: make play, make edit, make test, make windows, make release. Each installs what it needs
# first.
BUILD ?= build
ASAN_BUILD ?= build-asan
FUZZ_BUILD ?= build-fuzz
WIN64_BUILD ?= build-win64
WIN32_BUILD ?= build-win32
WEB_BUILD ?= build-web
WEB_PORT ?= 8000
# Empty: make install installs for this user; set, the self-contained tree goes there (e.g. /opt/coilrun).
PREFIX ?=
JOBS ?= $(shell nproc)
FUZZ_SECONDS ?= 300

.PHONY: all build play edit test test-gui test-asan test-fuzz fuzz-build test-windows test-web windows web serve-web bench fuzz \
  install uninstall release clean

all: build

# A build folder made by play or edit leaves the tests out, so that a first game needs none of their packages;
# the test targets switch them on.
$(BUILD)/build.ninja:
	tools/install-deps play
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCOIL_TESTS=OFF

# The end-to-end tests also drive the 64-bit Windows programs under Wine, where make windows has built them, and the
# browser's site in Chromium, Firefox and WebKit, where make web has built it.
build:
	tools/install-deps test
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCOIL_TESTS=ON \
	  -DCOIL_WINDOWS_BIN_DIR=$(abspath $(WIN64_BUILD))/bin -DCOIL_WEB_SITE_DIR=$(abspath $(WEB_BUILD))/site
	cmake --build $(BUILD) -j $(JOBS)

play: $(BUILD)/build.ninja
	tools/install-deps play
	cmake --build $(BUILD) -j $(JOBS) --target Coilrun levels
	$(BUILD)/bin/Coilrun

edit: $(BUILD)/build.ninja
	tools/install-deps play
	cmake --build $(BUILD) -j $(JOBS) --target Coilwork levels
	$(BUILD)/bin/Coilwork

# Every test: a short run of the level loader's fuzzer, the window-free tests under AddressSanitizer and
# UndefinedBehaviorSanitizer, the Windows build's tests under Wine, and the main build's tests (unit, window and
# end-to-end). The fuzzer takes one core: it runs beside the sanitizers' build, which has the other. The main build's
# tests run last, so that their summary closes the output.
test: fuzz-build
	@tools/run-fuzz $(FUZZ_BUILD) 30 & fuzz=$$!; \
	  $(MAKE) --no-print-directory test-asan || { kill $$fuzz; wait $$fuzz; exit 1; }; \
	  wait $$fuzz
	$(MAKE) --no-print-directory test-windows test-web deb test-gui

test-gui: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

$(ASAN_BUILD)/build.ninja:
	tools/install-deps test
	cmake -S . -B $(ASAN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCOIL_GUI=OFF -DCOIL_SANITIZE=ON

test-asan: $(ASAN_BUILD)/build.ninja
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	cd $(ASAN_BUILD) && ctest --output-on-failure -j $(JOBS)

$(FUZZ_BUILD)/build.ninja:
	tools/install-deps test
	CXX=clang++ cmake -S . -B $(FUZZ_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCOIL_GUI=OFF -DCOIL_FUZZ=ON

fuzz-build: $(FUZZ_BUILD)/build.ninja
	cmake --build $(FUZZ_BUILD) -j $(JOBS) --target fuzz_level_load

test-fuzz: fuzz-build
	tools/run-fuzz $(FUZZ_BUILD) 30

fuzz: fuzz-build
	tools/run-fuzz $(FUZZ_BUILD) $(FUZZ_SECONDS)

# Both Windows programs and the levels, for 64-bit and for 32-bit Windows, the zip of each for players
# ($(WIN64_BUILD)/Coilrun-<version>-win64.zip, $(WIN32_BUILD)/...-win32.zip), and the installer that carries both
# ($(WIN64_BUILD)/Coilrun-<version>-setup.exe). Building never runs Wine: the build-time tools are made for this
# machine within each build.
$(WIN64_BUILD)/build.ninja:
	tools/install-deps windows
	cmake -S . -B $(WIN64_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-x86_64.cmake \
	  -DCOIL_TESTS=OFF

$(WIN32_BUILD)/build.ninja:
	tools/install-deps windows
	cmake -S . -B $(WIN32_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake \
	  -DCOIL_TESTS=OFF

windows: $(WIN64_BUILD)/build.ninja $(WIN32_BUILD)/build.ninja
	tools/install-deps windows
	cmake --build $(WIN64_BUILD) -j $(JOBS) --target Coilrun Coilwork levels zip
	cmake --build $(WIN32_BUILD) -j $(JOBS) --target Coilrun Coilwork levels zip
	cmake -S . -B $(WIN64_BUILD) -DCOIL_WIN32_BUILD_DIR=$(abspath $(WIN32_BUILD))
	cmake --build $(WIN64_BUILD) -j $(JOBS) --target installer

# The 64-bit build's tests under Wine (tools/wine-run gives them a prefix, a wineserver and an X server of the build
# folder's own, and stops them when the tests end), and both builds' checks of the programs' imports and resources.
# The 32-bit programs are built, not run: this machine runs no 32-bit code.
test-windows: windows
	cmake -S . -B $(WIN64_BUILD) -DCOIL_TESTS=ON
	cmake --build $(WIN64_BUILD) -j $(JOBS)
	cd $(WIN64_BUILD) && ctest --output-on-failure -j $(JOBS)
	cd $(WIN32_BUILD) && ctest --output-on-failure -L windows-program

# The browser's static site in $(WEB_BUILD)/site: both programs' pages, their WebAssembly, the levels, the offline
# cache. Emscripten runs under node, which finds Debian's own modules only when told where they are.
export NODE_PATH := /usr/share/nodejs
$(WEB_BUILD)/build.ninja:
	tools/install-deps web
	emcmake cmake -S . -B $(WEB_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release -DCOIL_TESTS=OFF \
	  -DCMAKE_CROSSCOMPILING_EMULATOR=/usr/bin/node

web: $(WEB_BUILD)/build.ninja
	tools/install-deps web
	cmake -S . -B $(WEB_BUILD) -DCOIL_TESTS=OFF
	cmake --build $(WEB_BUILD) -j $(JOBS) --target site

serve-web: web
	tools/serve-web $(WEB_BUILD)/site $(WEB_PORT)

# The window-free tests built with Emscripten, under node on the browser's own file system, and the window layer's
# tests as a page in headless Chromium (the programs' pages are tested end to end in Chromium, Firefox and WebKit
# with the main build's tests).
test-web: web
	tools/install-deps web-test
	cmake -S . -B $(WEB_BUILD) -DCOIL_TESTS=ON
	cmake --build $(WEB_BUILD) -j $(JOBS)
	cd $(WEB_BUILD) && ctest --output-on-failure -j $(JOBS)

# Every download, in dist/: the source, the Debian package, the Windows zips and installer, the site; with SHA256SUMS.
# The same bytes from every clone of a commit (tools/check-reproducible builds twice and compares).
release:
	tools/install-deps release
	WIN64_BUILD=$(WIN64_BUILD) WIN32_BUILD=$(WIN32_BUILD) WEB_BUILD=$(WEB_BUILD) JOBS=$(JOBS) tools/make-release

# The Debian package, $(DEB_BUILD)/coilrun_<version>_amd64.deb, as Debian's games policy lays a game out; built from this
# tree in $(DEB_BUILD), which leaves the tree clean (packaging/debian/build-deb). make test checks it with lintian and,
# as root, installs, upgrades and removes it for real. A player installs it with
# sudo apt-get install ./coilrun_<version>_amd64.deb and removes it with sudo apt-get remove coilrun; their levels, in
# ~/.local/share/coilrun/Levels, stay.
DEB_BUILD ?= build-deb
.PHONY: deb
deb:
	tools/install-deps deb
	JOBS=$(JOBS) packaging/debian/build-deb $(DEB_BUILD)

bench: build
	cmake --build $(BUILD) -j $(JOBS) --target benchmarks
	tools/run-bench $(BUILD)

# For this user where the desktop finds it, or the tree in PREFIX; uninstall removes what install put there and
# keeps the player's levels (share/Install.cmake). Only the programs and the levels are built: no test packages.
install: $(BUILD)/build.ninja
	tools/install-deps play
	cmake --build $(BUILD) -j $(JOBS) --target Coilrun Coilwork levels
	cmake -DBUILD_DIR="$(BUILD)" -DPREFIX="$(PREFIX)" -P share/Install.cmake

uninstall:
	cmake -DUNINSTALL=ON -DPREFIX="$(PREFIX)" -P share/Install.cmake

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(FUZZ_BUILD) $(WIN64_BUILD) $(WIN32_BUILD) $(WEB_BUILD) $(DEB_BUILD)
