#!/usr/bin/env bash
# Removes what `cmake --install` put in, by the record the install wrote in its build folder
# (cmake/install_record.cmake): the files installed, then the folders the install made, each
# only once it is empty. Nothing else is touched: a folder that holds a file of someone else's
# stays, and says so. Files it may not remove (a system prefix, run without sudo) stay in the
# record for another try. Usage: uninstall.sh <record>   (make uninstall: build-run/installed.txt)
set -euo pipefail
record=${1:?usage: uninstall.sh <record>}
if [ ! -e "$record" ]; then
  echo "uninstall: nothing to remove: $record does not exist (nothing was installed from this build)"
  exit 0
fi
if [ ! -f "$record" ] || [ ! -r "$record" ]; then
  echo "uninstall: cannot read $record" >&2
  exit 1
fi

files=() folders=() left=()
while IFS= read -r line; do
  case $line in
    'file /'*) files+=("${line#file }") ;;
    'folder /'*) folders+=("${line#folder }") ;;
    '#'* | '') ;;
    *) echo "uninstall: $record: not a line of an install record, left alone: $line" >&2 ;;
  esac
done < "$record"

removed=0 failed=0
for file in "${files[@]}"; do
  # A file, or a link in its place: never a folder, never what a link points to.
  if [ -L "$file" ] || [ -f "$file" ]; then
    if rm -f -- "$file"; then
      removed=$((removed + 1))
    else
      failed=$((failed + 1))
      left+=("file $file")
    fi
  elif [ -e "$file" ]; then
    echo "uninstall: $file is no longer a file: left alone" >&2
  fi
done
# The deepest first: a folder's own folders are removed before it.
if [ ${#folders[@]} -gt 0 ]; then
  mapfile -t folders < <(printf '%s\n' "${folders[@]}" | sort -ru)
fi
for folder in "${folders[@]}"; do
  if [ ! -d "$folder" ] || [ -L "$folder" ]; then continue; fi
  if [ -n "$(ls -A -- "$folder" 2> /dev/null)" ]; then
    echo "uninstall: kept $folder: it holds files that were not installed"
    left+=("folder $folder")
  elif rmdir -- "$folder"; then
    removed=$((removed + 1))
  else
    failed=$((failed + 1))
    left+=("folder $folder")
  fi
done

if [ ${#left[@]} -eq 0 ]; then
  rm -f -- "$record"
else
  { echo "# What \`make uninstall\` could not remove yet."; printf '%s\n' "${left[@]}"; } > "$record.new" &&
    mv -f -- "$record.new" "$record"
fi
echo "uninstall: removed $removed files and folders"
if [ "$failed" -gt 0 ]; then
  echo "uninstall: $failed could not be removed (installed with sudo? then \`sudo make uninstall\`);" \
    "they stay in $record" >&2
  exit 1
fi
