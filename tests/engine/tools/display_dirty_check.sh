#!/usr/bin/env bash
# display_dirty_check.sh <zentrix-demo> <zentrix-framediff> <package>: one
# sprite moves at tick 50. The changed pixels between the dumps before and
# after must lie inside the union of its bounding rectangles before and
# after, and inside the union of the rectangles the window was asked to
# update; the ticks after it, with nothing dirty, update nothing and leave
# the frame as it is.
set -euo pipefail
demo=$1 framediff=$2 package=$3
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
SDL_VIDEODRIVER=dummy "$demo" --package "$package" --manual-clock --ticks 58 --move 50 --dump "$out/f%03d.png" >"$out/trace"
"$framediff" "$out/f049.png" "$out/f053.png" >"$out/moved"
"$framediff" "$out/f053.png" "$out/f058.png" >"$out/still"
cat "$out/moved" "$out/still"
python3 - "$out/trace" "$out/moved" "$out/still" <<'PY'
import re, sys
trace = open(sys.argv[1]).read().splitlines()
def rect(text):
    return [int(v) for v in re.search(r'\[(-?\d+),(-?\d+),(-?\d+),(-?\d+)\)', text).groups()]
def union(a, b):
    return [min(a[0], b[0]), min(a[1], b[1]), max(a[2], b[2]), max(a[3], b[3])]
def inside(box, r):
    return r[0] <= box[0] and r[1] <= box[1] and box[2] <= r[2] and box[3] <= r[3]
before = rect(next(l for l in trace if l.startswith('before')))
after = rect(next(l for l in trace if l.startswith('after')))
inval = [(int(l.split()[1]), rect(l)) for l in trace if l.startswith('tick ')]
moved_inval = [r for t, r in inval if 50 <= t <= 53]
assert moved_inval, 'the move invalidated nothing'
u = moved_inval[0]
for r in moved_inval[1:]:
    u = union(u, r)
box = rect(open(sys.argv[2]).read())
assert inside(box, union(before, after)), f'{box} outside the bounding rectangles'
assert inside(box, u), f'{box} outside the invalidated {u}'
assert not [t for t, r in inval if t >= 54], 'a tick with nothing dirty invalidated something'
assert open(sys.argv[3]).read().strip() == 'box none', 'a still frame changed'
print('changed box', box, 'inside', union(before, after), 'and', u)
PY
