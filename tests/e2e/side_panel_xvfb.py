#!/usr/bin/env python3
"""The side panel in a real window under Xvfb (1280 x 800, no window
manager: the work area is the screen), drawn by `frame-lab frame` with the
plain look of the stand-in skin. On a screenshot (ImageMagick's import):

- the chat box from y 384 to 725 under "SystemChatBox1" at its top and
  "SystemChatBox2" tiled down; the input bar from 726 to 796 with its system
  buttons centred from x L + 20 (each step the width + 10) at y T + h/2 + 6,
  the input background at y T + h/2 + 32 and the send button at R - w/2 - 10;
- after a click on the face button (xdotool): the picker, 360 x 288 centred
  at (R - 230, B - 70 - 144), its grid lines 0xE1E1E1 every 36 pixels inside
  a black border, the first face's small picture in the first cell and the
  two page buttons, both off, in the last two cells;
- the screen and the client's own dump taken at its end hold the same pixels
  over the side panel and the picker (compare -metric AE gives 0).

usage: side_panel_xvfb.py FRAME_LAB PLAIN_SKIN_HOME   (run under xvfb-run)
"""
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import frame_layout  # noqa: E402  the plain look's colours and the PNG reader

SKIN = os.path.join(HERE, "..", "..", "skin")
W, H = 1280, 800
L, R = 994, 1276  # the side panel's edges at this size
CHAT_TOP, BAR_TOP, BAR_BOTTOM = 384, 726, 796
PITCH = 36


def run(command, **kwargs):
    return subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=30, **kwargs)


