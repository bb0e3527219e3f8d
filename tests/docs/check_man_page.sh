#!/usr/bin/env bash
# The man page as man shows it: no warning from man or groff, and every environment variable the
# Linux program reads (getenv and SDL_getenv in its sources, by name or by a constant's) named
# in its ENVIRONMENT section. Usage: check_man_page.sh <checkout>
set -euo pipefail
root=$(cd "${1:?usage: check_man_page.sh <checkout>}" && pwd)
page=$root/res/quillomarsh.6
status=0
fail() { echo "check_man_page: $*" >&2; status=1; }

warnings=$(MANWIDTH=80 man --warnings -E UTF-8 -l "$page" 2>&1 > /dev/null) || fail "man cannot show $page"
[ -z "$warnings" ] || fail "man warns: $warnings"

# The section's tags: the line after each .TP.
environment=$(awk '/^\.SH / { inside = ($2 == "ENVIRONMENT"); next }
                   inside && tag { sub(/^\.B +/, ""); print; tag = 0; next }
                   inside && /^\.TP/ { tag = 1 }' "$page")
[ -n "$environment" ] || fail "$page has no ENVIRONMENT section"

# The names read: getenv("NAME"), or getenv(kName) with kName = "NAME" in the same file.
cd "$root"
read_names=$(
  for file in $(git -c safe.directory='*' ls-files 'src/*.cpp' | grep -v -E '/(win32|web)/'); do
    grep -oE 'getenv\("[A-Za-z0-9_]+"\)' "$file" | sed -E 's/.*\("(.*)"\)/\1/' || true
    for constant in $(grep -oE 'getenv\(k[A-Za-z0-9]+\)' "$file" | sed -E 's/.*\((.*)\)/\1/' || true); do
      grep -oE "$constant = \"[A-Za-z0-9_]+\"" "$file" | sed -E 's/.*"(.*)"/\1/' || true
    done
  done | sort -u)
[ -n "$read_names" ] || fail "no environment variable found read in src/"
while read -r name; do
  [ -n "$name" ] || continue
  grep -qxF -- "$name" <<< "$environment" || fail "the program reads $name, which ENVIRONMENT does not name"
done <<< "$read_names"
exit "$status"
