#!/usr/bin/env bash
# sound_checks.sh ZENTRIX_SOUND ZENTRIX_MIDI: the music module on SDL's disk
# driver, its mix measured with sox: an effect's length, repeats with one
# completion, stops that really stop a looping stream, a looping song and
# both at once, and a default host window that really sounds.
set -euo pipefail
sound=$1
midi=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
res="$work/res"
mkdir "$res"
sox -n -r 44100 -c 2 -b 16 "$res/beep250.wav" synth 0.25 sine 1000
sox -n -r 44100 -c 2 -b 16 "$res/loop.wav" synth 0.5 sine 440 vol 0.5
"$midi" write-fixture render "$res/song.mid"
export SDL_AUDIODRIVER=disk
failed=0
fail() { echo "FAIL: $*"; failed=1; }

# run NAME ARGS...: the module for a while, its mix in $work/NAME.wav from
# the moment the plays had started (the tool's times count from there), its
# output in $work/NAME.txt.
run() {
  local name=$1; shift
  SDL_DISKAUDIOFILE="$work/$name.raw" "$sound" --res "$res" "$@" >"$work/$name.txt" 2>/dev/null
  local from
  from=$(awk '/^playing from/ {printf "%.3f", $3 / 1000}' "$work/$name.txt")
  sox -t raw -r 44100 -e signed -b 16 -c 2 "$work/$name.raw" "$work/$name.wav" trim "${from:-0}"
}
# stat FILE FIELD TRIM...: one field of sox's stat over part of a file.
stat_of() {
  local file=$1 field=$2; shift 2
  sox "$file" -n trim "$@" stat 2>&1 | awk -v f="$field" -F: '$1 ~ f {gsub(/ /, "", $2); print $2}'
}
within() { awk -v v="$1" -v lo="$2" -v hi="$3" 'BEGIN { exit !(v >= lo && v <= hi) }'; }
below() { awk -v v="$1" -v hi="$2" 'BEGIN { exit !(v < hi) }'; }

# 1. An effect lasts its length; three plays start three times and complete once, last.
# The beep is the only sound of this run, so its length is read off the whole
# mix: under load the disk driver falls behind the clock, and a cut at the
# play's start time would cut into the beep.
run fx --play beep250 --plays 1 --run 1500
sox -t raw -r 44100 -e signed -b 16 -c 2 "$work/fx.raw" "$work/fx-whole.wav"
sox "$work/fx-whole.wav" "$work/fx-trimmed.wav" silence 1 0.005 -50d reverse silence 1 0.005 -50d reverse
length=$(soxi -D "$work/fx-trimmed.wav")
echo "effect length $length s"
within "$length" 0.225 0.275 || fail "effect length $length, not 0.250 +- 0.025"
run fx3 --play beep250 --plays 3 --run 1500
starts=$(grep -c '^start' "$work/fx3.txt" || true)
completions=$(grep -c '^completion' "$work/fx3.txt" || true)
last=$(grep -E '^(start|completion)' "$work/fx3.txt" | tail -n 1 | cut -d' ' -f1)
echo "three plays: $starts starts, $completions completion, last line $last"
[ "$starts" = 3 ] && [ "$completions" = 1 ] && [ "$last" = completion ] || { cat "$work/fx3.txt"; fail "plays 3"; }

# 2. A looping stream stopped at 1000 ms: sound before, exact silence after.
run loop --play loop --plays 0 --stop-at 1000 --run 3000
rms=$(stat_of "$work/loop.wav" "RMS +amplitude" 0 1.0)
peak=$(stat_of "$work/loop.wav" "Maximum amplitude" 1.15)
echo "looping stream: RMS $rms before the stop, peak $peak after"
below 0.1 "$rms" || fail "looping stream silent before its stop"
[ "$peak" = "0.000000" ] || fail "looping stream sounds after its stop ($peak)"
[ "$(grep -c '^completion' "$work/loop.txt" || true)" = 1 ] || fail "looping stream: not one completion"

# 3. A looping song stopped with StopSound(0): quiet from 1.2 s and not again.
run song --play song --plays 0 --stop-at 1000 --no-fx --run 3200
rms=$(stat_of "$work/song.wav" "RMS +amplitude" 0 1.0)
peak=$(stat_of "$work/song.wav" "Maximum amplitude" 1.2)
echo "looping song: RMS $rms before the stop, peak $peak from 1.2 s"
below 0.001 "$rms" || fail "looping song silent before its stop"
below "$peak" 0.001 || fail "looping song sounds after its stop ($peak)"
[ "$(grep -c '^completion' "$work/song.txt" || true)" = 1 ] || fail "looping song: not one completion"

# 4. StopAllSounds ends a stream and a song playing together.
run both --play loop --play song --plays 0 --stop-all-at 1000 --no-fx --run 3200
rms=$(stat_of "$work/both.wav" "RMS +amplitude" 0 1.0)
peak=$(stat_of "$work/both.wav" "Maximum amplitude" 1.2)
echo "stop all: RMS $rms before, peak $peak from 1.2 s"
below 0.1 "$rms" || fail "stream and song silent before the stop"
below "$peak" 0.001 || fail "sound after StopAllSounds ($peak)"
[ "$(grep -c '^completion' "$work/both.txt" || true)" = 2 ] || fail "stop all: not two completions"

# 5. A host window left with its defaults sounds: its module 1004 is the real
#    one and writes the looping stream to the device.
run window --window --play loop --plays 0 --run 1000
rms=$(stat_of "$work/window.wav" "RMS +amplitude" 0 0.5)
echo "default window: RMS $rms"
below 0.1 "$rms" || { cat "$work/window.txt"; fail "a default window's module wrote silence"; }

[ $failed -eq 0 ] && echo "all sound checks passed"
exit $failed
