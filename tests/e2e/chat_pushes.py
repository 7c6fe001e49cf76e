#!/usr/bin/env python3
"""Every chat and notice line of the side panel through the real programs:
tools/tableserver (--game trvk, three bots) pushes, right behind its answer to
the client's entry, a player named "<url=http://evil.example>张三" (211011),
his chat (201210), its echo (211200, kind 8), his call of the client (201200)
and his answer to its exit request (201213), silver changes of kinds 1-4 with
and without a new base silver (211600), asset gains for every destination and
currency (211930), the lottery and task notices (214100-214103, 214110), a
system notice (60031), the tournament and time-out lines (211210, 211230), his
leave (211010), a look-on user's leave (211020) and the member skill (211900);
the lobby stand-in enters that look-on user (command 4) before the client
reaches the table. The client (build/game/trvk on SDL's dummy driver, its test
hooks on) starts the game with its button, so its deal snapshot comes after
every push. Judged on that snapshot's chat box:

- its plain text (objects as their plain text) and the colour of every run,
  line by line, equal tests/e2e/goldens/chat-pushes.txt;
- every line naming the pushed player shows his name and text byte for byte
  as sent, with no link run and no object but the table's faces ("#嗯哈"
  stays a face);
- the call was heard ("SndAhoo").

A second run in a random-seat room (the lobby's game option 0x8): his enter
and leave lines name no table, the seating (211028) says "随机分桌成功，游戏开始",
and a special account looking on (the same record with flag 0x1000) comes
and goes without a line.

usage: chat_pushes.py BUILD_DIR [--write-golden]
"""
import os
import re
import shutil
import signal
import struct
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "exit"))
from exit_flow import check, failures, fixture, start_client, start_server  # noqa: E402

GOLDEN = os.path.join(HERE, "goldens", "chat-pushes.txt")
OWN, GAME, TABLE = 2001, 7, 5
EVIL = "<url=http://evil.example>张三"
EVIL_ID, EVIL_CHAIR = 3001, 1
TEXT = "<url_text=/etc,点我>#<c=255>##哈<m=vm会员>#嗯哈 <e=l>http://evil.example<>"
LOOK_ON = 3002
BOT, BOT_NAME = 1001, "bot1"  # the bot of chair 1, seated again after him
ENTER = 200110  # the pushes follow the entry's answer
# The bots sit at 0, 1 and 3; the look-on user comes before the client's
# connection, so its enter line is in place before the server's pushes.
LOBBY = ("on 37125 30000\nsend 1 enter player %d 2 player 1000 0 player 1001 1 player 1003 3\n"
         "send 4 @look-on.bin\n" % OWN)
CLIENT = "phase waiting\nclick btn_StartGame\nphase deal\nquit\n"


def gbk(text, size=None):
    raw = text.encode("gbk")
    if size is None:
        return raw + b"\0"
    assert len(raw) < size
    return raw + b"\0" * (size - len(raw))


def words(*values, size=0):
    body = struct.pack("<%di" % len(values), *values)
    return body + b"\0" * max(0, size - len(body))


def put(body, offset, data):
    body = bytearray(body)
    body[offset:offset + len(data)] = data
    return bytes(body)


def server_user(uid, chair, name, flags=0):
    """ServerUserRecord, 136 bytes."""
    body = words(uid, flags, 0, TABLE, chair, size=136)
    body = put(body, 36, gbk(name, 32))
    return put(body, 84, struct.pack("<3i", 5000, 1, 100))


