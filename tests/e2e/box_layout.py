#!/usr/bin/env python3
"""Checks a picture of the frame's message boxes drawn with the plain look of
the stand-in skin: each box's outline, client area, text area, buttons,
picture and countdown parts are where the box's layout puts them, pixel for
pixel at their edges.

  box_layout.py SHOT.png --box message|face|request|reason [--size WxH]
                [--manifest skin/frame-manifest.txt]

  message  ShowMessageBox with a one-line text, flags 1, no picture
  face     ShowMessageBox with flags 0x30 and the face "zxf打牌"
  request  the card-view request of the 4-byte name "abcd" with the picture
           "zxfs打牌", slid in at the bottom right
  reason   the exit-reason box, centred on the main game

The layout is this checker's own copy of the boxes' formulas (font size
f = 14); image sizes come from the manifest, colours from the names as
frame_layout.py predicts them. Both box templates of the stand-in skin leave
borders of 10 left and right, 20 on top and 8 below around their transparent
middle. Every check prints its verdict; the exit status is 1 when any fails.
Python 3 standard library only.
"""
import argparse
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import frame_layout  # noqa: E402
from frame_layout import plain_colour, read_manifest, read_png  # noqa: E402

F = 14
BORDERS = (10, 20, 10, 8)  # left, top, right, bottom
WHITE = (255, 255, 255)
# The landed message box template: the title strip and the rest.
INFO_TOP, INFO_EDGE = (60, 90, 160), (200, 200, 210)
# COLORREFs (red in the low byte) as RGB.
def rgb(colorref):
    return (colorref & 0xFF, (colorref >> 8) & 0xFF, (colorref >> 16) & 0xFF)


UPPER_LINE, LOWER_LINE = rgb(0xBDD0B4), rgb(0xDEEED7)
INPUT_BACK, INPUT_BORDER = rgb(0xEAF2F2), rgb(0x5A5151)
MAIN_GAME = (4, 25, 986, 796)  # the maximised 1280 x 800 layout's main game


def start(centre, size):
    """The first pixel of a part `size` long centred on `centre`."""
    return centre - (size + 1) // 2


