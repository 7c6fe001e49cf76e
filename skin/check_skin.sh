#!/usr/bin/env bash
# check_skin.sh <skinpack> <skins dir> [<manifest>...]: the built package holds
# the card images with one frame per card, the backs, the animation and the
# paletted image, and the widget images, under the names the game and the
# engine's settings ask for; with manifests, every resource they list is in
# its package at its size and frame count, the ten packages the game loads
# are there, and every voice sounds at a pitch no other voice has.
set -euo pipefail
skinpack=$1
colour_type=$(dirname "$0")/../tools/skinpack/png_colour_type.sh
package=$2/common.zxr
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for size in 50x68 71x96 82x110 98x132; do
  w=${size%x*}; h=${size#*x}
  "$skinpack" extract "$package" "牌正面$size.imge" "$work/face.pps"
  "$skinpack" info "$work/face.pps" | grep -q "^frames *54 of $w x $h\$" || { echo "faces $size: not 54 frames of $size"; exit 1; }
  "$skinpack" extract "$package" "牌背面$size.imge" "$work/back.png"
  # The size classes are read from the backs, so each must be the size its name gives (PNG IHDR: width, height).
  back_size=$(od -An -j16 -N8 -tu1 "$work/back.png" | awk '{print $1*16777216+$2*65536+$3*256+$4 "x" $5*16777216+$6*65536+$7*256+$8}')
  [ "$back_size" = "$size" ] || { echo "back $size: drawn $back_size"; exit 1; }
done
"$skinpack" extract "$package" demo_spin.imge "$work/spin.pps"
"$skinpack" info "$work/spin.pps" | grep -q '^frames *4 of 32 x 32$' || { echo "demo_spin: not 4 frames"; exit 1; }
"$skinpack" info "$work/spin.pps" | grep -q '^3 .* 120 ' || { echo "demo_spin: durations"; exit 1; }
"$skinpack" extract "$package" demo_chip.imge "$work/chip.png"
[ "$("$colour_type" "$work/chip.png")" = 3 ] || { echo "demo_chip: not paletted"; exit 1; }
"$skinpack" extract "$package" demo_table.imge "$work/table.png"
for strip in "widget_button 4 of 60 x 24" "widget_check 2 of 16 x 16" "widget_digits 10 of 10 x 14" \
             "ScrollBar_VertBtn 3 of 16 x 30" "ScrollBar_VertUpBtn 4 of 16 x 16" "ScrollBar_VertDownBtn 4 of 16 x 16" \
             "ScrollBar_HorzBtn 3 of 30 x 16" "ScrollBar_HorzLeftBtn 4 of 16 x 16" "ScrollBar_HorzRightBtn 4 of 16 x 16" \
             "widget_progress_head 4 of 10 x 20"; do
  name=${strip%% *}
  "$skinpack" extract "$package" "$name.imge" "$work/$name.pps"
  "$skinpack" info "$work/$name.pps" | grep -q "^frames *${strip#* }\$" || { echo "$name: not ${strip#* }"; exit 1; }
done
"$skinpack" extract "$package" widget_minus.imge "$work/minus.png"
"$skinpack" extract "$package" 系统信息框模板.imge "$work/template.png"
for image in ScrollBar_VertPattern ScrollBar_HorzPattern widget_progress_back widget_progress_fill; do
  "$skinpack" extract "$package" "$image.imge" "$work/$image.png"
done
# The stretched parts keep caps at their ends through their anchors.
for part in "ScrollBar_VertBack 0, -15" "ScrollBar_VertBtn 0, -11" "ScrollBar_HorzBack -15, 0" "ScrollBar_HorzBtn -11, 0"; do
  name=${part%% *}
  "$skinpack" extract "$package" "$name.imge" "$work/$name.pps"
  "$skinpack" info "$work/$name.pps" | grep -q "^anchor *${part#* }\$" || { echo "$name: anchor not ${part#* }"; exit 1; }
done
# png_size <file>: "W x H" from the PNG header.
png_size() { od -An -tu1 -j16 -N8 "$1" | awk '{ printf "%d x %d", $3 * 256 + $4, $7 * 256 + $8 }'; }
for manifest in "${@:3}"; do
  while read -r package name size frames extra; do
    case "$package" in ''|'#'*|loose) continue ;; esac
    zxr=$2/$package.zxr
    case "$size" in
      tone) "$skinpack" extract "$zxr" "$name.sound" "$work/tone.wav" || { echo "$package: no sound $name"; exit 1; } ;;
      text) "$skinpack" extract "$zxr" "$name.text" "$work/index.txt" || { echo "$package: no text $name"; exit 1; } ;;
      *)
        want="${size%x*} x ${size#*x}"
        "$skinpack" extract "$zxr" "$name.imge" "$work/image" || { echo "$package: no image $name"; exit 1; }
        if info=$("$skinpack" info "$work/image" 2>/dev/null); then  # a .pps
          grep -q "^frames *$frames of $want\$" <<<"$info" || { echo "$name: not $frames of $want"; exit 1; }
        else
          [ "$frames" = 1 ] && [ "$(png_size "$work/image")" = "$want" ] || { echo "$name: not $want"; exit 1; }
        fi ;;
    esac
  done < "$manifest"
done
if [ $# -ge 3 ]; then
  for package in frame common FemaleSound MaleSound cardmaster 聊天框资源包 zxface_pabo zxfaces_pabo replay 大分辨率对应; do
    [ -f "$2/$package.zxr" ] || { echo "no package $package.zxr"; exit 1; }
  done
  # The voices: each one's pitch (zero crossings of its tone) differs from every other voice's.
  voices=$(cat "${@:3}" | awk '$3 == "tone" && ($2 ~ /^Female_/ || $2 ~ /^Male_/) { print $1, $2 }')
  if [ -n "$voices" ]; then
    while read -r package name; do
      "$skinpack" extract "$2/$package.zxr" "$name.sound" "$work/voice-$name.wav"
    done <<<"$voices"
    python3 - "$work"/voice-*.wav <<'PY' || exit 1
import sys, wave, struct
pitches = []
for path in sys.argv[1:]:
    with wave.open(path) as w:
        samples = struct.unpack('<%dh' % w.getnframes(), w.readframes(w.getnframes()))
        hz = sum(1 for a, b in zip(samples, samples[1:]) if a < 0 <= b) * w.getframerate() / len(samples)
    pitches.append((hz, path.rsplit('voice-', 1)[1]))
pitches.sort()
for (low, a), (high, b) in zip(pitches, pitches[1:]):
    if high - low < 12:
        sys.exit('voices %s and %s: %.0f and %.0f Hz' % (a, b, low, high))
PY
  fi
fi
echo "skin: all checks passed"
