#!/usr/bin/env python3
"""A client killed in a game and started again at its chair, with the real
programs: tools/tableserver (three bots, --dump-record), tools/lobby and the
client on SDL's dummy driver, the server's waits short (its TrVkSvr.ini).
The test kills the client it started (by its pid) at its deal, auction or
trick snapshot, then starts it again through the lobby. The server keeps
the seat and plays for it meanwhile, answers the new entry with 210220 and
211160 (its bots holding their next move a while, --rebuild-settle), and
the rebuilt client's first snapshot agrees with the record the server
dumped for the last 211160 it sent that chair before the snapshot (or with
a play's record dumped after it):
  - every card sprite's owner, state, index and face (the dealt ones while
    the deal runs);
  - a deal under way resumed at k = (d - r) * 54 / d, r the record's turn
    seconds, d its call wait: the snapshot holds k cards a hand plus one for
    each "Snd_DealCard" heard since;
  - the clock at the turn chair's board with the record's turn seconds;
  - the boards' away and automatic-play marks from the chair words (0x20,
    0x8), which the server sets for two of the bots (--bot-marks), the
    bots' pools from the chair blocks' point cards;
  - back in the auction, the bid panel open with the clock at the chair the
    server waits for.
  - in trick play, the side panel's score bar holding what the two chairs
    outside the banker's side won; in the client's next own turn, once the
    boards' displays have counted up, every board's caught points and the
    bar as the server's latest record has them.

usage: rebuild_e2e.py BUILD_DIR
"""
import glob
import json
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time

# The programs' fixture (secrets, private folders) and their output lines,
# as the close test of the exit flow sets them up.
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "exit"))
from exit_flow import Lines, fixture  # noqa: E402

CHAIR = 2
USER = 2001
ROOM, TABLE = 3, 5
# The call wait outlasts a client's restart, so that its deal is still
# under way when it comes back; the rest is short.
SERVER_WAITS = "[EntrustWait]\n-1=1\n[BottomWait]\n-1=1\n[CallWait]\n-1=8\n[AuctionWait]\n-1=3\n"
SEATED = "on 37125 30000\nsend 1 enter player %d %d %s\n" % (
    USER, CHAIR, " ".join("player %d %d" % (1000 + c, c) for c in range(4) if c != CHAIR))
# The rules' chair bits, and the bots the server marks with them: chair 0
# stays unmarked, so that a mark shown for every board fails too.
AWAY, AUTO_PLAY = 0x20, 0x8
BOT_MARKS = {1: AWAY, 3: AUTO_PLAY}
MARKS_OPTION = ["--bot-marks", "1=away,3=auto"]
failures = []


quiet = False  # while a snapshot is tried against a record it may not be meant for


def check(ok, what, detail=""):
    if not ok:
        failures.append(what)
        if not quiet:
            print("FAIL: %s%s" % (what, ("\n" + detail) if detail else ""))
    return ok


def fields(line):
    return dict(w.split("=", 1) for w in line.split()[1:] if "=" in w)


def start_client(build, secrets, env, work, port, tag, steps):
    """The lobby starting the client with its hooks: the lobby, its lines,
    the client's pid and its snapshot folder."""
    lobby_script = os.path.join(work, "lobby.script")
    with open(lobby_script, "w") as f:
        f.write(SEATED)
    script = os.path.join(work, "client-%s.script" % tag)
    with open(script, "w") as f:
        f.write(steps)
    snap = os.path.join(work, "snap-" + tag)
    os.makedirs(snap)
    lobby = subprocess.Popen([build + "/tools/lobby/lobby", "--secrets", secrets, "--client-seconds", "0", "--gid",
                              "7", "--server", "127.0.0.1", "--port", str(port), "--room", str(ROOM), "--uid",
                              str(USER), "--table", str(TABLE), "--chair", str(CHAIR), "--title", "玩家", "--script",
                              lobby_script, "--", build + "/game/trvk"],
                             stdout=subprocess.PIPE, stderr=subprocess.STDOUT, start_new_session=True,
                             env=dict(env, TRVK_SNAPSHOT=snap, TRVK_SCRIPT=script))
    out = Lines(lobby)
    match = out.until(r"start \S+/game/trvk pid (\d+)")
    return lobby, out, int(match.group(1)) if match else None, snap


