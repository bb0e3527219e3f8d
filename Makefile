# Thin front over scripts/ and the CMake presets (CMakePresets.json).
.PHONY: run test check lint format-check build build-tests package windows web serve pictures screenshot format clean

# Every build is dated by the last commit (the Windows program's header, the packages), unless
# SOURCE_DATE_EPOCH is given: the same commit gives the same bytes whenever it is built.
ifeq ($(origin SOURCE_DATE_EPOCH),undefined)
SOURCE_DATE_EPOCH := $(shell git -c safe.directory='$(CURDIR)' -C '$(CURDIR)' log -1 --format=%ct 2> /dev/null)
endif
ifneq ($(SOURCE_DATE_EPOCH),)
export SOURCE_DATE_EPOCH
endif

# Building and running need only the packages of scripts/packages/run.txt. The program alone is
# built in build-run/, apart from the tested build in build/, so switching never reconfigures.
build:
	scripts/setup.sh run
	cmake --preset run
	cmake --build --preset run

run: build
	cd build-run/run && ./quillomarsh

# The Debian package and the RPM of the program (build-run/quillomarsh_<version>_amd64.deb and
# quillomarsh-<version>-1.x86_64.rpm), the same bytes every time from the same commit.
package: build
	scripts/setup.sh package
	cmake --preset run
	scripts/package.sh build-run

# The Windows program (build-windows/run/quillomarsh.exe) and its ZIP, cross-built with mingw-w64.
windows:
	scripts/setup.sh run windows
	cmake --preset windows
	cmake --build --preset windows
	scripts/package.sh build-windows

# The browser's build: build-web/site/ (the page, its .js and .wasm, the sprites, the font), a
# folder any static web server can host, and its ZIP. emscripten's optimizer needs Debian's
# Node.js modules; CMake and the source packages' tools come with the packages for building.
export NODE_PATH := /usr/share/nodejs
web:
	scripts/setup.sh run web
	cmake --preset web
	cmake --build --preset web
	scripts/package.sh build-web

# Serves build-web/site on http://127.0.0.1:8640/ until Ctrl-C.
serve: web
	node scripts/serve-web.mjs build-web/site 8640

# The normal build with its tests and benchmarks, in build/.
# The package lists it installs first (scripts/packages/), and whether the tests that use the
# Windows and web builds join in: `make test` builds those first; `make check` needs neither.
TEST_PACKAGES ?= run package windows web test
CROSS_TESTS ?= ON
build-tests:
	scripts/setup.sh $(TEST_PACKAGES)
	cmake --preset default -DQUILLOMARSH_WITH_WINDOWS_BUILD=$(CROSS_TESTS) \
	  -DQUILLOMARSH_WITH_WEB_BUILD=$(CROSS_TESTS)
	cmake --build --preset default

# Every test: the Windows and web builds first (the end-to-end run under Wine and the comparison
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

# The edit-and-test loop: the normal build and its fast suites (no end-to-end, install, soak or
# Wine runs, no sanitizers, no fuzzing), installing only the packages for running and testing
# (no Wine, mingw, emscripten or Chromium).
check:
	$(MAKE) build-tests TEST_PACKAGES="run test" CROSS_TESTS=OFF
	ctest --preset default -LE 'e2e|e2e-wine|install|soak'

# Formatting alone: needs no build, so CI runs it first and a slip fails in seconds.
format-check:
	clang-format --dry-run -Werror $$(git ls-files '*.cpp' '*.h')

# Formatting (clang-format) and the bugprone checks of .clang-tidy on the program's own code:
# the native sources with the tested build's compile commands, the Windows and web kits with
# those of their builds (configured here; nothing of them needs building).
lint: format-check build-tests
	scripts/setup.sh windows web
	cmake --preset windows > /dev/null
	cmake --preset web > /dev/null
	scripts/lint.sh

pictures: build-tests
	cmake --build --preset default --target pictures

screenshot: build-tests
	scripts/screenshot.sh

format:
	clang-format -i $$(git ls-files '*.cpp' '*.h')

clean:
	rm -rf build build-run build-asan build-fuzz build-windows build-web
