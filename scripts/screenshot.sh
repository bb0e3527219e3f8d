#!/usr/bin/env bash
# Takes docs/screenshot.png: the program in a virtual X server with grass and dogs poured in.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
run_dir="$root/build/run"
[ -x "$run_dir/quillomarsh" ] || { echo "build the program first (make build)" >&2; exit 1; }

work=$(mktemp -d)
program=""
finish() {
  [ -n "$program" ] && kill -TERM "$program" 2>/dev/null && wait "$program" || true
  kill "$xvfb" 2>/dev/null || true
  rm -rf "$work"
}
trap finish EXIT
Xvfb -displayfd 3 -screen 0 800x600x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
xvfb=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.05; done
export DISPLAY=":$(cat "$work/display")"
export XDG_RUNTIME_DIR="$work"
cp "$run_dir"/ubo?.jpg "$work/"
(cd "$work" && exec "$run_dir/quillomarsh") &
program=$!
window=""
for _ in $(seq 100); do
  window=$(xdotool search --name '^Quillomarsh$' 2>/dev/null | head -n 1) && [ -n "$window" ] && break
  sleep 0.05
done

hold() {  # x y seconds: hold the left button there
  xdotool mousemove --window "$window" "$1" "$2" mousedown 1
  sleep "$3"
  xdotool mouseup 1
}
hold 200 60 0.25
hold 420 120 0.2
hold 560 200 0.15
sleep 1.2
hold 60 20 0.1    # the red button: dogs from now on
hold 320 100 0.1
sleep 1.0
xdotool mousemove --window "$window" 470 260 mousedown 1
sleep 0.1
import -window "$window" "$root/docs/screenshot.png"
xdotool mouseup 1
echo "wrote docs/screenshot.png"
