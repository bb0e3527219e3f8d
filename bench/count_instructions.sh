#!/usr/bin/env bash
# Instructions per steady frame of the program and of the bare SDL2 loop, counted by callgrind:
# repeatable to the instruction whatever else the machine does. Each binary runs in a fresh Xvfb
# server on SDL's software renderer (under callgrind Mesa's software OpenGL takes seconds a
# frame), once for S seconds and once for 2S; the difference of the two counts over the
# difference of their frames is one steady frame, with start-up cancelled out. Scenes: idle (the
# pointer resting over the window) and pouring (the left button held: a birth and its message
# every frame), driven by xdotool.
# Usage: bench/count_instructions.sh <program> <reference> <sprite-dir> [S] [scenes] [binaries]
#   scenes: "idle pouring" unless given; binaries: "program reference" unless given.
set -euo pipefail
program=$(realpath "$1") reference=$(realpath "$2") sprites=$(realpath "$3") seconds=${4:-40}
scenes=${5:-idle pouring} binaries=${6:-program reference}

# Runs binary $1 in scene $2 for $3 seconds; prints "<instructions> <frames>".
run() {
  local binary=$1 scene=$2 length=$3 work display="" pid frames xvfb
  work=$(mktemp -d)
  cp "$sprites"/ubo?.jpg "$work"/
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
  xvfb=$!
  while [ -z "$display" ]; do
    sleep 0.1
    display=$(cat "$work/display")
  done
  (cd "$work" && DISPLAY=":$display" XDG_RUNTIME_DIR="$work" SDL_RENDER_DRIVER=software \
     exec valgrind --tool=callgrind --callgrind-out-file="$work/callgrind.out.%p" "$binary" \
     > "$work/output.txt" 2>&1) &
  pid=$!
  local title=Quillomarsh
  [ "$binary" = "$reference" ] && title=Reference
  local window=""
  for _ in $(seq 600); do
    window=$(DISPLAY=":$display" xdotool search --name "^$title\$" 2>/dev/null | head -n 1) && [ -n "$window" ] && break
    sleep 0.5
  done
  DISPLAY=":$display" xdotool mousemove --window "$window" 320 200
  [ "$scene" = pouring ] && DISPLAY=":$display" xdotool mousedown 1
  sleep "$length"
  kill -TERM "$pid"
  wait "$pid" || true
  if [ "$binary" = "$reference" ]; then
    frames=$(grep -oE '^frames [0-9]+' "$work/output.txt" | tail -n 1 | cut -d' ' -f2)
  else
    frames=$(grep -oE 'shut down after [0-9]+' "$work/Log.txt" | cut -d' ' -f4)
  fi
  # The largest count is the binary's own; helpers it starts write files of their own.
  local instructions
  instructions=$(grep -h '^totals:' "$work"/callgrind.out.* | cut -d' ' -f2 | sort -n | tail -n 1)
  kill "$xvfb"
  wait "$xvfb" 2>/dev/null || true
  rm -rf "$work"
  echo "$instructions ${frames:-0}"
}

printf '%-8s %-9s %14s %16s\n' scene binary instr/frame "frames (S, 2S)"
for scene in $scenes; do
  for which in $binaries; do
    binary=$program
    [ "$which" = reference ] && binary=$reference
    read -r i1 f1 < <(run "$binary" "$scene" "$seconds")
    read -r i2 f2 < <(run "$binary" "$scene" $((2 * seconds)))
    name=program
    [ "$binary" = "$reference" ] && name=reference
    if [ "$f2" -gt "$f1" ]; then
      printf '%-8s %-9s %14d %7d, %d\n' "$scene" "$name" $(((i2 - i1) / (f2 - f1))) "$f1" "$f2"
    else
      printf '%-8s %-9s %14s %7d, %d  (failed)\n' "$scene" "$name" - "$f1" "$f2"
    fi
  done
done