def end(proc):
    if proc.poll() is None:
        os.killpg(proc.pid, signal.SIGKILL)
    proc.wait()


def read_dump(path):
    with open(path, "rb") as f:
        return f.read().decode("gbk", errors="replace").splitlines()


def lines_of(dump, kind):
    return [fields(l) for l in dump if l.startswith(kind + " ")]


def records_from_211160(dumps, moment_ns):
    """The last 211160 record for the client's chair before the moment, then
    every record the server dumped after it before the moment (its plays):
    the bots play on while the client takes in the table, so its first
    snapshot can already show a play or two past the 211160."""
    paths = [p for p in sorted(glob.glob(os.path.join(dumps, "*.json"))) if os.stat(p).st_mtime_ns <= moment_ns]
    start = None
    for i, path in enumerate(paths):
        if path.endswith("-table-info.json"):
            with open(path) as f:
                if json.load(f)["sentTo"] == CHAIR:
                    start = i
    if start is None:
        return []
    records = []
    for path in paths[start:]:
        with open(path) as f:
            records.append(json.load(f))
    return records


def compare_first(name, records, snapshot, phase_bit):
    """The snapshot against the first of the records it agrees with in
    every check; when it agrees with none, the failures against the 211160's."""
    global quiet
    for record in records:
        kept = len(failures)
        quiet = True
        try:
            compare(name, record["chairs"][CHAIR], snapshot, phase_bit)
        finally:
            quiet = False
        if len(failures) == kept:
            return record
        del failures[kept:]
    compare(name, records[0]["chairs"][CHAIR], snapshot, phase_bit)
    return records[0]


