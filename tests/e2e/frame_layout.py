#!/usr/bin/env python3
"""Checks a picture of the frame drawn with the plain look of the stand-in
skin: every region the frame places is where its layout says, in the colour
its name gives.

  frame_layout.py SHOT.png --size WxH [--state maximised|fitted|collapsed]
                  [--manifest skin/frame-manifest.txt] [--work-width W]

The layout is this checker's own copy of the frame's formulas; the image
sizes come from the manifest; each colour is predicted from the GBK name
(CRC-32 bytes b0..b2 from the most significant: 96 + b/2 each). A region
passes when a pixel within one of the sampled point (centres fall on half
pixels) has the predicted colour. Each region is printed with its verdict;
the exit status is 1 when any fails. Python 3 standard library only.
"""
import argparse
import os
import re
import struct
import sys
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
MISSING = (0x22, 0xB1, 0x4C)  # the frame's fill where an image is missing


def read_png(path):
    data = open(path, 'rb').read()
    if data[:8] != b'\x89PNG\r\n\x1a\n':
        raise SystemExit(f'{path}: not a PNG')
    pos, idat, width, height, kind = 8, b'', 0, 0, 0
    while pos < len(data):
        length, = struct.unpack('>I', data[pos:pos + 4])
        tag, body = data[pos + 4:pos + 8], data[pos + 8:pos + 8 + length]
        if tag == b'IHDR':
            width, height, depth, kind = struct.unpack('>IIBB', body[:10])
            if depth != 8 or kind not in (2, 6):
                raise SystemExit(f'{path}: only 8-bit RGB or RGBA')
        elif tag == b'IDAT':
            idat += body
        pos += 12 + length
    raw = zlib.decompress(idat)
    bpp = 4 if kind == 6 else 3
    stride = width * bpp
    rows, prev, at = [], bytearray(stride), 0
    for _ in range(height):
        mode, line = raw[at], bytearray(raw[at + 1:at + 1 + stride])
        at += 1 + stride
        for i in range(stride):
            a = line[i - bpp] if i >= bpp else 0
            b = prev[i]
            c = prev[i - bpp] if i >= bpp else 0
            if mode == 1:
                line[i] = (line[i] + a) & 255
            elif mode == 2:
                line[i] = (line[i] + b) & 255
            elif mode == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif mode == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(line)
        prev = line
    return width, height, lambda x, y: tuple(rows[y][x * bpp:x * bpp + 3])


def read_manifest(path):
    sizes = {}
    for line in open(path, encoding='utf-8'):
        words = line.split()
        if not words or words[0].startswith('#') or not re.fullmatch(r'\d+x\d+', words[2]):
            continue
        w, h = words[2].split('x')
        sizes[words[1]] = (int(w), int(h), int(words[3]) if len(words) > 3 else 1)
    return sizes


