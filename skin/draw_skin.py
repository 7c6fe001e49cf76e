#!/usr/bin/env python3
"""Draws the stand-in skin's source images (our own drawing, standard library
only) into skin/common/:

  牌正面WxH.png   card faces, one frame per card stacked downwards: frames 0-51
                  diamonds, clubs, hearts, spades, each 2..A; 52 small joker,
                  53 big joker (sizes 50x68, 71x96, 82x110, 98x132)
  牌背面WxH.png   card backs of the same sizes
  牌角.png        52 card corners (20x26) for the game-info board's trump
                  call, frame suit x 13 + rank - 1 with the ace first in each
                  suit (rank 1, and rank 14 wraps onto it): diamonds, clubs,
                  hearts, spades
  牌_标记.png     the mark over an own card's lower left corner (14x14)
  demo_table.png  a table background
  demo_chip.png   a paletted image with a transparent key index
  demo_spin.png   a 4-frame animation strip
  widget_button.png  a 4-frame button (normal, hover, pressed, disabled) whose
                  top-left 4x4 corner is transparent, for pixel hit tests
  widget_check.png   a 2-frame check box (unchecked, checked)
  widget_digits.png  ten digit frames 0-9; widget_minus.png the "-" glyph
  系统信息框模板.png  a nine-grid frame template with a transparent middle
  ScrollBar_VertBack.png .. ScrollBar_HorzRightBtn.png  the scroll bar parts
                  under the names of the engine's string settings 22-31: a
                  track, a 3-frame thumb (normal, hover, pressed), a grip
                  pattern and two 4-frame arrow buttons, vertical and horizontal
  widget_progress_back.png, widget_progress_fill.png  a progress bar's
                  background and full-length fill; widget_progress_head.png
                  its head, a 4-frame animation

skin/frames.txt says which images are strips; the build turns those into
.pps images and packs the folder (skin/build_skin.sh).
"""
import math
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, 'common')

# 3x5 digits and letters for the ranks.
GLYPHS = {
    '2': ['111', '001', '111', '100', '111'], '3': ['111', '001', '111', '001', '111'],
    '4': ['101', '101', '111', '001', '001'], '5': ['111', '100', '111', '001', '111'],
    '6': ['111', '100', '111', '101', '111'], '7': ['111', '001', '010', '010', '010'],
    '8': ['111', '101', '111', '101', '111'], '9': ['111', '101', '111', '001', '111'],
    '1': ['010', '110', '010', '010', '111'], '0': ['111', '101', '101', '101', '111'],
    'J': ['011', '001', '001', '101', '111'], 'Q': ['111', '101', '101', '111', '011'],
    'K': ['101', '110', '100', '110', '101'], 'A': ['010', '101', '111', '101', '101'],
    'O': ['111', '101', '101', '101', '111'], 'E': ['111', '100', '111', '100', '111'],
    'R': ['110', '101', '110', '101', '101'],
}
RANKS = ['2', '3', '4', '5', '6', '7', '8', '9', '10', 'J', 'Q', 'K', 'A']
SUITS = ['diamond', 'club', 'heart', 'spade']
RED, BLACK = (200, 30, 40), (25, 25, 30)


def png(path, width, height, rows, palette=None, alphas=None):
    def chunk(kind, data):
        return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data))
    kind = 3 if palette else 6
    raw = b''.join(b'\x00' + bytes(r) for r in rows)
    data = b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', width, height, 8, kind, 0, 0, 0))
    if palette:
        data += chunk(b'PLTE', bytes(c for rgb in palette for c in rgb))
        if alphas:
            data += chunk(b'tRNS', bytes(alphas))
    data += chunk(b'IDAT', zlib.compress(raw, 9)) + chunk(b'IEND', b'')
    with open(path, 'wb') as f:
        f.write(data)


def inside_suit(suit, u, v):
    """Whether (u, v) in [-1, 1]^2 lies in the suit's shape (v grows down)."""
    if suit == 'diamond':
        return abs(u) / 0.75 + abs(v) <= 1
    if suit == 'heart':
        return ((u - 0.45) ** 2 + (v + 0.35) ** 2 <= 0.25 or (u + 0.45) ** 2 + (v + 0.35) ** 2 <= 0.25
                or (v >= -0.35 and abs(u) <= 0.95 * (1 - (v + 0.35) / 1.35)))
    if suit == 'spade':
        top = ((u - 0.45) ** 2 + (v - 0.2) ** 2 <= 0.25 or (u + 0.45) ** 2 + (v - 0.2) ** 2 <= 0.25
               or (v <= 0.2 and abs(u) <= 0.95 * (1 - (0.2 - v) / 1.2)))
        return top or (abs(u) <= 0.12 and 0.2 <= v <= 1) or (v >= 0.8 and abs(u) <= 0.4)
    if suit == 'club':
        return (u ** 2 + (v + 0.45) ** 2 <= 0.2 or (u - 0.45) ** 2 + (v - 0.1) ** 2 <= 0.2
                or (u + 0.45) ** 2 + (v - 0.1) ** 2 <= 0.2 or (abs(u) <= 0.12 and -0.2 <= v <= 1)
                or (v >= 0.8 and abs(u) <= 0.4))
    return False