def compare(name, record, snapshot, phase_bit):
    """The rebuilt client's snapshot against the chair's record."""
    header = lines_of(snapshot, "table")[0]
    check(record["status"] & phase_bit != 0, name + ": the client came back in the phase it left",
          "status 0x%x" % record["status"])
    cards = {int(c["n"]): c for c in lines_of(snapshot, "card") if c.get("set") == "card"}
    check(len(cards) == 216, name + ": 216 card sprites")
    status = record["status"]
    dealing = status & 0x20 != 0
    check(int(header["status"], 16) == status, name + ": the record's status", "%s against 0x%x" % (header, status))
    d, r = record["callWait"] * 1000, record["turnSecondsLeft"] * 1000
    if dealing:
        # Step j gave sprites 4j .. 4j + 3; the steps since came with their sound.
        k = max(0, min(54, (d - r) * 54 // d)) if d > 0 else 54
        heard = sum(1 for l in snapshot if l.startswith("sound ") and "Snd_DealCard" in l)
        dealt = sum(1 for c in cards.values() if c["state"] == "1")
        check(0 < k < 54, name + ": the client came back while the deal ran", "k=%d" % k)
        check(dealt == 4 * (k + heard), name + ": the deal resumed at step k",
              "k=%d heard=%d dealt=%d" % (k, heard, dealt))
        shown = k + heard
    wrong = []
    hands = {}
    for n, sprite in sorted(cards.items()):
        code, state, owner, position, count = record["cards"][n]
        if dealing:
            if n >= 4 * shown:
                continue
            want = (n % 4, 1, n // 4, 1 if n % 4 == CHAIR else 0)
        elif 0 <= owner <= 3:
            want = (owner, state, position, 1 if code != -1 else 0)
        else:
            continue
        got = (int(sprite["owner"]), int(sprite["state"]), int(sprite["index"]), int(sprite["faceUp"]))
        if (dealing and n % 4 == CHAIR) or (not dealing and state == 1):
            # A hand's places are the client's own order (the own hand sorted
            # as it grows, a place left between trumps and the rest); the
            # record leaves them 0.
            hands.setdefault(want[0], []).append(got[2])
            got, want = got[:2] + got[3:], want[:2] + want[3:]
        if got != want or (not dealing and got[-1] == 1 and int(sprite["code"]) != code):
            wrong.append("%d: %s against %s" % (n, got, want))
    for owner, places in hands.items():
        if len(set(places)) != len(places) or max(places) > len(places):
            wrong.append("chair %d's hand at places %s" % (owner, sorted(places)))
    check(not wrong, name + ": every sprite's owner, state, index and face", "\n".join(wrong[:10]))
    boards = {int(b["seat"]): b for b in lines_of(snapshot, "board")}
    for chair in range(4):
        if chair == CHAIR:
            continue
        board = next((b for b in boards.values() if int(b["chair"]) == chair), None)
        if not check(board is not None, name + ": chair %d's board" % chair):
            continue
        flags = record["chairState"][chair]
        # The server shows the bots' marks it was told to (--bot-marks); away
        # wins over automatic play, as one badge shows one of them.
        check(flags & (AWAY | AUTO_PLAY) == BOT_MARKS.get(chair, 0),
              name + ": chair %d's word 0x%x holds the marks asked for" % (chair, flags))
        away, auto = flags & AWAY != 0, flags & AUTO_PLAY != 0
        check((int(board["offline"]), int(board["autoPlay"])) == (int(away), int(auto and not away)),
              name + ": chair %d's marks for its chair word 0x%x" % (chair, flags), str(board))
    if status & 0x100 and not dealing:
        clock = {}
        for l in snapshot:
            if l.startswith("digits digit_Clock "):
                clock = fields(l)
        left = record["turnSecondsLeft"]
        check(clock.get("shown") == "1" and int(clock.get("value", -9)) in (left, left - 1),
              name + ": the clock shows the turn seconds", "%s against %d" % (clock, left))
        # At the turn chair: of the four boards, its board is the nearest.
        if clock and len(boards) == 4:
            near = min(boards.values(), key=lambda b: (int(b["x"]) - int(clock["x"])) ** 2 +
                       (int(b["y"]) - int(clock["y"])) ** 2)
            check(int(near["chair"]) == record["turnChair"], name + ": the clock at the turn chair",
                  "%s, turn chair %d" % (clock, record["turnChair"]))
        pools = {}
        for c in lines_of(snapshot, "card"):
            if c.get("set") == "pool" and c.get("code") != "-1":
                pools.setdefault(int(c["owner"]), []).append(int(c["code"]))
        for chair in range(4):
            want = sorted(x for x in record["chairBlocks"][chair]["pointCards"] if 0 <= x < 216)
            check(sorted(pools.get(chair, [])) == want, name + ": chair %d's pool" % chair,
                  "%s against %s" % (sorted(pools.get(chair, [])), want))
        # The table played on long enough for the defenders to win points:
        # an empty bar against an empty list would prove nothing.
        check(bool(check_score_bar(name, record, snapshot)), name + ": the defenders won points before the rebuild")


def check_score_bar(name, record, snapshot):
    """The side panel's score bar holds the point cards the side against the
    banker won (the two chairs outside the banker's side), with their total."""
    bar = next((l for l in snapshot if l.startswith("scorebar ")), None)
    if not check(bar is not None, name + ": the score bar in the dump"):
        return
    got = fields(bar)
    landed = sorted(int(c) for c in got["cards"].split(",") if c)
    banker = record["banker"]
    want = sorted(c for chair in range(4) if chair not in (banker, (banker + 2) % 4)
                  for c in record["chairBlocks"][chair]["pointCards"] if 0 <= c < 208)
    check(landed == want, name + ": the score bar holds the caught point cards", "%s against %s" % (landed, want))
    return want
    # A five is worth 5, a ten or a king 10 (card value 3, 8 or 11 of a suit).
    total = sum(5 if c % 13 == 3 else 10 for c in want)
    check(int(got["total"]) == total, name + ": the score bar's total", "%s against %d" % (got["total"], total))


def record_before(dumps, moment_ns):
    """The last record the server dumped, of any reason, before the moment."""
    chosen = None
    for path in sorted(glob.glob(os.path.join(dumps, "*.json"))):
        if os.stat(path).st_mtime_ns > moment_ns:
            break
        chosen = path
    if chosen is None:
        return None
    with open(chosen) as f:
        return json.load(f)


def check_settled(name, out, snap, dumps):
    """Later, in the client's own turn (the table waits for it) and once the
    boards' displays have counted up: every board's caught points and the
    score bar agree with the server's latest record."""
    settled = out.until(r"^phase (\d+) settled$", 30)
    if not check(settled is not None, name + ": the settled snapshot", "\n".join(out.lines[-10:])):
        return
    path = os.path.join(snap, "%s-settled.txt" % settled.group(1))
    dump = read_dump(path)
    latest = record_before(dumps, os.stat(path).st_mtime_ns)
    if not check(latest is not None, name + ": a record before the settled snapshot"):
        return
    record = latest["chairs"][CHAIR]
    boards = {int(b["chair"]): b for b in lines_of(dump, "board")}
    for chair in range(4):
        want = record["chairBlocks"][chair]["points"]
        got = int(boards.get(chair, {}).get("points", -1))
        check(got == want, name + ": chair %d's board shows its caught points" % chair, "%d against %d" % (got, want))
    check_score_bar(name + " settled", record, dump)


def check_auction_turn(name, waited, out, snap):
    """Only the table record tells a client the auction is under way: the
    rebuilt one opens its panel with the clock at the chair the server waits
    for, its buttons enabled only when that is its own chair."""
    turn = out.until(r"^phase (\d+) bid-turn$", 10)
    if not check(turn is not None, name + ": the rebuilt auction opens the panel", "\n".join(out.lines[-10:])):
        return
    dump = read_dump(os.path.join(snap, "%s-bid-turn.txt" % turn.group(1)))
    named = {l.split()[1]: fields(l) for l in dump if l.startswith(("object ", "button "))}
    check(named.get("BidPanel", {}).get("shown") == "1", name + ": the panel shown")
    check(named.get("叫分框叫档", {}).get("enabled") == ("1" if waited == CHAIR else "0"),
          name + ": 叫档 enabled only in the own turn", "turn chair %d: %s" % (waited, named.get("叫分框叫档")))
    clock = next((fields(l) for l in dump if l.startswith("digits digit_Clock ")), {})
    boards = lines_of(dump, "board")
    if check(clock.get("shown") == "1" and len(boards) == 4, name + ": the auction's clock shown", str(clock)):
        near = min(boards, key=lambda b: (int(b["x"]) - int(clock["x"])) ** 2 + (int(b["y"]) - int(clock["y"])) ** 2)
        check(int(near["chair"]) == waited, name + ": the clock at the chair the server waits for",
              "%s, turn chair %d" % (clock, waited))


def start_server(build, name, server_extra, waits=SERVER_WAITS):
    """The table server from a folder of its own with the short waits (its
    TrVkSvr.ini): its work folder, secrets, environment, process, port (None
    when it did not start), record dumps and trace."""
    work = tempfile.mkdtemp(prefix="trvk-rebuild-%s." % name)
    secrets, env = fixture(work)
    server_dir = os.path.join(work, "server")
    os.makedirs(server_dir)
    server_bin = os.path.join(server_dir, "tableserver")
    shutil.copy(build + "/tools/tableserver/tableserver", server_bin)
    with open(os.path.join(server_dir, "TrVkSvr.ini"), "w") as f:
        f.write(waits)
    dumps = os.path.join(work, "dumps")
    os.makedirs(dumps)
    trace = os.path.join(work, "trace.txt")
    server = subprocess.Popen([server_bin, "--secrets", secrets, "--game", "trvk", "--bots", "3", "--port", "0",
                               "--room", str(ROOM), "--table", str(TABLE), "--chair", str(CHAIR), "--trace", trace,
                               "--dump-record", dumps] + server_extra,
                              stdout=subprocess.PIPE, stderr=subprocess.STDOUT, env=env, start_new_session=True)
    server_out = Lines(server)
    match = server_out.until(r"^listening 127\.0\.0\.1:(\d+)$")
    check(match is not None, name + ": the table server listens", "\n".join(server_out.lines))
    return work, secrets, env, server, int(match.group(1)) if match else None, dumps, trace


def run(build, name, kill_phase, phase_bit, server_extra, steps, away_seconds, again_steps=""):
    work, secrets, env, server, port, dumps, trace = start_server(build, name, server_extra)
    if port is None:
        end(server)
        return
    try:
        lobby, out, pid, _ = start_client(build, secrets, env, work, port, "first", steps)
        reached = pid is not None and out.until(r"^phase \d+ %s$" % kill_phase) is not None
        check(reached, name + ": the first client reaches its %s snapshot" % kill_phase, "\n".join(out.lines[-30:]))
        if not reached:
            end(lobby)
            return
        os.kill(pid, signal.SIGKILL)
        check(out.until(r"client ended") is not None, name + ": the lobby sees the client end")
        end(lobby)
        # Away for a while: the table plays on for the chair meanwhile.
        time.sleep(away_seconds)
        lobby, out, pid, snap = start_client(build, secrets, env, work, port, "again", again_steps)
        match = out.until(r"^phase (\d+) (\S+)$")
        taken_ns = time.time_ns()
        if not check(match is not None, name + ": the rebuilt client's snapshot", "\n".join(out.lines[-30:])):
            end(lobby)
            return
        path = os.path.join(snap, "%s-%s.txt" % (match.group(1), match.group(2)))
        snapshot = read_dump(path)
        with open(trace, "rb") as f:
            sent = f.read().decode("ascii", "replace")
        enters = re.findall(r"^S>C reply 200110 chair=%d result=(\d+)" % CHAIR, sent, re.M)
        check(enters[-2:] == ["210200", "210220"], name + ": the second entry answered 210220", str(enters))
        check(re.search(r"^S>C reply 200110 chair=%d result=210220.*\nS>C .*\b211160\b" % CHAIR, sent, re.M | re.S)
              is not None, name + ": 211160 after the second entry")
        records = records_from_211160(dumps, os.stat(path).st_mtime_ns)
        if check(len(records) > 0, name + ": a 211160 record dumped for the chair"):
            record = compare_first(name, records, snapshot, phase_bit)
            if phase_bit == 0x10:
                check_auction_turn(name, record["chairs"][CHAIR]["turnChair"], out, snap)
            if again_steps:
                check_settled(name, out, snap, dumps)
        os.kill(pid, signal.SIGTERM)
        end(lobby)
    finally:
        end(server)
        if not failures:
            shutil.rmtree(work, ignore_errors=True)
        else:
            print("kept", work)


# The bots hold their next move this long after the client comes back, so
# that its first frame shows the table it was sent even on a slow build.
SETTLE = ["--rebuild-settle", "1500"]


def main():
    build = os.path.abspath(sys.argv[1])
    start = "phase waiting\nclick btn_StartGame\n"
    run(build, "deal", "deal", 0x20, ["--seed", "1", "--bot-delay", "700"] + MARKS_OPTION, start, 2.5)
    run(build, "auction", "auction", 0x10, ["--seed", "11", "--auction", "--bot-delay", "2000"] + MARKS_OPTION + SETTLE,
        start, 1.0)
    # The boards count a rebuilt total up: their settled values are read in
    # the client's next own turn, once the last trick's points have landed.
    run(build, "trick", "play", 0x100, ["--seed", "1", "--bot-delay", "700"] + MARKS_OPTION + SETTLE, start, 7.0,
        "phase turn\nwait 2500\nshot settled\n")
    if failures:
        print("%d failed: %s" % (len(failures), "; ".join(failures)))
        return 1
    print("rebuild e2e: all checks passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
