#!/usr/bin/env bash
# `make uninstall` leaves a prefix as it was before `cmake --install`: into a prefix that did not
# exist (installed twice), nothing is left of it; into one in use, what was there before stays
# and nothing else; a folder holding a file of someone else's stays with it until that is gone;
# a staged install (DESTDIR, as cpack makes) is not recorded. The build's own record is put
# aside meanwhile and back after. Usage: check_uninstall.sh <checkout> <build-dir> <work-dir>
set -euo pipefail
source=$(cd "$1" && pwd) build=$(cd "$2" && pwd) work=$3
record=$build/installed.txt
uninstall=$source/scripts/uninstall.sh
rm -rf "$work"
mkdir -p "$work"
work=$(cd "$work" && pwd)
if [ -e "$record" ]; then mv "$record" "$work/record.kept"; fi
restore() {
  rm -f "$record"
  if [ -e "$work/record.kept" ]; then mv "$work/record.kept" "$record"; fi
}
trap restore EXIT
status=0
fail() { echo "FAIL: $*"; status=1; }
install() { cmake --install "$build" --prefix "$1" > /dev/null; }
# Every path under the folder, with its type, for comparing before and after.
tree() { (cd "$1" && find . -printf '%y %p\n' | sort); }

# A prefix that did not exist, installed twice: nothing of it is left, nor of the record.
mkdir "$work/fresh"
install "$work/fresh/prefix"
install "$work/fresh/prefix"
[ -f "$work/fresh/prefix/bin/quillomarsh" ] || fail "the install put no program in the fresh prefix"
grep -qx "folder $work/fresh/prefix" "$record" 2> /dev/null || fail "the record does not name the prefix it made"
"$uninstall" "$record" > "$work/out" 2>&1 || fail "uninstall failed: $(cat "$work/out")"
[ ! -e "$work/fresh/prefix" ] || fail "left in a fresh prefix: $(cd "$work/fresh" && find prefix)"
[ ! -e "$record" ] || fail "the record outlived the uninstall: $(cat "$record")"
"$uninstall" "$record" > "$work/out" 2>&1 || fail "a second uninstall failed: $(cat "$work/out")"
grep -qF "nothing to remove" "$work/out" || fail "a second uninstall did not say there was nothing: $(cat "$work/out")"

# A prefix in use: someone's program, desktop entry and an empty icon folder of theirs stay.
used=$work/used
mkdir -p "$used/bin" "$used/share/applications" "$used/share/icons/hicolor/32x32/apps"
echo tool > "$used/bin/tool"
echo entry > "$used/share/applications/other.desktop"
before=$(tree "$used")
install "$used"
"$uninstall" "$record" > "$work/out" 2>&1 || fail "uninstall failed: $(cat "$work/out")"
after=$(tree "$used")
[ "$after" = "$before" ] || fail "a prefix in use is not as it was: $(diff <(echo "$before") <(echo "$after") || true)"

# A file of someone's in the sprites' folder keeps it, and is said; once gone, the folder goes.
install "$used"
echo mine > "$used/share/quillomarsh/notes.txt"
"$uninstall" "$record" > "$work/out" 2>&1 || fail "uninstall failed: $(cat "$work/out")"
grep -qF "kept $used/share/quillomarsh: it holds files that were not installed" "$work/out" ||
  fail "uninstall did not say why it kept a folder: $(cat "$work/out")"
[ "$(cat "$used/share/quillomarsh/notes.txt" 2> /dev/null)" = mine ] || fail "uninstall touched someone's file"
[ ! -e "$used/share/quillomarsh/ubo1.jpg" ] || fail "uninstall left a sprite beside someone's file"
rm "$used/share/quillomarsh/notes.txt"
"$uninstall" "$record" > "$work/out" 2>&1 || fail "uninstall failed: $(cat "$work/out")"
[ ! -e "$used/share/quillomarsh" ] || fail "the sprites' folder stayed once emptied"
[ "$(tree "$used")" = "$before" ] || fail "a prefix in use is not as it was after the second uninstall"

# A staged install is not the system's: no record.
DESTDIR=$work/stage cmake --install "$build" --prefix /usr > /dev/null
[ -f "$work/stage/usr/bin/quillomarsh" ] || fail "the staged install put no program"
[ ! -e "$record" ] || fail "a staged install was recorded: $(cat "$record")"

[ "$status" -eq 0 ] && echo "uninstalling leaves each prefix as it was"
exit "$status"
