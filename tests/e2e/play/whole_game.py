#!/usr/bin/env python3
"""A whole game clicked through in the real client under an Xvfb screen:
tools/tableserver (three bots, seeded, --dump-record: a record per status,
play and trick), tools/lobby and the client at chair 2 in a window, the
client's snapshots held (TRVK_SNAPSHOT, TRVK_SNAPSHOT_HOLD) while the test
looks. xdotool clicks where the scene dump puts things: btn_StartGame when
waiting, the first enabled suit button of the deal's call box, at each own
turn the last own card (leading) or btnRemind (following) and then btnThrow,
and 结果框确定 on the result, then btn_StartGame again; game 2's deal ends
the run. Besides the view's own snapshots the hooks picture every own turn
("turn"), the first enabled call button ("call") and the start button
shown after the result box ("start").

The record a snapshot is checked against is the one of the client's moment,
not the newest: the server runs ahead of a client that is still showing
plays. The records come in order, and the test walks them with the client:
  - waiting: the next record of a waiting table; no card in any hand;
  - deal and call: the deal's record; each dealt sprite n is chair n % 4's,
    and the own ones carry the codes the record deals the chair;
  - trick play: the next record whose hands hold as many cards as the
    client's (each play takes cards, so one record fits): the own hand's
    codes, each chair's count and the banker mark; at the own turns also the
    rows in front of the seats (the trick's cards), the clock at the turn
    chair showing the turn's seconds (the clock word of the play that handed
    the turn over, in the server's trace, or the trick play's first wait)
    less the ticks it has shown since, and the open trick's points;
    throughout the score bar's cards and total against the point cards the
    record's chair blocks give the two chairs against the banker's side.
At waiting, deal, play, the first own turn, the first and last trick and the
result the window's part of `import -window root` equals the client's own
frame (`compare -metric AE` prints 0). At the result the box stands centred
at (L + W/2, T + H/2 - 25) and its rows and summary, the chat's lines and the
sound equal those computed from the 1424 bytes the server sent
(result_box_check.py's own rules, the names from the boards), the own row
stands in 0xD2F8 at weight 600, the countdown stands by btn_StartGame, and
结果框确定 closes the box. Every own turn is
played by the client: its plays are the server's accepted 222070s, one a turn.

With --forced-play (second run) the first own lead is a mixed throw of one
suit that another hand beats: the trace shows 222070 refused with 222075,
then the forced cards' 222070 accepted about 1000 ms later, and the chat has
" <z=vm系统通知> <c=255>甩牌失败 出小<>\\r\\n". That run's room is a silver
room (--silver-room at the server, room option 0x4 at the lobby) and it
plays on to the result, whose box rows show the silver changes while the
chat and the sound keep the score changes.

    whole_game.py SOURCE_DIR BUILD_DIR     (DISPLAY set, e.g. by xvfb-run;
                                            KEEP=1 keeps the work folders)
"""
import glob
import json
import os
import re
import runpy
import shutil
import signal
import struct
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "exit"))
from exit_flow import Lines, fixture  # noqa: E402

CHAIR, USER, ROOM, TABLE = 2, 2001, 3, 5
# The deal lasts the call wait: long enough for the client's call, short
# enough for the run; a client banker's bury goes by at once.
SERVER_WAITS = ("[EntrustWait]\n-1=1\n[BottomWait]\n-1=1\n[CallWait]\n-1=6\n[AuctionWait]\n-1=3\n"
                "[FirstThrowTime]\n-1=24\n[OtherThrowTime]\n-1=20\n")
PLAYERS = "player %d %d %s" % (USER, CHAIR, " ".join("player %d %d" % (1000 + c, c) for c in range(4) if c != CHAIR))
SILVER_ROOM_OPTION = 0x4
PHASE = r"^phase (\d+) (\S+)$"
RUN_SECONDS = 400  # both runs, under ctest's TIMEOUT
FORCED_SEED = 3
PLAYING, CALLING = 0x100, 0x20
RESULT_ID = 211080
FORCED_TEXT = " <z=vm系统通知> <c=255>甩牌失败 出小<>\\r\\n"
failures = []


def check(ok, what, detail=""):
    if not ok:
        failures.append(what)
        print("FAIL: %s%s" % (what, ("\n" + detail) if detail else ""), flush=True)
    return ok


