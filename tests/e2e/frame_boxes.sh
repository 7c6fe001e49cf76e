#!/usr/bin/env bash
# frame_boxes.sh <frame-lab> <plain skin home> [<manifest>]: each kind of
# message box opened by a frame-lab script step on the null backend, its
# dump checked by box_layout.py; the steps log no missing image or sound.
set -euo pipefail
lab=$1
home=$2
here=$(cd "$(dirname "$0")" && pwd)
manifest=${3:-$here/../../skin/frame-manifest.txt}
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
# shot <kind> <steps...>: runs the steps, dumps and checks the picture.
shot() {
  local kind=$1; shift
  printf '%s\n' "$@" "shot $out/$kind.png" > "$out/$kind.lab"
  "$lab" frame --null --program-dir "$home" --work-area 1280x800 --script "$out/$kind.lab" --trace > "$out/$kind.trace" ||
    { cat "$out/$kind.trace"; exit 1; }
  if grep -q missing "$out/$kind.trace"; then grep missing "$out/$kind.trace" | sort -u; exit 1; fi
  python3 "$here/box_layout.py" "$out/$kind.png" --box "$kind" --manifest "$manifest" > "$out/$kind.verdicts" ||
    { cat "$out/$kind.verdicts"; exit 1; }
}
shot message 'call GameFrame ShowMessageBox 一行字 1' 'wait 20'
grep -q 'sound Snd_msg' "$out/message.trace" || { echo "no Snd_msg"; exit 1; }
shot face 'call GameFrame ShowMessageBox 一行字 0x30 0 zxf打牌' 'wait 20'
shot request 'seat 1 1002 abcd' 'call GameFrame ShowViewCardsRequestBox abcd zxfs打牌' 'wait 3000'
grep -q 'sound SndHi' "$out/request.trace" || { echo "no SndHi"; exit 1; }
shot reason 'call GameFrame OpenExitReasonBox' 'wait 20'
echo "frame boxes: all checks passed"
