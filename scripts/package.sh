#!/usr/bin/env bash
# Makes a build folder's packages with cpack, the same bytes every time from the same commit:
# dated by the last commit (SOURCE_DATE_EPOCH, unless already set), in UTC, under umask 022.
# Usage: package.sh <build-dir> [cpack options...]
set -euo pipefail
build=$1
shift
checkout=$(cd "$(dirname "$0")/.." && pwd)
if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
  # A checkout another user owns is read all the same (git would refuse it as "dubious").
  if ! SOURCE_DATE_EPOCH=$(git -c safe.directory="$checkout" -C "$checkout" log -1 --format=%ct 2> /dev/null); then
    echo "package.sh: not a git checkout and SOURCE_DATE_EPOCH unset: the packages are dated now" >&2
    SOURCE_DATE_EPOCH=$(date +%s)
  fi
fi
export SOURCE_DATE_EPOCH
# A ZIP entry's date is a local time: in UTC, the time zone does not reach the bytes.
export TZ=UTC
umask 022
cd "$build"
cpack "$@"
