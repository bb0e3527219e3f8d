#!/usr/bin/env bash
# No two files under src/ share a name: an editor's tab, a stack trace or a compiler's message
# names the file alone, and must say which kit or part it is.
set -euo pipefail
[ $# -eq 1 ] || { echo "usage: check_source_names.sh <checkout>" >&2; exit 2; }
cd "$1"
names=$(find src -type f -printf '%f\n' | sort)
twice=$(uniq -d <<< "$names")
if [ -n "$twice" ]; then
  for name in $twice; do
    echo "check_source_names: $name stands more than once:" $(find src -type f -name "$name") >&2
  done
  exit 1
fi
echo "check_source_names: $(wc -l <<< "$names") files under src/, each name once"
