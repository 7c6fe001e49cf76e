#!/usr/bin/env bash
# frame_xvfb.sh <frame-lab> <plain skin home>: run under xvfb-run with a
# 1280 x 800 screen and no window manager (the work area is the screen).
# The real window's picture passes frame_layout.py and equals the client's
# own dump; a double click on the top bar gives 1050 x 600 at (100, 100),
# and a drag shrinks the window first, then moves it with the cursor.
set -euo pipefail
lab=$1
home=$2
here=$(cd "$(dirname "$0")" && pwd)
for tool in xdotool import compare; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed (scripts/setup.sh installs it)"; exit 77; }
done
[ -n "${DISPLAY:-}" ] || { echo "no X display: run under xvfb-run"; exit 1; }
# In a real X window the display libraries SDL loads (D-Bus, and the ones it
# unloads again at exit) leave allocations the leak checker reports without a
# frame of ours, or without any frame it can name; our own code's leaks are
# checked by the same client on the null backend.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
out=$(mktemp -d)
pid=
trap '[ -n "$pid" ] && kill "$pid" 2>/dev/null; rm -rf "$out"' EXIT
wait_ready() {
  for _ in $(seq 1 100); do
    grep -q ready "$out/stdout" 2>/dev/null && return 0
    sleep 0.1
  done
  echo "the lab did not come up"; cat "$out/stdout" "$out/stderr"; exit 1
}
run() { "$lab" frame --program-dir "$home" --work-area 1280x800 "$@" > "$out/stdout" 2> "$out/stderr" & pid=$!; }

# The picture: the screen while the window shows, then the client's dump.
run --seconds 3 --dump "$out/dump.png"
wait_ready
sleep 1
import -window root PNG24:"$out/shot.png"
wait "$pid"; pid=
python3 "$here/frame_layout.py" "$out/shot.png" --size 1280x800 --state maximised > "$out/verdicts" ||
  { cat "$out/verdicts"; exit 1; }
differ=$(compare -metric AE "$out/shot.png" "$out/dump.png" null: 2>&1 || true)
[ "$differ" = 0 ] || { echo "the screen and the dump differ in $differ pixels"; exit 1; }

# The fitted size by a double click on the top bar.
run --seconds 4
wait_ready
window=$(xdotool search --sync --name . | head -1)
xdotool mousemove 640 12 click --repeat 2 --delay 80 1
sleep 1
geometry=$(xdotool getwindowgeometry "$window")
grep -q 'Position: 100,100' <<<"$geometry" && grep -q 'Geometry: 1050x600' <<<"$geometry" ||
  { echo "after the double click: $geometry"; exit 1; }
wait "$pid"; pid=

# A drag of the maximised window shrinks it first, keeping the cursor's place.
run --seconds 5
wait_ready
window=$(xdotool search --sync --name . | head -1)
xdotool mousemove 640 12 mousedown 1
sleep 0.3
xdotool mousemove 700 12
sleep 0.5
geometry=$(xdotool getwindowgeometry "$window")
grep -q 'Position: 125,3' <<<"$geometry" && grep -q 'Geometry: 1050x600' <<<"$geometry" ||
  { echo "after the first drag step: $geometry"; exit 1; }
xdotool mousemove 760 12
sleep 0.5
xdotool mouseup 1
geometry=$(xdotool getwindowgeometry "$window")
grep -q 'Position: 185,3' <<<"$geometry" || { echo "after the second drag step: $geometry"; exit 1; }
wait "$pid"; pid=
echo "frame xvfb: all checks passed"