def fields(line):
    return dict(re.findall(r"(\w+)=(\S*)", line.split(" name=")[0].split(" text=")[0]))


def read_dump(path):
    dump = {"cards": [], "boards": {}, "buttons": {}, "objects": {}, "digits": {}, "texts": [], "window": None,
            "table": {}, "chat": "", "sounds": [], "scorebar": None, "looks": []}
    for line in open(path, encoding="gb18030"):
        line = line.rstrip("\n")
        kind = line.split(" ", 1)[0]
        if kind == "card":
            dump["cards"].append(fields(line))
        elif kind == "board":
            f = fields(line)
            f["name"] = line.split(" name=", 1)[1] if " name=" in line else ""
            dump["boards"][int(f["seat"])] = f
        elif kind in ("button", "object", "digits"):
            dump[kind + "s" if kind != "digits" else "digits"][line.split()[1]] = fields(line)
        elif kind == "resulttext":
            f = fields(line)
            dump["texts"].append((int(f["x"]), int(f["y"]), line.split(" text=", 1)[1]))
            dump["looks"].append((int(f["y"]), int(f["colour"]), int(f["weight"])))
        elif kind == "window":
            dump["window"] = {k: int(v) for k, v in fields(line).items()}
        elif kind == "table":
            dump["table"] = fields(line)
        elif kind == "chat":
            dump["chat"] = line[5:]
        elif kind == "sound":
            dump["sounds"].append(line[6:])
        elif kind == "scorebar":
            f = fields(line)
            dump["scorebar"] = (int(f["total"]), sorted(int(c) for c in f["cards"].split(",") if c))
    return dump


def points(code):
    value = code % 13 + 1 if 0 <= code <= 207 else 0
    return 5 if value == 4 else 10 if value in (9, 12) else 0


def sprites(dump, state, owner=None):
    return [c for c in dump["cards"] if c["set"] == "card" and c["state"] == str(state)
            and (owner is None or c["owner"] == str(owner))]


def record_cards(record, state, owner):
    return [c for c in record["chairs"][CHAIR]["cards"] if c[1] == state and c[2] == owner]


def held(record):
    return sum(len(record_cards(record, 1, chair)) for chair in range(4))


def screen_matches(work, dump, frame_png, label):
    """The window's region of the screen against the client's own frame."""
    w = dump["window"]
    if not check(w is not None, label + ": the dump has the window"):
        return
    shot, crop = os.path.join(work, "screen.png"), os.path.join(work, "window.png")
    subprocess.run(["import", "-window", "root", shot], check=True, timeout=30)
    geometry = "%dx%d+%d+%d" % (w["right"] - w["left"], w["bottom"] - w["top"], w["left"], w["top"])
    subprocess.run(["convert", shot, "-crop", geometry, "+repage", crop], check=True, timeout=30)
    out = subprocess.run(["compare", "-metric", "AE", "-alpha", "off", crop, frame_png, "null:"],
                         capture_output=True, timeout=60)
    check(out.stderr.decode().strip() == "0", label + ": the screen differs from the frame by " + out.stderr.decode())


class Records:
    """The server's dumps in order; `cursor` is the client's last moment."""

    def __init__(self, folder):
        self.folder, self.names, self.loaded, self.cursor = folder, [], {}, 0

    def refresh(self):
        self.names = sorted(glob.glob(os.path.join(self.folder, "*.json")))

    def get(self, i):
        if i not in self.loaded:
            with open(self.names[i]) as f:
                self.loaded[i] = json.load(f)
        return self.loaded[i]

    def first_where(self, wanted):
        """The first record of all that fits; the cursor stays."""
        self.refresh()
        return next((self.get(i) for i in range(len(self.names)) if wanted(self.get(i))), None)

    def next_where(self, wanted):
        """The first record from the cursor on that fits; the cursor moves there."""
        self.refresh()
        for i in range(self.cursor, len(self.names)):
            record = self.get(i)
            if wanted(record):
                self.cursor = i
                return record
        return None


def nearest_board(dump, x, y):
    boards = [b for b in dump["boards"].values() if b.get("x") is not None]
    return min(boards, key=lambda b: (int(b["x"]) - x) ** 2 + (int(b["y"]) - y) ** 2) if boards else None


