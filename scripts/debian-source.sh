#!/usr/bin/env bash
# Fetches Debian's source package `package` at the version scripts/debian-sources.txt pins, checks
# every file against the SHA-256 kept there, and unpacks it with Debian's patches into
# `folder`/source. Files already in the archives folder (`folder`/archives, or the third argument:
# a folder of source archives put there by hand) are used where their checksums hold; the rest
# are fetched from Debian's archive (DEBIAN_MIRROR and DEBIAN_SECURITY_MIRROR, else
# deb.debian.org's) with apt's own downloader. Nothing needs root or reads the system's apt
# sources.
# `debian-source.sh libjpeg-turbo build-windows/libjpeg-turbo [archives]`
set -euo pipefail
package=$1
folder=$(mkdir -p "$2" && cd "$2" && pwd)
archives=${3:-$folder/archives}
pins=$(dirname "$0")/debian-sources.txt
read -r version pool < <(awk -v p="$package" '$1 == "source" && $2 == p { print $3, $4 }' "$pins") ||
  { echo "debian-source.sh: $pins pins no version of $package" >&2; exit 1; }
stamp=$folder/source/.debian-version
[ -f "$stamp" ] && [ "$(cat "$stamp")" = "$version" ] && exit 0

mapfile -t files < <(awk -v p="$package" '$1 == "source" { on = ($2 == p); next } on { print $1, $2 }' "$pins")
# A security update lives in the security archive's pool/updates until the next point release.
places=("${DEBIAN_MIRROR:-http://deb.debian.org/debian}/$pool"
        "${DEBIAN_SECURITY_MIRROR:-http://deb.debian.org/debian-security}/${pool/#pool\/main/pool/updates/main}")
mkdir -p "$archives"
for line in "${files[@]}"; do
  sum=${line%% *} name=${line#* }
  if [ -f "$archives/$name" ] && echo "$sum  $archives/$name" | sha256sum --quiet -c - > /dev/null 2>&1; then
    continue
  fi
  # Fetched beside it first: a file put there by hand is replaced only by the right one.
  fetched=""
  for place in "${places[@]}"; do
    if /usr/lib/apt/apt-helper -qq download-file "$place/$name" "$archives/$name.part" \
      "SHA256:$sum" > /dev/null 2>&1; then
      mv "$archives/$name.part" "$archives/$name"
      fetched=yes
      break
    fi
    rm -f "$archives/$name.part"
  done
  if [ -z "$fetched" ]; then
    echo "debian-source.sh: cannot fetch $name of Debian 12's $package $version; put the files" \
      "that scripts/debian-sources.txt lists for it in $archives" >&2
    exit 1
  fi
done

# The checksums are the project's own, so the .dsc's signature is not needed to trust the files.
rm -rf "$folder/unpack" "$folder/source"
dsc=$(printf '%s\n' "${files[@]}" | awk '$2 ~ /\.dsc$/ { print $2 }')
dpkg-source --no-check -x "$archives/$dsc" "$folder/unpack" > /dev/null
mv "$folder/unpack" "$folder/source"
# dpkg-source copies the upstream archives beside what it unpacked.
if [ "$(cd "$archives" && pwd)" != "$folder" ]; then
  for line in "${files[@]}"; do rm -f "$folder/${line#* }"; done
fi
echo "$version" > "$stamp"
