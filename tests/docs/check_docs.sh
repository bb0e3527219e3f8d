#!/usr/bin/env bash
# Checks that what the README and docs/ name exists: every `make` target in their commands is one
# of the Makefile's, every path of the repository they name (in code or as a link) is there, and
# `make help` lists every target with its line, and the README's packages say how they are built.
# What a build or `npm ci` makes (a folder .gitignore names, as tests/web/node_modules) counts as
# there: a fresh clone has none of it.
# Usage: check_docs.sh <checkout>
set -euo pipefail
root=$(cd "${1:?usage: check_docs.sh <checkout>}" && pwd)
cd "$root"
status=0
fail() { echo "check_docs: $*" >&2; status=1; }

targets=$(grep -oE '^[a-z][a-z0-9-]*:' Makefile | tr -d ':' | sort -u)
docs=(README.md docs/*.md)
# The folders .gitignore names by path (no wildcards), without their leading and trailing "/".
made=$(sed -nE '/^[^#!*?[]+$/ { s|^/||; s|/$||; p }' .gitignore 2> /dev/null || true)
# Whether the path is in the checkout, or in a folder a build makes.
there() {
  [ -e "$1" ] && return 0
  local folder
  while read -r folder; do
    [ -n "$folder" ] || continue
    [ "$1" = "$folder" ] || [ "${1#"$folder"/}" != "$1" ] && return 0
  done <<< "$made"
  return 1
}

# What the documents hold in code: inline spans and fenced blocks.
code() {
  awk '/^```/ { fenced = !fenced; next } fenced { print; next }
       { line = $0; while (match(line, /`[^`]+`/)) { print substr(line, RSTART + 1, RLENGTH - 2); line = substr(line, RSTART + RLENGTH) } }' "$1"
}

for doc in "${docs[@]}"; do
  spans=$(code "$doc")
  # make targets: "make X" at the start of a command or a span.
  while read -r target; do
    [ -n "$target" ] || continue
    grep -qx -- "$target" <<< "$targets" || fail "$doc names \`make $target\`, which the Makefile has not"
  done < <(grep -oE '(^|[;&|(] *|^sudo +)make +[a-z][a-z0-9-]*' <<< "$spans" | sed -E 's/.*make +//' | sort -u)
  # Paths of the repository: words that start with one of its folders or are its top files.
  while read -r path; do
    [ -n "$path" ] || continue
    case $path in *'<'* | *'*'* | *'…'* | *'$'* | *'%'*) continue ;; esac
    path=${path%%[),:;.]}
    there "$path" || fail "$doc names $path, which is not in the checkout"
  done < <(grep -oE "(^|[[:space:](=\"'])((src|scripts|tests|bench|docs|res|assets|cmake|tools)/[^[:space:]\`\"')]*|Makefile|CMakeLists.txt|CMakePresets.json|LICENSE)" <<< "$spans" |
    sed -E "s/^[[:space:](=\"']//" | sort -u)
  # Links to files beside the document.
  dir=$(dirname "$doc")
  while read -r link; do
    [ -n "$link" ] || continue
    case $link in http* | '#'* | mailto:*) continue ;; esac
    link=${link%%#*}
    [ -e "$dir/$link" ] || fail "$doc links to $link, which is not in the checkout"
  done < <(grep -oE '\]\([^)]+\)' "$doc" | sed -E 's/^\]\(//; s/\)$//' | sort -u)
done

# The README's packages: each row of "Getting it" that names a package file says which make
# target builds it, and where (a build folder).
while IFS= read -r row; do
  files=$(grep -oE '`[^`]+\.(deb|rpm|exe|zip)`' <<< "$row" || true)
  [ -n "$files" ] || continue
  grep -qE '`make [a-z][a-z-]*`' <<< "$row" || fail "README.md: \"Getting it\" names $(head -1 <<< "$files") without the make target that builds it"
  grep -qE '`build[a-z-]*/[^`]+\.(deb|rpm|exe|zip)`' <<< "$files" || fail "README.md: \"Getting it\" names $(head -1 <<< "$files") without the folder it is built in"
done < <(awk '/^## / { inside = ($0 == "## Getting it"); next } inside && /^\|/' README.md)

# make help: every target, each with its line.
help=$(make -s --no-print-directory help)
while read -r target; do
  line=$(awk -v t="$target" '$1 == t { $1 = ""; print }' <<< "$help")
  [ -n "${line// /}" ] || fail "make help gives no line for $target"
done <<< "$targets"
exit "$status"
