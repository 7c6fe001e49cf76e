#!/usr/bin/env python3
"""The side panel and the bots' voices in the running client, with the real
programs: the loopback table server (--bot-chat, the bot at chair 1 set
female with --female-bots 1), the lobby stand-in and the client under
Xvfb at a screen size, its game started through TRVK_SCRIPT.

- voices (1280x800): every chat line the server sent (read from its
  --capture) gave one "chat" snapshot; a quick phrase of the female bot
  played "Female_Chat_N.mp3", of a male bot "Male_Chat_N.mp3", a free line
  no chat voice; the speaker's board showed the bubble;
- side panel (1280x800, 1024x768, 1920x1080): in the snapshots' side
  lines each bar stands below the one before it, the score total inside the
  score bar, and once the chat needs its scroll bar the bar stands at the
  chat box's right edge over the box's height.

usage: side_panel_voices.py BUILD_DIR
"""
import os
import re
import signal
import struct
import subprocess
import sys
import tempfile

import exit_flow
from exit_flow import check, failures

CHAT_NOTICE = 211200
PHRASES = ["快点啊，慢死了。", "你也太厉害了。", "可以快点吗，娃娃都生了几个了。", "把分出了，我有大。",
           "打的很漂亮，这牌打的好。", "坏了坏了牌出错了。", "这手牌没什么用，什么都没用！",
           "唉，抓了这么一手烂牌怎么赢啊！", "倒霉，这局又没有抓够分。"]
FEMALE_CHAIR = 1
# Seed 7's bots say a female and a male phrase within their first lines.
SEED = "7"
# A shot is written at the next frame: the quit waits for it.
CLIENT = "phase waiting\nwait 1500\nclick btn_StartGame\nphase play\nwait 14000\nshot side\nwait 1500\nquit\n"
RUN_SECONDS = 120


def captured_chats(path):
    """(chair, text) of each 211200 the client's chair was sent, in order."""
    data = open(path, "rb").read() if os.path.exists(path) else b""
    chats, at = [], 0
    while at + 8 <= len(data):
        ident, size = struct.unpack_from("<II", data, at)
        body = data[at + 8:at + 8 + size]
        at += 8 + size
        if ident != CHAT_NOTICE or len(body) < 40:
            continue
        user = struct.unpack_from("<i", body, 0)[0]
        text = body[36:].split(b"\0", 1)[0].decode("gbk", "replace")
        chats.append((user - 1000, re.sub(r"^[^>]*>", "", text).removesuffix("\r\n")))
    return chats


def snapshots(folder, name):
    """The scene dumps of the snapshots of that name, in order."""
    found = sorted(f for f in os.listdir(folder) if f.endswith("-%s.txt" % name)) if os.path.isdir(folder) else []
    return [open(os.path.join(folder, f), "rb").read().decode("gbk", "replace") for f in found]


def fields(line):
    return dict(w.split("=", 1) for w in line.split()[1:] if "=" in w)


def side_boxes(dump):
    boxes = {}
    for line in dump.splitlines():
        if line.startswith("side ") and not line.startswith("side panel "):
            f = fields(line)
            boxes[line.split()[1]] = {k: int(v) for k, v in f.items()}
    return boxes


def check_side(size, dump):
    boxes = side_boxes(dump)
    need = ["AdvertBar", "ScoreBar", "UserListBar", "ChatBox", "ScoreCanvas", "ChatView"]
    check(all(n in boxes for n in need), size + ": the dump has the side panel's bars", dump[-2000:])
    if not all(n in boxes for n in need):
        return
    column = ["AdvertBar", "ScoreBar", "UserListBar", "ChatBox"]
    for upper, lower in zip(column, column[1:]):
        # Integer centres put an odd-height bar half a pixel up (dumped outwards).
        check(boxes[upper]["bottom"] <= boxes[lower]["top"] + 1, "%s: %s ends above %s" % (size, upper, lower),
              "%s %s" % (boxes[upper], boxes[lower]))
    score = boxes["ScoreBar"]
    for name in ("ScoreDigitsGreen", "ScoreDigitsYellow", "ScoreDigitsRed"):
        d = boxes.get(name)
        if d and d["shown"]:
            check(d["bottom"] <= score["bottom"] and d["left"] >= score["left"] and d["right"] <= score["right"],
                  "%s: the score total stays inside the score bar" % size, "%s %s" % (d, score))
    bar, chat = boxes.get("ChatScrollBar"), boxes["ChatBox"]
    if bar and bar["shown"]:
        check(chat["right"] - 12 <= bar["right"] <= chat["right"], "%s: the chat scroll bar at the box's right edge"
              % size, "%s %s" % (bar, chat))
        check(bar["bottom"] - bar["top"] > (chat["bottom"] - chat["top"]) // 2,
              "%s: the chat scroll bar spans the box" % size, "%s %s" % (bar, chat))
    return bar is not None and bar["shown"] == 1