class Canvas:
    def __init__(self, w, h, fill=(0, 0, 0, 0)):
        self.w, self.h = w, h
        self.px = [list(fill) for _ in range(w * h)]

    def set(self, x, y, rgba):
        if 0 <= x < self.w and 0 <= y < self.h:
            self.px[y * self.w + x] = list(rgba)

    def rows(self):
        return [[c for p in self.px[y * self.w:(y + 1) * self.w] for c in p] for y in range(self.h)]


def rounded(canvas, radius, face, border):
    w, h = canvas.w, canvas.h
    for y in range(h):
        for x in range(w):
            cx = radius - x if x < radius else x - (w - 1 - radius) if x > w - 1 - radius else 0
            cy = radius - y if y < radius else y - (h - 1 - radius) if y > h - 1 - radius else 0
            d = math.hypot(cx, cy)
            if d > radius + 0.5:
                continue
            edge = d > radius - 0.7 or x == 0 or y == 0 or x == w - 1 or y == h - 1
            alpha = 255 if d <= radius - 0.5 else 128
            canvas.set(x, y, (*(border if edge else face(x, y)), alpha))


def text(canvas, string, x, y, scale, colour, flip=False):
    for i, ch in enumerate(string):
        for gy, line in enumerate(GLYPHS[ch]):
            for gx, bit in enumerate(line):
                if bit != '1':
                    continue
                for sy in range(scale):
                    for sx in range(scale):
                        px = x + (i * 4 + gx) * scale + sx
                        py = y + gy * scale + sy
                        if flip:
                            px, py = canvas.w - 1 - px, canvas.h - 1 - py
                        canvas.set(px, py, (*colour, 255))


def pip(canvas, suit, cx, cy, size, colour, flip=False):
    for y in range(int(cy - size), int(cy + size) + 1):
        for x in range(int(cx - size), int(cx + size) + 1):
            u, v = (x - cx) / size, (y - cy) / size
            if inside_suit(suit, u, -v if flip else v):
                canvas.set(x, y, (*colour, 255))


