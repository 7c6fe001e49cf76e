#!/usr/bin/env bash
# inputbox_xvfb.sh <zentrix-lab>: run inside an X server (xvfb-run -a -s
# "-screen 0 1024x768x24" tests/engine/inputbox_xvfb.sh ...). The lab's input
# box runs in a real window and is typed at with xdotool, as a user would:
# submits, the input method calls, the history walk, the length limit,
# password mode and a literal paste from the desktop clipboard (xclip).
# Skipped (77) only when the X tools are not installed.
set -euo pipefail
lab=$1
. "$(dirname "$0")/lab_xvfb_common.sh"

start() {
  "$lab" inputbox --window --seconds 60 "$@" >"$out/trace" 2>"$out/stderr" &
  pid=$!
  wait_for '^ready$'
}
stop() {
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  pid=
}
# The trace lines matching a pattern, after line $2, must be exactly $4.
expect() {
  local label=$1 from=$2 pattern=$3 wanted=$4 got
  got=$(tail -n +"$((from + 1))" "$out/trace" | grep -E -- "$pattern" || true)
  if [ "$got" != "$wanted" ]; then
    printf 'FAIL %s\nwanted:\n%s\ngot:\n%s\nwhole trace:\n' "$label" "$wanted" "$got"; cat "$out/trace"; exit 1
  fi
  echo "ok $label"
}
lines() { wc -l <"$out/trace"; }
submits() { grep -c '^submit ' "$out/trace" || true; }
enter() {  # Return, then wait for submit number $1
  xdotool key Return
  for _ in $(seq 1 50); do [ "$(submits)" -ge "$1" ] && { sleep 0.2; return 0; }; sleep 0.1; done
  echo "no submit $1"; cat "$out/trace"; exit 1
}
keys() {  # one key at a time, each given time to arrive
  for k in "$@"; do xdotool key "$k"; sleep 0.25; done
}

# Typing, the input method and the history.
start
mark=$(lines)
xdotool type --delay 100 abc
enter 1
expect "typed ascii: the input method follows the caret" "$mark" '^textinput' 'textinput SDL_SetTextInputRect 59,90,1,19
textinput SDL_SetTextInputRect 68,90,1,19
textinput SDL_GetModState KMOD_CTRL=0
textinput SDL_SetTextInputRect 77,90,1,19
textinput SDL_SetTextInputRect 50,90,1,20'
xdotool type --delay 150 '你好'
enter 2
xdotool type --delay 100 xyz
enter 3
expect "submits" 0 '^submit' 'submit target=2 code=7001 param1=61 62 63 param2=box
submit target=2 code=7001 param1=C4 E3 BA C3 param2=box
submit target=2 code=7001 param1=78 79 7A param2=box'
mark=$(lines)
keys Up Up Up Up
expect "history: Up shows newest, middle, oldest, newest" "$mark" '^text [0-9A-F]' 'text 78 79 7A
text C4 E3 BA C3
text 61 62 63
text 78 79 7A'
mark=$(lines)
keys Down Down Down Down
expect "history: Down walks the other way" "$mark" '^text [0-9A-F]' 'text 61 62 63
text C4 E3 BA C3
text 78 79 7A
text 61 62 63'
keys Escape
expect "the input method starts at focus and stops at focus loss" 0 'Start|Stop' 'textinput SDL_StartTextInput
textinput SDL_StopTextInput'
stop

# The length limit: five letters keep four, one limit call; a double-byte
# character after three letters goes again.
start --max-length 4
xdotool type --delay 100 abcde
enter 1
xdotool type --delay 100 abc
xdotool type --delay 150 '你'
enter 2
expect "length limit" 0 '^(submit|limit)' 'limit
submit target=2 code=7001 param1=61 62 63 64 param2=box
submit target=2 code=7001 param1=61 62 63 param2=box'
stop

# Password mode submits the real text.
start --password
xdotool type --delay 100 ab
xdotool type --delay 150 '你'
enter 1
expect "password" 0 '^submit' 'submit target=2 code=7001 param1=61 62 C4 E3 param2=box'
stop

# Paste: the desktop clipboard's text goes in as text, not markup, without CR.
start
printf 'a<c=5>b##\r' | xclip -selection clipboard -i
# Ctrl is read when the V arrives (SDL_GetModState), so it is held meanwhile.
xdotool keydown ctrl
sleep 0.3
xdotool key v
sleep 0.3
xdotool keyup ctrl
enter 1
expect "literal paste" 0 '^submit' 'submit target=2 code=7001 param1=61 3C 63 3D 35 3E 62 23 23 param2=box'
stop