def run(build, size, extra, table="", client=CLIENT, last="side"):
    """One table server and one client under Xvfb at `size`, the lobby's
    table fields and the client's script given: the snapshot folder and the
    chat lines sent, or None when the run did not reach its last snapshot."""
    work = tempfile.mkdtemp(prefix="side-panel-%s-" % size)
    secrets, env = exit_flow.fixture(work)
    record, capture = os.path.join(work, "received.log"), os.path.join(work, "client.cap")
    server, server_out, port, _ = exit_flow.start_server(build, secrets, env, record,
                                                         ["--bot-delay", "150", "--capture", capture] + extra)
    check(port is not None, size + ": the table server listens")
    if port is None:
        server.kill()
        return None, []
    steps = os.path.join(work, "client.script")
    with open(steps, "w") as f:
        f.write(client)
    lobby_script = os.path.join(work, "lobby.script")
    with open(lobby_script, "w") as f:
        f.write(exit_flow.SEATED % table)
    snaps = os.path.join(work, "snapshots")
    os.makedirs(snaps)
    client_env = dict(env, TRVK_SCRIPT=steps, TRVK_SNAPSHOT=snaps)
    client_env.pop("SDL_VIDEODRIVER")
    # Under the address sanitizer the display libraries SDL loads for a real
    # window leave allocations with no frame of ours: no leak check here.
    client_env["ASAN_OPTIONS"] = ":".join(filter(None, [client_env.get("ASAN_OPTIONS", ""), "detect_leaks=0"]))
    lobby = subprocess.Popen(["xvfb-run", "-a", "-s", "-screen 0 %sx24" % size, build + "/tools/lobby/lobby",
                              "--secrets", secrets, "--client-seconds", "0", "--gid", "7", "--server", "127.0.0.1",
                              "--port", str(port), "--room", "3", "--uid", "2001", "--table", "5", "--chair", "2",
                              "--look", "0", "--title", "玩家", "--script", lobby_script, "--", build + "/game/trvk"],
                             stdout=subprocess.PIPE, stderr=subprocess.STDOUT, env=client_env, start_new_session=True)
    out = exit_flow.Lines(lobby)
    try:
        done = out.until(r"^phase \d+ %s$" % last, RUN_SECONDS) is not None
        ended = out.until(r"client ended, status 0$", 30) is not None
        check(done and ended, "%s: the client played to its %s snapshot and quit" % (size, last),
              "\n".join(out.lines[-40:]))
    finally:
        try:
            os.killpg(lobby.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
        out.rest()
        if server.poll() is None:
            server.send_signal(signal.SIGTERM)
        server_out.rest()
    return (snaps if done else None), captured_chats(capture)


def check_voices(snaps, chats):
    # A voice is in the first dump written after it: that of its own chat
    # snapshot, or of one asked for just before it.
    heard, voices = [], []
    for name in sorted(os.listdir(snaps)):
        if not name.endswith(".txt"):
            continue
        dump = open(os.path.join(snaps, name), "rb").read().decode("gbk", "replace")
        voices += re.findall(r"^sound play path=((?:Fe)?[Mm]ale_Chat_\d+\.mp3) ", dump, re.M)
        if name.endswith("-chat.txt"):
            heard.append((dump, voices))
            voices = []
    check(len(chats) >= 2 and len(heard) == len(chats), "voices: one chat snapshot for each line sent",
          "%d lines, %d snapshots: %s" % (len(chats), len(heard), chats))
    kinds = set()
    for (chair, text), (dump, voices) in zip(chats, heard):
        boards = {int(fields(l)["chair"]): int(fields(l)["seat"]) for l in dump.splitlines() if l.startswith("board ")}
        phrase = PHRASES.index(text) if text in PHRASES else -1
        if phrase >= 0:
            female = chair == FEMALE_CHAIR
            want = "%s_Chat_%d.mp3" % ("Female" if female else "Male", phrase + 1)
            kinds.add("female" if female else "male")
            check(voices == [want], "voices: chair %d's %s plays %s" % (chair, text, want), " ".join(voices))
        else:
            check(voices == [], "voices: the free line %s plays no voice" % text, " ".join(voices))
        seat = boards.get(chair)
        bubble = re.search(r"^bubble seat=%s shown=(\d)" % seat, dump, re.M) if seat is not None else None
        check(bubble is not None and bubble.group(1) == "1", "voices: chair %d's board shows the bubble" % chair)
    check(kinds == {"female", "male"}, "voices: the run heard a female and a male phrase", str(chats))


if __name__ == "__main__":
    build = os.path.abspath(sys.argv[1])
    exit_flow.build = build
    snaps, chats = run(build, "1280x800", ["--bot-chat", "--female-bots", str(FEMALE_CHAIR), "--seed", SEED])
    if snaps is not None:
        check_voices(snaps, chats)
        check(check_side("1280x800", snapshots(snaps, "side")[0]), "1280x800: the chat needed its scroll bar")
    for size in ("1024x768", "1920x1080"):
        snaps, _ = run(build, size, ["--seed", SEED])
        if snaps is not None:
            check_side(size, snapshots(snaps, "side")[0])
    if failures:
        print("%d failed: %s" % (len(failures), "; ".join(failures)))
        sys.exit(1)
    print("ok: the female bot's phrases in the female voice, the male bots' in the male voice, bubbles at their "
          "boards; the side panel's bars stacked at 1280x800, 1024x768 and 1920x1080")
