#!/usr/bin/env bash
# display_frames_check.sh <zentrix-demo> <package> <goldens>: 60 headless
# ticks of 10 ms; frames 1, 30 and 60 must equal the viewed goldens.
set -euo pipefail
demo=$1 package=$2 goldens=$3
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
SDL_VIDEODRIVER=dummy "$demo" --package "$package" --manual-clock --ticks 60 --dump "$out/f%03d.png" >"$out/trace"
for f in 001 030 060; do
  cmp "$out/f$f.png" "$goldens/f$f.png"
done
grep -q '^sprites 21 ' "$out/trace"
grep -q '^ready$' "$out/trace"
echo "frames 001 030 060 equal their goldens"
