#!/usr/bin/env bash
# The QR-code panel's BMP read back by an independent decoder: each text is
# written by the driver, turned into a PNG by ImageMagick (with a white
# margin: the panel's board is the code's quiet zone) and decoded by zbarimg.
set -euo pipefail
driver=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0
for text in A @200; do
  expected=$("$driver" "$text" "$work/code.bmp")
  size=$(identify -format '%wx%h' "$work/code.bmp")
  convert "$work/code.bmp" -bordercolor white -border 32 "$work/code.png"
  got=$(zbarimg --quiet "$work/code.png" 2>/dev/null || true)
  if [ "$got" != "QR-Code:$expected" ]; then
    echo "FAIL $text ($size): read '$got'" >&2
    status=1
  else
    echo "ok $text ($size)"
  fi
done
exit $status