def card_face(w, h, frame):
    c = Canvas(w, h)
    rounded(c, max(3, w // 12), lambda x, y: (250, 250, 246), (60, 60, 70))
    scale = max(1, w // 30)
    if frame >= 52:
        colour = BLACK if frame == 52 else RED
        for i, ch in enumerate('JOKER'):
            text(c, ch, 3, 3 + i * 6 * scale, scale, colour)
        star = min(w, h) * 0.28
        for y in range(h):
            for x in range(w):
                u, v = x - w / 2, y - h / 2
                r = math.hypot(u, v)
                a = math.atan2(v, u)
                if r <= star * (0.55 + 0.45 * math.cos(5 * a)) and r <= star:
                    c.set(x, y, (*colour, 255))
        return c
    suit, rank = SUITS[frame // 13], RANKS[frame % 13]
    colour = RED if suit in ('diamond', 'heart') else BLACK
    text(c, rank, 3, 3, scale, colour)
    text(c, rank, 3, 3, scale, colour, flip=True)
    small = max(2, w // 14)
    pip(c, suit, 3 + small, 5 * scale + 5 + small, small, colour)
    pip(c, suit, w - 4 - small, h - 6 - 5 * scale - small, small, colour, flip=True)
    pip(c, suit, w / 2, h / 2, w * 0.22, colour)
    return c


def card_back(w, h):
    def face(x, y):
        lattice = (x + y) % 8 < 2 or (x - y) % 8 < 2
        return (40, 70, 170) if lattice else (25, 40, 120)
    c = Canvas(w, h)
    rounded(c, max(3, w // 12), face, (230, 230, 240))
    return c


def card_corner(frame):
    """The top-left corner of a card: the rank over a small suit sign."""
    w, h = 20, 26
    c = Canvas(w, h)
    rounded(c, 3, lambda x, y: (250, 250, 246), (60, 60, 70))
    suit, rank = SUITS[frame // 13], (['A'] + RANKS[:-1])[frame % 13]
    colour = RED if suit in ('diamond', 'heart') else BLACK
    text(c, rank, 3 if len(rank) == 1 else 2, 3, 2 if len(rank) == 1 else 1, colour)
    pip(c, suit, w / 2, 19, 4.5, colour)
    return c


def card_mark():
    """A gold tag with a white tick: the mark of a drag-marked own card."""
    c = Canvas(14, 14)
    for y in range(14):
        for x in range(14):
            d = abs(x - 6.5) + abs(y - 6.5)
            if d <= 7:
                c.set(x, y, ((150, 100, 30, 255) if d > 5.8 else (235, 180, 50, 255)))
    for x in range(3, 11):
        y = 7 + (x - 3) if x < 6 else 10 - (x - 6)
        c.set(x, y, (255, 255, 255, 255))
        c.set(x, y - 1, (255, 255, 255, 255))
    return c


def card_marks():
    png(os.path.join(OUT, '牌角.png'), *strip([card_corner(f) for f in range(52)]))
    mark = card_mark()
    png(os.path.join(OUT, '牌_标记.png'), 14, 14, mark.rows())


def strip(frames):
    w, h = frames[0].w, frames[0].h
    rows = []
    for f in frames:
        rows += f.rows()
    return w, h * len(frames), rows


def main():
    os.makedirs(OUT, exist_ok=True)
    for w, h in [(50, 68), (71, 96), (82, 110), (98, 132)]:
        png(os.path.join(OUT, '牌正面%dx%d.png' % (w, h)), *strip([card_face(w, h, f) for f in range(54)]))
        back = card_back(w, h)
        png(os.path.join(OUT, '牌背面%dx%d.png' % (w, h)), w, h, back.rows())

    card_marks()

    table = Canvas(800, 600)
    for y in range(600):
        for x in range(800):
            d = math.hypot(x - 400, y - 300) / 500
            g = int(110 - 50 * d) + ((x * 7 + y * 13) % 5)
            table.set(x, y, (20, g, 40, 255))
    png(os.path.join(OUT, 'demo_table.png'), 800, 600, table.rows())

    # 16 colours; index 0 is the transparent key.
    palette = [(0, 0, 0)] + [(40 + i * 13, 200 - i * 9, 60 + i * 11) for i in range(15)]
    rows = []
    for y in range(48):
        row = []
        for x in range(48):
            r = math.hypot(x - 23.5, y - 23.5)
            row.append(0 if r > 23 else 1 + int(r) % 15)
        rows.append(row)
    png(os.path.join(OUT, 'demo_chip.png'), 48, 48, rows, palette=palette, alphas=[0])

    frames = []
    for n in range(4):
        f = Canvas(32, 32)
        angle = n * math.pi / 4
        for y in range(32):
            for x in range(32):
                u, v = x - 15.5, y - 15.5
                along = u * math.cos(angle) + v * math.sin(angle)
                across = -u * math.sin(angle) + v * math.cos(angle)
                if abs(along) <= 14 and abs(across) <= 3:
                    f.set(x, y, (250, 210, 40, 255))
        frames.append(f)
    png(os.path.join(OUT, 'demo_spin.png'), *strip(frames))
    widgets()


def widgets():
    shades = [(70, 110, 180), (100, 150, 220), (40, 70, 130), (130, 130, 130)]
    frames = []
    for n, shade in enumerate(shades):
        f = Canvas(60, 24)
        for y in range(24):
            for x in range(60):
                if x < 4 and y < 4:
                    continue
                edge = x in (0, 59) or y in (0, 23)
                f.set(x, y, (*((230, 230, 240) if edge else shade), 255))
        frames.append(f)
    png(os.path.join(OUT, 'widget_button.png'), *strip(frames))

    frames = []
    for checked in (False, True):
        f = Canvas(16, 16)
        for y in range(16):
            for x in range(16):
                edge = x in (0, 15) or y in (0, 15)
                mark = checked and 3 <= x <= 12 and (abs(y - (x + 2)) <= 1 if x < 7 else abs(y - (16 - x)) <= 1)
                f.set(x, y, ((20, 20, 30, 255) if edge or mark else (250, 250, 250, 255)))
        frames.append(f)
    png(os.path.join(OUT, 'widget_check.png'), *strip(frames))

    frames = []
    for d in range(10):
        f = Canvas(10, 14)
        text(f, str(d), 2, 2, 2, (250, 220, 60))
        frames.append(f)
    png(os.path.join(OUT, 'widget_digits.png'), *strip(frames))
    minus = Canvas(10, 14)
    for x in range(2, 8):
        for y in (6, 7):
            minus.set(x, y, (250, 220, 60, 255))
    png(os.path.join(OUT, 'widget_minus.png'), 10, 14, minus.rows())

    # Borders 10 left and right, 20 on top (the title line), 8 below.
    frame = Canvas(60, 40)
    for y in range(40):
        for x in range(60):
            if 10 <= x < 50 and 20 <= y < 32:
                continue
            top = y < 20
            frame.set(x, y, ((60, 90, 160, 255) if top else (200, 200, 210, 255)))
    png(os.path.join(OUT, '系统信息框模板.png'), 60, 40, frame.rows())
    scroll_bars()
    progress_bar()


def transposed(canvas):
    t = Canvas(canvas.h, canvas.w)
    for y in range(canvas.h):
        for x in range(canvas.w):
            t.px[x * t.w + y] = list(canvas.px[y * canvas.w + x])
    return t


def scroll_bars():
    """Vertical parts 16 px across, drawn once; the horizontal ones are the
    same pictures turned over the diagonal (up becomes left)."""
    track = Canvas(16, 40)
    for y in range(40):
        for x in range(16):
            edge = x in (0, 15) or y in (0, 39)
            groove = 6 <= x <= 9
            track.set(x, y, (90, 95, 110, 255) if edge else (150, 155, 170, 255) if groove else (200, 204, 214, 255))

    thumbs = []
    for shade in [(80, 120, 190), (110, 155, 225), (50, 85, 150)]:
        f = Canvas(16, 30)
        for y in range(30):
            for x in range(16):
                if (x in (0, 15)) and (y in (0, 29)):
                    continue   # rounded corners
                edge = x in (0, 15) or y in (0, 29)
                f.set(x, y, ((30, 45, 80, 255) if edge else (*shade, 255)))
        thumbs.append(f)

    grip = Canvas(8, 8)
    for y in (1, 3, 5):
        for x in range(1, 7):
            grip.set(x, y, (235, 240, 250, 255))

    def arrow(down):
        frames = []
        for shade in [(180, 186, 200), (210, 216, 232), (140, 146, 160), (170, 170, 170)]:
            f = Canvas(16, 16)
            for y in range(16):
                for x in range(16):
                    edge = x in (0, 15) or y in (0, 15)
                    f.set(x, y, ((90, 95, 110, 255) if edge else (*shade, 255)))
            mark = (120, 120, 120) if shade == (170, 170, 170) else (30, 40, 70)
            for row in range(5):
                y = 5 + row if not down else 10 - row
                for x in range(8 - row, 8 + row + 1):
                    f.set(x, y, (*mark, 255))
            frames.append(f)
        return frames

    up, down = arrow(False), arrow(True)
    parts = [('Back', [track]), ('Btn', thumbs), ('Pattern', [grip])]
    for name, frames in parts + [('UpBtn', up), ('DownBtn', down)]:
        png(os.path.join(OUT, 'ScrollBar_Vert%s.png' % name), *strip(frames))
    for name, frames in parts + [('LeftBtn', up), ('RightBtn', down)]:
        png(os.path.join(OUT, 'ScrollBar_Horz%s.png' % name), *strip([transposed(f) for f in frames]))


def progress_bar():
    back = Canvas(200, 20)
    fill = Canvas(200, 20)
    for y in range(20):
        for x in range(200):
            edge = x in (0, 199) or y in (0, 19)
            back.set(x, y, (60, 60, 70, 255) if edge else (30, 32, 40, 255))
            if 2 <= y <= 17 and 2 <= x <= 197:
                # A gradient along the bar, lighter in its upper half.
                t = x / 199
                light = 30 if y < 9 else 0
                fill.set(x, y, (int(40 + 40 * t) + light, int(150 + 60 * t) + light // 2, int(60 - 20 * t) + light, 255))
    png(os.path.join(OUT, 'widget_progress_back.png'), 200, 20, back.rows())
    png(os.path.join(OUT, 'widget_progress_fill.png'), 200, 20, fill.rows())

    frames = []
    for n in range(4):
        f = Canvas(10, 20)
        glow = 180 + 25 * n
        for y in range(20):
            for x in range(10):
                if abs(x - 4.5) + abs(y - 9.5) / 2.2 <= 4.6:
                    f.set(x, y, (glow, glow, 90 + 30 * n, 255))
        frames.append(f)
    png(os.path.join(OUT, 'widget_progress_head.png'), *strip(frames))


if __name__ == '__main__':
    main()