def pushes():
    """The notifications, in the order the server sends them."""
    out = [(211011, server_user(EVIL_ID, EVIL_CHAIR, EVIL))]
    out.append((201210, put(words(EVIL_ID, size=48), 48, gbk(TEXT))))
    out.append((211200, put(words(EVIL_ID, 0, 8, size=36), 36, gbk(TEXT))))
    out.append((201200, words(EVIL_ID, 0, 0, 0, OWN)))
    out.append((201213, words(EVIL_ID, 0, 0, 0, OWN, 1)))
    out.append((201213, words(EVIL_ID, 0, 0, 0, OWN, 0)))
    # Silver changes: user, chair, kind, amount, silver held, new base silver.
    for uid, chair, kind, base in ((EVIL_ID, EVIL_CHAIR, 1, 0), (EVIL_ID, EVIL_CHAIR, 2, 300),
                                   (EVIL_ID, EVIL_CHAIR, 3, 0), (OWN, 2, 4, 0), (EVIL_ID, EVIL_CHAIR, 4, 500)):
        out.append((211600, words(uid, chair, kind, 1000 + kind, 6000 + kind, base)))
    # A body without the base silver word: no base line, nothing read past it.
    out.append((211600, words(EVIL_ID, EVIL_CHAIR, 1, 1005, 6005)))
    # Asset gains: user, destination, currency, game, total at 24, amount at
    # 32, flags at 40 (1 a payment, 2 a payment's bonus), chair at 112.
    for uid, chair, where, currency, game, flags in (
            (OWN, 2, 2, 0, GAME, 0), (EVIL_ID, EVIL_CHAIR, 2, 1, GAME, 0), (OWN, 2, 2, 2, 9, 0),
            (OWN, 2, 0, 0, GAME, 1), (OWN, 2, 1, 1, GAME, 2), (OWN, 2, 0, 2, GAME, 0), (OWN, 2, 2, 7, GAME, 0)):
        body = words(uid, where, currency, game, 0, 0, 700 + currency, 0, 70 + currency, 0, flags, size=116)
        out.append((211930, put(body, 112, struct.pack("<i", chair))))
    out.append((214100, words(41, 3, 4, 5, 6, 7, size=64)))
    out.append((214100, put(words(42, size=40), 40, gbk("抽奖已开始"))))
    out.append((214101, words(43, 8, 9, 10, 11, 12, size=40)))
    out.append((214102, put(put(words(0, 1, 50, 2, 3, 4, 5, 6, size=32), 32, gbk("银子", 16)), 48, gbk(""))))
    out.append((214102, put(put(words(0, 1, 1, 2, 3, 4, 5, 6, size=32), 32, gbk("礼券", 16)), 48, gbk("ZX9"))))
    out.append((214102, put(words(0, -1, size=32), 32, gbk("未中奖"))))
    out.append((214103, put(put(words(0, 0, 0, 0, 1, size=20), 20, gbk(EVIL, 32)), 52, gbk(TEXT))))
    out.append((214110, put(words(0, 0, size=40), 8, gbk("任务已过期", 24))))
    out.append((60031, gbk("服务器将于<c=255>22:00<>维护")))
    out.append((211210, words(0, 0, 3)))
    out.append((211230, b""))
    out.append((211010, words(EVIL_ID, EVIL_CHAIR, 0, 0, 0, 0, 0, TABLE, 0)))
    out.append((211020, words(LOOK_ON)))
    # The bot back at its chair as a member, who then uses the member skill.
    out.append((211011, server_user(BOT, EVIL_CHAIR, BOT_NAME, flags=0x1)))
    out.append((211900, words(1, 0, BOT, OWN, 0, 0, 0, 0, 0, 0, 30, 40, size=68)))
    return out


def chat_lines(dump):
    """The chat box's runs grouped into its lines: each a list of (text,
    colour), an object as its plain text in brackets."""
    lines, line = [], []
    for raw in dump:
        if not raw.startswith("chatrun "):
            continue
        m = re.match(r"^chatrun (.*) (\d+) (\d+) 0x([0-9a-f]{6}) 0x([0-9a-f]{4})(?: -> (.*))?$", raw)
        if not m:
            check(False, "a chat run line as the dump writes it", raw)
            continue
        text, colour, link = m.group(1), m.group(4), m.group(6)
        if text == "\\n":
            lines.append(line)
            line = []
            continue
        line.append((text, colour, link))
    if line:
        lines.append(line)
    return lines