def plain_colour(name, frame=0, frames=1):
    crc = zlib.crc32(name.encode('gbk'))
    rgb = [96 + ((crc >> shift) & 0xFF) // 2 for shift in (24, 16, 8)]
    return tuple(int(c * (frames - frame) / frames) for c in rgb)


class Checker:
    def __init__(self, pixel, width, height, sizes):
        self.pixel, self.width, self.height, self.sizes = pixel, width, height, sizes
        self.failures = 0

    def size(self, name):
        return self.sizes[name][:2]

    def expect(self, label, x, y, colours):
        seen = None
        for dy in (0, -1, 1):
            for dx in (0, -1, 1):
                px, py = x + dx, y + dy
                if 0 <= px < self.width and 0 <= py < self.height:
                    got = self.pixel(px, py)
                    seen = seen or got
                    if any(all(abs(g - c) <= 2 for g, c in zip(got, want)) for want in colours):
                        print(f'ok    {label} at ({x}, {y}) {got}')
                        return
        print(f'FAIL  {label} at ({x}, {y}): {seen}, expected {" or ".join(map(str, colours))}')
        self.failures += 1

    def image(self, label, name, left, top, width=None, height=None, frame=0):
        """An image drawn at (left, top) in width x height (its own size when
        not given): sampled in its lower-right quarter, away from its name."""
        w, h, frames = self.sizes[name]
        width, height = width or w, height or h
        if w >= 40 and h >= 16 or frames > 1:
            x, y = left + 3 * width // 4, top + 3 * height // 4
        else:
            x, y = left + width // 2, top + height // 2
        self.expect(f'{label} "{name}"', x, y, [plain_colour(name, frame, frames)])


def check(shot, width, height, state, sizes, work_width):
    w_img, h_img, pixel = read_png(shot)
    if (w_img, h_img) != (width, height):
        print(f'FAIL  the picture is {w_img} x {h_img}, not {width} x {height}')
        return 1
    c = Checker(pixel, width, height, sizes)
    W, H = width, height
    top_h = c.size('Frame_Top')[1]
    split_w = c.size('左右分隔条_bg')[0]
    # The side panel: the maximised width rule, 250 when fitted, 0 collapsed;
    # a fitted width of 800 or less collapses it.
    if state == 'maximised':
        side = 282 if work_width >= 1280 else max(250, 2 * work_width // 9)
    elif state == 'fitted':
        side = 250 if W > 800 else 0
    else:
        side = 0
    shown = side > 0
    x0 = W - side - 4 if shown else W
    main = (4, 25, (x0 if shown else W - 4) - split_w, H - 4)
    ml, mt, mr, mb = main
    mw, mh = mr - ml, mb - mt
    print(f'info  main game ({ml}, {mt})-({mr}, {mb}), side panel from x {x0}')

    # The top bar: patterns at 0, the middle and the right; the tiles between.
    pw = c.size('FramePatternLeft')[0]
    mid_w = c.size('FramePatternMiddle')[0]
    right_w = c.size('FramePatternRight')[0]
    sample_y = top_h - 4  # below the title's text
    c.expect('top bar "FramePatternLeft"', 3 * pw // 4 + 5, sample_y, [plain_colour('FramePatternLeft')])
    c.expect('top bar "FramePatternMiddle"', W // 2 - mid_w // 2 + 3 * mid_w // 4, sample_y,
             [plain_colour('FramePatternMiddle')])
    # Its right end lies under the buttons but for the row below them.
    c.expect('top bar "FramePatternRight"', W - right_w + 3 * right_w // 4, top_h - 2,
             [plain_colour('FramePatternRight')])
    tile = c.size('Frame_Top')[0]
    covered = [(0, 200), (W // 2 - mid_w // 2, W // 2 - mid_w // 2 + mid_w), (W - 200, W)]
    for x in range(0, W, tile):
        sx = x + 3 * tile // 4
        if sx < W and not any(a <= sx < b for a, b in covered):
            c.expect(f'top bar tile "Frame_Top" at x {x}', sx, sample_y, [plain_colour('Frame_Top')])
    iw, ih = c.size('GameIcon')
    c.image('title', 'GameIcon', 10, (top_h + 1) // 2 - ih // 2)

    # The frame buttons from the right, on the line (hT + 1) / 2.
    cy = (top_h + 1) // 2
    fit = 'btnFrameMax' if state == 'fitted' else 'btnFrameFit'
    x = W - 4
    for name in ['btnFrameClose', fit, 'btnFrameMin', 'btnHelp2', 'btnSet2', 'btnShop2']:
        bw, bh = c.size(name)
        x -= bw
        centre = x + bw // 2
        c.image(f'button centre ({centre}, {cy})', name, centre - (bw + 1) // 2, cy - (bh + 1) // 2)

    # The borders, stretched; the bottom one with the sides' images at its ends.
    lw, rw = c.size('Frame_Left')[0], c.size('Frame_Right')[0]
    bh = c.size('Frame_Bottom')[1]
    c.expect('left border "Frame_Left" x 0-3', lw // 2, H // 2, [plain_colour('Frame_Left')])
    c.expect('right border "Frame_Right"', W - rw + rw // 2, H // 2, [plain_colour('Frame_Right')])
    c.expect('bottom border "Frame_Bottom"', W // 2, H - bh + bh // 2, [plain_colour('Frame_Bottom')])
    half = lambda rgb: tuple(v // 2 for v in rgb)
    for name, x in (('Frame_Left', lw // 2), ('Frame_Right', W - rw + rw // 2)):
        c.expect(f'bottom border end "{name}"', x, H - bh, [plain_colour(name), half(plain_colour(name))])

    # The splitter on the main game's right edge, its arrow centred.
    sx = mr
    c.expect(f'splitter "左右分隔条_bg" x {sx}-{sx + split_w}', sx + split_w // 2, mt + mh // 5,
             [plain_colour('左右分隔条_bg')])
    aw, ah, _ = sizes['箭头右']
    arrow = '箭头右' if shown else '箭头左'
    acx, acy = sx + (split_w + 1) // 2, mt + (mh + 1) // 2
    c.image('splitter arrow', arrow, acx - (aw + 1) // 2, acy - (ah + 1) // 2)

    # The table: the halo square, the corners, the pattern elsewhere.
    m = min(mw, mh)
    c.image(f'halo {m} x {m} at ({ml + mw // 2 - m // 2}, {mt + mh // 2 - m // 2})', 'TableHalo',
            ml + mw // 2 - m // 2, mt + mh // 2 - m // 2, m, m)
    cw, ch = c.size('TableCornerLT')
    for name, left, top in (('TableCornerLT', ml, mt), ('TableCornerRT', mr - cw, mt),
                            ('TableCornerLB', ml, mb - ch), ('TableCornerRB', mr - cw, mb - ch)):
        c.image(f'corner at ({left}, {top})', name, left, top)
    pw, ph = c.size('TablePatten')
    halo = (ml + mw // 2 - m // 2, mt + mh // 2 - m // 2)
    free = []
    for tx in range(0, W, pw):
        for ty in range(0, H, ph):
            x, y = tx + 3 * pw // 4 - 8, ty + 3 * ph // 4
            if not (4 <= x < W - 4 and 25 + ch <= y < H - 4 - ch):
                continue
            if halo[0] <= x < halo[0] + m or sx <= x < sx + split_w:
                continue
            # The side panel's bars (advert, user list, chat, input) cover it
            # from its top to its bottom: no pattern shows there.
            if shown and x >= x0:
                continue
            free.append((x, y))
    for x, y in free[::max(1, len(free) // 6)]:
        c.expect('pattern "TablePatten"', x, y, [plain_colour('TablePatten')])
    print('PASS' if c.failures == 0 else f'{c.failures} region(s) failed')
    return 0 if c.failures == 0 else 1


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument('shot')
    parser.add_argument('--size', required=True)
    parser.add_argument('--state', choices=['maximised', 'fitted', 'collapsed'], default='maximised')
    parser.add_argument('--manifest', default=os.path.join(HERE, '..', '..', 'skin', 'frame-manifest.txt'))
    parser.add_argument('--work-width', type=int, default=0, help='the work area width (default: the picture\'s)')
    args = parser.parse_args()
    width, height = (int(v) for v in args.size.split('x'))
    sys.exit(check(args.shot, width, height, args.state, read_manifest(args.manifest), args.work_width or width))


if __name__ == '__main__':
    main()
