#!/usr/bin/env bash
# build_skin.sh <skinpack> <out dir> [<drawn dir>]: packs each folder of
# skin/ and of the drawn dir (what tools/skingen drew) into
# <out dir>/<folder>.zxr, a folder of both names making one package. The
# images that skin/frames.txt (for skin/'s) or <drawn dir>/<folder>.frames
# (for the drawn ones) list become .pps images (strips of frames, durations,
# anchors) first.
set -euo pipefail
skinpack=$1
out=$2
drawn=${3:-}
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$out"
# to_pps <folder> <frames list>: the listed images of the folder become .pps.
to_pps() {
  local folder=$1 list=$2 file frames durations anchor
  [ -f "$list" ] || return 0
  while read -r file frames durations anchor; do
    case "$file" in ''|'#'*) continue ;; esac
    [ -f "$folder/$file" ] || continue
    options=(--frames "$frames")
    [ -n "${durations:-}" ] && [ "$durations" != - ] && options+=(--durations "$durations")
    [ -n "${anchor:-}" ] && options+=(--anchor "$anchor")
    "$skinpack" topps "$folder/$file" "$folder/${file%.*}.pps" "${options[@]}"
    rm "$folder/$file"
  done < "$list"
}
names=()
for folder in "$here"/*/ ${drawn:+"$drawn"/*/}; do
  name=$(basename "$folder")
  [ "$name" = loose ] && continue
  if [ ! -d "$work/$name" ]; then
    names+=("$name")
    mkdir -p "$work/$name"
  fi
  part=$(mktemp -d "$work/part.XXXX")
  cp "$folder"* "$part/"
  if [ "$folder" = "$here/$name/" ]; then to_pps "$part" "$here/frames.txt"; else to_pps "$part" "$drawn/$name.frames"; fi
  cp -n "$part"/* "$work/$name/"
  rm -rf "$part"
done
for name in "${names[@]}"; do
  "$skinpack" pack "$work/$name" "$out/$name.zxr"
done
