#!/usr/bin/env python3
"""Plays whole games on the loopback server (four bots, seeded), hands each
result body the server sent to trvk-lab's view, and checks the view's chat
lines, result box (its place, rows and summary) and sound against what this
script computes from the 1424 bytes on its own. Besides the server's bodies
it tries the unsettled-game flag and next-banker chairs outside 0-7.

    result_box_check.py TABLESERVER LAB     exits 1 on any failure
"""
import os
import re
import struct
import subprocess
import sys
import tempfile

RESULT_ID = 211080
RESULT_BYTES = 1424
OWN_CHAIR = 2  # the lab's user
LEVELS = ["2", "3", "4", "5", "6", "7", "8", "9", "10", "J", "Q", "K", "A"]
SHORT_GAME = "<z=vm系统通知> <c=255>本局时间小于90秒，结算无效!\r\n"

failures = []


def check(cond, what):
    if not cond:
        failures.append(what)
        print("FAIL:", what)


def server_results(server, tmp, seed, games):
    """The result bodies chair 0 received in a seeded game of four bots."""
    cap = os.path.join(tmp, "seed%d.cap" % seed)
    out = subprocess.run([server, "--secrets", os.path.join(tmp, "kpl.ini"), "--game", "trvk", "--bots", "4",
                          "--seed", str(seed), "--games", str(games), "--bot-delay", "0", "--port", "0",
                          "--capture", cap], capture_output=True, timeout=120)
    check(out.returncode == 0, "server exit %d: %s" % (out.returncode, out.stderr.decode()))
    data = open(cap, "rb").read() if os.path.exists(cap) else b""
    bodies, i = [], 0
    while i + 8 <= len(data):
        mid, length = struct.unpack_from("<II", data, i)
        if mid == RESULT_ID:
            bodies.append(data[i + 8:i + 8 + length])
        i += 8 + length
    check(len(bodies) == games, "seed %d: %d results for %d games" % (seed, len(bodies), games))
    return bodies


def lab_run(lab, tmp, body):
    """The lab's dump and trace after the body reached the handler."""
    body_path, dump_path, script = (os.path.join(tmp, n) for n in ("result.bin", "dump.txt", "steps.lab"))
    open(body_path, "wb").write(body)
    with open(script, "w", encoding="utf-8") as f:
        f.write("ntf %d %s\nwait 100\ndump %s\n" % (RESULT_ID, body_path, dump_path))
    out = subprocess.run([lab, "--manual-clock", "--trace", "--work-area", "1280x800", "--script", script],
                         capture_output=True, timeout=120)
    trace = out.stdout.decode("utf-8", "replace")
    check(out.returncode == 0, "lab exit %d: %s" % (out.returncode, trace[-2000:] + out.stderr.decode()))
    return open(dump_path, encoding="gb18030").read() if os.path.exists(dump_path) else "", trace


def name_of(chair):
    return "player%d" % chair if 0 <= chair < 4 else ""


