#!/usr/bin/env bash
# The time from the program's start to its first frame shown, as its log stamps it, on X11 (a
# private Xvfb server) and on Wayland (weston's X11 backend, pixman, inside it): each build given
# started afresh in turn, round after round; the median and range of each, in ms.
# Usage: bench/first_frame_time.sh <program>[,<program>...] <sprite-dir> [rounds]
set -euo pipefail
IFS=, read -r -a programs <<< "$1"
for i in "${!programs[@]}"; do programs[i]=$(realpath "${programs[i]}"); done
sprites=$(realpath "$2") rounds=${3:-15}
work=$(mktemp -d)
. "$(dirname "$0")/weston_session.sh"

# One start of `program` on `where` (x11 or wayland): the first frame's stamp in ms.
first_frame() {
  rm -f "$work/Log.txt"
  (cd "$work" && SDL_VIDEODRIVER=$2 WAYLAND_DISPLAY=bench exec "$1") > /dev/null 2>&1 &
  local pid=$!
  until grep -q "first frame shown" "$work/Log.txt" 2> /dev/null; do sleep 0.01; done
  kill $pid
  wait $pid 2> /dev/null || true
  awk '/first frame shown/ { printf "%d\n", $1 * 1000 + 0.5 }' "$work/Log.txt"
}

for where in x11 wayland; do
  declare -A figures=()
  for _ in $(seq "$rounds"); do
    for program in "${programs[@]}"; do
      figures[$program]+="$(first_frame "$program" $where) "
    done
  done
  for program in "${programs[@]}"; do
    printf '%s %s: ' "$where" "$program"
    # shellcheck disable=SC2086
    printf '%s\n' ${figures[$program]} | sort -n |
      awk '{ v[NR] = $1 } END { printf "median %d ms (%d to %d), %d starts\n", v[int((NR + 1) / 2)], v[1], v[NR], NR }'
  done
  unset figures
done
