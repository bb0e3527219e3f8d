#!/usr/bin/env bash
# Runs the seeded, scripted game natively and as another build (WebAssembly under Node, the
# Windows build under Wine, the arm64 build under qemu) and compares their frame hashes.
# Usage: compare_frames.sh <native frame_hashes> <command running the other build's>...
set -euo pipefail
native=$("$1")
shift
other=$("$@" | tr -d '\r')
frames=$(printf '%s\n' "$native" | wc -l)
if [ "$native" != "$other" ]; then
  echo "the frames differ; first difference:"
  diff <(printf '%s\n' "$native") <(printf '%s\n' "$other") | head -n 4
  exit 1
fi
[ "$frames" -ge 1000 ] || { echo "only $frames frames ran"; exit 1; }
echo "$frames frames alike"
