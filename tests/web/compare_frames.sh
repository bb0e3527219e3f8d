#!/usr/bin/env bash
# Runs the seeded, scripted game natively and in WebAssembly and compares their frame hashes.
# Usage: compare_frames.sh <native frame_hashes> <frame_hashes.js>
set -euo pipefail
native=$("$1")
web=$(node --no-experimental-fetch "$2")
frames=$(printf '%s\n' "$native" | wc -l)
if [ "$native" != "$web" ]; then
  echo "the frames differ; first difference:"
  diff <(printf '%s\n' "$native") <(printf '%s\n' "$web") | head -n 4
  exit 1
fi
[ "$frames" -ge 1000 ] || { echo "only $frames frames ran"; exit 1; }
echo "$frames frames alike"
