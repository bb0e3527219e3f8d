#!/usr/bin/env bash
# The cross builds' pinned Debian sources: taken from a folder put there by hand, or from a
# mirror, only where every file's checksum holds; else one line saying what to put where.
# Usage: check_debian_source.sh <folder of libjpeg-turbo's archives, as a build fetched them>
set -uo pipefail
script=$(cd "$(dirname "$0")/../../scripts" && pwd)/debian-source.sh
fetched=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# Nothing is fetched from outside: both archives are folders here.
export DEBIAN_MIRROR=file://$work/mirror DEBIAN_SECURITY_MIRROR=file://$work/no-security
status=0
fail() { echo "FAILED: $*"; status=1; }
names=$(awk '$1 == "source" { on = ($2 == "libjpeg-turbo"); next } on { print $2 }' \
  "$(dirname "$script")/debian-sources.txt")

# By hand: the archives in a folder of their own, no mirror holding them.
mkdir "$work/by-hand"
for name in $names; do cp "$fetched/$name" "$work/by-hand/"; done
"$script" libjpeg-turbo "$work/a" "$work/by-hand" 2> "$work/a.err" || fail "by hand: $(cat "$work/a.err")"
[ -f "$work/a/source/CMakeLists.txt" ] || fail "by hand: nothing unpacked"
[ "$(cat "$work/a/source/.debian-version" 2> /dev/null)" = "1:2.1.5-2" ] || fail "by hand: no version"
[ -d "$work/a/source/debian/patches" ] || fail "by hand: Debian's patches are missing"

# A file altered by one byte is refused and nothing is unpacked; the line names the file and
# where the right one may be put.
cp -r "$work/by-hand" "$work/altered"
tarball=$(cd "$work/altered" && ls ./*.orig.tar.gz)
printf 'x' | dd of="$work/altered/$tarball" bs=1 seek=1000 conv=notrunc 2> /dev/null
if "$script" libjpeg-turbo "$work/b" "$work/altered" 2> "$work/b.err"; then fail "an altered archive was taken"; fi
[ "$(wc -l < "$work/b.err")" -eq 1 ] || fail "not one line: $(cat "$work/b.err")"
grep -q "${tarball#./}" "$work/b.err" && grep -q "$work/altered" "$work/b.err" ||
  fail "the line names neither the file nor the folder: $(cat "$work/b.err")"
[ ! -e "$work/b/source" ] || fail "an altered archive was unpacked"

# From a mirror laid out as Debian's archive: fetched into the build's folder and checked.
mkdir -p "$work/mirror/pool/main/libj/libjpeg-turbo"
cp "$work/by-hand"/* "$work/mirror/pool/main/libj/libjpeg-turbo/"
"$script" libjpeg-turbo "$work/c" 2> "$work/c.err" || fail "from a mirror: $(cat "$work/c.err")"
[ -f "$work/c/archives/${tarball#./}" ] && [ -f "$work/c/source/CMakeLists.txt" ] ||
  fail "from a mirror: not fetched and unpacked"
exit $status
