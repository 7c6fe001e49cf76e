#!/usr/bin/env bash
# midi_render_check.sh ZENTRIX_MIDI: renders the three-track test song
# offline, checks its length and loudness with sox, and checks every note
# onset against ticks x tempo / division and against the same song rendered
# by FluidSynth's own player.
set -euo pipefail
tool=$1
soundfont=/usr/share/sounds/sf2/TimGM6mb.sf2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$tool" write-fixture render "$work/song.mid"
"$tool" render "$work/song.mid" --out "$work/song.wav" --soundfont "$soundfont"

stat=$(sox "$work/song.wav" -n stat 2>&1)
length=$(awk '/^Length/ {print $3}' <<<"$stat")
rms=$(awk '/^RMS +amplitude/ {print $3}' <<<"$stat")
echo "length $length s, RMS $rms"
awk -v l="$length" 'BEGIN { exit !(l >= 2.975 && l <= 3.025) }' || { echo "length out of 3.000 +- 0.025"; exit 1; }
awk -v r="$rms" 'BEGIN { exit !(r > 0.01) }' || { echo "RMS not above 0.01"; exit 1; }

fluidsynth -ni -R 0 -C 0 -r 44100 -F "$work/ref.wav" "$soundfont" "$work/song.mid" >/dev/null 2>&1
"$tool" onsets "$work/song.wav" --expect "$work/song.mid" --against "$work/ref.wav" --tolerance-ms 10 >"$work/onsets.txt" \
  || { cat "$work/onsets.txt"; exit 1; }
grep -E 'match|MISMATCH' "$work/onsets.txt"
