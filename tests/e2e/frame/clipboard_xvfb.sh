#!/usr/bin/env bash
# clipboard_xvfb.sh <frame-lab> <plain skin home>: run under xvfb-run with a
# 1280 x 800 screen and no window manager. frame-lab's real window seats
# "张三" at chair 0; a right click on his row of the user list and a click on
# the menu's "复制玩家名" put the name on the desktop's clipboard, which xclip
# reads as UTF-8 while the window still shows.
set -euo pipefail
lab=$1
home=$2
for tool in xdotool xclip; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed (scripts/setup.sh installs it)"; exit 77; }
done
[ -n "${DISPLAY:-}" ] || { echo "no X display: run under xvfb-run"; exit 1; }
# The display libraries' own allocations at exit are not ours (see frame_xvfb.sh).
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
out=$(mktemp -d)
export XDG_RUNTIME_DIR="$out"
pid=
trap '[ -n "$pid" ] && kill "$pid" 2>/dev/null; rm -rf "$out"' EXIT
# The user list at 1280 x 800: rows of 30 from y 218; the menu opens one
# pixel below and right of the press, items 30 high, the copy item eighth.
row_y=$((218 + 15))
copy_y=$((row_y + 1 + 7 * 30 + 15))
printf 'seat 0 2002 张三\nsend SubSystem 80000019\n' > "$out/script"
"$lab" frame --program-dir "$home" --work-area 1280x800 --window --script "$out/script" --seconds 8 \
  > "$out/stdout" 2> "$out/stderr" & pid=$!
for _ in $(seq 1 100); do
  grep -q ready "$out/stdout" 2>/dev/null && break
  sleep 0.1
done
grep -q ready "$out/stdout" || { echo "the lab did not come up"; cat "$out/stdout" "$out/stderr"; exit 1; }
xdotool search --sync --name . >/dev/null
# Something else on the clipboard first, so only the copy can put the name there.
printf 'before' | xclip -selection clipboard -i
sleep 0.5  # the script's seat and refill
xdotool mousemove 1000 "$row_y" click 3
sleep 0.3  # the menu opens on the next frames
xdotool mousemove 1040 "$copy_y" click 1
got=
for _ in $(seq 1 50); do
  got=$(xclip -selection clipboard -o 2>/dev/null | od -An -tx1 | tr -s ' \n' ' ' | sed 's/^ //; s/ $//') || true
  [ "$got" = "e5 bc a0 e4 b8 89" ] && break
  sleep 0.1
done
[ "$got" = "e5 bc a0 e4 b8 89" ] || { echo "the clipboard holds [$got], not 张三 in UTF-8"; cat "$out/stderr"; exit 1; }
kill "$pid" 2>/dev/null || true
wait "$pid" 2>/dev/null || true
pid=
echo "ok: 复制玩家名 put 张三 on the desktop's clipboard"
