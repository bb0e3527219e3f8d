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
SOURCE_DATE_EPOCH=$(git -C "$source" log -1 --format=%ct)
export SOURCE_DATE_EPOCH
jobs=$(nproc)

# build <tree> <umask>: copies the checkout's files (as they are, committed or not) and makes
# every preset's packages there.
build() {
  local tree=$1 preset
  (
    umask "$2"
    mkdir -p "$tree"
    git -C "$source" ls-files -z --cached --others --exclude-standard |
      (cd "$source" && xargs -0 cp --parents -t "$tree")
    # The Debian source archives the cross builds fetch: taken from the checkout's own build
    # folders where it has them, checked all the same.
    for preset in "${presets[@]}"; do
      for library in "$source"/build-"$preset"/*/archives; do
        [ -d "$library" ] || continue
        mkdir -p "$tree/build-$preset/$(basename "$(dirname "$library")")"
        cp -r "$library" "$tree/build-$preset/$(basename "$(dirname "$library")")/"
      done
      cmake --preset "$preset" -S "$tree" > "$tree.log"
      cmake --build "$tree/build-$preset" -j "$jobs" >> "$tree.log"
      "$tree/scripts/package.sh" "$tree/build-$preset" >> "$tree.log"
    done
  ) || { echo "the build in $tree failed; its log: $tree.log"; tail -20 "$tree.log"; exit 1; }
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
