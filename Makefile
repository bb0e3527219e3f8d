# Thin front over scripts/ and the CMake presets (CMakePresets.json). `make help` lists the
# targets: each one's first comment line above it here.
.PHONY: help run test check lint format-check build build-tests package uninstall windows web serve pictures screenshot format clean

# Each target and what it does (this list).
help:
	@awk '/^# / { if (!line) line = substr($$0, 3); next } \
	  /^[a-z][a-z-]*:/ { name = $$0; sub(/:.*/, "", name); printf "  %-13s %s\n", name, line; line = "" } \
	  /^$$/ { line = "" }' Makefile

# Every build is dated by the last commit (the Windows program's header, the packages), unless
# SOURCE_DATE_EPOCH is given: the same commit gives the same bytes whenever it is built.
ifeq ($(origin SOURCE_DATE_EPOCH),undefined)
SOURCE_DATE_EPOCH := $(shell git -c safe.directory='$(CURDIR)' -C '$(CURDIR)' log -1 --format=%ct 2> /dev/null)
endif
ifneq ($(SOURCE_DATE_EPOCH),)
export SOURCE_DATE_EPOCH
endif

# The program alone, in build-run/, installing only what building and running need.
# Those are the packages of scripts/packages/run.txt. The tested build is apart in build/, so
# switching never reconfigures.
build:
	scripts/setup.sh run
	cmake --preset run
	cmake --build --preset run

# Builds the program and starts it (in build-run/run/, beside its sprites).
run: build
	cd build-run/run && ./quillomarsh

# The Debian package and the RPM, in build-run/, the same bytes every time from one commit.
# build-run/quillomarsh_<version>_amd64.deb and quillomarsh-<version>-1.x86_64.rpm.
# What packaging needs (rpm) is installed before the build is configured, which then finds it.
package:
	scripts/setup.sh run package
	$(MAKE) build
	scripts/package.sh build-run

# Removes what `cmake --install build-run` put in, and the folders that made.
# By the record the install kept, build-run/installed.txt (scripts/uninstall.sh); with sudo
# where it was installed with sudo.
uninstall:
	scripts/uninstall.sh build-run/installed.txt

# The Windows program, its installer and its ZIP, cross-built with mingw-w64 in build-windows/.
windows:
	scripts/setup.sh run windows
	cmake --preset windows
	cmake --build --preset windows
	scripts/package.sh build-windows

# The page: build-web/site/, a folder any static web server can host, and its ZIP.
# The site holds the page, its .js and .wasm, the sprites and the font. emscripten's optimizer
# needs Debian's Node.js modules; CMake and the source packages' tools come with the packages for
# building.
export NODE_PATH := /usr/share/nodejs
web:
	scripts/setup.sh run web
	cmake --preset web
	cmake --build --preset web
	scripts/package.sh build-web

# Builds the page and serves it on http://127.0.0.1:8640/ until Ctrl-C.
serve: web
	node scripts/serve-web.mjs build-web/site 8640

# The tested build, in build/: the program with its tests, benchmarks and tools.
# The package lists it installs first (scripts/packages/), and whether the tests that use the
# Windows and web builds join in: `make test` builds those first; `make check` needs neither.
TEST_PACKAGES ?= run package windows web test
CROSS_TESTS ?= ON
build-tests:
	scripts/setup.sh $(TEST_PACKAGES)
	cmake --preset default -DQUILLOMARSH_WITH_WINDOWS_BUILD=$(CROSS_TESTS) \
	  -DQUILLOMARSH_WITH_WEB_BUILD=$(CROSS_TESTS)
	cmake --build --preset default

# Installs everything, builds everything and runs every test.
# The Windows and web builds first (the end-to-end run under Wine and the comparison
# of native and WebAssembly frames join the normal suite), the normal build (unit, kit, program,
# soak, end-to-end, install), the web build's tests (the game under Node, the page in Chromium),
# the suite again under AddressSanitizer and UndefinedBehaviorSanitizer, a minute of fuzzing, and
# the tests cross-built for Windows under Wine.
test: windows web build-tests
	cd tests/web && npm ci --no-audit --no-fund
	ctest --preset default
	ctest --preset web
	cmake --preset asan
	cmake --build --preset asan
	ctest --preset asan
	cmake --preset fuzz
	cmake --build --preset fuzz
	ctest --preset fuzz
	ctest --preset windows

# The edit-and-test loop: the tested build and its fast suites.
# No end-to-end, install, soak or Wine runs, no sanitizers, no fuzzing; it installs only the
# packages for running and testing (no Wine, mingw, emscripten or Chromium).
check:
	$(MAKE) build-tests TEST_PACKAGES="run test" CROSS_TESTS=OFF
	ctest --preset default -LE 'e2e|e2e-wine|install|soak'

# Checks the formatting alone (clang-format): no build, so CI runs it first.
format-check:
	clang-format --dry-run -Werror $$(git ls-files '*.cpp' '*.h')

# Checks the formatting and runs the bugprone checks of .clang-tidy on the program's code.
# The native sources with the tested build's compile commands, the Windows and web kits with
# those of their builds (configured here; nothing of them needs building).
lint: format-check build-tests
	scripts/setup.sh windows web
	cmake --preset windows > /dev/null
	cmake --preset web > /dev/null
	scripts/lint.sh

# Draws the sprites and the icon again into assets/ and res/ (tools/draw_pictures.cpp).
pictures: build-tests
	cmake --build --preset default --target pictures

# Takes the README's screenshot again, in a virtual X server (scripts/screenshot.sh).
screenshot: build-tests
	scripts/screenshot.sh

# Formats every source file with clang-format.
format:
	clang-format -i $$(git ls-files '*.cpp' '*.h')

# Removes every build folder.
clean:
	rm -rf build build-run build-asan build-fuzz build-windows build-web
