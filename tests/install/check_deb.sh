#!/usr/bin/env bash
# Builds the Debian package as `make package` (or `make arm64`) does and inspects it: its files, a
# dependency on the package of each library the program links, its date, the last commit's, and
# its processor, the program's own.
# Usage: check_deb.sh <build-dir> <output-dir> [architecture]  (this machine's by default, as
# dpkg names it: amd64, arm64)
set -euo pipefail
build=$1 out=$2
arch=${3:-$(dpkg --print-architecture)}
here=$(cd "$(dirname "$0")" && pwd)
rm -rf "$out"
mkdir -p "$out"
env -u SOURCE_DATE_EPOCH "$here/../../scripts/package.sh" "$build" -G DEB -B "$out" > /dev/null
deb=$(ls "$out"/quillomarsh_*_"$arch".deb)
status=0
[ "$(dpkg-deb -f "$deb" Architecture)" = "$arch" ] ||
  { echo "Architecture is $(dpkg-deb -f "$deb" Architecture), not $arch"; status=1; }
contents=$(dpkg-deb -c "$deb" | awk '{print $6}')
for file in ./usr/bin/quillomarsh ./usr/share/quillomarsh/ubo1.jpg ./usr/share/quillomarsh/ubo4.jpg \
            ./usr/share/applications/quillomarsh.desktop ./usr/share/icons/hicolor/32x32/apps/quillomarsh.png \
            ./usr/share/metainfo/io.github.quillomarsh.quillomarsh.metainfo.xml \
            ./usr/share/man/man6/quillomarsh.6.gz ./usr/share/doc/quillomarsh/FONT-LICENSE.txt \
            ./usr/share/doc/quillomarsh/LICENSE; do
  grep -qx -- "$file" <<< "$contents" || { echo "missing from the package: $file"; status=1; }
done
depends=$(dpkg-deb -f "$deb" Depends)
dpkg-deb -x "$deb" "$out/root"
# Every library the program links itself (its ELF NEEDED entries, libX11 among them) comes from
# a package it depends on: the one that holds that library here, whatever else pulls it in.
dependedOn=$(sed -E 's/[,|]/\n/g' <<< "$depends" | sed -E 's/^ +//; s/[ (].*//')
needed=$(readelf -d "$out/root/usr/bin/quillomarsh" | sed -n 's/.*(NEEDED).*\[\(.*\)\]$/\1/p')
[ -n "$needed" ] || { echo "readelf found no library the program links"; status=1; }
while read -r soname; do
  [ -n "$soname" ] || continue
  if [ "$arch" = "$(dpkg --print-architecture)" ]; then
    path=$(ldd "$out/root/usr/bin/quillomarsh" | awk -v lib="$soname" '$1 == lib { print $3 }')
  else
    # Another processor's program, which ldd cannot run: its libraries are where Debian's
    # multiarch packages of that processor put them.
    triplet=$(dpkg-architecture -a "$arch" -qDEB_HOST_MULTIARCH 2> /dev/null)
    path=$(ls "/usr/lib/$triplet/$soname" "/lib/$triplet/$soname" 2> /dev/null | head -n 1)
  fi
  [ -n "$path" ] || { echo "ldd does not find $soname"; status=1; continue; }
  # A merged /usr holds /lib's files twice: dpkg knows them by one name or the other.
  owner=$(dpkg -S "$path" 2> /dev/null || dpkg -S "${path#/usr}" 2> /dev/null || dpkg -S "/usr$path" 2> /dev/null) ||
    { echo "no package holds $path ($soname)"; status=1; continue; }
  package=${owner%%:*}
  grep -qxF -- "$package" <<< "$dependedOn" ||
    { echo "Depends lacks $package, which holds $soname: $depends"; status=1; }
done <<< "$needed"
recommends=$(dpkg-deb -f "$deb" Recommends)
for package in fonts-ipafont-gothic libdecor-0-plugin-1-cairo; do
  grep -q "$package" <<< "$recommends" || { echo "Recommends lacks $package: $recommends"; status=1; }
done
[ "$(dpkg-deb -f "$deb" Package)" = quillomarsh ] || { echo "wrong package name"; status=1; }
[ "$(dpkg-deb -f "$deb" Version)" = "$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")" ] ||
  { echo "version differs from the project's"; status=1; }
[ -n "$(dpkg-deb -f "$deb" Maintainer)" ] || { echo "no maintainer"; status=1; }
checkout=$(cd "$here/../.." && pwd)
committed=$(git -c safe.directory="$checkout" -C "$checkout" log -1 --format=%ct)
dates=$(dpkg-deb --fsys-tarfile "$deb" |
  python3 -c 'import sys, tarfile; print(*sorted({m.mtime for m in tarfile.open(fileobj=sys.stdin.buffer, mode="r|")}))')
[ "$dates" = "$committed" ] || { echo "files dated $dates, not at the last commit ($committed)"; status=1; }
grep -qx 'Exec=/usr/bin/quillomarsh' "$out/root/usr/share/applications/quillomarsh.desktop" ||
  { echo "the packaged desktop entry does not start /usr/bin/quillomarsh"; status=1; }
# The program is built for the package's processor (ELF's names for dpkg's).
case $arch in amd64) machine="Advanced Micro Devices X86-64" ;; arm64) machine=AArch64 ;; *) machine="" ;; esac
if [ -n "$machine" ]; then
  built=$(LC_ALL=C readelf -h "$out/root/usr/bin/quillomarsh" | sed -n 's/^ *Machine: *//p')
  [ "$built" = "$machine" ] || { echo "the program is built for $built, not for $arch"; status=1; }
fi
exit $status
