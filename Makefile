# Thin front over scripts/ and the CMake presets (CMakePresets.json). `make help` lists the
# targets: each one's first comment line above it here.
.PHONY: help run test check lint format-check build build-tests package uninstall windows arm64 web serve pictures screenshot format clean

# Each target and what it does (this list).
help:
	@awk '/^# / { if (!line) line = substr($$0, 3); next } \
	  /^[a-z][a-z0-9-]*:/ { name = $$0; sub(/:.*/, "", name); printf "  %-13s %s\n", name, line; line = "" } \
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

# The arm64 program and its Debian package, cross-built from x86-64 in build-arm64/.
# With GCC and Debian's arm64 libraries: build-arm64/quillomarsh_<version>_arm64.deb, the same
# bytes every time from one commit (tested under qemu). On an arm64 machine, `make package`
# makes it natively.
arm64:
	@[ "$(MACHINE)" = x86_64 ] || { echo "make arm64 cross-builds from x86-64; this machine is $(MACHINE): make package makes its own package" >&2; exit 2; }
	scripts/setup.sh run arm64
	cmake --preset arm64
	cmake --build --preset arm64
	scripts/package.sh build-arm64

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

# The processor of this machine. The Windows build is tested under Wine, which runs only x86
# programs, and the arm64 build is cross-built from x86-64 and tested under qemu: elsewhere (on
# arm64) `make test` leaves both out, and says so.
MACHINE := $(shell uname -m)
# Whether its programs run under qemu's user-mode emulation (an arm64 root on an x86-64 machine),
# where the build leaves out what the emulator cannot run, and `make test` says so at its end.
EMULATED := $(shell sh scripts/emulated.sh && echo yes)
ifeq ($(MACHINE),x86_64)
X86_BUILDS := windows arm64
X86_TESTS = $(CROSS_TESTS)
else
X86_BUILDS :=
X86_TESTS = OFF
endif

# The tested build, in build/: the program with its tests, benchmarks and tools.
# The package lists it installs first (scripts/packages/), and whether the tests that use the
# Windows, arm64 and web builds join in: `make test` builds those first; `make check` needs none.
TEST_PACKAGES ?= run package $(X86_BUILDS) web test
CROSS_TESTS ?= ON
build-tests:
	scripts/setup.sh $(TEST_PACKAGES)
	cmake --preset default -DQUILLOMARSH_WITH_WINDOWS_BUILD=$(X86_TESTS) \
	  -DQUILLOMARSH_WITH_ARM64_BUILD=$(X86_TESTS) -DQUILLOMARSH_WITH_WEB_BUILD=$(CROSS_TESTS)
	cmake --build --preset default

# Installs everything, builds everything and runs every test.
# The Windows, arm64 and web builds first (the end-to-end runs under Wine and of the arm64
# program under qemu, the replays and frames compared across them join the normal suite), the
# normal build (unit, kit, program, soak, end-to-end, install), the web build's tests (the game
# under Node, the page in Chromium), the suite again under AddressSanitizer and
# UndefinedBehaviorSanitizer built with GCC and again built with clang, the fuzzing (the sprite
# decoder, the replay reader and the game through replay files, built with clang and with GCC),
# the tests cross-built for Windows under Wine and those cross-built for arm64 under qemu. On
# arm64 the Windows and arm64 builds are left out.
test: $(X86_BUILDS) web build-tests
	cd tests/web && npm ci --no-audit --no-fund
	ctest --preset default
	ctest --preset web
	cmake --preset asan
	cmake --build --preset asan
	ctest --preset asan
	cmake --preset asan-clang
	cmake --build --preset asan-clang
	ctest --preset asan-clang
	cmake --preset fuzz
	cmake --build --preset fuzz
	ctest --preset fuzz
	cmake --preset fuzz-gcc
	cmake --build --preset fuzz-gcc
	ctest --preset fuzz-gcc
ifeq ($(MACHINE),x86_64)
	ctest --preset windows
	ctest --preset arm64
else
	@echo "make test: left out on $(MACHINE), not run and not counted as passed: the Windows build and its tests under Wine (Wine runs only x86 programs), and the arm64 cross build checked under qemu (made from x86-64; here the whole suite ran natively)"
ifeq ($(EMULATED),yes)
	@echo "make test: left out under qemu's user-mode emulation, not run and not counted as passed: the page's tests in Chromium (its renderer makes the emulator abort on the game's page) and LeakSanitizer's leak checks (the emulator has no ptrace)"
endif
endif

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
	rm -rf build build-run build-asan build-asan-clang build-fuzz build-fuzz-gcc build-windows build-arm64 build-web
