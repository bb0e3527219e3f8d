# Thin front over scripts/ and the CMake presets (CMakePresets.json).
.PHONY: run test build windows setup pictures screenshot format clean

setup:
	scripts/setup.sh

build: setup
	cmake --preset default
	cmake --build --preset default

run: build
	cd build/run && ./quillomarsh

# The Windows program (build-windows/run/quillomarsh.exe) and its ZIP, cross-built with mingw-w64.
windows: setup
	cmake --preset windows
	cmake --build --preset windows
	cd build-windows && cpack

# Every test: the Windows build first (its end-to-end run under Wine joins the normal suite), the
# normal build (unit, kit, program, soak, end-to-end, install), the suite again under
# AddressSanitizer and UndefinedBehaviorSanitizer, a minute of fuzzing, and the game's tests
# cross-built for Windows under Wine.
test: windows build
	ctest --preset default
	cmake --preset asan
	cmake --build --preset asan
	ctest --preset asan
	cmake --preset fuzz
	cmake --build --preset fuzz
	ctest --preset fuzz
	ctest --preset windows

pictures: build
	cmake --build --preset default --target pictures

screenshot: build
	scripts/screenshot.sh

format:
	clang-format -i $$(git ls-files '*.cpp' '*.h')

clean:
	rm -rf build build-asan build-fuzz build-windows
