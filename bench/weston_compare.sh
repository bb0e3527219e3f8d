#!/usr/bin/env bash
# The program idle on Wayland: weston (its X11 backend, pixman) in a private Xvfb server, the
# program started afresh for each run, unchanged frames skipped and every frame shown
# (QUILLOMARSH_SHOW_EVERY_FRAME=1) in turn; CPU seconds per second of the program and of weston
# from /proc, over S seconds after the first frame.
# Usage: bench/weston_compare.sh <program> <sprite-dir> [rounds] [seconds]
set -euo pipefail
program=$(realpath "$1") sprites=$(realpath "$2") rounds=${3:-3} seconds=${4:-10}
work=$(mktemp -d)
. "$(dirname "$0")/weston_session.sh"
ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
for round in $(seq "$rounds"); do
  for every in 0 1; do
    rm -f "$work/Log.txt"
    (cd "$work" && WAYLAND_DISPLAY=bench QUILLOMARSH_SHOW_EVERY_FRAME=$every exec "$program") \
      >/dev/null 2>&1 &
    pid=$!
    until grep -q "first frame shown" "$work/Log.txt" 2>/dev/null; do sleep 0.1; done
    sleep 1
    p0=$(ticks $pid) w0=$(ticks $weston)
    sleep "$seconds"
    p1=$(ticks $pid) w1=$(ticks $weston)
    kill $pid
    wait $pid || true
    awk -v r="$round" -v e="$every" -v p=$((p1 - p0)) -v w=$((w1 - w0)) -v s="$seconds" \
      'BEGIN { printf "round %s every-frame=%s program %.4f weston %.4f s/s\n", r, e, p / 100 / s, w / 100 / s }'
  done
done
