#!/usr/bin/env bash
# Builds the RPM beside the Debian package, as `make package` does, and inspects it: rpmlint with
# the settings of RPM-based systems, what rpmbuild found it requires, its files against the
# .deb's, and an install into an empty root.
# Usage: check_rpm.sh <build-dir> <output-dir> <rpmlint-settings>
set -euo pipefail
build=$1 out=$2 settings=$3
here=$(cd "$(dirname "$0")" && pwd)
# Every missing tool is named, not only the first.
missing=0
for tool in rpm rpmlint; do
  command -v "$tool" > /dev/null || { echo "check_rpm: $tool is not installed (Debian's $tool)"; missing=1; }
done
[ "$missing" -eq 0 ] || exit 1
# The settings are read before anything is built: a file rpmlint cannot read fails here.
if ! rpmlint -c "$settings" /dev/null > /dev/null 2>&1; then
  echo "check_rpm: rpmlint rejects its settings $settings:"
  rpmlint -c "$settings" /dev/null 2>&1 | grep -iE 'error|configuration' | head -3
  exit 1
fi
rm -rf "$out"
mkdir -p "$out"
out=$(cd "$out" && pwd)
"$here/../../scripts/package.sh" "$build" -B "$out" > /dev/null
# The packages of this machine's processor: x86_64 and amd64, or aarch64 and arm64.
rpm=$(ls "$out"/quillomarsh-*."$(uname -m)".rpm 2> /dev/null) ||
  { echo "no RPM was made: the build was configured without rpmbuild (Debian's rpm)"; exit 1; }
deb=$(ls "$out"/quillomarsh_*_"$(dpkg --print-architecture)".deb)
status=0

# An unsigned package is all rpmlint may find fault with: whoever publishes it signs it. Debian
# 12's rpmlint 2.4.0 finds no man page for any program (fixed in 2.4.1); the man page is checked
# below with the other files.
# rpmlint exits 64 with findings and 66 with errors; anything else (a settings file it cannot
# read, say) is a failure of its own.
set +e
report=$(rpmlint -c "$settings" "$rpm" 2>&1)
lintStatus=$?
set -e
case $lintStatus in 0 | 64 | 66) ;; *) echo "rpmlint failed (exit $lintStatus): $report"; exit 1 ;; esac
lint=$(grep -E '^quillomarsh[^:]*: [EW]: ' <<< "$report" || true)
findings=$(grep -v ': E: no-signature$' <<< "$lint" || true)
if [ "$(rpmlint --version 2> /dev/null)" = 2.4.0 ]; then
  findings=$(grep -v ': W: no-manual-page-for-binary quillomarsh$' <<< "$findings" || true)
fi
[ -z "$findings" ] || { echo "rpmlint: $findings"; status=1; }

requires=$(rpm -qp --requires "$rpm" 2> /dev/null)
for soname in libSDL2-2.0.so.0 libfreetype.so.6 libjpeg.so.62 libfontconfig.so.1 libwayland-client.so.0 \
              'libc.so.6(GLIBC_2.34)'; do
  grep -qF "$soname" <<< "$requires" || { echo "the RPM does not require $soname"; status=1; }
done
# Nothing by hand: every requirement names a library (or rpm's own features).
odd=$(grep -v -E '^(lib[^ ]+\.so[^ ]*|rpmlib\(.*|rtld\(GNU_HASH\))$' <<< "$requires" || true)
[ -z "$odd" ] || { echo "requirements rpmbuild did not find: $odd"; status=1; }
[ "$(rpm -qp --qf '%{VERSION}' "$rpm" 2> /dev/null)" = "$(dpkg-deb -f "$deb" Version)" ] ||
  { echo "the RPM's version is not the .deb's"; status=1; }

# The same files in the same places; of the folders, only the package's own.
deb_files=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { sub(/^\./, "", $6); print $6 }' | sort)
rpm_files=$(rpm -qp --qf '[%{FILEMODES:perms} %{FILENAMES}\n]' "$rpm" 2> /dev/null | awk '$1 !~ /^d/ { print $2 }' | sort)
[ "$deb_files" = "$rpm_files" ] ||
  { echo "the RPM's files are not the .deb's:"; diff <(echo "$deb_files") <(echo "$rpm_files"); status=1; }
rpm_folders=$(rpm -qp --qf '[%{FILEMODES:perms} %{FILENAMES}\n]' "$rpm" 2> /dev/null | awk '$1 ~ /^d/ { print $2 }' | sort)
[ "$rpm_folders" = $'/usr/share/doc/quillomarsh\n/usr/share/quillomarsh' ] ||
  { echo "the RPM owns other folders than its own: $rpm_folders"; status=1; }

# Installed into an empty root, its files are the .deb's, byte for byte, but for the program,
# whose .comment section rpmbuild strips.
mkdir "$out/root" "$out/deb"
rpm --root "$out/root" --dbpath /var/lib/rpm --nodeps -i "$rpm" 2> "$out/rpm-install.log" ||
  { echo "rpm -i failed:"; cat "$out/rpm-install.log"; status=1; }
[ "$(rpm --root "$out/root" --dbpath /var/lib/rpm -q quillomarsh 2> /dev/null)" = "$(basename "$rpm" .rpm)" ] ||
  { echo "the root's database does not hold the package"; status=1; }
dpkg-deb -x "$deb" "$out/deb"
while read -r file; do
  if [ "$file" = /usr/bin/quillomarsh ]; then
    [ -x "$out/root$file" ] || { echo "not installed as a program: $file"; status=1; }
  else
    cmp -s "$out/deb$file" "$out/root$file" || { echo "installed otherwise than from the .deb: $file"; status=1; }
  fi
done <<< "$deb_files"
grep -qx 'Exec=/usr/bin/quillomarsh' "$out/root/usr/share/applications/quillomarsh.desktop" ||
  { echo "the installed desktop entry does not start /usr/bin/quillomarsh"; status=1; }
exit $status
