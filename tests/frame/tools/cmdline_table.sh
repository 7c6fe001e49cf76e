#!/usr/bin/env bash
# The lobby's command line through frame-lab, one case a row: the fields it
# prints, the question box byte for byte, and what starting the lobby does.
set -euo pipefail
lab=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export XDG_CONFIG_HOME=$work/config FRAME_LAB_HOME=$work/home/
mkdir -p "$XDG_CONFIG_HOME/trvk" "$FRAME_LAB_HOME"
failures=0

gbk() { printf '%s' "$1" | iconv -f UTF-8 -t GBK; }
hex() { od -An -tx1 -v | tr -d ' \n'; }
repeat() { local s=""; for ((i = 0; i < $2; i++)); do s+=$1; done; printf '%s' "$s"; }

# check LABEL "EXPECTED LINE..." -- ARG...: every expected line is printed.
check() {
  local label=$1 expected=$2
  shift 3
  local out
  out=$("$lab" cmdline "$@")
  while IFS= read -r line; do
    [ -z "$line" ] && continue
    if ! grep -qxF -- "$line" <<<"$out"; then
      echo "FAIL $label: missing '$line'"; echo "$out" | sed 's/^/  | /'; failures=$((failures + 1))
    fi
  done <<<"$expected"
}

title=$(gbk '测试')
check full "result true
game 7
server 127.0.0.1
room 3
lobby-wnd 4242
field4 9
user 1001
table 5
chair 2
look-on 0
restart 0
title-hex $(printf '%s' "$title" | hex)
port 31203
room+16 4
room+292 64
room+308 131072" -- "\"7|127.0.0.1|3|4242|9|1001|5|2|0|0|$title|0|4|64|131072\""

check nine-fields "result true
title-bytes 0
port 31203
room+16 0" -- '"7|h|3|4|9|1001|5|2|1"'

check unquoted "result true
server h
look-on 1
port 8000" -- '7|h|3|4|9|1001|5|2|1|0||8000'

check joined-arguments "result true
server a b
user 1001" -- '7|a' 'b|3|4|9|1001|5|2|0'

fields31=$(seq -s '|' 0 30)
check thirty-one-fields "result true
game 0
server 1
port 11
room+16 12
room+308 14" -- "$fields31"

check long-address "result true
server $(repeat a 31)
server-bytes 31" -- "7|$(repeat a 40)|3|4|9|1001|5|2|0"

check long-title "result true
title-bytes 127" -- "7|h|3|4|9|1001|5|2|0|0|$(repeat t 130)"

pair=$(gbk '测')
check long-gbk-title "result true
title-bytes 126
title-hex $(repeat "$pair" 63 | hex)" -- "7|h|3|4|9|1001|5|2|0|0|$(repeat "$pair" 65)"

check non-numeric "result true
game 0
user 0
port 31203" -- '"x|h|3|4|9|x1|5|2|0|0||x"'

box=$(gbk '该程序必须从游戏大厅中启动,是否启动游戏大厅？'; printf '\r\n\r\n(frame2.0)')
check eight-fields "box flags 0x44 text-hex $(printf '%s' "$box" | hex)
result false" -- '"7|h|3|4|9|1001|5|2"'

# Yes starts [SYSTEM] ExePath with argv {path} only.
stub=$work/lobby\ stub.sh
printf '#!/bin/sh\nprintf "%%s\\n" "$#" "$0" "$@" > "%s"\n' "$work/stub.out" > "$stub"
chmod +x "$stub"
printf '[SYSTEM]\nExePath=%s\n' "$stub" > "$XDG_CONFIG_HOME/trvk/wkrn.ini"
check start-lobby "result false" -- --answer yes '7|h'
if [ "$(cat "$work/stub.out" 2>/dev/null)" != "$(printf '0\n%s' "$stub")" ]; then
  echo "FAIL start-lobby: the stub saw '$(cat "$work/stub.out" 2>/dev/null)'"; failures=$((failures + 1))
fi

# No answers No: nothing starts.
rm -f "$work/stub.out"
check answer-no "result false" -- '7|h'
[ -e "$work/stub.out" ] && { echo "FAIL answer-no: the lobby started"; failures=$((failures + 1)); }

# A folder, a file without the execute bit and a missing path start nothing
# and write one log line each.
mkdir "$work/folder"
cp "$stub" "$work/plain.sh"; chmod -x "$work/plain.sh"
for row in "folder|$work/folder|not a regular file" "plain|$work/plain.sh|not executable" \
           "missing|$work/none|no such file"; do
  IFS='|' read -r label path reason <<<"$row"
  rm -f "$FRAME_LAB_HOME"/*.log "$work/stub.out"
  printf '[SYSTEM]\nExePath=%s\n' "$path" > "$XDG_CONFIG_HOME/trvk/wkrn.ini"
  check "$label" "result false" -- --answer yes '7|h'
  lines=$(cat "$FRAME_LAB_HOME"/*.log 2>/dev/null | grep -cF "LaunchLobby: program not started ($reason): $path" || true)
  [ "$lines" = 1 ] || { echo "FAIL $label: $lines log lines"; cat "$FRAME_LAB_HOME"/*.log 2>/dev/null; failures=$((failures + 1)); }
  [ -e "$work/stub.out" ] && { echo "FAIL $label: something started"; failures=$((failures + 1)); }
done

[ $failures -eq 0 ] && echo "all command-line cases passed"
exit $((failures > 0))
