#!/usr/bin/env bash
# Installs whichever Debian packages of the named lists (scripts/packages/<name>.txt) are missing:
# `setup.sh run` for building and running, `setup.sh run package windows web test` for everything.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
wanted=()
for list in "$@"; do
  [ -f "$here/packages/$list.txt" ] || {
    echo "setup.sh: no package list named $list (scripts/packages/$list.txt)" >&2
    exit 2
  }
  mapfile -t -O "${#wanted[@]}" wanted < <(grep -v -E '^\s*(#|$)' "$here/packages/$list.txt")
done
# Without Debian's package tools nothing can be checked or installed here: say what is needed.
if ! command -v dpkg-query > /dev/null || ! command -v apt-get > /dev/null; then
  echo "setup.sh: this system has no dpkg-query and apt-get: install these Debian packages, or" \
    "your system's own of the same, by hand: ${wanted[*]%\?}" >&2
  exit 1
fi
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
# A name such as libsdl2-dev:arm64 is another processor's package, installed beside this
# machine's own: dpkg is told of that processor first (and the lists are then fetched anew).
added=false
for pkg in "${wanted[@]}"; do
  [[ $pkg == *:* ]] || continue
  arch=${pkg##*:}
  arch=${arch%\?}
  if [ "$arch" != "$(dpkg --print-architecture)" ] &&
    ! dpkg --print-foreign-architectures | grep -qx "$arch"; then
    echo "Adding the $arch architecture to dpkg, for ${pkg%\?}"
    $sudo dpkg --add-architecture "$arch"
    added=true
  fi
done
# A package counts as there when it is installed or an installed package provides it (a Node.js
# from elsewhere that brings its own npm, say); another processor's only by its name with ":arch"
# (libgtest-dev:arm64 installed is not this machine's libgtest-dev).
provided=" $(dpkg-query -W -f='${db:Status-Status} ${Architecture} ${binary:Package}, ${Package}, ${Provides},\n' 2>/dev/null |
  awk -v native="$(dpkg --print-architecture)" '$1 == "installed" {
    if ($2 == native || $2 == "all") { $1 = $2 = ""; print } else print $3 }' |
  sed -E 's/ \([^)]*\)//g' | tr '\n' ' ' | tr -s ', ' ' ') "
# A name ending in "?" is installed where the release has it (libsdl2-compat, Debian 13 on).
missing=()
maybe=()
for pkg in "${wanted[@]}"; do
  name=${pkg%\?}
  [[ $provided == *" $name "* ]] && continue
  if [ "$name" != "$pkg" ]; then maybe+=("$name"); else missing+=("$pkg"); fi
done
# A command as root, its settings through env: sudo passes on only what it is told to.
as_root() { $sudo env DEBIAN_FRONTEND=noninteractive "$@"; }
# How long another apt run (an upgrade, an install in another terminal) is waited for, in seconds.
lock_wait=600
# apt-get update does not wait for the package lists' lock: while another run holds it, it is
# tried again every two seconds, saying once what it waits for.
update_lists() {
  local since=$SECONDS said="" out
  until out=$(as_root LC_ALL=C apt-get update -qq 2>&1); do
    if [[ $out != *"Could not get lock"* ]] || ((SECONDS - since >= lock_wait)); then
      printf '%s\n' "$out" >&2
      return 1
    fi
    [ -n "$said" ] || echo "setup.sh: waiting for another apt run to let go of the package lists" >&2
    said=1
    sleep 2
  done
  [ -z "$out" ] || printf '%s\n' "$out"
}
# The lists are fetched only when something needed is missing, so that a release without an
# optional package does not fetch them on every run.
[ ${#missing[@]} -eq 0 ] && ! $added || update_lists
for name in "${maybe[@]}"; do
  apt-cache show "$name" > /dev/null 2>&1 && missing+=("$name")
done
[ ${#missing[@]} -eq 0 ] && exit 0
# apt-get install waits for dpkg's lock, but whether it says so differs (arm64's apt waits
# silently): `apt-get check` takes the same lock and lets it go at once, so it is asked first,
# every two seconds, saying once what it waits for. Any other complaint is left to the install.
wait_for_dpkg() {
  local since=$SECONDS said="" out
  until out=$(as_root LC_ALL=C apt-get check -qq -o DPkg::Lock::Timeout=0 2>&1); do
    [[ $out == *"Could not get lock"* ]] && ((SECONDS - since < lock_wait)) || return 0
    [ -n "$said" ] || echo "setup.sh: waiting for another apt or dpkg run to let go of dpkg's lock" >&2
    said=1
    sleep 2
  done
}
wait_for_dpkg
echo "Installing: ${missing[*]}"
# The lock may be taken again between the check and the install: apt-get then waits for it too.
as_root apt-get install -y -q -o DPkg::Lock::Timeout=$lock_wait --no-install-recommends "${missing[@]}"