def check_deal(dump, record, label):
    """What a deal under way shows: sprite n dealt to chair n % 4, the own
    ones with the chair's dealt codes."""
    dealt = {int(c["n"]): c for c in dump["cards"] if c["set"] == "card" and c["state"] == "1"}
    wrong = ["%d: owner %s" % (n, c["owner"]) for n, c in dealt.items() if int(c["owner"]) != n % 4]
    check(not wrong, label + ": each dealt sprite n at chair n % 4", "\n".join(wrong[:8]))
    own = sorted(int(c["code"]) for n, c in dealt.items() if n % 4 == CHAIR)
    hand = sorted(c[0] for c in record_cards(record, 1, CHAIR))
    check(len(hand) == 54 and all(own.count(x) <= hand.count(x) for x in own),
          label + ": the own dealt cards are the chair's", "%s of %s" % (own, hand))


def turn_wait(trace, start_held, held_now, first_wait):
    """The seconds the turn's clock was set to: the clock word of the play
    that handed the client its turn (the plays' counts tell which), or the
    trick play's first wait when no play came before it."""
    lines = open(trace, encoding="ascii", errors="replace").read().splitlines()
    end = next((i for i, l in enumerate(lines) if l.startswith("S>C %d " % RESULT_ID)), len(lines))
    plays = [fields(l) for l in lines[:end] if l.startswith("S>C 222170 ")]
    played, left = 0, start_held - held_now
    for play in plays:
        if played == left:
            break
        played += int(play["n"])
        if played == left:
            return int(play["clock"]) if int(play["next"]) == CHAIR else None
    return first_wait if left == 0 else None


def check_play(dump, record, label, turn, wait=None):
    """The client's table against the record of its moment of trick play."""
    own = record["chairs"][CHAIR]
    shown = sorted(int(c["code"]) for c in sprites(dump, 1, CHAIR))
    hand = sorted(c[0] for c in record_cards(record, 1, CHAIR))
    check(shown == hand, label + ": the own hand", "%s against %s" % (shown, hand))
    # Left to right in the rules' display-key order, highest first.
    keys = dict(map(tuple, own["displayKeys"]))
    by_place = [int(c["code"]) for c in sorted(sprites(dump, 1, CHAIR), key=lambda c: int(c["index"]))]
    placed = [keys.get(code) for code in by_place]
    check(None not in placed and placed == sorted(placed, reverse=True), label + ": the own hand in display-key order",
          "%s as keys %s" % (by_place, placed))
    for chair in range(4):
        n, want = len(sprites(dump, 1, chair)), len(record_cards(record, 1, chair))
        check(n == want, label + ": chair %d holds %d, record %d" % (chair, n, want))
    for seat, board in dump["boards"].items():
        if board.get("chair") not in (None, "-1"):
            check((board["banker"] == "1") == (int(board["chair"]) == own["banker"]),
                  label + ": banker mark at seat %d (banker %d)" % (seat, own["banker"]), str(board))
    if turn:
        for chair in range(4):
            rows = sorted(int(c["code"]) for c in sprites(dump, 2, chair))
            want = sorted(c[0] for c in record_cards(record, 2, chair))
            check(rows == want, label + ": chair %d's row" % chair, "%s against %s" % (rows, want))
        # The open trick's points so far, shown while there are any.
        score = dump["digits"].get("digit_turnScore", {})
        shown_points = int(score.get("value", -1)) if score.get("shown") == "1" else 0
        check(shown_points == own["trickPoints"], label + ": the trick's points",
              "%s against %d" % (score, own["trickPoints"]))
        clock = dump["digits"].get("digit_Clock", {})
        near = nearest_board(dump, int(clock.get("x", -1000)), int(clock.get("y", -1000)))
        check(clock.get("shown") == "1" and near is not None and int(near["chair"]) == own["turnChair"],
              label + ": the clock at the turn chair %d" % own["turnChair"], "%s near %s" % (clock, near))
        # The clock counts down from the turn's seconds once a tick while it
        # shows, and stops at 0.
        ticks = int(clock.get("ticks", -1))
        check(wait is not None and ticks >= 0 and int(clock.get("value", -1)) == max(0, wait - ticks),
              label + ": the clock shows the turn's %s seconds less %d ticks" % (wait, ticks), str(clock))
    if dump["scorebar"] is not None:
        # The bar holds what the side against the banker caught: the chair
        # blocks of the two chairs that are not the banker's partners. The
        # record's list of cards caught by chairs other than the banker is
        # every such chair's catch, the partner's too, so it is the bar's
        # cards only while the partner has caught none.
        total, cards = dump["scorebar"]
        banker = own["banker"]
        want = sorted(c for chair in range(4) if chair % 2 != banker % 2
                      for c in own["chairBlocks"][chair]["pointCards"])
        not_banker = sorted(c for chair in range(4) if chair != banker for c in own["chairBlocks"][chair]["pointCards"])
        check(sorted(own["caughtPointCards"]) == not_banker, label + ": the record's list of non-banker catches",
              "%s against %s" % (sorted(own["caughtPointCards"]), not_banker))
        check(cards == want and total == sum(points(c) for c in want),
              label + ": the score bar's cards and total", "%s %s against %s" % (total, cards, want))
    else:
        check(False, label + ": the dump has the score bar")


