#!/usr/bin/env bash
# png_colour_type.sh <file>: prints the colour type of a PNG (3: paletted,
# 6: RGBA, ...), read from the header alone so the checks need nothing beyond
# coreutils: it is byte 25, in the IHDR chunk that must follow the 8-byte
# signature. Fails, printing nothing, for a file that is not a PNG.
set -euo pipefail
header=$(od -An -tx1 -N26 "$1" | tr -d ' \n')
[[ $header == 89504e470d0a1a0a????????49484452* ]] || exit 1
echo $((16#${header:50:2}))
