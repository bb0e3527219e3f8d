#!/usr/bin/env bash
# The project's scripts refuse what they must, each with a line saying why: the bare-machine
# script a folder it did not make and an architecture it makes no root for, setup.sh a list that
# does not exist and a system without Debian's package tools, check_rpm.sh a machine without
# rpmlint or rpm, or rpmlint settings it cannot read. Each case works in a folder of its own and
# leaves nothing behind.
# Usage: check_scripts.sh <source-dir> <build-dir>
set -euo pipefail
source=$(cd "$1" && pwd) build=$(cd "$2" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0
fail() { echo "FAIL: $*"; status=1; }

# Runs the command, its output in $work/out; true where it failed and said `$1`.
refuses() {
  local said=$1
  shift
  if "$@" > "$work/out" 2>&1; then return 1; fi
  grep -qF "$said" "$work/out"
}

# A folder the bare-machine script did not make is left as it was, whoever runs it.
mkdir -p "$work/someones"
echo kept > "$work/someones/file"
refuses "exists and was not made by bare-machine.sh: refusing to touch it" \
  "$source/scripts/bare-machine.sh" bookworm "$work/someones" ||
  fail "bare-machine.sh did not refuse a folder of someone's: $(cat "$work/out")"
[ "$(cat "$work/someones/file" 2> /dev/null)" = kept ] || fail "bare-machine.sh touched a folder of someone's"
[ ! -e "$work/someones.log" ] || fail "bare-machine.sh wrote a log beside a folder it refused"
refuses "no such architecture: sparc" "$source/scripts/bare-machine.sh" --arch=sparc bookworm "$work/sparc" ||
  fail "bare-machine.sh did not refuse an architecture it cannot make: $(cat "$work/out")"
[ ! -e "$work/sparc" ] && [ ! -e "$work/sparc.log" ] || fail "bare-machine.sh wrote for an architecture it refused"

refuses "no package list named nosuch" "$source/scripts/setup.sh" run nosuch ||
  fail "setup.sh did not name a list that does not exist: $(cat "$work/out")"

# A system without dpkg-query and apt-get: only the tools setup.sh reads its lists with.
mkdir "$work/bin"
for tool in bash grep dirname; do ln -s "$(command -v "$tool")" "$work/bin/$tool"; done
refuses "install these Debian packages, or your system's own of the same, by hand: build-essential" \
  env -i PATH="$work/bin" bash "$source/scripts/setup.sh" run ||
  fail "setup.sh did not say what to install by hand: $(cat "$work/out")"

# check_rpm.sh without rpmlint, then with settings rpmlint cannot read.
for tool in bash dirname rpm mkdir rm ls; do
  command -v "$tool" > /dev/null && ln -sf "$(command -v "$tool")" "$work/bin/$tool"
done
refuses "rpmlint is not installed" env -i PATH="$work/bin" bash \
  "$source/tests/install/check_rpm.sh" "$build" "$work/rpm" "$source/res/rpmlint.toml" ||
  fail "check_rpm.sh passed without rpmlint: $(cat "$work/out")"
if command -v rpmlint > /dev/null && command -v rpm > /dev/null; then
  echo 'not = [ toml' > "$work/bad.toml"
  refuses "rpmlint rejects its settings" "$source/tests/install/check_rpm.sh" "$build" "$work/rpm" "$work/bad.toml" ||
    fail "check_rpm.sh passed with settings rpmlint cannot read: $(cat "$work/out")"
fi
[ "$status" -eq 0 ] && echo "the scripts refuse what they must"
exit "$status"
