#!/usr/bin/env bash
# widget_gallery.sh <zentrix-lab> <golden.png>: run inside an X server
# (xvfb-run -a -s "-screen 0 1024x768x24" tests/engine/widget_gallery.sh ...).
# The lab shows its widget gallery in a real window; once it says "ready" the
# screen is captured to gallery.png (kept in the working folder), and the
# window's area must equal the frame the lab dumped (compare -metric AE
# prints 0), which must in turn be the reviewed golden frame. Skipped (77)
# only when the X tools are not installed.
set -euo pipefail
lab=$1 golden=$2
for tool in import compare convert; do
  if ! command -v "$tool" >/dev/null; then
    echo "skipped: $tool is not installed (scripts/setup.sh installs it)"
    exit 77
  fi
done
[ -n "${DISPLAY:-}" ] || { echo "no X display: run under xvfb-run"; exit 1; }
rm -f gallery.png gallery_window.png gallery_dump.png gallery_trace.txt
"$lab" gallery --window --dump gallery_dump.png --seconds 60 >gallery_trace.txt 2>gallery_stderr.txt &
pid=$!
trap 'kill "$pid" 2>/dev/null || true' EXIT
for _ in $(seq 1 200); do
  grep -q '^ready$' gallery_trace.txt && break
  if ! kill -0 "$pid" 2>/dev/null; then
    echo "the lab ended before it was ready"; cat gallery_trace.txt gallery_stderr.txt; exit 1
  fi
  sleep 0.1
done
grep -q '^ready$' gallery_trace.txt || { echo "timed out waiting for 'ready'"; cat gallery_stderr.txt; exit 1; }
read -r left top width height < <(sed -n 's/^window \([0-9-]*\) \([0-9-]*\) \([0-9]*\) \([0-9]*\)$/\1 \2 \3 \4/p' gallery_trace.txt)
echo "window at ($left, $top), $width x $height"
import -window root gallery.png
convert gallery.png -crop "${width}x${height}+${left}+${top}" +repage gallery_window.png
ae=$(compare -metric AE -alpha off gallery_window.png gallery_dump.png null: 2>&1 || true)
echo "window area against the lab's dump: AE $ae"
[ "$ae" = "0" ] || { compare -alpha off gallery_window.png gallery_dump.png gallery_diff.png || true; exit 1; }
ae=$(compare -metric AE -alpha off gallery_dump.png "$golden" null: 2>&1 || true)
echo "the lab's dump against the golden: AE $ae"
[ "$ae" = "0" ]
