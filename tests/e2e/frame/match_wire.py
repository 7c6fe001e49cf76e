#!/usr/bin/env python3
"""A tournament across three processes: the lobby stand-in enters a match
and starts `frame-lab frame` in match mode ([Test] IsMatch = 1 in its
settings) against `tableserver --match`. The client's script runs on the
manual clock: the sign-up, the login's countdown, the start sequence, the
round banner, the match's end and the result dialog through the queue, a
click under the dimmer, the award page and the dialog's close. Judged by the
server's record, the client's trace and its dumps' object lists.

Usage: match_wire.py TABLESERVER LOBBY FRAME_LAB PLAIN_SKIN_HOME
"""
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile

sys.dont_write_bytecode = True  # no cache beside the sources
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from run_client import USER, TABLE, CHAIR, check, crop, finish, platform_fixture, server_lines  # noqa: E402

GOLDENS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "goldens")
# The four sprite-font texts and the dump each is checked in.
GLYPH_TEXTS = (("countdown", "login"), ("fee", "cancelled"), ("round", "round"), ("tablesLeft", "round"))

SECONDS_TO_START = 90061
STEP_REQUEST = 214010  # the start and the end wait for it (the lab's QueryAllowance)
ROOM = 3  # the lobby's command line


def step_trace(lines, step, nth=1):
    """The trace lines under the script's nth step that reads `step`."""
    out, inside, seen = [], False, 0
    for line in lines:
        if line.startswith("> "):
            if inside:
                break
            if line == "> " + step:
                seen += 1
                inside = seen == nth
        elif inside:
            out.append(line.strip())
    return out


def objects(path):
    """The dump's object lines by their first word(s)."""
    found = {}
    if not os.path.exists(path):
        return found
    for line in open(path, encoding="utf-8"):
        words = line.split()
        key = " ".join(words[:2]) if words[0] in ("MatchText", "MatchButton") else words[0]
        found[key] = words[2:] if words[0] in ("MatchText", "MatchButton") else words[1:]
    return found


def word(record, offset):
    body = bytes.fromhex(record[4]) if len(record) > 4 else b""
    return int.from_bytes(body[offset:offset + 4], "little", signed=True) if len(body) >= offset + 4 else None


# Each text's glyph set; the digits come from a strip of their own.
COUNTDOWN_GLYPHS = "比赛倒计时:天时分秒小"
FEE_GLYPHS = "比赛倒计时:天时分秒小报名费银两通宝"
ROUND_GLYPHS = "定局淘汰第轮"
TABLES_GLYPHS = "还有桌游戏中前名晋级，"


def glyph_frames(text, glyphs):
    """The frames a sprite-font text draws: a character's place in its glyph
    set (a character the set holds twice takes its later place), a digit's
    value in the digit strip, "gap" for one neither holds."""
    return [str(int(c)) if c.isdigit() else str(glyphs.rindex(c)) if c in glyphs else "gap" for c in text]


def centre(box):
    left, top, right, bottom = map(float, box[:4])
    return (left + right) / 2, (top + bottom) / 2


