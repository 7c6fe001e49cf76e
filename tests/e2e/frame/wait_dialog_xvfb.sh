#!/usr/bin/env bash
# wait_dialog_xvfb.sh <frame-lab> <tableserver>: the communication thread's
# wait dialog on a real screen against its headless frame. Run inside an X
# server of 1280 x 800 (xvfb-run -a -s "-screen 0 1280x800x24"); skipped
# (77) without ImageMagick's import.
#
# The loopback table server holds its answer to 201001 for 3 s, so the
# client shows "正在连接游戏服务器......" meanwhile; with no lobby it ends at
# its next lobby watch. Headless, with the dialog's dump hook, the same run
# gives the frame the screen must show:
#   - the 311 x 68 region at (484, 366) equals the dump outside the bar;
#   - the bar's six bands are the default colours turned right by the number
#     of turns logged before the shot, and two shots two turns apart differ;
#   - after the end, the dialog is gone.
set -euo pipefail
lab=$1
tables=$2
command -v import >/dev/null || { echo "skipped: ImageMagick is not installed"; exit 77; }
[ -n "${DISPLAY:-}" ] || { echo "no X display: run under xvfb-run"; exit 1; }
# The X display libraries SDL loads (D-Bus, and those it unloads at exit)
# leave allocations the leak checker reports with no frame of ours; the
# client's own leaks are checked on the null backend.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
out=$(mktemp -d)
pid=
trap '[ -n "$pid" ] && kill "$pid" 2>/dev/null; rm -rf "$out"' EXIT
# The fixture platform: the secrets file (fixture values) and the lobby's
# settings without a proxy.
mkdir -p "$out/config/trvk" "$out/platform" "$out/headless" "$out/screen"
chmod 700 "$out/config/trvk"
printf '[KPL]\nKeyRow2=000102030405060708090a0b0c0d0e0f\nGreeting=ABCDEFGHIJKLMNOPQRST\n' >"$out/config/trvk/kpl.ini"
chmod 600 "$out/config/trvk/kpl.ini"
printf '[SYSTEM]\nExePath=%s/platform/ZereZeza.exe\n' "$out" >"$out/config/trvk/wkrn.ini"
printf '[PROXY]\nNeed=0\n' >"$out/platform/ZereZeza.ini"
printf 'reply 201001 0 hex:1500000000000000 delay 3000\n' >"$out/server.tss"
export XDG_CONFIG_HOME="$out/config" XDG_RUNTIME_DIR="$out"
server_pid=
# Starts a table server for one client; sets $port.
serve() {
  "$tables" --script "$out/server.tss" >"$out/server.out" 2>&1 &
  server_pid=$!
  for _ in $(seq 1 100); do
    port=$(sed -n 's/^listening 127\.0\.0\.1:\([0-9]*\)$/\1/p' "$out/server.out")
    [ -n "$port" ] && return 0
    sleep 0.05
  done
  echo "the table server did not listen"; cat "$out/server.out"; exit 1
}
cmdline() { echo "1|127.0.0.1|3|900|0|42|5|2|0|0|测试|$port"; }

# Headless: the frame of the connecting text.
serve
status=0
env -u DISPLAY SDL_VIDEODRIVER=dummy FRAME_LAB_HOME="$out/headless/" TRVK_WAIT_DIALOG_DUMP="$out/dump.png" \
  "$lab" run "$(cmdline)" >/dev/null 2>&1 || status=$?
wait "$server_pid" || true
[ "$status" -eq 0 ] || { echo "FAIL headless exit status $status, not 0"; exit 1; }
[ -s "$out/dump.png" ] || { echo "FAIL no headless dump"; exit 1; }

log() { cat "$out/screen/"*.log 2>/dev/null || true; }
turns() { log | grep -c 'wait bar turn' || true; }
wait_turns() {  # until at least $1 turns of the failed text are logged
  for _ in $(seq 1 100); do
    [ "$(log | grep -c 'wait dialog shows')" -ge 1 ] && [ "$(turns)" -ge "$1" ] && return 0
    sleep 0.05
  done
  echo "timed out waiting for turn $1"; log; exit 1
}
serve
FRAME_LAB_HOME="$out/screen/" SDL_VIDEODRIVER=x11 "$lab" run "$(cmdline)" >"$out/stderr" 2>&1 &
pid=$!
wait_turns 1
first=$(turns)
import -window root "$out/shot1.png"
after1=$(turns)
wait_turns $((after1 + 2))
second=$(turns)
import -window root "$out/shot2.png"
after2=$(turns)
# After the answer the dialog goes; the client ends at its lobby watch.
for _ in $(seq 1 100); do
  log | grep -q 'wait dialog hidden' && break
  sleep 0.05
done
import -window root "$out/shot3.png"
status=0
wait "$pid" || status=$?
pid=
wait "$server_pid" || true
[ "$status" -eq 0 ] || { echo "FAIL exit status $status, not 0"; exit 1; }

region='311x68+484+366'
bar='rectangle 8,48 303,61'
convert "$out/shot1.png" -crop "$region" +repage "$out/region1.png"
convert "$out/shot2.png" -crop "$region" +repage "$out/region2.png"
convert "$out/dump.png" -alpha off -fill black -draw "$bar" "$out/md.png"
convert "$out/region1.png" -alpha off -fill black -draw "$bar" "$out/m1.png"
diff=$(compare -metric AE "$out/m1.png" "$out/md.png" null: 2>&1 || true)
[ "$diff" = "0" ] || { echo "FAIL the dialog on screen differs from the headless frame in $diff pixels"; exit 1; }

# The bands at their centres, left to right.
bands() {
  for i in 0 1 2 3 4 5; do
    convert "$1" -format "%[pixel:p{$((8 + 49 * i + 24)),55}] " info:
  done
}
defaults=("srgb(115,148,65)" "srgb(92,122,52)" "srgb(69,96,39)" "srgb(46,70,26)" "srgb(69,96,39)" "srgb(92,122,52)")
turned() {  # the defaults turned right by $1
  local n=$1 i
  for i in 0 1 2 3 4 5; do printf '%s ' "${defaults[$(((i - n % 6 + 6) % 6))]}"; done
}
matches_a_turn() {  # the bands of $1 equal the defaults turned by one of $2..$3
  local shot=$1 n
  for n in $(seq "$2" "$3"); do [ "$(bands "$shot")" = "$(turned "$n")" ] && return 0; done
  return 1
}
matches_a_turn "$out/region1.png" "$first" "$after1" || { echo "FAIL shot 1 bands: $(bands "$out/region1.png")"; exit 1; }
matches_a_turn "$out/region2.png" "$second" "$after2" || { echo "FAIL shot 2 bands: $(bands "$out/region2.png")"; exit 1; }
[ "$(bands "$out/region1.png")" != "$(bands "$out/region2.png")" ] || { echo "FAIL the bar did not turn"; exit 1; }

convert "$out/shot3.png" -crop "$region" +repage "$out/region3.png"
[ "$(convert "$out/region3.png" -format '%[pixel:p{30,5}]' info:)" != "$(convert "$out/dump.png" -format '%[pixel:p{30,5}]' info:)" ] ||
  { echo "FAIL the dialog is still on screen after the end"; exit 1; }
echo "ok: the dialog on screen equals its headless frame; bands turned $first..$after1 and $second..$after2; gone at the end"
