#!/usr/bin/env bash
# Instructions per frame of each part of the frame, counted by callgrind over the measured frames
# of bench/frame_parts (the same count on any machine load): the sprite blits, the messages, the
# conversion to the window's pixels, the creatures' update (the bite search in it), the damage
# and the record of the calls, the stems, rectangles and clears (all the calls draw but the
# sprites), and the whole frame.
# Usage: bench/count_parts.sh <frame_parts> <sprite-dir> [scenes] [frames] [recorded]
#   scenes: "pouring full" unless given; frames: 120 unless given; recorded: the session
#   recorded as it goes, as --record does.
set -euo pipefail
binary=$(realpath "$1") sprites=$(realpath "$2") scenes=${3:-pouring full} frames=${4:-120}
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

printf '%-8s %12s %12s %12s %12s %12s %12s %12s\n' scene frame blits messages convert update \
  damage shapes
for scene in $scenes; do
  out="$work/callgrind.$scene"
  valgrind --tool=callgrind --collect-atstart=no --callgrind-out-file="$out" \
    "$binary" "$sprites" "$scene" "$frames" $recorded > /dev/null 2>&1
  total=$(callgrind_annotate "$out" 2> /dev/null | awk '/PROGRAM TOTALS/ { gsub(",", "", $1); print $1 }')
  blits=$(inclusive "$out" '^BlitSprite565\(Surface565&, PixelRect const&')
  messages=$(($(inclusive "$out" '^DrawOverlayLines\(') + $(inclusive "$out" '^MessagesToShow\(')))
  convert=$(inclusive "$out" '^ConvertWindowRect\(')
  update=$(inclusive "$out" '^UpdateCreatures\(')
  diff=$(inclusive "$out" 'DiffCalls\(')
  rects=$(inclusive "$out" '^DamageRects\(')
  record=$(inclusive "$out" 'Record\(')
  messageDamage=$(inclusive "$out" '^AddMessageDamage\(')
  drawn=$(inclusive "$out" 'DrawCalls\(')
  printf '%-8s %12d %12d %12d %12d %12d %12d %12d\n' "$scene" $((total / frames)) \
    $((blits / frames)) $((messages / frames)) $((convert / frames)) $((update / frames)) \
    $(((diff + rects + record + messageDamage) / frames)) $(((drawn - blits) / frames))
done
