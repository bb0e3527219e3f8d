#!/usr/bin/env bash
# The program's peak resident memory (VmHWM, 3 s after its first frame) on X11 (a private Xvfb
# server) and on Wayland (weston's X11 backend, pixman, inside it), started afresh each round.
# Usage: bench/peak_memory.sh <program> <sprite-dir> [rounds]
set -euo pipefail
program=$(realpath "$1") sprites=$(realpath "$2") rounds=${3:-3}
work=$(mktemp -d)
. "$(dirname "$0")/weston_session.sh"

# One start on `where` (x11 or wayland): the peak in KiB.
peak() {
  rm -f "$work/Log.txt"
  (cd "$work" && SDL_VIDEODRIVER=$1 WAYLAND_DISPLAY=bench exec "$program") > /dev/null 2>&1 &
  local pid=$!
  until grep -q "first frame shown" "$work/Log.txt" 2> /dev/null; do sleep 0.1; done
  sleep 3
  awk '/^VmHWM/ { print $2 }' "/proc/$pid/status"
  kill $pid
  wait $pid 2> /dev/null || true
}

for where in x11 wayland; do
  figures=()
  for _ in $(seq "$rounds"); do figures+=("$(peak $where)"); done
  printf '%s:' "$where"
  for kib in "${figures[@]}"; do awk -v k="$kib" 'BEGIN { printf " %.1f", k / 1024 }'; done
  echo " MiB"
  grep -m1 -o 'putting through [^:]*' "$work/Log.txt" | sed 's/^/  /'
done
