# Thin front over scripts/ and the CMake presets.
.PHONY: run test build setup pictures format clean

setup:
	scripts/setup.sh

build: setup
	cmake --preset default
	cmake --build --preset default

run: build
	cd build/run && ./quillomarsh

test: build
	ctest --preset default

pictures: build
	cmake --build --preset default --target pictures

format:
	clang-format -i $$(git ls-files '*.cpp' '*.h')

clean:
	rm -rf build