def main():
    tables, lobby, lab = sys.argv[1:4]
    skins = os.path.abspath(sys.argv[4])
    work = tempfile.mkdtemp(prefix="match-wire-")
    secrets, program, env = platform_fixture(work)
    env["SDL_VIDEODRIVER"] = "dummy"
    for part in ("skins", "fonts", "Share"):
        os.symlink(os.path.join(skins, part), os.path.join(program, part))
    with open(os.path.join(program, "frame-lab.ini"), "w") as f:
        f.write("[Test]\nIsMatch=1\n")
    shots = os.path.join(work, "shots")
    os.makedirs(shots)
    shot = lambda name: os.path.join(shots, name + ".png")  # noqa: E731

    # The table button sits well inside the table, away from where the
    # result dialog comes (the middle, three fifths down).
    lab_script = "\n".join([
        "shot %s" % shot("signup"),
        "tablebutton 200 150",
        "move 200 150", "down", "up",
        "press signup",
        "await event SubSystem 80000083",
        "await sound snd_dang",
        "shot %s" % shot("login"),
        "wait 1000",
        "shot %s" % shot("second"),
        # A pointer click on a match button after the first reaches no
        # command (the press does): the buttons' commands are sent instead.
        "send GameFrame 80000040",
        "await sound snd_dang",
        "shot %s" % shot("cancelled"),
        "wait 5000",
        "send GameFrame 80000039",
        "await event SubSystem 80000083",
        "call MainGame QueryAllowance 6",
        "await sound Snd_GameStart",
        "wait 5000",
        "call MainGame QueryAllowance 6",
        "await event MainGame 80000002",
        "shot %s" % shot("round"),
        "call MainGame QueryAllowance 6",
        "await event SubSystem 80000026",
        "wait 200",
        "shot %s" % shot("result"),
        "move 200 150", "down", "up",
        "press award",
        "wait 50",
        "press close",
        "wait 100",
    ]) + "\n"
    lobby_script = "on 37144 10000\nsend 1 enter-match %d\non 2 60000\n" % USER
    paths = {}
    server_script = "reply %d 10 hex:%s\n" % (STEP_REQUEST, "00" * 124)
    for name, text in (("lobby.script", lobby_script), ("client.lab", lab_script), ("server.tss", server_script)):
        paths[name] = os.path.join(work, name)
        with open(paths[name], "w") as f:
            f.write(text)
    record = os.path.join(work, "srv.log")
    server = subprocess.Popen([tables, "--secrets", secrets, "--match", str(SECONDS_TO_START),
                               "--match-steps-after", str(STEP_REQUEST), "--script", paths["server.tss"], "--record", record],
                              stdout=subprocess.PIPE, stderr=subprocess.STDOUT, env=env, start_new_session=True)
    client = None
    try:
        first = server.stdout.readline().decode()
        port = re.search(r"listening 127\.0\.0\.1:(\d+)", first)
        if not port:
            check(False, "the table server listens", first)
            finish("")
        cmdline = "7|127.0.0.1|%d|%%H|0|%d|%d|%d|0|0|测试|%s" % (ROOM, USER, TABLE, CHAIR, port.group(1))
        client = subprocess.Popen([lobby, "--secrets", secrets, "--cmdline", cmdline, "--script",
                                   paths["lobby.script"], "--", lab, "frame", "--program-dir", program,
                                   "--script", paths["client.lab"], "--trace"],
                                  stdout=subprocess.PIPE, stderr=subprocess.STDOUT, env=env, start_new_session=True)
        text = client.communicate(timeout=150)[0].decode("utf-8", "replace")
        server.wait(timeout=10)
    finally:
        for proc in (client, server):
            if proc is not None and proc.poll() is None:
                os.killpg(proc.pid, signal.SIGKILL)
                proc.wait()
    lines = [re.sub(r"^\s*\d+ ", "", l) for l in text.splitlines()]
    out = "\n".join(lines)
    records = server_lines(record)
    wire = "\n".join(" ".join(r[:4]) for r in records)
    sent = lambda request: [r for r in records if r[1] == str(request)]  # noqa: E731
    ids = [r[1] for r in records if r[1] not in ("greeting", "201001")]
    dumps = {name: objects(shot(name) + ".objects") for name in
             ("signup", "login", "second", "cancelled", "round", "result")}
    main_game = [int(v) for v in dumps["login"].get("MainGame", ["0"] * 4)]
    l, t, r, b = main_game
    w, h = r - l, b - t

    # 1. Not signed up, the sign-up; its confirmation enters again and logs
    # in with the countdown and the welcome line.
    check(ids[:3] == ["201220", "201231", "201220"], "the entry, the sign-up, the entry again", wire)
    signup = sent(201231)
    check(len(signup) == 2 and signup[0][3] == "56" and
          [word(signup[0], o) for o in (0, 4, 8)] == [USER, 7, ROOM],
          "201231 of 56 bytes: uid, game id, room id", wire)
    check("MatchButton signup" in dumps["signup"] and "MatchText fee" not in dumps["signup"],
          "not signed up: the sign-up button, no fee before any login", str(dumps["signup"]))
    # The login's lines come in whichever step the server's answer meets.
    trace = [l.strip() for l in lines]
    cleared = trace.index("event SubSystem 80000083 0 0") if "event SubSystem 80000083 0 0" in trace else len(trace)
    welcome = [i for i, l in enumerate(trace) if l.startswith("chat ") and "欢迎加入比赛" in l]
    check(welcome and welcome[0] > cleared and "<c=16711680>70段位分" in out and "<z=bit_Duan,5><m=zxf加油>" in out,
          "the chat cleared, then the welcome with the 70 points still needed and the badge of rank 5", out)
    check(dumps["login"].get("MatchText countdown", [])[5:] == glyph_frames("比赛倒计时:1天1小时1分0秒", COUNTDOWN_GLYPHS),
          "the countdown at once, in its glyph frames", str(dumps["login"]))
    check(dumps["second"].get("MatchText countdown", [])[5:] ==
          glyph_frames("比赛倒计时:1天1小时0分59秒", COUNTDOWN_GLYPHS), "one step of the countdown in 1000 ms",
          str(dumps["second"]))
    give_up = [float(v) for v in dumps["login"].get("MatchButton giveup", ["0"] * 4)[:4]]
    check(give_up[0] == l and give_up[3] == b, "the give-up button at the table's bottom left", str(give_up))

    # 2. The give-up; the next entry is told the sign-up was cancelled: the
    # sign-up button and its fee come back and the client stays.
    giveup = sent(201232)
    check(len(giveup) == 1 and giveup[0][3] == "56" and word(giveup[0], 0) == USER, "201232 of 56 bytes", wire)
    check(ids[3:6] == ["201232", "201220", "201231"], "the give-up, the entry again, the second sign-up", wire)
    fee = dumps["cancelled"].get("MatchText fee", [])
    button = dumps["cancelled"].get("MatchButton signup", [])
    check(fee[5:] == glyph_frames("报名费500两", FEE_GLYPHS), "self-cancelled: the fee text of kind 1",
          str(dumps["cancelled"]))
    if fee and button:
        fx, fy = centre(fee)
        bx, by = centre(button)
        check(fx == float(button[2]) + (float(fee[2]) - float(fee[0])) / 2 + 10 and fy == by,
              "the fee centred 10 px right of the sign-up button", "%s / %s" % (fee, button))

    # 3. The start: the raise, 80000025 to the side panel and the sound; the
    # query (32 bytes) once the begin sequence is over; the round banner and
    # the tables still playing.
    # A notification's lines come in the step that asked for it or in the
    # await after it, as the server's answer meets the client's turns.
    begin = step_trace(lines, "call MainGame QueryAllowance 6", 1) + step_trace(lines, "await sound Snd_GameStart")
    check("window raise 1" in begin and "event SubSystem 80000025 0 0" in begin and "sound Snd_GameStart" in begin,
          "the start raises the window, tells the side panel and plays its sound", out)
    check("event GameFrame 80000006 0 0" in step_trace(lines, "wait 5000", 2), "the begin sequence ends in the query", out)
    query = sent(201221)
    check(len(query) == 1 and query[0][3] == "32" and word(query[0], 0) == USER and word(query[0], 8) == ROOM,
          "201221 of 32 bytes: uid, room id", wire)
    check(dumps["round"].get("MatchText round", [])[5:] == glyph_frames("定局淘汰第1轮", ROUND_GLYPHS),
          "the round banner", str(dumps["round"]))
    check(dumps["round"].get("MatchText tablesLeft", [])[5:] ==
          glyph_frames(" 还有3桌游戏中，前2名晋级", TABLES_GLYPHS), "the tables still playing, the space a gap",
          str(dumps["round"]))

    # 4. The end and the result through the queue: the match-over record is
    # handled before the result's; the dialog over the dimmer.
    end = (step_trace(lines, "call MainGame QueryAllowance 6", 3) + step_trace(lines, "await event SubSystem 80000026") +
           step_trace(lines, "wait 200"))
    over = [i for i, l in enumerate(end) if l.startswith("event GameFrame 80000027 ")]
    result = [i for i, l in enumerate(end) if l.startswith("event GameFrame 80000029 ")]
    check(len(over) == 1 and len(result) == 1 and over[0] < result[0] and "sound Snd_GameWin" in end,
          "the end (with its sound), then the result, one record at a time", "\n".join(end))
    dialog = dumps["result"].get("MatchResultDlg", [])
    dimmer = dumps["result"].get("MatchDimmer", [])
    if dialog:
        check(centre(dialog) == (l + w // 2, t + 3 * h // 5) and dialog[5] == "60000",
              "the dialog at (l + w/2, t + 3h/5), z 60000", str(dialog))
    check(dimmer[:4] == [str(int(v)) if v == int(v) else str(v) for v in (l, t + 0.5, r, b + 0.5)] and
          dimmer[5] == "50000" and dimmer[7] == "0.7", "the dimmer over the table, z 50000, opacity 0.7", str(dimmer))
    close = dumps["result"].get("MatchButton close", [])
    if dialog and close:
        check(centre(close) == (float(dialog[2]) - 20, float(dialog[1]) + 20), "the close button at (right - 20, top + 20)",
              str(close))
    check("MatchButton award" in dumps["result"] and "MatchButton exchange" not in dumps["result"],
          "award 7: the award button, no exchange", str(dumps["result"]))

    # The table button answers a click before the result, none under the dimmer.
    check("event MainGame 81000003 0 0" in step_trace(lines, "up", 1), "a click reaches the table button", out)
    check(step_trace(lines, "up", 2) == [], "a click under the dimmer reaches nothing", out)
    check(any(l.endswith("kind 1 text &act=lj&awardid=7") for l in lines), "the award page to the lobby", out)
    # The button's command comes in the turns after the release.
    closing = step_trace(lines, "press close") + step_trace(lines, "wait 100")
    check("event GameFrame 80000091 0 0" in closing and "close handler" in closing,
          "the dialog's close posts the window's close", out)
    check(len([l for l in lines if re.match(r"copy-data 2 bytes 188 ", l)]) == 1 and
          "client ended, status 0" in lines, "one leave notice, exit status 0", out)


    # The sprite-font texts' pixels, each cut from its dump by its box, equal
    # their goldens (viewed once when made). MATCH_WRITE_GOLDENS=1 writes them.
    for text, name in GLYPH_TEXTS:
        box = dumps[name].get("MatchText " + text, [])
        if len(box) < 4:
            check(False, "the %s text is in the %s dump" % (text, name), str(dumps[name]))
            continue
        cut = os.path.join(shots, "text-%s.png" % text)
        crop(shot(name), [int(float(v)) for v in box[:4]], cut)
        golden = os.path.join(GOLDENS, "match-text-%s.png" % text)
        if os.environ.get("MATCH_WRITE_GOLDENS") == "1":
            shutil.copyfile(cut, golden)
        diff = subprocess.run(["compare", "-metric", "AE", cut, golden, "null:"], capture_output=True, text=True)
        check(diff.stderr.strip() == "0", "the %s text's pixels equal its golden" % text,
              "%s against %s: %s" % (cut, golden, diff.stderr.strip()))

    finish("the match from the sign-up to the result dialog's close")


if __name__ == "__main__":
    main()