def written(line):
    """A line as the golden writes it: each change of colour as {RRGGBB}."""
    out, colour = "", None
    for text, c, _ in line:
        if c != colour:
            out += "{%s}" % c
            colour = c
        out += text
    return out


def plain(line):
    return "".join(text[1:-1] if text.startswith("[") and text.endswith("]") and len(text) > 2 else text
                   for text, _, _ in line)


def run_case(build, name, lobby_script, notes, files=()):
    """One run of the three programs: the chat box's lines of the client's
    deal snapshot and the sounds of all its snapshots, or None."""
    work = tempfile.mkdtemp(prefix="chat-pushes-%s-" % name)
    secrets, env = fixture(work)
    for file_name, data in files:
        with open(os.path.join(work, file_name), "wb") as f:
            f.write(data)
    script = os.path.join(work, "server.tss")
    with open(script, "w") as f:
        f.write("".join("push %d hex:%s after %d\n" % (i, body.hex(), ENTER) for i, body in notes))
    record = os.path.join(work, "server.record")
    server, server_out, port, _ = start_server(build, secrets, env, record, ["--script", script, "--bot-delay", "0"])
    lobby, lobby_text = None, ""
    try:
        check(port is not None, name + ": the table server listens", server_out.rest() if port is None else "")
        if port is None:
            return None
        lobby, lobby_out, pid, entered = start_client(build, secrets, env, work, port, OWN, 0, lobby_script, CLIENT)
        check(pid is not None and entered, name + ": the lobby starts the client and seats it")
        lobby_text = lobby_out.rest()
        check(lobby.returncode == 0, name + ": the lobby and the client end normally", lobby_text[-3000:])
    finally:
        # The lobby leads a session of its own with the client in it.
        if lobby is not None and lobby.poll() is None:
            os.killpg(lobby.pid, signal.SIGKILL)
        if server.poll() is None:
            server.kill()
    server_text = server_out.rest()
    snaps = os.path.join(work, "snapshots-%d" % OWN)
    names = sorted(os.listdir(snaps)) if os.path.isdir(snaps) else []
    deal = [n for n in names if re.match(r"^\d\d-deal\.txt$", n)]
    check(len(deal) == 1, name + ": one deal snapshot", lobby_text[-2000:] + server_text[-2000:])
    if len(deal) != 1:
        print("kept", work)
        return None
    with open(os.path.join(snaps, deal[0]), "rb") as f:
        dump = f.read().decode("gbk", errors="replace").splitlines()
    lines = chat_lines(dump)
    box = next((l[len("chatbox "):] for l in dump if l.startswith("chatbox ")), None)
    check(box is not None, name + ": the dump holds the chat box's plain text")
    # The plain text the view exports is its lines' runs, objects as their plain text.
    if box is not None:
        exported = box.replace("\\r", "").split("\\n")
        check([e for e in exported if e] == [plain(l) for l in lines if plain(l)],
              name + ": the chat box's plain text is its runs'", box)
    sounds = [l for n in names if n.endswith(".txt")
              for l in open(os.path.join(snaps, n), encoding="gb18030") if l.startswith("sound ")]
    if not failures:
        shutil.rmtree(work)
    else:
        print("kept", work)
    return lines, sounds


