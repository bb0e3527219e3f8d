#!/usr/bin/env bash
# `make package` installs what packaging needs (rpm, whose rpmbuild CPack looks for) before it
# first configures the build, so that configure finds rpmbuild, says nothing of its absence,
# and CPack makes the RPM beside the .deb. Read from what make would run (make -n), so nothing
# is installed or built. Usage: check_make_package.sh <checkout>
set -euo pipefail
checkout=$(cd "${1:?usage: check_make_package.sh <checkout>}" && pwd)
commands=$(make -n --no-print-directory -C "$checkout" package)
installs=$(grep -n -m1 -E '^scripts/setup\.sh( [a-z]+)* package( |$)' <<< "$commands" | cut -d: -f1 || true)
configures=$(grep -n -m1 -E '^cmake --preset run( |$)' <<< "$commands" | cut -d: -f1 || true)
packages=$(grep -n -m1 -E '^scripts/package\.sh build-run' <<< "$commands" | cut -d: -f1 || true)
if [ -z "$installs" ] || [ -z "$configures" ] || [ -z "$packages" ]; then
  echo "make package does not install the package list, configure and package: $commands"
  exit 1
fi
if [ "$installs" -gt "$configures" ] || [ "$configures" -gt "$packages" ]; then
  echo "make package configures before it installs what packaging needs: $commands"
  exit 1
fi
echo "make package installs rpm, then configures, then packages"
