#!/usr/bin/env bash
# The bugprone checks of .clang-tidy on the program's own sources, each with the compile commands
# of the build it belongs to: the native build (build/), the Windows build (build-windows/, mingw's
# headers) and the web build (build-web/, emscripten's). clang reads the cross builds' commands
# as their own compilers would, given the target and the standard library those use.
set -euo pipefail
cd "$(dirname "$0")/.."
status=0
tidy() {
  clang-tidy --quiet "$@" 2> >(grep -v -E 'warnings? (and [0-9]+ errors? )?generated|^Suppressed|^Use -header-filter|NOLINT' >&2) ||
    status=1
}

tidy -p build $(git ls-files 'src/*.cpp' | grep -v -E '/(win32|web)/')

mingw=$(x86_64-w64-mingw32-g++-posix -print-file-name=include)/c++
tidy -p build-windows --extra-arg-before=--target=x86_64-w64-mingw32 --extra-arg=-nostdinc++ \
  --extra-arg=-isystem"$mingw" --extra-arg=-isystem"$mingw/x86_64-w64-mingw32" \
  --extra-arg=-isystem"$mingw/backward" $(git ls-files 'src/platform/win32/*.cpp')

sysroot=/usr/share/emscripten/cache/sysroot
tidy -p build-web --extra-arg-before=--target=wasm32-unknown-emscripten \
  --extra-arg=--sysroot="$sysroot" --extra-arg=-nostdinc++ \
  --extra-arg=-isystem"$sysroot/include/c++/v1" --extra-arg=-isystem"$sysroot/include/compat" \
  $(git ls-files 'src/platform/web/*.cpp')
exit $status
