# Thin front over scripts/ and the CMake presets (CMakePresets.json).
.PHONY: run test check lint build build-tests windows pictures screenshot format clean

# Building and running need only the packages of scripts/packages/run.txt.
build:
	scripts/setup.sh run
	cmake --preset default -DQUILLOMARSH_TESTS=OFF
	cmake --build --preset default

run: build
	cd build/run && ./quillomarsh

# The Windows program (build-windows/run/quillomarsh.exe) and its ZIP, cross-built with mingw-w64.
windows:
	scripts/setup.sh run windows
	cmake --preset windows
	cmake --build --preset windows
	cd build-windows && cpack

# The normal build with its tests and benchmarks.
build-tests:
	scripts/setup.sh run windows test
	cmake --preset default -DQUILLOMARSH_TESTS=ON
	cmake --build --preset default

# Every test: the Windows build first (its end-to-end run under Wine joins the normal suite), the
# normal build (unit, kit, program, soak, end-to-end, install), the suite again under
# AddressSanitizer and UndefinedBehaviorSanitizer, a minute of fuzzing, and the game's tests
# cross-built for Windows under Wine.
test: windows build-tests
	ctest --preset default
	cmake --preset asan
	cmake --build --preset asan
	ctest --preset asan
	cmake --preset fuzz
	cmake --build --preset fuzz
	ctest --preset fuzz
	ctest --preset windows

# The edit-and-test loop: the normal build and its fast suites (no end-to-end, install, soak or
# Wine runs, no sanitizers, no fuzzing).
check: build-tests
	ctest --preset default -LE 'e2e|e2e-wine|install|soak'

# Formatting (clang-format) and the bugprone checks of .clang-tidy on the program's own code.
lint: build-tests
	clang-format --dry-run -Werror $$(git ls-files '*.cpp' '*.h')
	clang-tidy -p build --quiet $$(git ls-files 'src/*.cpp' | grep -v '/win32/')

pictures: build-tests
	cmake --build --preset default --target pictures

screenshot: build-tests
	scripts/screenshot.sh

format:
	clang-format -i $$(git ls-files '*.cpp' '*.h')

clean:
	rm -rf build build-asan build-fuzz build-windows
