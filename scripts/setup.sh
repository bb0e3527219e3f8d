#!/usr/bin/env bash
# Installs whichever Debian packages of the named lists (scripts/packages/<name>.txt) are missing:
# `setup.sh run` for building and running, `setup.sh run windows test` for everything.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
wanted=()
for list in "$@"; do
  mapfile -t -O "${#wanted[@]}" wanted < <(grep -v -E '^\s*(#|$)' "$here/packages/$list.txt")
done
# A package counts as there when it is installed or an installed package provides it (a Node.js
# from elsewhere that brings its own npm, say).
provided=" $(dpkg-query -W -f='${db:Status-Status} ${Package}, ${Provides},\n' 2>/dev/null |
  sed -n 's/^installed //p' | sed -E 's/ \([^)]*\)//g' | tr -d '\n' | tr -s ', ' ' ') "
missing=()
for pkg in "${wanted[@]}"; do
  [[ $provided == *" $pkg "* ]] || missing+=("$pkg")
done
[ ${#missing[@]} -eq 0 ] && exit 0
echo "Installing: ${missing[*]}"
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
