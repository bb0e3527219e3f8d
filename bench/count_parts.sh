#!/usr/bin/env bash
# Instructions per frame of each part of the frame, counted by callgrind over the measured frames
# of bench/frame_parts (the same count on any machine load): the sprite blits, the stems, the
# messages (their drawing and laying out), their formatting (KitPrint), the conversion to the
# window's pixels, the creatures' update (the bite search in it, and the formatting of the
# messages it prints), the damage and the record of the calls, the rest of the calls' drawing
# (rectangles, clears and the pass that finds covered rows), and the whole frame. Several builds of frame_parts (the code
# before a change beside it) may be given, comma-separated: each is counted in turn.
# Usage: bench/count_parts.sh <frame_parts>[,<frame_parts>...] <sprite-dir> [scenes] [frames]
#                             [recorded]
#   scenes: "pouring steady full" unless given (the pile growing, the pile held 25 s, the full
#   field: bench/frame_parts.cpp); frames: 120 unless given; recorded: the session recorded as it
#   goes, as --record does.
set -euo pipefail
binaries=$1 sprites=$(realpath "$2") scenes=${3:-pouring steady full} frames=${4:-120}
recorded=${5:-}
case $recorded in '' | recorded) ;; *) echo "count_parts: the fifth argument is \"recorded\" or nothing" >&2; exit 2 ;; esac
command -v valgrind > /dev/null || { echo "count_parts: valgrind is not installed" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The inclusive instructions of the functions whose names match $2 in profile $1, with none
# counted twice where one calls another (the outermost is taken).
inclusive() {
  callgrind_annotate --inclusive=yes --threshold=100 "$1" 2> /dev/null |
    awk -v pattern="$2" '
      /^ *[0-9,]+ .*\(/ {
        count = $1; gsub(",", "", count)
        name = $0; sub(/^ *[0-9,]+ +(\([^)]*\) +)?/, "", name); sub(/^[^:]*:/, "", name)
        if (name ~ pattern && count + 0 > best) best = count + 0
      }
      END { print best + 0 }'
}

printf '%-8s %-24s %10s %10s %10s %10s %10s %10s %10s %10s %10s\n' scene binary frame blits \
  stems messages format convert update damage shapes
IFS=, read -r -a list <<< "$binaries"
for scene in $scenes; do
  for binary in "${list[@]}"; do
    binary=$(realpath "$binary")
    out="$work/callgrind.$scene"
    valgrind --tool=callgrind --collect-atstart=no --callgrind-out-file="$out" \
      "$binary" "$sprites" "$scene" "$frames" $recorded > /dev/null 2>&1
    total=$(callgrind_annotate "$out" 2> /dev/null | awk '/PROGRAM TOTALS/ { gsub(",", "", $1); print $1 }')
    blits=$(inclusive "$out" '^BlitSprite565\(Surface565&, PixelRect const&')
    # Stems: lines drawn whole, and the runs of stems cut to those drawn after them.
    stems=$(($(inclusive "$out" '^DrawLine565\(') + $(inclusive "$out" '(^|::)DrawStemRows\(')))
    messages=$(($(inclusive "$out" '^DrawOverlayLines\(') + $(inclusive "$out" '^MessagesToShow\(')))
    format=$(inclusive "$out" '^KitPrint\(')
    convert=$(inclusive "$out" '^ConvertWindowRect\(')
    update=$(inclusive "$out" '^UpdateCreatures\(')
    diff=$(inclusive "$out" 'DiffCalls\(')
    rects=$(inclusive "$out" '^DamageRects\(')
    record=$(inclusive "$out" 'Record\(')
    messageDamage=$(inclusive "$out" '^AddMessageDamage\(')
    drawn=$(inclusive "$out" 'DrawCalls\(')
    name=$(basename "$(dirname "$(dirname "$(dirname "$binary")")")")/$(basename "$binary")
    printf '%-8s %-24s %10d %10d %10d %10d %10d %10d %10d %10d %10d\n' "$scene" "${name: -24}" \
      $((total / frames)) $((blits / frames)) $((stems / frames)) $((messages / frames)) \
      $((format / frames)) $((convert / frames)) $((update / frames)) $(((diff + rects + record + messageDamage) / frames)) \
      $(((drawn - blits - stems) / frames))
  done
done
