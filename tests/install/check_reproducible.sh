#!/usr/bin/env bash
# Builds the packages of one checkout twice as a user builds them, by the make targets with no
# variable exported, in two clones in folders of other names, a while apart, under other umasks,
# locales and time zones, and checks they are the same bytes; where they are not, says how
# (diffoscope).
# Usage: check_reproducible.sh <source-dir> <output-dir> [--beside-checkout] [target...]  (the
# targets: package by default, for the .deb and the RPM; windows for the Windows program, its ZIP
# and installer; web for the web ZIP; arm64 for the arm64 .deb). --beside-checkout builds one clone and compares it with
# what the checkout's own build folders hold, made by the same targets (as `make test` makes
# them first): half the time, for the cross builds.
set -euo pipefail
source=$(cd "$1" && pwd) out=$2
shift 2
beside=false
if [ "${1:-}" = --beside-checkout ]; then
  beside=true
  shift
fi
targets=("${@:-package}")
rm -rf "$out"
mkdir -p "$out"
out=$(cd "$out" && pwd)

# The build folder each target packages in.
folder() {
  case $1 in package) echo build-run ;; *) echo "build-$1" ;; esac
}

# build <tree> <umask> <locale> <time zone>: clones the checkout, brings in its files as they
# are (committed or not), and runs each target's make there; on a failure, says so with the end
# of the build's log.
build() {
  local tree=$1 log=$1.log target library name
  if ! (
    umask "$2"
    mkdir -p "$(dirname "$tree")" || exit 1
    git -c safe.directory="$source" clone -q --no-hardlinks "$source" "$tree" || exit 1
    # One file a cp: coreutils 9.1's cp, given several with --parents, refuses to replace the
    # clone's own copies of the files changed since the last commit ("File exists").
    git -c safe.directory="$source" -C "$source" ls-files -z --modified --others --exclude-standard |
      (cd "$source" && xargs -0 -r -n 1 cp --parents -t "$tree") || exit 1
    for target in "${targets[@]}"; do
      # The Debian source archives a cross build fetches: taken from the checkout's own build
      # folder where it has them, and checked all the same.
      for library in "$source/$(folder "$target")"/*/archives; do
        [ -d "$library" ] || continue
        name=$(basename "$(dirname "$library")")
        mkdir -p "$tree/$(folder "$target")/$name" &&
          cp -r "$library" "$tree/$(folder "$target")/$name/" || exit 1
      done
      (cd "$tree" && env -u SOURCE_DATE_EPOCH -u MAKEFLAGS LC_ALL="$3" TZ="$4" make "$target") >> "$log" 2>&1 ||
        exit 1
    done
  ); then
    echo "the build in $tree failed; the end of $log:"
    tail -20 "$log"
    exit 1
  fi
}
second=$out/another/folder-of-a-longer-name
if $beside; then
  first=$source
  for target in "${targets[@]}"; do
    made=$(find "$source/$(folder "$target")" -maxdepth 1 \( -name '*.zip' -o -name '*.deb' \) | head -n 1)
    [ -n "$made" ] || { echo "the checkout has no packages of make $target: run it first"; exit 1; }
  done
else
  first=$out/one/quillomarsh
  build "$first" 022 C UTC
fi
build "$second" 077 C.UTF-8 Pacific/Auckland

status=0
count=0
for target in "${targets[@]}"; do
  dir=$(folder "$target")
  for package in "$first/$dir"/*.{deb,rpm,zip} "$first/$dir"/*-setup.exe "$first/$dir"/run/*.exe; do
    [ -f "$package" ] || continue
    count=$((count + 1))
    other=$second/$dir/${package#"$first/$dir/"}
    if cmp -s "$package" "$other"; then
      echo "the same: $(basename "$package") ($(sha256sum < "$package" | cut -c1-16))"
    else
      echo "differs: $(basename "$package")"
      status=1
      if command -v diffoscope > /dev/null; then diffoscope --text - "$package" "$other" | head -200 || true; fi
    fi
  done
done
[ "$count" -gt 0 ] || { echo "no package was made"; status=1; }
if $beside && [ "$status" -ne 0 ]; then
  echo "(compared with the checkout's own builds: make ${targets[*]} there first if they are older than its files)"
fi
exit $status
