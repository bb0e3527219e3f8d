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
# A package counts as there when it is installed or an installed package provides it (a Node.js
# from elsewhere that brings its own npm, say).
provided=" $(dpkg-query -W -f='${db:Status-Status} ${Package}, ${Provides},\n' 2>/dev/null |
  sed -n 's/^installed //p' | sed -E 's/ \([^)]*\)//g' | tr -d '\n' | tr -s ', ' ' ') "
# A name ending in "?" is installed where the release has it (libsdl2-compat, Debian 13 on).
missing=()
maybe=()
for pkg in "${wanted[@]}"; do
  name=${pkg%\?}
  [[ $provided == *" $name "* ]] && continue
  if [ "$name" != "$pkg" ]; then maybe+=("$name"); else missing+=("$pkg"); fi
done
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
# The lists are fetched only when something needed is missing, so that a release without an
# optional package does not fetch them on every run.
[ ${#missing[@]} -eq 0 ] || $sudo apt-get update -qq
for name in "${maybe[@]}"; do
  apt-cache show "$name" > /dev/null 2>&1 && missing+=("$name")
done
[ ${#missing[@]} -eq 0 ] && exit 0
echo "Installing: ${missing[*]}"
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
