#!/usr/bin/env bash
# build_skin.sh <skinpack> <out dir>: packs each folder of skin/ into
# <out dir>/<folder>.zxr, turning the images that frames.txt lists into
# .pps images (strips of frames, durations, anchors) first.
set -euo pipefail
skinpack=$1
out=$2
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$out"
for folder in "$here"/*/; do
  name=$(basename "$folder")
  mkdir -p "$work/$name"
  cp "$folder"* "$work/$name/"
  while read -r file frames durations anchor; do
    case "$file" in ''|'#'*) continue ;; esac
    [ -f "$work/$name/$file" ] || continue
    options=(--frames "$frames")
    [ -n "${durations:-}" ] && [ "$durations" != - ] && options+=(--durations "$durations")
    [ -n "${anchor:-}" ] && options+=(--anchor "$anchor")
    "$skinpack" topps "$work/$name/$file" "$work/$name/${file%.*}.pps" "${options[@]}"
    rm "$work/$name/$file"
  done < "$here/frames.txt"
  "$skinpack" pack "$work/$name" "$out/$name.zxr"
done
