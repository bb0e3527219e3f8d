#!/usr/bin/env bash
# Fetches and unpacks Debian's own source package `package` (with Debian's patches) into
# `folder`/source, through a sources list of the folder's own for this machine's Debian release:
# the system's apt lists and sources are neither read nor changed, and nothing needs root.
# `debian-source.sh libjpeg-turbo build-windows/libjpeg-turbo`
set -euo pipefail
package=$1
folder=$(mkdir -p "$2" && cd "$2" && pwd)
[ -f "$folder/source/CMakeLists.txt" ] && exit 0
. /etc/os-release
apt_dir=$folder/apt
mkdir -p "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial"
echo "deb-src http://deb.debian.org/debian ${VERSION_CODENAME:?} main" > "$apt_dir/sources.list"
options=(-o "Dir::Etc::SourceList=$apt_dir/sources.list" -o "Dir::Etc::SourceParts=/dev/null"
         -o "Dir::State::Lists=$apt_dir/lists" -o "Dir::Cache=$apt_dir/cache"
         -o "Debug::NoLocking=1" -o "APT::Sandbox::User=$(id -un)")
apt-get "${options[@]}" -qq update
rm -rf "$folder/unpack" && mkdir "$folder/unpack"
(cd "$folder/unpack" && apt-get "${options[@]}" -qq source "$package" >/dev/null)
unpacked=$(find "$folder/unpack" -mindepth 1 -maxdepth 1 -type d | head -n 1)
[ -n "$unpacked" ] || { echo "debian-source.sh: no source of $package was unpacked" >&2; exit 1; }
rm -rf "$folder/source"
mv "$unpacked" "$folder/source"
rm -rf "$folder/unpack"