def half(colour):
    return tuple(v // 2 for v in colour)


class Checker(frame_layout.Checker):
    """The frame checker's sampling, with exact-pixel checks at edges."""

    def at(self, x, y):
        return self.pixel(x, y) if 0 <= x < self.width and 0 <= y < self.height else None

    def same(self, got, want):
        return got is not None and all(abs(g - w) <= 2 for g, w in zip(got, want))

    def verdict(self, ok, text):
        print(('ok    ' if ok else 'FAIL  ') + text)
        if not ok:
            self.failures += 1

    def is_(self, label, x, y, *colours):
        got = self.at(x, y)
        self.verdict(any(self.same(got, c) for c in colours),
                     f'{label} at ({x}, {y}) {got}' + ('' if any(self.same(got, c) for c in colours)
                                                       else f', expected {" or ".join(map(str, colours))}'))

    def not_(self, label, x, y, colour):
        got = self.at(x, y)
        self.verdict(not self.same(got, colour), f'{label} at ({x}, {y}) {got}, not {colour}')

    def outline(self, label, left, top, right, bottom, edge, outside, inside=None):
        """A rectangle (right and bottom exclusive) whose edge pixels have
        colour edge (any of a list) and whose neighbours outside do not."""
        edges = edge if isinstance(edge, list) else [edge]
        inner = inside if isinstance(inside, list) or inside is None else [inside]
        mx, my = (left + right) // 2, (top + bottom) // 2
        for name, x, y, ox, oy, ix, iy in (('left', left, my, left - 1, my, left + 1, my),
                                           ('right', right - 1, my, right, my, right - 2, my),
                                           ('top', mx, top, mx, top - 1, mx, top + 1),
                                           ('bottom', mx, bottom - 1, mx, bottom, mx, bottom - 2)):
            self.is_(f'{label} {name} edge', x, y, *edges)
            if outside is not None:
                self.is_(f'{label} beside its {name} edge', ox, oy, *outside)
            if inner is not None:
                self.is_(f'{label} inside its {name} edge', ix, iy, *inner)

    def button(self, label, name, cx, cy, outside):
        """A plain button in its normal frame centred on (cx, cy)."""
        w, h = self.size(name)
        frames = self.sizes[name][2]
        left, top = start(cx, w), start(cy, h)
        base = plain_colour(name, 0, frames)
        print(f'info  {label} "{name}" ({left}, {top})-({left + w}, {top + h})')
        # The sides are sampled in the lower half, below the image's name.
        for name_, x, ox in (('left', left, left - 1), ('right', left + w - 1, left + w)):
            self.is_(f'{label} {name_} edge', x, top + 3 * h // 4, half(base))
            self.is_(f'{label} beside its {name_} edge', ox, top + 3 * h // 4, *outside)
        self.is_(f'{label} top edge', left + w - 4, top, half(base))
        self.is_(f'{label} below its bottom edge', left + w - 4, top + h, *outside)
        self.is_(f'{label} face', left + 3 * w // 4, top + 3 * h // 4, base)
        return left, top, w, h

    def ink_within(self, label, area, text, skip):
        """Every pixel of the client area that is not white and lies outside
        the parts in `skip` lies inside the text area, and there is some."""
        l, t, r, b = area
        tl, tt, tr, tb = text
        inked, stray = 0, None
        for y in range(t, b):
            for x in range(l, r):
                if any(sl <= x < sr and st <= y < sb for sl, st, sr, sb in skip):
                    continue
                if not self.same(self.at(x, y), WHITE):
                    if tl <= x < tr and tt <= y < tb:
                        inked += 1
                    elif stray is None:
                        stray = (x, y, self.at(x, y))
        self.verdict(inked > 0 and stray is None,
                     f'{label}: {inked} inked pixels inside ({tl}, {tt})-({tr}, {tb})' +
                     (f', one outside at {stray}' if stray else ''))


def info_box(c, W, H, flags, face):
    """The general box: its outline, client area and buttons; answers its
    parts for the callers' own checks."""
    ok_w, ok_h = c.size('系统信息框_确定')
    pw, ph = c.size(face)[:2] if face else (0, 0)
    margin = F * 3 // 2
    text_left = margin // 2 if flags & 0x10 else margin
    tw, th = 17 * F, max(F, 4 * F)  # one line of text: the four-line minimum
    cw, ch = text_left + tw + pw + margin, ok_h + 2 * F + th + F
    bl, bt, br, bb = BORDERS
    w, h = bl + cw + br, bt + ch + bb
    left, top = start(W // 2, w), start(H // 2, h)
    print(f'info  box ({left}, {top})-({left + w}, {top + h}), client {cw} x {ch}, text area {tw} x {th}')
    table = plain_colour('TableHalo')  # the halo square lies under the centre
    mx, my = left + w // 2, top + h // 2
    for label, x, y, ox, oy, colour in (('left', left, my, left - 1, my, INFO_EDGE),
                                        ('right', left + w - 1, my, left + w, my, INFO_EDGE),
                                        ('top', mx, top, mx, top - 1, INFO_TOP),
                                        ('bottom', mx, top + h - 1, mx, top + h, INFO_EDGE)):
        c.is_(f'box {label} edge', x, y, colour)
        c.is_(f'beside the box\'s {label} edge', ox, oy, table)
    client = (left + bl, top + bt, left + bl + cw, top + bt + ch)
    c.outline('client area', *client, WHITE, None, None)
    c.is_('beside the client area', client[0] - 1, (client[1] + client[3]) // 2, INFO_EDGE)
    c.is_('below the client area', (client[0] + client[2]) // 2, client[3], INFO_EDGE)
    text = (client[0] + text_left + pw, client[1] + F, client[0] + text_left + pw + tw, client[1] + F + th)
    line_y = text[1] + th + ok_h // 2
    cx = left + (w + 1) // 2
    buttons = []
    if flags & 0x1:
        cancel_w = c.size('系统信息框_取消')[0]
        buttons.append(c.button('OK', '系统信息框_确定', cx - ok_w // 2 - 10, line_y, [WHITE]))
        buttons.append(c.button('cancel', '系统信息框_取消', cx + cancel_w // 2 + 10, line_y, [WHITE]))
    else:
        buttons.append(c.button('OK', '系统信息框_确定', cx, line_y, [WHITE]))
    close_w, close_h = c.size('系统信息框_关闭')
    c.button('close', '系统信息框_关闭', left + w - 7 - close_w // 2, top + close_h // 2 + 1, [INFO_TOP])
    return client, text, [(l, t, l + bw, t + bh) for l, t, bw, bh in buttons]


def check_message(c, W, H):
    client, text, buttons = info_box(c, W, H, 0x1, None)
    c.ink_within('the text', client, text, buttons)


def check_face(c, W, H):
    face = 'zxf打牌'
    client, text, buttons = info_box(c, W, H, 0x30, face)
    pw, ph, frames = c.sizes[face]
    fx, fy = client[0] + 10 + pw // 2, client[1] + F + ph // 2
    fl, ft = start(fx, pw), start(fy, ph)
    print(f'info  face ({fl}, {ft})-({fl + pw}, {ft + ph}), text from x {text[0]}')
    looks = [plain_colour(face, k, frames) for k in range(frames)]
    c.is_('face', fl + 3 * pw // 4, ft + 3 * ph // 4, *looks)
    c.is_('face left edge', fl, ft + 3 * ph // 4, *[half(x) for x in looks])
    c.is_('beside the face', fl - 1, ft + 3 * ph // 4, WHITE)
    c.is_('face right edge', fl + pw - 1, ft + 3 * ph // 4, *[half(x) for x in looks])
    c.ink_within('the text', client, text, buttons + [(fl, ft, fl + pw, ft + ph)])


def check_request(c, W, H):
    face = 'zxfs打牌'
    pw, ph = c.size(face)
    ok_w, ok_h = c.size('同意')
    margin = F * 3 // 2
    tw, th = F * max(12, (4 + 10) // 2), 2 * F
    cw, ch = margin // 2 + tw + pw + margin, ok_h + 2 * F + th + F
    bl, bt, br, bb = BORDERS
    w, h = bl + cw + br, bt + ch + bb
    cx, cy = W - w // 2 - 4, H - h // 2 - 4
    left, top = start(cx, w), start(cy, h)
    print(f'info  request box ({left}, {top})-({left + w}, {top + h}), text area {tw} x {th}')
    frame = plain_colour('系统通知框模板')
    c.outline('request box', left, top, left + w, top + h, half(frame), None, frame)
    client = (left + bl, top + bt, left + bl + cw, top + bt + ch)
    c.outline('client area', *client, WHITE, None, None)
    text_left, text_top = client[0] + margin // 2 + pw, client[1] + F
    fx, fy = client[0] + margin // 2 + pw // 2, client[1] + F + ph // 2
    fl, ft = start(fx, pw), start(fy, ph)
    back = '系统通知框_头像背景'
    bw, bh = c.size(back)
    bl_, bt_ = start(fx, bw), start(fy, bh)
    # The picture's background, wider than the picture and above the text,
    # covers the text area's first columns.
    first = max(text_left, bl_ + bw)
    for label, y, colour in (('upper line', text_top + F + 5, UPPER_LINE), ('lower line', text_top + F + 6, LOWER_LINE)):
        c.is_(f'{label} past the background', first, y, colour)
        c.is_(f'{label} end', text_left + tw - 2, y, colour)
        c.is_(f'past the {label}', text_left + tw - 1, y, WHITE)
    print(f'info  picture ({fl}, {ft})-({fl + pw}, {ft + ph}) on its background ({bl_}, {bt_})')
    c.is_('picture', fl + 3 * pw // 4, ft + 3 * ph // 4, plain_colour(face))
    c.is_('picture left edge', fl, fy, half(plain_colour(face)))
    c.is_('background beside the picture', fl - 1, fy, plain_colour(back))
    c.is_('background left edge', bl_, fy, half(plain_colour(back)))
    c.is_('beside the background', bl_ - 1, fy, WHITE)
    c.is_('background below the picture', fx, ft + ph, plain_colour(back))
    line_y = text_top + th + ok_h // 2
    box_cx = left + (w + 1) // 2
    c.button('agree', '同意', box_cx - ok_w // 2 - 10, line_y, [WHITE])
    c.button('refuse', '拒绝', box_cx + c.size('拒绝')[0] // 2 + 10, line_y, [WHITE])


def check_reason(c, W, H):
    ok_w, ok_h = c.size('系统信息框_确定')
    ml, mt, mr, mb = MAIN_GAME
    cx, cy = (ml + mr) // 2, (mt + mb) // 2
    tw = 17 * F
    margin = F * 3 // 2
    w = BORDERS[0] + margin + tw + margin + BORDERS[2]
    left = start(cx, w)
    fw, fh = tw + 6, 3 * F + 6
    fl = start(left + BORDERS[0] + margin + (tw + 1) // 2, fw)
    # The input frame's top edge on the centre column, searched downwards.
    x = fl + fw // 2
    ft = next((y for y in range(mt, mb) if c.same(c.at(x, y), INPUT_BORDER)), None)
    if ft is None:
        c.verdict(False, f'no input frame on column {x}')
        return
    print(f'info  input frame ({fl}, {ft})-({fl + fw}, {ft + fh})')
    c.outline('input frame', fl, ft, fl + fw, ft + fh, INPUT_BORDER, [WHITE], INPUT_BACK)
    # Its bottom is the text area's, on which the buttons stand.
    line_y = ft + fh + ok_h // 2
    box_cx = left + (w + 1) // 2
    ok = c.button('OK', '系统信息框_确定', box_cx - ok_w // 2 - 10, line_y, [WHITE])
    c.verdict(ok[1] == ft + fh, f'the OK button\'s top {ok[1]} is the input frame\'s bottom {ft + fh}')
    c.button('cancel', '系统信息框_取消', box_cx + c.size('系统信息框_取消')[0] // 2 + 10, line_y, [WHITE])
    # Below the buttons: the spacing and a line of the font, then the border.
    bottom = ft + fh + ok_h + 2 * F + BORDERS[3]
    c.is_('box bottom edge', box_cx, bottom - 1, INFO_EDGE)
    c.not_('below the box', box_cx, bottom, INFO_EDGE)
    # The box is centred on the main game: as far above its centre as below.
    top = next((y for y in range(mt, ft) if c.same(c.at(box_cx, y), INFO_TOP)), None)
    c.verdict(top is not None and start(cy, bottom - top) == top,
              f'the box from y {top} to {bottom} is centred on y {cy}')


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument('shot')
    parser.add_argument('--box', required=True, choices=['message', 'face', 'request', 'reason'])
    parser.add_argument('--size', default='1280x800')
    parser.add_argument('--manifest', default=os.path.join(HERE, '..', '..', 'skin', 'frame-manifest.txt'))
    args = parser.parse_args()
    W, H = (int(v) for v in args.size.split('x'))
    width, height, pixel = read_png(args.shot)
    if (width, height) != (W, H):
        print(f'FAIL  the picture is {width} x {height}, not {W} x {H}')
        sys.exit(1)
    c = Checker(pixel, width, height, read_manifest(args.manifest))
    {'message': check_message, 'face': check_face, 'request': check_request, 'reason': check_reason}[args.box](c, W, H)
    print('PASS' if c.failures == 0 else f'{c.failures} check(s) failed')
    sys.exit(0 if c.failures == 0 else 1)


if __name__ == '__main__':
    main()
