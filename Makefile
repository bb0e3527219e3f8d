# Thin front over scripts/ and the CMake presets (CMakePresets.json).
.PHONY: run test build setup pictures screenshot format clean

setup:
	scripts/setup.sh

build: setup
	cmake --preset default
	cmake --build --preset default

run: build
	cd build/run && ./quillomarsh

# Every test: the normal build (unit, kit, program, soak and end-to-end), the whole suite again
# under AddressSanitizer and UndefinedBehaviorSanitizer, and a minute of fuzzing.
test: build
	ctest --preset default
	cmake --preset asan
	cmake --build --preset asan
	ctest --preset asan
	cmake --preset fuzz
	cmake --build --preset fuzz
	ctest --preset fuzz

pictures: build
	cmake --build --preset default --target pictures

screenshot: build
	scripts/screenshot.sh

format:
	clang-format -i $$(git ls-files '*.cpp' '*.h')

clean:
	rm -rf build build-asan build-fuzz