def check_bars(c, sizes):
    # The chat box: its header picture over the top, the tile below, in three
    # slices: the right half's flat corner lies 8 pixels in from the right.
    c.expect('chat box top "SystemChatBox1"', R - 8, CHAT_TOP + 20, [frame_layout.plain_colour("SystemChatBox1")])
    tile_h = sizes["SystemChatBox2"][1]
    for k in (0, 5, 10):
        y = CHAT_TOP + sizes["SystemChatBox1"][1] + k * tile_h + 3 * tile_h // 4
        c.expect('chat box tile %d "SystemChatBox2"' % k, R - 8, y, [frame_layout.plain_colour("SystemChatBox2")])
    c.expect('input bar "SystemInputBar"', R - 8, BAR_BOTTOM - 6, [frame_layout.plain_colour("SystemInputBar")])
    # The system buttons after the face button, each in its normal frame.
    x = L + 20
    for name in ("btnFace", "vm清屏按钮", "vm截屏按钮", "vm投诉按钮"):
        w, h, _ = sizes[name]
        if name != "btnFace":  # the pointer rests on the face button
            c.image("system button centred at (%d, %d)" % (x, BAR_TOP + h // 2 + 6), name, x - w // 2,
                    BAR_TOP + h // 2 + 6 - h // 2)
        x += w + 10
    bw, bh, _ = sizes["InputBoxBkg"]
    c.expect('input background "InputBoxBkg"', L + 10 + 4, BAR_TOP + bh // 2 + 32 + bh // 4,
             [frame_layout.plain_colour("InputBoxBkg")])
    sw, sh, frames = sizes["btnSendChat"]
    c.image("send button", "btnSendChat", R - sw // 2 - 10 - sw // 2, BAR_TOP + bh // 2 + 32 - sh // 2)


def check_picker(c, sizes):
    left, top = R - 230 - 180, BAR_BOTTOM - 70 - 144 - 144
    print("info  picker expected at (%d, %d)-(%d, %d)" % (left, top, left + 360, top + 288))
    for k in (1, 4, 9):
        c.expect("grid line x = %d" % (PITCH * k), left + PITCH * k, top + PITCH // 2, [(0xE1, 0xE1, 0xE1)])
    for k in (1, 7):
        c.expect("grid line y = %d" % (PITCH * k), left + 5 * PITCH + PITCH // 2, top + PITCH * k, [(0xE1, 0xE1, 0xE1)])
    c.expect("grid border left", left, top + PITCH // 2, [(0, 0, 0)])
    c.expect("grid border bottom", left + PITCH // 2, top + 288 - 1, [(0, 0, 0)])
    c.image("first cell", "zxfs嗯哈", left + 2, top + 2)
    # 78 faces on one page: both page buttons in cells 78 and 79, off (frame 3).
    for cell, name in ((78, "zxf向前翻页"), (79, "zxf向后翻页")):
        w, h, frames = sizes[name]
        cx, cy = left + (cell % 10) * PITCH + PITCH // 2, top + (cell // 10) * PITCH + PITCH // 2
        c.image("page button in cell %d" % cell, name, cx - w // 2, cy - h // 2, frame=frames - 1)


def main():
    lab, home = sys.argv[1:3]
    for tool in ("xdotool", "import", "compare"):
        if shutil.which(tool) is None:
            print("skipped: %s is not installed (scripts/setup.sh installs it)" % tool)
            return 77
    if not os.environ.get("DISPLAY"):
        print("no X display: run under xvfb-run")
        return 1
    sizes = frame_layout.read_manifest(os.path.join(SKIN, "frame-manifest.txt"))
    work = tempfile.mkdtemp(prefix="side-panel-xvfb-")
    # The display libraries' own allocations at exit are no leaks of ours.
    env = dict(os.environ, XDG_RUNTIME_DIR=work,
               ASAN_OPTIONS=":".join(filter(None, [os.environ.get("ASAN_OPTIONS", ""), "detect_leaks=0"])))
    dump = os.path.join(work, "dump.png")
    out = open(os.path.join(work, "stdout"), "w+")
    proc = subprocess.Popen([lab, "frame", "--program-dir", home, "--work-area", "%dx%d" % (W, H), "--seconds", "8",
                             "--dump", dump], stdout=out, stderr=subprocess.STDOUT, env=env, start_new_session=True)
    failures = 0
    try:
        deadline = time.monotonic() + 20
        while "ready" not in open(out.name).read():
            if time.monotonic() > deadline or proc.poll() is not None:
                print("the lab did not come up\n" + open(out.name).read())
                return 1
            time.sleep(0.1)
        time.sleep(1)
        bars = os.path.join(work, "bars.png")
        run(["import", "-window", "root", "PNG24:" + bars], env=env)
        # The face button opens the picker; the pointer stays on it.
        run(["xdotool", "mousemove", str(L + 20), str(BAR_TOP + sizes["btnFace"][1] // 2 + 6), "sleep", "0.3",
             "click", "1"], env=env)
        time.sleep(1)
        picker = os.path.join(work, "picker.png")
        run(["import", "-window", "root", "PNG24:" + picker], env=env)
        status = proc.wait(timeout=30)
        if status != 0 or not os.path.isfile(dump):
            print("the lab ended with %d and no dump\n%s" % (status, open(out.name).read()))
            return 1
    finally:
        if proc.poll() is None:
            os.killpg(proc.pid, signal.SIGKILL)
            proc.wait()
    for path, checks in ((bars, check_bars), (picker, check_picker)):
        width, height, pixel = frame_layout.read_png(path)
        if (width, height) != (W, H):
            print("FAIL  %s is %d x %d" % (path, width, height))
            failures += 1
            continue
        c = frame_layout.Checker(pixel, width, height, sizes)
        checks(c, sizes)
        failures += c.failures
    # The side panel and the picker as the screen shows them and as the
    # client's dump has them, pixel for pixel.
    region = "%dx%d+%d+%d" % (W - 860, H - 25, 860, 25)
    result = run(["compare", "-metric", "AE", "%s[%s]" % (picker, region), "%s[%s]" % (dump, region), "null:"],
                 env=env)
    differ = result.stdout.decode(errors="replace").strip()
    if differ != "0":
        print("FAIL  the screen and the dump differ in %s pixels over the side panel" % differ)
        failures += 1
    else:
        print("ok    the screen equals the dump over the side panel")
    if failures:
        print("%d failures; kept %s" % (failures, work))
        return 1
    shutil.rmtree(work)
    print("side panel xvfb: all checks passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
