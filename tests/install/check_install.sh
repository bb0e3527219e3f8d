#!/usr/bin/env bash
# Installs the build into a fresh prefix and checks the layout a desktop expects.
# Usage: check_install.sh <build-dir> <prefix>
set -euo pipefail
build=$1 prefix=$2
rm -rf "$prefix"
cmake --install "$build" --prefix "$prefix" > /dev/null
expected=(
  bin/quillomarsh
  share/quillomarsh/ubo1.jpg share/quillomarsh/ubo2.jpg share/quillomarsh/ubo3.jpg
  share/quillomarsh/ubo4.jpg
  share/applications/quillomarsh.desktop
  share/metainfo/io.github.quillomarsh.quillomarsh.metainfo.xml
  share/man/man6/quillomarsh.6.gz
  share/doc/quillomarsh/FONT-LICENSE.txt
  share/doc/quillomarsh/LICENSE
)
for side in 32 48 64 128 256 512; do expected+=("share/icons/hicolor/${side}x${side}/apps/quillomarsh.png"); done
status=0
for file in "${expected[@]}"; do
  [ -f "$prefix/$file" ] || { echo "missing: $file"; status=1; }
done
[ -x "$prefix/bin/quillomarsh" ] || { echo "not executable: bin/quillomarsh"; status=1; }
entry="$prefix/share/applications/quillomarsh.desktop"
grep -qx "Exec=$prefix/bin/quillomarsh" "$entry" || { echo "Exec does not name the installed program"; status=1; }
grep -qx "Path=$prefix/share/quillomarsh" "$entry" || { echo "Path is not the sprites' folder"; status=1; }
desktop-file-validate "$entry" || status=1
appstreamcli validate --no-net --pedantic "$prefix/share/metainfo/io.github.quillomarsh.quillomarsh.metainfo.xml" || status=1
zcat "$prefix/share/man/man6/quillomarsh.6.gz" | grep -q '^\.TH QUILLOMARSH 6' || { echo "no man page"; status=1; }
exit $status
