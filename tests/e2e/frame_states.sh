#!/usr/bin/env bash
# frame_states.sh <frame-lab> <plain skin home> [<manifest>]: the frame on the
# null backend in its three window states, each dump checked by
# frame_layout.py; the tour logs no missing image or sound name.
set -euo pipefail
lab=$1
home=$2
here=$(cd "$(dirname "$0")" && pwd)
manifest=${3:-$here/../../skin/frame-manifest.txt}
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
run() { "$lab" frame --null --program-dir "$home" "$@"; }
check() { python3 "$here/frame_layout.py" --manifest "$manifest" "$@" > "$out/verdicts" || { cat "$out/verdicts"; exit 1; }; }

run --work-area 1280x800 --dump "$out/max.png"
check "$out/max.png" --size 1280x800 --state maximised
grep -qx 'MainGame 4 25 986 796' "$out/max.png.objects" && grep -qx 'SubSystem 994 25 1276 796' "$out/max.png.objects" ||
  { echo "maximised rectangles:"; cat "$out/max.png.objects"; exit 1; }

printf 'move 640 12\ndblclick\nwait 50\nshot %s\n' "$out/fit.png" > "$out/fit.lab"
run --work-area 1280x800 --script "$out/fit.lab"
check "$out/fit.png" --size 1050x600 --state fitted --work-width 1280
grep -qx 'Window 100 100 1150 700' "$out/fit.png.objects" || { cat "$out/fit.png.objects"; exit 1; }

printf 'move 990 411\ndown\nup\nmove 990 300\nshot %s\n' "$out/col.png" > "$out/col.lab"
run --work-area 1280x800 --script "$out/col.lab"
check "$out/col.png" --size 1280x800 --state collapsed

run --work-area 1280x800 --script "$here/../fixtures/frame/tour.lab" --trace > "$out/tour"
if grep -q missing "$out/tour"; then grep missing "$out/tour" | sort -u; exit 1; fi
grep -q 'window place 1 (100,100,1150,700)' "$out/tour" || { echo "the tour did not fit the window"; exit 1; }
echo "frame states: all checks passed"
