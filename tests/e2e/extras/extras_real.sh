#!/usr/bin/env bash
# extras_real.sh SOURCE BUILD: the real client, started by the launcher
# against the table server with --qr, driven by TRVK_SCRIPT at 1280 x 800:
# the QR button opens the board whose code zbarimg reads off the screen
# ("QR-Code:A"); the frame's settings button opens the settings board from
# [GAMESET], both texts toggle their boxes, OK applies, and after the close
# the program's trvk.ini holds SoundEffect=0 and RejectKanPaiAsk=1.
# The client runs from a program folder of its own (a copy of the program
# beside the build's skins and fonts): every client writes its folder's
# trvk.ini at exit, so one started by another test at the same time would
# write over the settings this run checks.
set -euo pipefail
src=$1 build=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/build/game"
ln -s "$build/tools" "$work/build/tools"
cp "$build/game/trvk" "$work/build/game/trvk"
for part in skins fonts Share; do
  [ -e "$build/game/$part" ] && ln -s "$build/game/$part" "$work/build/game/$part"
done
ini=$work/build/game/trvk.ini
printf '[GAMESET]\nSoundEffect=1\nMusic=0\nRejectKanPaiAsk=0\nScoreType=0\nHaveRemindBtn=1\nFlashClickTip=1\n' > "$ini"
mkdir -p "$work/snap" "$work/config"
mkdir -m 0700 "$work/run"
# The QR button at the table's right edge, then the frame's settings button,
# the board's two texts and its OK button (the board centred on the table).
cat > "$work/script" <<'STEPS'
wait 3000
move 976 290
down
up
wait 600
shot qr
move 1150 12
down
up
wait 500
move 514 380
down
up
move 514 430
down
up
wait 300
shot toggled
move 465 482
down
up
wait 300
close
STEPS
# Under the address sanitizer the display libraries SDL loads leave
# allocations with no frame of ours: leaks are not looked for in this run.
ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" \
XDG_CONFIG_HOME=$work/config XDG_RUNTIME_DIR=$work/run TRVK_SNAPSHOT=$work/snap TRVK_SCRIPT=$work/script \
  xvfb-run -a -s "-screen 0 1280x800x24" "$src/scripts/play.sh" "$work/build" --qr "A,https://m.example/app" \
  > "$work/out" 2>&1 || { cat "$work/out" >&2; exit 1; }
status=0
qr=$(ls "$work"/snap/*-qr.png 2>/dev/null | head -1)
got=$( [ -n "$qr" ] && zbarimg --quiet "$qr" 2>/dev/null || true)
if [ "$got" != "QR-Code:A" ]; then echo "FAIL: the screen's code reads '$got'" >&2; status=1; fi
for want in SoundEffect=0 RejectKanPaiAsk=1; do
  if ! grep -qx "$want" "$ini"; then echo "FAIL: trvk.ini lacks $want:" >&2; cat "$ini" >&2; status=1; fi
done
[ $status -eq 0 ] && echo "ok: QR read off the screen, settings kept at exit"
exit $status
