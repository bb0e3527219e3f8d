#!/usr/bin/env bash
# The documents' check passes on the checkout and fails, naming what is missing, on copies of it
# with a named target or path taken away. Usage: check_docs_test.sh <checkout>
set -euo pipefail
source=$(cd "${1:?usage: check_docs_test.sh <checkout>}" && pwd)
check=$source/tests/docs/check_docs.sh
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0

"$check" "$source" || { echo "the checkout itself fails the check"; status=1; }

# A copy of the tracked files, as a fresh clone has them, changed by the command.
copy_of_checkout() {
  local copy=$work/$1
  mkdir -p "$copy"
  (cd "$source" && git -c safe.directory='*' ls-files -z | xargs -0 cp --parents -t "$copy")
  (cd "$copy" && eval "$2")
}

# The check must pass on the copy the case's command made.
expect_success() {
  local name=$1 copy=$work/$1
  copy_of_checkout "$name" "$2"
  "$check" "$copy" > "$work/$name.out" 2>&1 || { echo "$name: the check failed: $(cat "$work/$name.out")"; status=1; }
}

# The check must fail on the changed copy, saying `says`.
expect_failure() {
  local name=$1 says=$3 copy=$work/$1
  copy_of_checkout "$name" "$2"
  if "$check" "$copy" > "$work/$name.out" 2>&1; then
    echo "$name: the check passed"; status=1
  elif ! grep -qF -- "$says" "$work/$name.out"; then
    echo "$name: the check did not say \"$says\": $(cat "$work/$name.out")"; status=1
  fi
}

# Nothing a build or `npm ci` makes (tests/web/node_modules, build/) is needed.
expect_success fresh-clone ':'
expect_success names-what-npm-makes 'echo "Then \`tests/web/node_modules/.bin/x\`." >> docs/development.md'
expect_failure target-gone "sed -i '/^serve: web/,/^\$/d' Makefile" 'names `make serve`, which the Makefile has not'
expect_failure digit-target-gone "sed -i '/^arm64:/,/^\$/d' Makefile" 'names `make arm64`, which the Makefile has not'
expect_failure script-gone 'rm scripts/bare-machine.sh' 'names scripts/bare-machine.sh, which is not in the checkout'
expect_failure link-gone 'rm docs/replay.md' 'links to docs/replay.md, which is not in the checkout'
expect_failure target-unnamed "sed -i 's/^# Removes every build folder.\$//' Makefile" 'make help gives no line for clean'
expect_failure ignored-name-is-no-folder 'echo "Then \`tests/web/node_modulesx\`." >> docs/development.md' 'names tests/web/node_modulesx, which is not in the checkout'
expect_failure package-not-built "sed -i 's/, by \`make web\`//' README.md" 'names `build-web/Quillomarsh-1.0.0-web.zip` without the make target that builds it'
expect_failure unknown-target 'echo "Then \`make nosuch\`." >> docs/development.md' 'names `make nosuch`'
exit "$status"