def check_result(dump, body, label, summary, silver):
    """The box, its texts, the chat and the sound against the 1424 bytes."""
    table, box = dump["table"], dump["objects"].get("ResultBox", {})
    left, top, width, height = (int(table[k]) for k in ("left", "top", "width", "height"))
    check(box.get("shown") == "1" and (int(box["x"]), int(box["y"])) == (left + width // 2, top + height // 2 - 25),
          label + ": the box centred at (L + W/2, T + H/2 - 25)", "%s in %s" % (box, table))
    names = {int(b["chair"]): b["name"] for b in dump["boards"].values() if b.get("chair") not in (None, "-1")}
    summary["name_of"].__globals__["name_of"] = lambda chair: names.get(chair, "")
    want, chat, sound = summary["expected_view"](body, silver)
    if silver:
        # Else a box showing the score changes would pass.
        w = struct.unpack_from("<%di" % (len(body) // 4), body)
        check(w[48:52] != w[40:44], label + ": the silver changes differ from the score changes", str(w[40:52]))
    check(dump["texts"] == want, label + ": the box's rows and summary", "%s\nwant %s" % (dump["texts"], want))
    # The own row (name and change) stands out: 0xD2F8 at weight 600.
    own_y = 87 + 40 * CHAIR
    marked = sorted((y, colour, weight) for y, colour, weight in dump["looks"] if (colour, weight) == (0xD2F8, 600))
    check(marked == [(own_y, 0xD2F8, 600)] * 2, label + ": the own row in 0xD2F8 at weight 600", str(dump["looks"]))
    # The dump writes "\r" and "\n" as two characters each.
    escaped = chat.replace("\r", "\\r").replace("\n", "\\n")
    check(escaped in dump["chat"], label + ": the chat's result lines", "%r\nnot in %r" % (escaped, dump["chat"]))
    check(sound is None or sound in " ".join(dump["sounds"]), label + ": the sound " + str(sound), str(dump["sounds"]))


def result_body(capture, n):
    """The n-th 211080 body the client's chair received."""
    data = open(capture, "rb").read() if os.path.exists(capture) else b""
    i, seen = 0, 0
    while i + 8 <= len(data):
        mid, length = struct.unpack_from("<II", data, i)
        if mid == RESULT_ID:
            if seen == n:
                return data[i + 8:i + 8 + length]
            seen += 1
        i += 8 + length
    return None


def click(x, y):
    # The pointer moves first and is seen there (the window takes a press
    # only once the pointer is in it); --sync waits for a motion event, which
    # never comes when the pointer already stands there.
    at = subprocess.run(["xdotool", "getmouselocation", "--shell"], capture_output=True, text=True, timeout=10)
    here = dict(l.split("=", 1) for l in at.stdout.split() if "=" in l)
    if (here.get("X"), here.get("Y")) != (str(x), str(y)):
        subprocess.run(["xdotool", "mousemove", "--sync", str(x), str(y)], check=True, timeout=10)
    # A hand's gap between the move and the press, as the client's own
    # script leaves one: the window takes the move in one turn, the press in
    # a later one.
    subprocess.run(["xdotool", "sleep", "0.03", "click", "1"], check=True, timeout=10)


def click_at(dump, f):
    w = dump["window"] or {"left": 0, "top": 0}
    click(w["left"] + int(f["x"]), w["top"] + int(f["y"]))


def mixed_lead(dump, record):
    """The own cards of one plain suit, of two ranks or more, that another
    hand beats: the suit's whole holding, so that the own rest beats none."""
    own = record["chairs"][CHAIR]
    rank, trump = own["trumpRank"], own["trumpSuit"]
    others = [c[0] for chair in range(4) if chair != CHAIR
              for c in record["chairs"][chair]["cards"] if c[1] == 1 and c[2] == chair]

    def plain(code, suit):
        return code < 208 and code // 52 == suit and code % 13 + 1 != rank

    for suit in range(4):
        if suit == trump:
            continue
        mine = [c for c in sprites(dump, 1, CHAIR) if plain(int(c["code"]), suit)]
        values = sorted({int(c["code"]) % 13 for c in mine})
        if len(mine) >= 2 and len(values) >= 2 and len(mine) <= 6 and \
                any(plain(o, suit) and o % 13 > values[0] for o in others):
            return mine
    return None


def run(source, build, name, seed, extra, forced, silver=False):
    work = tempfile.mkdtemp(prefix="trvk-whole-%s." % name.replace(" ", "-"))
    secrets, env = fixture(work)
    env.pop("SDL_VIDEODRIVER", None)  # a real window on the Xvfb screen
    server_dir, snap, dumps = (os.path.join(work, n) for n in ("server", "snap", "dumps"))
    for d in (server_dir, snap, dumps):
        os.makedirs(d)
    server_bin = os.path.join(server_dir, "tableserver")
    shutil.copy(os.path.join(build, "tools/tableserver/tableserver"), server_bin)
    with open(os.path.join(server_dir, "TrVkSvr.ini"), "w") as f:
        f.write(SERVER_WAITS)
    trace, capture = os.path.join(work, "trace.txt"), os.path.join(work, "client.cap")
    server = subprocess.Popen([server_bin, "--secrets", secrets, "--game", "trvk", "--bots", "3", "--seed", str(seed),
                               "--bot-delay", "0", "--port", "0", "--room", str(ROOM), "--table", str(TABLE),
                               "--chair", str(CHAIR), "--trace", trace, "--capture", capture, "--dump-record", dumps,
                               "--record", os.path.join(work, "received.txt")]
                              + extra + (["--silver-room"] if silver else []), stdout=subprocess.PIPE, stderr=subprocess.STDOUT, env=env,
                              start_new_session=True)
    lobby = None
    server_out = Lines(server)
    try:
        match = server_out.until(r"^listening 127\.0\.0\.1:(\d+)$")
        if not check(match is not None, name + ": the table server listens", "\n".join(server_out.lines)):
            return
        with open(os.path.join(work, "lobby.script"), "w") as f:
            room = "room-options %d " % SILVER_ROOM_OPTION if silver else ""
            f.write("on 37125 30000\nsend 1 enter %s%s\n" % (room, PLAYERS))
        hold = os.path.join(work, "hold")
        os.mkfifo(hold)
        lobby = subprocess.Popen([build + "/tools/lobby/lobby", "--secrets", secrets, "--client-seconds", "0",
                                  "--gid", "7", "--server", "127.0.0.1", "--port", match.group(1), "--room",
                                  str(ROOM), "--uid", str(USER), "--table", str(TABLE), "--chair", str(CHAIR),
                                  "--title", "玩家", "--script", os.path.join(work, "lobby.script"), "--",
                                  build + "/game/trvk"],
                                 stdout=subprocess.PIPE, stderr=subprocess.STDOUT, start_new_session=True,
                                 env=dict(env, TRVK_SNAPSHOT=snap, TRVK_SNAPSHOT_HOLD=hold))
        play(source, name, Lines(lobby), snap, hold, Records(dumps), capture, trace, work, forced, silver)
    except OutOfTime as e:
        check(False, name + ": the run ran out of time (%s)" % e, "\n".join(server_out.lines[-20:]))
    finally:
        for proc in (lobby, server):
            if proc is not None and proc.poll() is None:
                os.killpg(proc.pid, signal.SIGKILL)
            if proc is not None:
                proc.wait()
        if failures or os.environ.get("KEEP"):
            print("kept", work)
        else:
            shutil.rmtree(work, ignore_errors=True)


def play(source, name, out, snap, hold, records, capture, trace, work, forced, silver):
    summary = runpy.run_path(os.path.join(source, "tests/game/result_box_check.py"))
    games, turns, tricks, results, closed_box = 0, 0, 0, 0, None
    pictured = set()
    tried_mixed, mixed_at = not forced, None
    while True:
        match = out.until(PHASE, seconds=120)
        if not check(match is not None, name + ": the client goes on", "\n".join(out.lines[-30:])):
            return
        number, phase = match.groups()
        label = "%s: snapshot %s %s of game %d" % (name, number, phase, max(games, 1))
        dump = read_dump(os.path.join(snap, "%s-%s.txt" % (number, phase)))
        lead_cards, record = None, None
        starting = dump["buttons"].get("btn_StartGame", {}).get("shown") == "1"
        if phase in ("waiting", "start") and starting:
            # (The bots' ready marks come while the last trick is still shown:
            # that "waiting" is no moment of the table's.)
            if closed_box is not None:
                check(dump["objects"].get("ResultBox", {}).get("shown") != "1", label + ": 结果框确定 closed the box")
                closed_box = None
            record = records.next_where(lambda r: r["status"] & (PLAYING | CALLING) == 0)
            check(record is not None and held(record) == 0 and not sprites(dump, 1),
                  label + ": a waiting table, no card in any hand")
        elif phase in ("deal", "call"):
            if phase == "deal":
                games += 1
                tricks = 0
            record = records.next_where(lambda r: r["status"] & CALLING != 0)
            if check(record is not None, label + ": the deal's record"):
                check_deal(dump, record, label)
        elif phase in ("play", "own-turn", "turn", "trick", "result"):
            n = len(sprites(dump, 1))
            record = records.next_where(lambda r: r["status"] & PLAYING != 0 and held(r) == n)
            if check(record is not None, label + ": a record of trick play with %d cards in the hands" % n):
                wait = None
                if phase in ("own-turn", "turn"):
                    start = records.first_where(lambda r: r["status"] & PLAYING != 0)
                    wait = turn_wait(trace, held(start), n, start["chairs"][CHAIR]["firstPlayWait"])
                check_play(dump, record, label, phase in ("own-turn", "turn"), wait)
                own = record["chairs"][CHAIR]
                if phase == "trick":
                    tricks += 1
                if phase in ("own-turn", "turn"):
                    if own["playsInTrick"] == 0 and not tried_mixed:
                        lead_cards = mixed_lead(dump, record)
                        tried_mixed = lead_cards is not None
            if phase == "result":
                body = result_body(capture, results)
                if check(body is not None, label + ": the result the server sent"):
                    check_result(dump, body, label, summary, silver)
                results += 1
                # The next game's countdown stands by the start button.
                countdown, start = dump["objects"].get("digit_yellow", {}), dump["buttons"].get("btn_StartGame", {})
                check(countdown.get("shown") == "1" and 0 < int(countdown["value"]) <= 30 and
                      countdown["y"] == start.get("y") and int(countdown["x"]) > int(start["x"]),
                      label + ": the countdown by btn_StartGame", "%s, %s" % (countdown, start))
        moment = phase if phase != "trick" else "first trick" if tricks == 1 else \
            "last trick" if not sprites(dump, 1) else None
        if games <= 1 and moment in ("waiting", "deal", "play", "own-turn", "first trick", "last trick", "result") \
                and moment not in pictured:
            pictured.add(moment)
            screen_matches(work, dump, os.path.join(snap, "%s-%s.png" % (number, phase)), label)
        with open(hold, "w") as f:
            f.write("go\n")
        if games == 2 and phase == "deal":
            break  # the next start plays game 2
        if forced and phase == "result":
            break  # the refused lead, its forced cards and the game's end
        act(dump, phase, record, lead_cards)
        if phase in ("own-turn", "turn") and record is not None:
            turns += 1
        if lead_cards:
            mixed_at = int(number)
        if phase == "result":
            closed_box = True
    if forced:
        check(mixed_at is not None, name + ": a mixed lead was tried")
        check(any(FORCED_TEXT in text for text in dump_texts(snap)), name + ": the chat says 甩牌失败 出小")
        check(results == 1, name + ": the game's result")
    else:
        check(results == 1 and games == 2, name + ": one result, then game 2's deal")
    judge_trace(name, trace, os.path.join(work, "received.txt"), turns, forced)


def dump_texts(snap):
    return [open(name, encoding="gb18030").read() for name in sorted(glob.glob(os.path.join(snap, "*.txt")))]


def act(dump, phase, record, lead_cards):
    """What a player clicks at this phase, from the dump's positions."""
    buttons = dump["buttons"]
    if phase in ("waiting", "start") and buttons.get("btn_StartGame", {}).get("shown") == "1":
        click_at(dump, buttons["btn_StartGame"])
    elif phase == "call":
        for suit in ("定主黑桃", "定主红桃", "定主草花", "定主方块"):
            if buttons.get(suit, {}).get("enabled") == "1" and buttons[suit].get("shown") == "1":
                click_at(dump, buttons[suit])
                break
    elif phase in ("own-turn", "turn") and record is not None:
        if lead_cards:
            # Each card by the strip the next card leaves uncovered.
            for card in lead_cards:
                click_at(dump, dict(card, x=int(card["x"]) - int(card["w"]) // 2 + 6))
        elif record["chairs"][CHAIR]["playsInTrick"] == 0:
            own = sprites(dump, 1, CHAIR)
            if own:
                click_at(dump, max(own, key=lambda c: int(c["index"])))
        else:
            click_at(dump, buttons["btnRemind"])
        click_at(dump, buttons["btnThrow"])
    elif phase == "result" and "结果框确定" in dump["objects"]:
        click_at(dump, dump["objects"]["结果框确定"])


def judge_trace(name, trace, record, turns, forced):
    """Every own turn the client played itself, each play taken (a refused
    mixed lead followed by its forced cards about a second later)."""
    lines = open(trace, encoding="ascii", errors="replace").read().splitlines()
    sent = [l for l in lines if l.startswith("C>S 222070 chair=%d " % CHAIR)]
    replies = [l for l in lines if l.startswith("S>C reply 222070 chair=%d " % CHAIR)]
    refused = [l for l in replies if " result=222075" in l]
    accepted = [l for l in replies if " result=10 " in l or l.endswith(" result=10")]
    # An own play that closes the last trick plays itself, with no turn.
    end = next((i for i, l in enumerate(lines) if l.startswith("S>C %d " % RESULT_ID)), len(lines))
    own_plays = [l for l in lines[:end] if l.startswith("S>C 222170 ") and " chair=%d " % CHAIR in l]
    automatic = 1 if own_plays and " closed=1 " in own_plays[-1] else 0
    check(len(accepted) == turns + automatic and len(sent) == len(accepted) + len(refused),
          name + ": %d own turns (+%d played by itself), %d plays sent, %d accepted, %d refused"
          % (turns, automatic, len(sent), len(accepted), len(refused)))
    check(len(refused) == (1 if forced else 0), name + ": %d refused plays" % len(refused), "\n".join(refused))
    if forced and refused:
        at = replies.index(refused[0])
        check(at + 1 < len(replies) and " result=10 " in replies[at + 1] + " ", name + ": the forced cards accepted",
              "\n".join(replies[at:at + 2]))
        # The server's record of what it received, on its steady clock (us).
        received = [int(l.split()[0]) for l in open(record) if l.split()[1:2] == ["222070"]]
        if check(len(received) == len(replies), name + ": the record holds the client's plays"):
            gap = (received[at + 1] - received[at]) // 1000 if at + 1 < len(received) else -1
            check(950 <= gap <= 1600, name + ": the forced cards about 1000 ms after the refusal", "%d ms" % gap)


class OutOfTime(Exception):
    pass


def out_of_time(signum, frame):
    raise OutOfTime("signal %d" % signum)


def main():
    source, build = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    # A client that goes quiet leaves the reads waiting: the run ends itself
    # before ctest's limit, and a stop from outside ends it the same way, each
    # killing the programs it started.
    signal.signal(signal.SIGALRM, out_of_time)
    signal.signal(signal.SIGTERM, out_of_time)
    signal.alarm(RUN_SECONDS)
    run(source, build, "seed 3", 3, [], False)
    run(source, build, "forced seed %d, silver room" % FORCED_SEED, FORCED_SEED, ["--forced-play"], True, silver=True)
    print("%d failures" % len(failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
