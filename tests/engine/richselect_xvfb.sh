#!/usr/bin/env bash
# richselect_xvfb.sh <zentrix-lab>: run inside an X server (xvfb-run -a -s
# "-screen 0 1024x768x24" tests/engine/richselect_xvfb.sh ...). The lab's
# selectable rich text box runs in a real window; xdotool drags across its two
# lines, over the picture, and presses Ctrl+C, as a user would; the desktop
# clipboard (xclip) must then hold the text with "[图片]" for the picture.
# Skipped (77) only when the X tools are not installed.
set -euo pipefail
lab=$1
. "$(dirname "$0")/lab_xvfb_common.sh"

"$lab" richselect --window --seconds 30 >"$out/trace" 2>"$out/stderr" &
pid=$!
wait_for '^ready$'
read -r _ wx wy _ _ < <(grep '^window ' "$out/trace")
read -r _ bx by < <(grep '^box ' "$out/trace")
# 14 px text: a at x 0..7 of the first line, f at 7..14 of the second (y 16).
x1=$((wx + bx + 1)) y1=$((wy + by + 5)) x2=$((wx + bx + 11)) y2=$((wy + by + 21))
xdotool mousemove "$x1" "$y1"; sleep 0.2
xdotool mousedown 1; sleep 0.2
xdotool mousemove "$x2" "$y2"; sleep 0.2
xdotool mouseup 1; sleep 0.2
wait_for '^selection ab'
# Ctrl is read when the engine delivers the key, a tick after the window
# took it: hold it as a hand does, not for the microseconds of "key ctrl+c".
xdotool keydown ctrl; sleep 0.2
xdotool key c; sleep 0.2
xdotool keyup ctrl
wait_for '^clipboard ab'
xclip -selection clipboard -o >"$out/clipboard"
printf 'ab[图片]cd\nef' >"$out/wanted"
if ! cmp -s "$out/clipboard" "$out/wanted"; then
  echo "FAIL the clipboard holds:"; od -c "$out/clipboard"; cat "$out/trace"; exit 1
fi
echo "ok: xclip prints the selection with [图片] for the picture"
grep '^selection ' "$out/trace"
