#!/usr/bin/env bash
# A recorded notification sequence through frame-lab: its effects and the
# users it leaves equal the reviewed golden; the conversions' offset tables
# hold. Fixtures come from the record layouts alone (notify_fixtures.py).
set -euo pipefail
lab=$1
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export FRAME_LAB_HOME=$work/home/ XDG_CONFIG_HOME=$work/config
mkdir -p "$FRAME_LAB_HOME"
python3 "$here/../notify_fixtures.py" "$work"
"$lab" notify-play "$work/seq.bin" --dump-users >"$work/play.out"
diff -u "$here/notify_play.golden" "$work/play.out"
"$lab" notify-conversions "$work/conversions.txt"
