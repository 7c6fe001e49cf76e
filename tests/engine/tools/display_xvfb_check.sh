#!/usr/bin/env bash
# display_xvfb_check.sh <zentrix-demo> <package> <goldens>: the demo in a real
# X11 window under Xvfb. Once it says "ready", the screen must equal the
# headless frame of the same state (alpha ignored); a click at (400, 300)
# must reach only the top of the two cards there and toggle its image; a key
# must then reach it as key down, character and key up. Skipped (77) only
# when Xvfb or the X tools are not installed.
set -euo pipefail
demo=$1 package=$2 goldens=$3
for tool in xvfb-run xdotool import compare; do
  if ! command -v "$tool" >/dev/null; then
    echo "skipped: $tool is not installed (scripts/setup.sh installs it)"
    exit 77
  fi
done
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
cat >"$out/run.sh" <<'INNER'
set -euo pipefail
demo=$1 package=$2 goldens=$3 out=$4
"$demo" --package "$package" --seconds 30 >"$out/trace" 2>"$out/stderr" &
pid=$!
wait_for() {
  for _ in $(seq 1 100); do
    grep -q "$1" "$out/trace" 2>/dev/null && return 0
    sleep 0.1
  done
  echo "timed out waiting for '$1'"; cat "$out/trace" "$out/stderr"; kill "$pid"; exit 1
}
wait_for '^ready$'
sleep 0.3
import -window root "$out/shot1.png"
ae=$(compare -metric AE -alpha off "$out/shot1.png" "$goldens/f060.png" null: 2>&1 || true)
echo "screen against the headless frame: AE $ae"
[ "$ae" = "0" ] || { kill "$pid"; exit 1; }
top=$(sed -n 's/^sprites .* top=\([0-9]*\)$/\1/p' "$out/trace")
covered=$(sed -n 's/^sprites .* covered=\([0-9]*\) .*$/\1/p' "$out/trace")
xdotool mousemove 400 300 click 1
wait_for '^toggled'
sleep 0.3
import -window root "$out/shot2.png"
xdotool key a
wait_for 'EVT_KEY_UP'
kill "$pid" || true
wait "$pid" || true
events=$(grep '^event ' "$out/trace")
echo "$events"
expected="event EVT_LBUTTON_DOWN id=$top
event EVT_LBUTTON_UP id=$top
event EVT_CLICK id=$top
event EVT_BUTTON_RELEASED id=$top
event EVT_KEY_DOWN id=$top vk=0x41
event EVT_CHAR id=$top char=61
event EVT_KEY_UP id=$top"
[ "$events" = "$expected" ] || { echo "unexpected events; wanted:"; echo "$expected"; exit 1; }
if grep -q "id=$covered\$\|id=$covered " "$out/trace"; then echo "the covered card got an event"; exit 1; fi
changed=$(compare -metric AE -alpha off "$out/shot1.png" "$out/shot2.png" null: 2>&1 || true)
echo "pixels changed by the click: $changed"
[ "$changed" != "0" ]
INNER
xvfb-run -a -s "-screen 0 1280x800x24" bash "$out/run.sh" "$demo" "$package" "$goldens" "$out"
