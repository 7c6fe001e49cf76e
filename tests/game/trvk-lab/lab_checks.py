#!/usr/bin/env python3
"""Runs trvk-lab scripts on the manual clock and checks their dumps and
traces: every card's centre, angle and z against card_positions.py, the
size classes and the large layout by width, the class-1 span of the own
hand, the requests the lab's connection records, the two-row banker's hand on a small work area, click-and-drag input
through the input module, the timed review display, and two shots against
their goldens.

    lab_checks.py LAB CARD_POSITIONS_PY     exits 1 on any failure
"""
import os
import runpy
import struct
import subprocess
import sys
import tempfile
import types

failures = []


def check(cond, what):
    if not cond:
        failures.append(what)
        print("FAIL:", what)


def run(lab, steps, work_area="1280x800"):
    """Runs the steps; returns the trace lines."""
    with tempfile.NamedTemporaryFile("w", suffix=".lab", delete=False, encoding="utf-8") as f:
        f.write("\n".join(steps) + "\n")
        script = f.name
    try:
        out = subprocess.run([lab, "--manual-clock", "--trace", "--work-area", work_area, "--script", script],
                             capture_output=True, timeout=120)
    finally:
        os.unlink(script)
    text = out.stdout.decode("utf-8", "replace")
    check(out.returncode == 0, "lab exit %d: %s" % (out.returncode, text[-2000:] + out.stderr.decode()))
    return text.splitlines()


def fields(line):
    return dict(w.split("=", 1) for w in line.split()[1:] if "=" in w)


def read_dump(path):
    table, cards, buttons, chat = None, {}, {}, ""
    for line in open(path, encoding="gb18030"):
        if line.startswith("table "):
            table = fields(line)
        elif line.startswith("card "):
            f = fields(line)
            cards[(f["set"], int(f["n"]))] = f
        elif line.startswith("button "):
            buttons[line.split()[1]] = fields(line)
        elif line.startswith("chat "):
            chat = line[5:].rstrip("\n")
    return table, cards, buttons, chat


