#!/usr/bin/env bash
# Builds the packages of one commit twice, in two folders of other names under other umasks, a
# while apart, and checks they are the same bytes; where they are not, says how (diffoscope).
# Usage: check_reproducible.sh <source-dir> <output-dir> [preset...]  (the presets: run by default;
# windows and web make the Windows ZIP and installer and the web ZIP)
set -euo pipefail
source=$(cd "$1" && pwd) out=$2
shift 2
presets=("${@:-run}")
rm -rf "$out"
mkdir -p "$out"
out=$(cd "$out" && pwd)
# Dated by the last commit, as scripts/package.sh dates a checkout's packages: the copies are no
# checkouts of their own.
SOURCE_DATE_EPOCH=$(git -c safe.directory="$source" -C "$source" log -1 --format=%ct)
export SOURCE_DATE_EPOCH
jobs=$(nproc)

# build <tree> <umask>: copies the checkout's files (as they are, committed or not) and makes
# every preset's packages there; on a failure, says so with the end of the build's log.
build() {
  local tree=$1 log=$1.log preset library name
  if ! (
    umask "$2"
    mkdir -p "$tree" || exit 1
    git -c safe.directory="$source" -C "$source" ls-files -z --cached --others --exclude-standard |
      (cd "$source" && xargs -0 cp --parents -t "$tree") || exit 1
    for preset in "${presets[@]}"; do
      # The Debian source archives a cross build fetches: taken from the checkout's own build
      # folder where it has them, and checked all the same.
      for library in "$source/build-$preset"/*/archives; do
        [ -d "$library" ] || continue
        name=$(basename "$(dirname "$library")")
        mkdir -p "$tree/build-$preset/$name" && cp -r "$library" "$tree/build-$preset/$name/" || exit 1
      done
      (cd "$tree" && cmake --preset "$preset" && cmake --build --preset "$preset" -j "$jobs") >> "$log" 2>&1 || exit 1
      "$tree/scripts/package.sh" "$tree/build-$preset" >> "$log" 2>&1 || exit 1
    done
  ); then
    echo "the build in $tree failed; the end of $log:"
    tail -20 "$log"
    exit 1
  fi
}
first=$out/one/quillomarsh
second=$out/another/folder-of-a-longer-name
build "$first" 022
build "$second" 077

status=0
count=0
for preset in "${presets[@]}"; do
  for package in "$first/build-$preset"/*.{deb,rpm,zip} "$first/build-$preset"/*-setup.exe; do
    [ -f "$package" ] || continue
    count=$((count + 1))
    other=$second/build-$preset/$(basename "$package")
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
exit $status
