#!/usr/bin/env bash
# Checks skinpack against the committed package fixture, independently
# written by tests/fixtures/packages/make_fixture.py, and round trips
# through .pps when ImageMagick is at hand.
#   skinpack_test.sh <skinpack> <source tree>
set -euo pipefail
skinpack=$1
fixtures=$2/tests/fixtures/packages
colour_type=$2/tools/skinpack/png_colour_type.sh
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

fail() { echo "FAIL: $*" >&2; exit 1; }

# Packing the fixture's folder gives the fixture byte for byte.
"$skinpack" pack "$fixtures/three" three.zxr
cmp three.zxr "$fixtures/three.zxr" || fail "pack differs from the fixture"
if command -v python3 > /dev/null; then
  python3 "$fixtures/make_fixture.py" "$fixtures/three" independent.zxr
  cmp three.zxr independent.zxr || fail "pack differs from make_fixture.py"
fi

# The listing names the keys and the extension.
"$skinpack" list three.zxr > list.txt
grep -q '2c80d4ab 282ce3d8 fa07d79f .* 702f88e7 \.png' list.txt || fail "list: btn_StartGame.imge"
grep -q '79f76c42 513d56da da6cb974' list.txt || fail "list: the GBK name"

# Extraction gives the original file, to stdout or to a file.
"$skinpack" extract three.zxr btn_StartGame.imge | cmp - "$fixtures/three/btn_StartGame.png" || fail "extract to stdout"
"$skinpack" extract three.zxr "宋体.imge" song.bmp
cmp song.bmp "$fixtures/three/宋体.bmp" || fail "extract of the GBK name"
if "$skinpack" extract three.zxr missing.imge > /dev/null 2>&1; then fail "extract of a missing name"; fi

# --pps stores the images as .pps under the same keys; other files stay as they are.
"$skinpack" pack "$fixtures/three" pps.zxr --pps
"$skinpack" list pps.zxr > pps.txt
[ "$(grep -c ' 602174b1 \.pps' pps.txt)" = 2 ] || fail "--pps: the two images are not .pps"
grep -q '2829e930 2d592777 117ecc0e .* 33b83214 \.wav' pps.txt || fail "--pps: the sound changed"
"$skinpack" extract pps.zxr btn_StartGame.imge btn.pps
"$skinpack" info btn.pps | grep -q '^frames *1 of 2 x 2$' || fail "--pps: the image does not decode"

# Two files with one key are refused; so is an empty folder.
mkdir dup empty
printf a > dup/btn.png
printf b > dup/btn.bmp
if "$skinpack" pack dup dup.zxr 2> /dev/null; then fail "two files with one key were packed"; fi
if "$skinpack" pack empty empty.zxr 2> /dev/null; then fail "an empty folder was packed"; fi

# Every truncation of the package is refused or read within its bounds.
size=$(stat -c %s three.zxr)
for n in $(seq 0 $((size - 1))); do
  head -c "$n" three.zxr > cut.zxr
  if "$skinpack" extract cut.zxr "宋体.imge" cut.out 2> /dev/null; then fail "truncated to $n, the last entry was extracted"; fi
done

if command -v convert > /dev/null && command -v compare > /dev/null; then
  convert -size 20x16 gradient:red-blue -alpha set -channel A -fx 'i/w' -depth 8 PNG32:rgba.png
  convert -size 12x10 xc:none -fill red -draw "circle 6,5 6,1" -fill blue -draw "point 1,1" PNG8:pal.png
  convert -size 8x32 gradient:green-yellow -alpha set -channel A -fx 'j/h' -depth 8 PNG32:strip.png
  for image in rgba pal strip; do
    options=()
    [ "$image" = strip ] && options=(--frames 4 --durations 100)
    "$skinpack" topps "$image.png" "$image.pps" "${options[@]}"
    "$skinpack" topng "$image.pps" "$image.back.png"
    differing=$(compare -metric AE "$image.png" "$image.back.png" null: 2>&1 || true)
    [ "$differing" = 0 ] || fail "$image: $differing pixels differ after the round trip"
  done
  [ "$("$colour_type" pal.back.png)" = 3 ] || fail "the paletted image did not stay paletted"
  "$skinpack" info strip.pps | grep -q '^3 .* 100 ' || fail "info: the fourth frame's duration"
  # Two identical frames: the second is stored as XOR.
  convert -size 8x8 gradient:red-blue -depth 8 PNG32:frame.png
  convert frame.png frame.png -append -depth 8 PNG32:twice.png
  "$skinpack" topps twice.png twice.pps --frames 2
  "$skinpack" info twice.pps | grep -q '^1 .*xor' || fail "info: the second identical frame is not XOR-coded"
fi
echo "skinpack: all checks passed"
