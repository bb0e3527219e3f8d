#!/usr/bin/env bash
# setup.sh beside another apt run waits for it instead of failing: while the package lists' lock
# is held (an update elsewhere) and while dpkg's frontend lock is held (an install elsewhere), it
# says that it waits, and once the lock is let go it installs what was missing. And it counts a
# package as there only for this processor (or all). Each case has an
# apt and a dpkg of its own (a folder with a one-package archive and an empty dpkg database), so
# the machine's are never touched; the lock is held by a process of the case's own.
# Usage: check_setup_waits.sh <source-dir>
set -euo pipefail
source=$(cd "$1" && pwd)
work=$(mktemp -d)
holder=""
setup=""
# What is still running is the case's own: the lock's holder and setup.sh.
cleanup() {
  [ -z "$holder" ] || kill "$holder" 2> /dev/null || true
  [ -z "$setup" ] || kill "$setup" 2> /dev/null || true
  wait 2> /dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
status=0
fail() { echo "FAIL: $*"; status=1; }
probe=quillomarsh-lock-probe

# The archive: one package with no files, so that dpkg installs it as any user.
mkdir -p "$work/probe/DEBIAN" "$work/archive"
cat > "$work/probe/DEBIAN/control" << CONTROL
Package: $probe
Version: 1
Architecture: all
Maintainer: Quillomarsh <quillomarsh@example.org>
Description: a package for the lock cases
CONTROL
dpkg-deb --root-owner-group -b "$work/probe" "$work/archive/probe.deb" > /dev/null
{
  dpkg-deb -f "$work/archive/probe.deb"
  echo "Filename: ./probe.deb"
  echo "Size: $(stat -c %s "$work/archive/probe.deb")"
  echo "SHA256: $(sha256sum < "$work/archive/probe.deb" | cut -d' ' -f1)"
  echo
} > "$work/archive/Packages"
{
  echo "Suite: probe"
  echo "Date: Thu, 01 Jan 2026 00:00:00 UTC"
  echo "SHA256:"
  echo " $(sha256sum < "$work/archive/Packages" | cut -d' ' -f1) $(stat -c %s "$work/archive/Packages") Packages"
} > "$work/archive/Release"

# setup.sh copied beside a list naming the package only, so that it installs that alone.
mkdir -p "$work/scripts/packages" "$work/bin"
cp "$source/scripts/setup.sh" "$work/scripts/"
echo "$probe" > "$work/scripts/packages/probe.txt"
# Not as root, setup.sh asks sudo: here the case's apt and dpkg need no root.
printf '#!/bin/sh\nexec "$@"\n' > "$work/bin/sudo"
chmod +x "$work/bin/sudo"

# A fresh apt and dpkg for a case in $work/$1.
make_system() {
  local sys=$work/$1
  mkdir -p "$sys/lists/partial" "$sys/cache/archives/partial" "$sys/dpkg/info" "$sys/dpkg/updates" \
    "$sys/dpkg/triggers" "$sys/etc/parts" "$sys/log" "$sys/root"
  : > "$sys/dpkg/status"
  echo "deb [trusted=yes] file:$work/archive ./" > "$sys/etc/sources.list"
  cat > "$sys/apt.conf" << CONF
Dir::Etc::Main "/dev/null";
Dir::Etc::Parts "$sys/etc/parts";
Dir::Etc::SourceList "$sys/etc/sources.list";
Dir::Etc::SourceParts "$sys/etc/parts";
Dir::Etc::Preferences "/dev/null";
Dir::Etc::PreferencesParts "$sys/etc/parts";
Dir::State "$sys";
Dir::State::Lists "$sys/lists";
Dir::State::status "$sys/dpkg/status";
Dir::Cache "$sys/cache";
Dir::Log "$sys/log";
APT::Sandbox::User "root";
DPkg::Options { "--admindir=$sys/dpkg"; "--instdir=$sys/root"; "--force-not-root"; "--log=$sys/log/dpkg.log"; };
CONF
}

# Holds the lock file $1 (as apt does, with fcntl) until killed; its pid in $holder once held.
hold() {
  local ready=$work/held
  rm -f "$ready"
  mkfifo "$ready"
  python3 -c '
import fcntl, os, signal, sys
fd = os.open(sys.argv[1], os.O_RDWR | os.O_CREAT, 0o640)
fcntl.lockf(fd, fcntl.LOCK_EX | fcntl.LOCK_NB)
with open(sys.argv[2], "w") as ready:
    ready.write("held\n")
signal.pause()' "$1" "$ready" &
  holder=$!
  local said
  read -r said < "$ready"
  [ "$said" = held ]
}

# run_case <name> <lock file under the case's folder> <what setup.sh says while it waits>
run_case() {
  local name=$1 lock=$work/$1/$2 said=$3 sys=$work/$1 rc=0
  make_system "$name"
  hold "$lock" || { fail "$name: the lock could not be taken"; return; }
  : > "$sys/out"
  env LC_ALL=C APT_CONFIG="$sys/apt.conf" DPKG_ADMINDIR="$sys/dpkg" PATH="$work/bin:$PATH" \
    bash "$work/scripts/setup.sh" probe > "$sys/out" 2>&1 &
  setup=$!
  # Until it says it waits, or ends without having waited.
  while kill -0 "$setup" 2> /dev/null && ! grep -qF "$said" "$sys/out"; do sleep 0.1; done
  if ! grep -qF "$said" "$sys/out"; then
    wait "$setup" || rc=$?
    setup=""
    fail "$name: setup.sh ended (rc $rc) without waiting for the lock: $(cat "$sys/out")"
    kill "$holder"
    wait "$holder" 2> /dev/null || true
    holder=""
    return
  fi
  kill "$holder"
  wait "$holder" 2> /dev/null || true
  holder=""
  wait "$setup" || rc=$?
  setup=""
  [ "$rc" -eq 0 ] || fail "$name: setup.sh failed (rc $rc) once the lock was let go: $(cat "$sys/out")"
  local state
  state=$(DPKG_ADMINDIR="$sys/dpkg" dpkg-query -W -f='${db:Status-Status}' "$probe" 2> /dev/null || true)
  [ "$state" = installed ] || fail "$name: $probe is not installed after the wait ($state): $(cat "$sys/out")"
}

run_case lists-held lists/lock "setup.sh: waiting for another apt run to let go of the package lists"
run_case frontend-held dpkg/lock-frontend "setup.sh: waiting for another apt or dpkg run to let go of dpkg's lock"

# What counts as installed: this processor's packages and those for all, not another
# processor's copy of the same name (multiarch: a cross build's libgtest-dev:arm64 is not the
# machine's libgtest-dev). setup.sh goes on to install what is missing, which this archive lacks:
# only what it says it installs is looked at.
native=$(dpkg --print-architecture)
foreign=arm64
[ "$native" != arm64 ] || foreign=amd64
make_system counted
for entry in "native-probe $native same" "all-probe all foreign" "foreign-probe $foreign same"; do
  read -r name arch multi <<< "$entry"
  printf 'Package: %s\nStatus: install ok installed\nVersion: 1\nArchitecture: %s\nMulti-Arch: %s\nMaintainer: Quillomarsh <quillomarsh@example.org>\nDescription: a package for the counting case\n\n' \
    "$name" "$arch" "$multi" >> "$work/counted/dpkg/status"
done
printf 'native-probe\nall-probe\nforeign-probe\n' > "$work/scripts/packages/counted.txt"
env LC_ALL=C APT_CONFIG="$work/counted/apt.conf" DPKG_ADMINDIR="$work/counted/dpkg" PATH="$work/bin:$PATH" \
  bash "$work/scripts/setup.sh" counted > "$work/counted/out" 2>&1 || true
installing=$(grep '^Installing: ' "$work/counted/out" || true)
[ "$installing" = "Installing: foreign-probe" ] ||
  fail "counted: setup.sh should install foreign-probe alone (another processor's copy is installed), said: $(cat "$work/counted/out")"

[ "$status" -eq 0 ] && echo "setup.sh waits for another apt run's locks, then installs; another processor's packages are not this one's"
exit "$status"
