#!/bin/sh
# Runs a Wine command in $WINEPREFIX once the prefix is whole. On a fresh prefix the first
# program starts while wineboot is still making it, and on a loaded machine may outrun it ("could
# not load kernel32.dll"): wineboot runs first, and is waited for (wineserver -w returns once
# every program of the prefix has ended). Usage: made_wine_prefix.sh <program> [argument...]
set -eu
wineboot --init > /dev/null 2>&1 || true
wineserver -w
exec wine "$@"
