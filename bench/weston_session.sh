# Sourced by the Wayland benchmarks: the sprites copied into a private folder `work`, and
# weston (its X11 backend, pixman) started in a private Xvfb server, its socket `bench`;
# DISPLAY and XDG_RUNTIME_DIR set, `xvfb` and `weston` their processes, both ended on exit.
# Needs `work` and `sprites`.
mkdir -m 700 "$work/runtime"
cp "$sprites"/ubo?.jpg "$work"/
xvfb="" weston=""
trap 'kill $weston $xvfb 2>/dev/null || true; rm -rf "$work"' EXIT
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
xvfb=$!
while [ ! -s "$work/display" ]; do sleep 0.1; done
export DISPLAY=":$(cat "$work/display")" XDG_RUNTIME_DIR="$work/runtime"
weston --backend=x11-backend.so --use-pixman --no-config --idle-time=0 --socket=bench \
  --width=1024 --height=700 --log="$work/weston.log" &
weston=$!
while [ ! -S "$work/runtime/bench" ]; do sleep 0.1; done