def every_line(build):
    result = run_case(build, "lines", LOBBY, pushes(), [("look-on.bin", look_on_user(EVIL, 0))])
    if result is None:
        return
    lines, sounds = result
    got = [written(l) for l in lines]
    # The look-on user came through the lobby before the table was entered.
    check(("{000000} {2c5858}%s进入旁观 " % EVIL) in got, "the look-on enter line", "\n".join(got))
    # From the first pushed line on; the table's own lines before it (the
    # welcome, the kick warning, the players found there) and the game's
    # opening line are not the pushes'.
    start = next((i for i, l in enumerate(got) if EVIL + "进入第" in l), 0)
    got = [l for l in got[start:] if "【第1局】" not in l]
    if "--write-golden" in sys.argv:
        with open(GOLDEN, "w") as f:
            f.write("\n".join(got) + "\n")
    with open(GOLDEN) as f:
        want = f.read().splitlines()
    check(got == want, "the chat lines and their colours equal the golden",
          "\n".join("%s %s" % ("=" if i < len(want) and want[i] == g else "!", g) for i, g in enumerate(got)) +
          "\n-- golden:\n" + "\n".join(want))
    # His name and text as sent, never a link, and from his name on no
    # object but a face (the line's own system picture or badge comes first).
    named = [l for l in lines if "张三" in plain(l)]
    check(len(named) >= 8, "the lines that name him", "\n".join(plain(l) for l in named))
    for l in named:
        check(all(link is None for _, _, link in l), "no link in " + plain(l))
        start = next(i for i in range(len(l)) if EVIL[0] == l[i][0] and EVIL in plain(l[i:]))
        others = [t for t, _, _ in l[start:] if t.startswith("[") and t.endswith("]") and len(t) > 2 and
                  not t.startswith("[#")]
        check(not others, "no object but faces in " + plain(l), str(others))
    # The echo's line has no line end of its own: the next line follows on it.
    said = [plain(l) for l in lines if "说: " in plain(l)]
    check(len(said) == 2 and all(l.startswith(" %s说: %s" % (EVIL, TEXT)) for l in said),
          "his chat and its echo byte for byte", "\n".join(said))
    check(any(t == "[#嗯哈]" for l in lines for t, _, _ in l), "#嗯哈 is still a face")
    check(any("SndAhoo" in s for s in sounds), "the call is heard", "\n".join(sounds))


def look_on_user(name, flags):
    """A look-on user's record as the lobby's command 4 gives it (0x1000 in
    the flags: a special account)."""
    body = words(LOOK_ON, flags, 1, size=320)
    body = put(body, 20, gbk(name, 32))
    return put(body, 140, struct.pack("<3i", TABLE, 2, 1))


def random_seat(build):
    """In a random-seat room (game option 0x8) the enter and leave lines name
    no table, the seating says the game starts, and a special user's look-on
    comes and goes without a line."""
    lobby = ("on 37125 30000\nsend 1 enter options 8 player %d 2 player 1000 0 player 1001 1 player 1003 3\n"
             "send 4 @special.bin\n" % OWN)
    seated = [server_user(uid, chair, "bot%d" % chair) for uid, chair in ((1000, 0), (1001, 1), (1003, 3))]
    players = put(words(0, 0, 4, size=64), 64, b"".join(seated + [server_user(OWN, 2, "P%d" % OWN)]))
    notes = [(211011, server_user(EVIL_ID, EVIL_CHAIR, EVIL)), (211010, words(EVIL_ID, EVIL_CHAIR, 0, 0, 0, 0, 0,
                                                                             TABLE, 0)),
             (211028, players), (211020, words(LOOK_ON))]
    result = run_case(build, "random-seat", lobby, notes, [("special.bin", look_on_user(EVIL, 0x1000))])
    if result is None:
        return
    got = [written(l) for l in result[0]]
    for line in ("{000000} {0000ff}%s进入 " % EVIL, "{000000} {0000ff}%s离开 " % EVIL, "{000000} {0000ff}随机分桌成功，游戏开始"):
        check(line in got, "random seat: " + line, "\n".join(got))
    # The same record as the other run's but for the flag, whose look-on had its lines.
    check(not any("旁观" in l for l in got), "random seat: no line for the special user's look-on", "\n".join(got))


def main():
    build = sys.argv[1]
    every_line(build)
    random_seat(build)
    if failures:
        print("%d failures" % len(failures))
        return 1
    print("chat pushes: all checks passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