def expected_view(body, silver=False):
    """The box's texts, the chat and the sound; in a silver room the box's
    rows give the silver changes, the chat and the sound still the score's."""
    w = struct.unpack_from("<%di" % (RESULT_BYTES // 4), body)
    points, multiplier, flag, total = w[119], w[118], w[117], w[116]
    bottom = points * multiplier
    caught = total - bottom if flag else total + bottom
    banker = w[129]
    level = w[121 + banker] if 0 <= banker < 8 else 0
    summary = [
        (20, 90, "底分: %dx%d=%d" % (points, multiplier, bottom)),
        (20, 114, "闲家抓分: %d" % caught),
        (20, 138, "闲家扣底" if flag else "庄家扣底"),
        (20, 162, "闲家总得分: %d%s%d=%d" % (caught, "+" if flag else "-", bottom, total)),
        (15, 179, "-" * 24),
        (20, 191, "下轮庄: " + (name_of(banker) if 0 <= banker < 8 else "")),
        (20, 215, "下轮打" + (LEVELS[level - 1] if 1 <= level <= 13 else "")),
    ]
    rows = []
    chat = "\r\n <c=0><size=14>===本局结果===\r\n"
    for chair in range(4):
        change, shown = w[40 + chair], w[(48 if silver else 40) + chair]
        rows.append((230, 87 + 40 * chair, name_of(chair)))
        rows.append((400, 87 + 40 * chair, ("+%d" if shown > 0 else "%d") % shown))
        colour = 255 if chair == OWN_CHAIR else 2302755
        name = name_of(chair)
        pad = max(0, 19 - len(name.encode("gb18030")))
        chat += " <c=%d>[%s]%s<c=%d>%s%d分\r\n" % (colour, name, " " * pad, colour, "" if change < 0 else "+", change)
    chat += "\r\n"
    if body[1404]:
        chat += SHORT_GAME
    own = w[40 + OWN_CHAIR]
    sound = "Snd_BankerWin" if own > 0 else "Snd_lose" if own < 0 else None
    return rows + summary, chat, sound


def parse(dump):
    fields = lambda line: dict(re.findall(r"(\w+)=(\S+)", line.split(" text=")[0]))
    table = box = None
    texts, chat = [], ""
    for line in dump.splitlines():
        if line.startswith("table "):
            table = {k: int(v) for k, v in fields(line).items() if v.lstrip("-").isdigit()}
        elif line.startswith("object ResultBox "):
            box = {k: int(v) for k, v in fields(line).items() if v.lstrip("-").isdigit()}
        elif line.startswith("resulttext "):
            f = fields(line)
            texts.append((int(f["x"]), int(f["y"]), line.split(" text=", 1)[1], int(f["colour"]), int(f["weight"])))
        elif line.startswith("chat "):
            chat = line[5:].replace("\\r", "\r").replace("\\n", "\n")
    return table, box, texts, chat


def check_body(lab, tmp, body, label):
    dump, trace = lab_run(lab, tmp, body)
    table, box, texts, chat = parse(dump)
    want_texts, want_chat, sound = expected_view(body)
    check(box is not None and box["shown"] == 1, label + ": the box is shown")
    if table and box:
        want = (table["left"] + table["width"] // 2, table["top"] + table["height"] // 2 - 25)
        check((box["x"], box["y"]) == want, label + ": box at %s, not %s" % ((box["x"], box["y"]), want))
    check([t[:3] for t in texts] == want_texts,
          label + ": box texts\n  got  %s\n  want %s" % ([t[:3] for t in texts], want_texts))
    for x, y, text, colour, weight in texts[:8]:
        own = y == 87 + 40 * OWN_CHAIR
        check((colour, weight) == ((0xD2F8, 600) if own else (0xB2D9C4, 400)),
              label + ": row at y %d drawn in %#x weight %d" % (y, colour, weight))
    check(chat.endswith(want_chat), label + ": chat ends\n  %r\n  want %r" % (chat[-400:], want_chat))
    for name in ("Snd_BankerWin", "Snd_lose"):
        heard = ("sound " + name) in trace
        check(heard == (name == sound), label + ": %s %s" % (name, "heard" if heard else "not heard"))


def main():
    server, lab = sys.argv[1], sys.argv[2]
    with tempfile.TemporaryDirectory() as tmp:
        os.chmod(tmp, 0o700)
        secrets = os.path.join(tmp, "kpl.ini")
        with open(secrets, "w") as f:
            f.write("[KPL]\nKeyRow2 = 000102030405060708090a0b0c0d0e0f\nGreeting = ABCDEFGHIJKLMNOPQRST\n")
        os.chmod(secrets, 0o600)
        # Seed 11 gives one game whose defenders took the bottom and one whose banker kept it.
        bodies = server_results(server, tmp, 11, 2)
        flags = sorted(struct.unpack_from("<i", b, 117 * 4)[0] != 0 for b in bodies)
        check(flags == [False, True], "both bottom outcomes among the results: %s" % flags)
        for n, body in enumerate(bodies):
            check(len(body) == RESULT_BYTES, "result %d has %d bytes" % (n, len(body)))
            check_body(lab, tmp, body, "server result %d" % n)
        if bodies:
            short = bytearray(bodies[0])
            short[1404] = 1
            check_body(lab, tmp, bytes(short), "short game")
            for banker in (8, -1, 0x7FFFFFFF):
                odd = bytearray(bodies[0])
                struct.pack_into("<i", odd, 129 * 4, banker)
                check_body(lab, tmp, bytes(odd), "next banker %d" % banker)
    print("%d failures" % len(failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