def main():
    lab, positions_py = sys.argv[1], sys.argv[2]
    positions = types.SimpleNamespace(**runpy.run_path(positions_py))
    tmp = tempfile.mkdtemp(prefix="trvk-lab-")

    # Sizes, positions and the large layout by main-game width.
    sizes = {1000: ("71x96", "50x68", "0"), 1001: ("82x110", "50x68", "0"), 1400: ("82x110", "50x68", "0"),
             1401: ("98x132", "71x96", "1")}
    steps = []
    for width in sizes:
        for scene in ("hands", "trick"):
            steps += ["call MainGame Layout %d 760" % width, "scene " + scene,
                      "dump %s/%s-%d.txt" % (tmp, scene, width)]
    run(lab, steps)
    for width, (own, other, large) in sizes.items():
        for scene in ("hands", "trick"):
            path = "%s/%s-%d.txt" % (tmp, scene, width)
            check(positions.check_lab_dump(path) == 0, "positions of %s at %d" % (scene, width))
            table, cards, _, _ = read_dump(path)
            check((table["own"], table["other"], table["large"]) == (own, other, large),
                  "sizes at %d: %s" % (width, table))
    _, cards, _, _ = read_dump("%s/hands-1000.txt" % tmp)
    own = sorted((int(c["index"]), int(c["x"]), int(c["w"])) for c in cards.values()
                 if c["state"] == "1" and c["seat"] == "0")
    check(len(own) == 54 and own[-1][1] - own[0][1] + own[0][2] == 53 * 13 + 71, "class-1 span %s" % own[:1])

    # The banker's own hand on a small work area: two rows by the r rule, and the n - r case.
    steps = ["banker 2 0x41"]
    for width in (700, 400):
        steps += ["call MainGame Layout %d 600" % width, "scene hands", "dump %s/rows-%d.txt" % (tmp, width)]
    run(lab, steps, work_area="1000x700")
    for width in (700, 400):
        path = "%s/rows-%d.txt" % (tmp, width)
        table, cards, _, _ = read_dump(path)
        check(table["small"] == "1" and table["banker"] == "2", "small work area %s" % table)
        check(positions.check_lab_dump(path) == 0, "two-row positions at %d" % width)
        rows = {c["y"] for c in cards.values() if c["state"] == "1" and c["seat"] == "0"}
        check(len(rows) == 2, "two rows at %d: %s" % (width, rows))

    # Click and drag through the input module.
    def left_of(cards, n):
        c = cards[("card", n)]
        return int(c["x"]) - int(c["w"]) // 2 + 4, int(c["y"])

    run(lab, ["call MainGame Layout 800 600", "scene hand 10", "dump %s/input-0.txt" % tmp])
    _, cards, _, _ = read_dump("%s/input-0.txt" % tmp)
    (x3, y), (x7, _), (x5, _) = left_of(cards, 3), left_of(cards, 7), left_of(cards, 5)
    # A drag reaches the view on the engine's next turns after the move.
    trace = run(lab, ["call MainGame Layout 800 600", "scene hand 10", "move %d %d" % (x3, y), "down",
                      "move %d %d" % (x7, y), "wait 50", "dump %s/input-1.txt" % tmp, "move %d %d" % (x5, y),
                      "wait 50", "dump %s/input-2.txt" % tmp, "up", "dump %s/input-3.txt" % tmp,
                      "move 20 %d" % (y - 300), "rdown", "rup", "dump %s/input-4.txt" % tmp])
    marks = lambda cards, key: [i for i in range(10) if cards[("card", i)][key] == "1"]
    check(marks(read_dump("%s/input-1.txt" % tmp)[1], "dragMarked") == [3, 4, 5, 6, 7], "drag 3 to 7")
    check(marks(read_dump("%s/input-2.txt" % tmp)[1], "dragMarked") == [3, 4, 5], "drag back to 5")
    after = read_dump("%s/input-3.txt" % tmp)[1]
    check(marks(after, "selected") == [3, 4, 5], "release raises 3-5")
    check(int(after[("card", 4)]["y"]) == y - 14 and int(after[("card", 6)]["y"]) == y, "raised by 14")
    hits = [l for l in trace if l.strip() == "sound Snd_HitCard"]
    check(len(hits) == 1, "one Snd_HitCard: %s" % hits)
    check(marks(read_dump("%s/input-4.txt" % tmp)[1], "selected") == [], "right press on the table clears")

    # The last trick lit until its end at 6000 ms on the manual clock.
    run(lab, ["call MainGame Layout 800 600", "scene trick", "send MainGame 80000174",
              "dump %s/last-0.txt" % tmp, "wait 5980", "dump %s/last-1.txt" % tmp, "wait 40",
              "dump %s/last-2.txt" % tmp])
    for n, lit in ((0, True), (1, True), (2, False)):
        _, cards, buttons, _ = read_dump("%s/last-%d.txt" % (tmp, n))
        shown = [c for c in cards.values() if c["state"] == "3" and c["shown"] == "1"]
        check(len(shown) == (12 if lit else 0), "last trick %d: %d shown" % (n, len(shown)))
        check(buttons["btn_LastThrow"]["enabled"] == ("0" if lit else "1"), "btn_LastThrow %d" % n)
        check(buttons["btn_KanFen"]["enabled"] == ("0" if lit else "1"), "btn_KanFen %d" % n)

    # The trump turn-up through the game's handler: the chat names caller and
    # banker, and the play turn follows 500 ms later.
    body = os.path.join(tmp, "turned.bin")
    with open(body, "wb") as f:
        f.write(struct.pack("<7i", 0, 3, 2, 0, 0, 0, 1))  # banker 0, caller 3, hearts, a player's call
    trace = run(lab, ["scene hand 6", "ntf 19840346 " + body, "wait 480", "wait 30"])
    check("  chat 翻主：<c=255>player3\\r\\n<c=0>坐庄：<c=255>player0\\r\\n" in trace, "turn-up chat")
    turn = [i for i, l in enumerate(trace) if l.strip().startswith("event MainGame 80000114")]
    late = trace.index("> wait 30") if "> wait 30" in trace else len(trace)
    check(len(turn) == 1 and turn[0] > late, "play turn 500 ms after the turn-up: %s" % turn)

    # The lab's connection records every request the view makes: the start
    # button's 201160, answered as the script says.
    trace = run(lab, ["answer 201160 0", "send MainGame 80000004"])
    sends = [l.strip() for l in trace if l.strip().startswith("send ") and "len=" in l]
    check(len(sends) == 1 and sends[0].startswith("send 201160 len="), "the start request recorded: %s" % sends)

    # A seated player's quick phrase through the game's handler (211200): the
    # voice and the bubble on that chair's seat (chair 1 is seat 3 for the own
    # chair 2), gone 5 s later; a look-on line would show neither.
    body = os.path.join(tmp, "chat.bin")
    text = "<c=4210752>快点啊，慢死了。\r\n".encode("gb18030")
    with open(body, "wb") as f:
        f.write(struct.pack("<3i", 1004, 0, 8) + bytes(24) + text + b"\0")
    before, after = os.path.join(tmp, "chat-0.txt"), os.path.join(tmp, "chat-5.txt")
    trace = run(lab, ["ntf 211200 " + body, "dump " + before, "wait 5010", "dump " + after])
    check(any("sound Male_Chat_1.mp3" in l for l in trace), "the phrase's voice: %s" % [l for l in trace if "sound" in l])
    bubbles = lambda path: [l.split() for l in open(path, encoding="gb18030") if l.startswith("bubble ")]
    check(["bubble", "seat=3", "shown=1", "faces=0"] in bubbles(before), "bubble on seat 3: %s" % bubbles(before))
    check(all("shown=0" in b for b in bubbles(after)), "bubbles gone after 5 s: %s" % bubbles(after))

    # The shots, viewed once and kept: the trick with the lit last trick and
    # pool, and the banker's two rows on a small work area.
    goldens = os.path.join(os.path.dirname(os.path.abspath(__file__)), "goldens")
    shots = [("trick-1000.png", "1280x800", ["call MainGame Layout 1000 700", "scene trick",
                                             "call MainGame ShowScoreDigits 1 20"]),
             ("rows-700.png", "1000x700", ["banker 2 0x41", "call MainGame Layout 700 600", "scene hands"])]
    for name, area, steps in shots:
        shot = os.path.join(tmp, name)
        run(lab, steps + ["shot " + shot], work_area=area)
        with open(shot, "rb") as got, open(os.path.join(goldens, name), "rb") as want:
            check(got.read() == want.read(), "shot %s differs from its golden (kept in %s)" % (name, shot))

    print("%d failures" % len(failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
