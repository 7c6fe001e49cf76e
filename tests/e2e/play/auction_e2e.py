#!/usr/bin/env python3
"""The auction with the real programs: scripts/play.sh runs the table server
with --auction on a seed nobody calls in, three bots and the client at chair
2, which the bots' bids reach first. The client's clicks come from its
TRVK_SCRIPT, what it shows from its TRVK_SNAPSHOT dumps, what it sent from
the server's --trace:
  - the bid panel at (L + W/2, T + H/2 - 10) with the nine level buttons;
  - the levels below the bots' last bid (160 on this seed) closed; button 4
    and 叫档 send "C>S 222050 chair=2 len=40 pass=0 value=160", once;
  - the bots' bids on their boards with their voices;
  - the auction's end: the banker's mark, "Snd_AucOver", the 庄家 and 叫档
    lines; then the trump set's 定主 line and trick play with 54 cards a hand;
  - in a second run the client bids 200, which ends the auction with it as
    the banker: its bury turn (status 0x41) shows btnSetBottom enabled.

With --first-bidder the table server runs on short waits (its TrVkSvr.ini)
with a seed whose first banker, the first bidder, is the client's chair:
  - the auction's table record alone opens the client's panel with its
    range text, every level open, no bid on any board and the clock at the
    own board; button 2 and 叫档 show the 150 message and send nothing;
    button 4 and 叫档 put the client's 160 on the wire once, before any
    bot's, and the bots follow at the next lower chairs; the client wins;
  - as the banker, two selected cards show "多2张" and disable btnSetBottom;
    with none selected it is enabled and pressing it sends nothing; the
    server's 225166 plays "Snd_SetBottom", keeps 54 cards a hand and the
    clock goes to the banker for the first lead;
  - in a second run the client passes (不叫): the trace shows the pass, the
    own board its pass mark with "Snd_giveup", and the clock goes to chair 1,
    then, after chair 1's bid, to chair 0.

usage: auction_e2e.py SOURCE_DIR BUILD_DIR [--first-bidder]
"""
import json
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import rebuild_e2e  # noqa: E402

SEED = "11"
# Every run's folders live here, removed at the end.
WORK = tempfile.mkdtemp(prefix="trvk-auction-e2e.")
failures = []


def check(ok, what, detail=""):
    if not ok:
        failures.append(what)
        print("FAIL: %s%s" % (what, ("\n" + detail) if detail else ""))


def fields(line):
    return dict(w.split("=", 1) for w in line.split()[1:] if "=" in w)


def read_dump(path):
    with open(path, "rb") as f:
        return f.read().decode("gbk", errors="replace").splitlines()


def snapshot(snap_dir, name):
    for entry in sorted(os.listdir(snap_dir)):
        m = re.match(r"\d+-(.+)\.txt$", entry)
        if m and m.group(1) == name:
            return read_dump(os.path.join(snap_dir, entry))
    return None


def bid_line(dump):
    """The dump's bid line: the bid value, the bury count, the panel's numbers and colour."""
    return next((fields(l) for l in dump if l.startswith("bid ")), {})


def lines_of(dump, kind, key=None):
    return [l for l in dump if l.startswith(kind + " ") and (key is None or l.split()[1] == key)]


def play(source, build, steps):
    """One game through scripts/play.sh with the client's script; its
    snapshot folder, the server's trace and the launcher's output."""
    work = tempfile.mkdtemp(prefix="trvk-auction.", dir=WORK)
    snap = os.path.join(work, "snap")
    os.mkdir(snap)
    script = os.path.join(work, "script.txt")
    with open(script, "w", encoding="utf-8") as f:
        f.write(steps)
    trace = os.path.join(work, "trace.txt")
    # A runtime folder of its own (mkdtemp's is 0700): the lobby link's
    # window class is not another test's lobby's.
    env = dict(os.environ, XDG_CONFIG_HOME=os.path.join(work, "config"), XDG_RUNTIME_DIR=work,
               SDL_VIDEODRIVER="dummy", TRVK_SNAPSHOT=snap, TRVK_SCRIPT=script)
    # A session of its own: on a time-out the launcher's server, lobby and
    # client go with it instead of outliving the test.
    proc = subprocess.Popen([os.path.join(source, "scripts", "play.sh"), build, "--auction", "--seed", SEED,
                             "--trace", trace], env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                            start_new_session=True)
    try:
        stdout = proc.communicate(timeout=240)[0]
    except subprocess.TimeoutExpired:
        os.killpg(proc.pid, signal.SIGKILL)
        stdout = proc.communicate()[0] + b"\nthe launcher did not end within 240 s\n"
    with open(trace, "rb") as f:
        sent = f.read().decode("gbk", errors="replace")
    return snap, sent, stdout.decode("utf-8", errors="replace")


def main():
    source, build = sys.argv[1], sys.argv[2]
    snap, sent, output = play(source, build,
                              "phase waiting\nclick btn_StartGame\nphase own-bid\nwait 200\n"
                              "click BidLevel4\nwait 100\nshot chosen\nclick 叫分框叫档\nwait 300\nshot sent\n"
                              "phase play\nwait 500\nquit\n")

    own = snapshot(snap, "own-bid")
    check(own is not None, "the client's own bidding turn", output)
    if own is not None:
        table = fields(own[0])
        check(table.get("status") == "0x11", "the auction's status", own[0])
        panel = lines_of(own, "object", "BidPanel")
        check(len(panel) == 1, "the bid panel in the dump")
        if panel:
            p = fields(panel[0])
            left, top, width, height = (int(table[k]) for k in ("left", "top", "width", "height"))
            check(p["shown"] == "1" and int(p["x"]) == left + width // 2 and int(p["y"]) == top + height // 2 - 10,
                  "the panel at the table's centre, 10 up", panel[0])
        levels = [lines_of(own, "button", "BidLevel%d" % i) for i in range(9)]
        check(all(len(l) == 1 and fields(l[0])["shown"] == "1" for l in levels), "nine level buttons shown")
        submit = lines_of(own, "button", "叫分框叫档")
        check(len(submit) == 1 and fields(submit[0])["enabled"] == "1", "叫档 enabled in the own turn")
        bids = [int(fields(l)["bid"]) for l in lines_of(own, "board") if fields(l).get("bid", "0") != "0"]
        check(len(bids) >= 1, "a bot's bid on its board before the own turn")
        sounds = " ".join(lines_of(own, "sound"))
        check("Male_" in sounds or "Snd_giveup" in sounds, "the bots' bids are heard", sounds)
        # The levels below the last bid are closed; an equal bid stays open.
        if bids and levels[0]:
            lowest = (max(bids) - 120) // 10
            enabled = [fields(l[0])["enabled"] == "1" for l in levels]
            check(enabled == [i >= lowest for i in range(9)], "levels open from the last bid on", str(enabled))

    chosen = snapshot(snap, "chosen")
    check(chosen is not None and bid_line(chosen).get("value") == "160", "button 4 sets 160")
    check(sent.count("C>S 222050 ") == 1, "one bid sent by the client", sent)
    check("C>S 222050 chair=2 len=40 pass=0 value=160" in sent, "160 is sent", sent)
    after = snapshot(snap, "sent")
    if after is not None:
        submit = lines_of(after, "button", "叫分框叫档")
        check(submit and fields(submit[0])["enabled"] == "0", "叫档 disabled once the bid was answered")

    led = snapshot(snap, "play")
    check(led is not None, "trick play reached", output)
    if led is not None:
        check(fields(led[0]).get("status") == "0x101", "trick play's status", led[0])
        chat = "".join(lines_of(led, "chat"))
        check("庄家：<c=255>" in chat and "叫档：<c=255>" in chat, "the auction's lines", chat)
        check("定主：" in chat, "the trump set's line", chat)
        bankers = [fields(l) for l in lines_of(led, "board") if fields(l).get("banker") == "1"]
        check(len(bankers) == 1, "one banker marked")
        counts = {}
        for l in lines_of(led, "card"):
            f = fields(l)
            if f.get("set") == "card" and f.get("state") == "1":
                counts[f["owner"]] = counts.get(f["owner"], 0) + 1
        check(all(counts.get(str(c), 0) == 54 for c in range(4)), "every hand kept its 54 cards", str(counts))
    bottom = snapshot(snap, "bottom")
    check(bottom is not None and any("Snd_AucOver" in l for l in lines_of(bottom, "sound")),
          "the auction's end is heard")

    # The top bid ends the auction at once with the client as the banker:
    # its bury turn shows btnSetBottom, enabled while nothing is selected.
    snap, sent, output = play(source, build,
                              "phase waiting\nclick btn_StartGame\nphase own-bid\nwait 200\n"
                              "click BidLevel8\nwait 100\nclick 叫分框叫档\nphase bury-turn\nwait 300\n"
                              "shot bury\nphase bury\nquit\n")
    check("C>S 222050 chair=2 len=40 pass=0 value=200" in sent, "200 is sent", sent)
    bury = snapshot(snap, "bury")
    check(bury is not None, "the client's bury turn", output)
    if bury is not None:
        check(fields(bury[0]).get("status") == "0x41", "the banker's status", bury[0])
        button = lines_of(bury, "button", "btnSetBottom")
        check(len(button) == 1 and fields(button[0])["shown"] == "1" and fields(button[0])["enabled"] == "1",
              "btnSetBottom shown and enabled with nothing selected", str(button))
        count = lines_of(bury, "object", "BuryCount")
        check(not count or fields(count[0])["shown"] == "0", "no bury count for a selection of none", str(count))
        own = [fields(l) for l in lines_of(bury, "board") if fields(l).get("seat") == "0"]
        check(len(own) == 1 and own[0].get("banker") == "1", "the own board marked banker", str(own))

    if failures:
        print("%d failed: %s" % (len(failures), ", ".join(failures)))
        return 1
    print("auction e2e: all checks passed")
    return 0


# The first game's banker, who bids first, is the client's chair 2 on this
# seed, and no bot calls during the deal.
FIRST_BIDDER_SEED = "1"
SHORT_WAITS = "[EntrustWait]\n-1=1\n[BottomWait]\n-1=8\n[CallWait]\n-1=5\n[AuctionWait]\n-1=10\n"
AUCTION_WAIT = 10
# Two places in the own hand at the client's default size, 13 pixels a card:
# the left strips of its 11th and 31st cards.
HAND_POINTS = [(139, 676), (399, 676)]


def nearest_board_chair(dump):
    """The chair whose board is nearest the clock (the clock stands at it)."""
    clock = next((fields(l) for l in lines_of(dump, "digits", "digit_Clock")), None)
    boards = [fields(l) for l in lines_of(dump, "board")]
    if clock is None or clock.get("shown") != "1" or not boards:
        return None
    near = min(boards, key=lambda b: (int(b["x"]) - int(clock["x"])) ** 2 + (int(b["y"]) - int(clock["y"])) ** 2)
    return int(near["chair"])


def card_at(dump, point):
    """The own hand's card a press at the point reaches: the topmost one under it."""
    own = fields(dump[0])
    width, height = (int(v) for v in own["own"].split("x"))
    under = [f for f in (fields(l) for l in lines_of(dump, "card")) if f.get("set") == "card" and
             f.get("shown") == "1" and f["owner"] == own["chair"] and f["state"] == "1" and
             abs(int(f["x"]) - point[0]) * 2 <= width and abs(int(f["y"]) - point[1]) * 2 <= height]
    return max(under, key=lambda f: int(f["z"]))["n"] if under else None


def sounds_after(snap, name):
    """Every sound the snapshots from `name` on heard (each holds those since the one before)."""
    heard, on = [], False
    for entry in sorted(os.listdir(snap)):
        m = re.match(r"\d+-(.+)\.txt$", entry)
        if m:
            on = on or m.group(1) == name
            if on:
                heard += lines_of(read_dump(os.path.join(snap, entry)), "sound")
    return " ".join(heard)


def short_run(build, tag, extra, steps, last):
    """One game on the short waits up to the client's snapshot `last`: its
    snapshot folder, the server's trace lines and its record dumps, in order."""
    work, secrets, env, server, port, dumps, trace = rebuild_e2e.start_server(
        build, tag, ["--seed", FIRST_BIDDER_SEED, "--auction"] + extra, SHORT_WAITS)
    snap = None
    try:
        if port is not None:
            lobby, out, pid, snap = rebuild_e2e.start_client(build, secrets, env, work, port, tag, steps)
            try:
                check(pid is not None and out.until(r"^phase \d+ %s$" % last, 90) is not None,
                      tag + ": the client reaches its %s snapshot" % last, "\n".join(out.lines[-30:]))
            finally:
                rebuild_e2e.end(lobby)
    finally:
        rebuild_e2e.end(server)
    with open(trace, "rb") as f:
        lines = f.read().decode("gbk", errors="replace").splitlines()
    records = []
    for name in sorted(os.listdir(dumps)):
        with open(os.path.join(dumps, name)) as f:
            records.append(json.load(f))
    shutil.move(work, os.path.join(WORK, os.path.basename(work)))
    return (snap.replace(work, os.path.join(WORK, os.path.basename(work))) if snap else None), lines, records


# The bid panel's line colours (COLORREF): the range text, a refused bid's message.
RANGE_COLOUR = 0x2766AD
MESSAGE_COLOUR = 3719368


def first_bidder(build):
    clicks = "".join("move %d %d\ndown\nup\nwait 100\n" % p for p in HAND_POINTS)
    snap, trace, records = short_run(build, "first", ["--bot-delay", "300"],
                            "phase waiting\nclick btn_StartGame\nphase own-bid\nwait 200\nshot first-turn\n"
                            "click BidLevel2\nwait 100\nclick 叫分框叫档\nwait 200\nshot refused\n"
                            "click BidLevel4\nwait 100\nclick 叫分框叫档\nphase bury-turn\nwait 300\n" + clicks +
                            "wait 200\nshot chosen\nclick btnSetBottom\nwait 100\n" + clicks +
                            "wait 200\nshot cleared\nclick btnSetBottom\nwait 200\nphase play\nwait 2500\n"
                            "shot led\nphase led\nquit\n", "led")
    own = snapshot(snap, "first-turn") if snap else None
    if check(own is not None, "first: the client's own turn as the first bidder"):
        check(fields(own[0]).get("status") == "0x11", "first: the auction's status", own[0])
        levels = [lines_of(own, "button", "BidLevel%d" % i) for i in range(9)]
        check(all(len(l) == 1 and fields(l[0])["shown"] == "1" and fields(l[0])["enabled"] == "1" for l in levels),
              "first: nine level buttons shown, all open to the first bid")
        for name in ("叫分框叫档", "叫分框不叫"):
            button = lines_of(own, "button", name)
            check(len(button) == 1 and fields(button[0])["enabled"] == "1", "first: %s enabled" % name)
        boards = [fields(l) for l in lines_of(own, "board")]
        check(all(b["bid"] == "0" and b["pass"] == "0" for b in boards), "first: nobody bid before the client")
        check(nearest_board_chair(own) == rebuild_e2e.CHAIR, "first: the clock at the own board")
        check("bidtext 2档起叫,最高可以叫10档" in own, "first: the range text",
              str([l for l in own if l.startswith("bidtext")]))
        # Button i reads 10i + 120; the range line is drawn in its own blue.
        bid = bid_line(own)
        check(bid.get("levels") == ",".join(str(120 + 10 * i) for i in range(9)),
              "first: the level buttons read 120 ... 200", str(bid))
        check(bid.get("colour") == str(RANGE_COLOUR), "first: the range text's colour", str(bid))
    # 140 is not above the 150 the bid box keeps as the last bid: refused on
    # the panel, and only the 160 after it goes out.
    refused = snapshot(snap, "refused") if snap else None
    check(refused is not None and "bidtext 分值要大于上次叫分150, 请重新设定" in refused,
          "first: button 2 and 叫档 show the 150 message",
          str([l for l in refused or [] if l.startswith("bidtext")]))
    check(bid_line(refused or []).get("colour") == str(MESSAGE_COLOUR), "first: the message's colour",
          str(bid_line(refused or [])))
    bids = [fields(l) for l in trace if l.startswith("S>C 222150 ")]
    sent = [l for l in trace if l.startswith("C>S 222050 ")]
    check(sent == ["C>S 222050 chair=2 len=40 pass=0 value=160"], "first: 160 sent once", "\n".join(sent))
    check([(b["chair"], b["pass"], b["value"]) for b in bids[:1]] == [("2", "0", "160")],
          "first: the client's bid is the auction's first", "\n".join(trace[-40:]))
    check([b["chair"] for b in bids[1:]] == ["1", "0", "3"], "first: the bots follow at the next lower chairs",
          str(bids))
    check(any(l.startswith("S>C 222151 ") and "banker=2" in l for l in trace), "first: the client wins the auction")

    bury = snapshot(snap, "bury-turn") if snap else None
    chosen = snapshot(snap, "chosen") if snap else None
    if check(bury is not None and chosen is not None, "first: the banker's bury turn and selection"):
        check(fields(bury[0]).get("status") == "0x41", "first: the banker's status", bury[0])
        aimed = sorted(int(n) for n in (card_at(bury, p) for p in HAND_POINTS) if n is not None)
        picked = sorted(int(f["n"]) for f in (fields(l) for l in lines_of(chosen, "card"))
                        if f.get("set") == "card" and f.get("selected") == "1")
        check(len(aimed) == 2 and picked == aimed, "first: the two pressed cards selected",
              "aimed at %s, selected %s" % (aimed, picked))
        check((bid_line(chosen).get("value"), bid_line(chosen).get("bury")) == ("160", "多2张"),
              "first: two cards too many show 多2张",
              str([l for l in chosen if l.startswith("bid ")]))
        button = lines_of(chosen, "button", "btnSetBottom")
        check(len(button) == 1 and fields(button[0])["shown"] == "1" and fields(button[0])["enabled"] == "0",
              "first: btnSetBottom disabled with two selected", str(button))
        count = lines_of(chosen, "object", "BuryCount")
        check(len(count) == 1 and fields(count[0])["shown"] == "1", "first: the bury count shown", str(count))
        # The banker waits for nobody in his own bury turn.
        waiting = lines_of(chosen, "object", "StatusPicture")
        check(waiting and fields(waiting[0])["shown"] == "0", "first: no waiting picture for the banker", str(waiting))
    cleared = snapshot(snap, "cleared") if snap else None
    if check(cleared is not None, "first: the selection undone"):
        button = lines_of(cleared, "button", "btnSetBottom")
        check(len(button) == 1 and fields(button[0])["enabled"] == "1", "first: btnSetBottom enabled again",
              str(button))
        check((bid_line(cleared).get("value"), bid_line(cleared).get("bury")) == ("160", ""),
              "first: no count for none selected", str(bid_line(cleared)))
    # From the bid's answer to the bottom buried the client asks nothing but
    # the game data's resyncs and reports: btnSetBottom sends nothing.
    start = next((i for i, l in enumerate(trace) if l.startswith("S>C reply 222050 ")), None)
    buried = next((i for i, l in enumerate(trace) if l.startswith("S>C 225166 ")), None)
    if check(start is not None and buried is not None, "first: the bottom buried after the bid"):
        asked = [l for l in trace[start:buried] if l.startswith("C>S ") and not l.startswith("C>S 229510/")]
        check(not asked, "first: the bury turn sends nothing", "\n".join(asked))
    check("Snd_SetBottom" in sounds_after(snap, "cleared") if snap else False, "first: the bottom buried is heard")
    led = snapshot(snap, "led") if snap else None
    if check(led is not None, "first: trick play after the bottom"):
        check(fields(led[0]).get("status") == "0x101", "first: trick play's status", led[0])
        counts = {}
        for f in (fields(l) for l in lines_of(led, "card")):
            if f.get("set") == "card" and f.get("state") == "1":
                counts[f["owner"]] = counts.get(f["owner"], 0) + 1
        check(all(counts.get(str(c), 0) == 54 for c in range(4)), "first: every hand kept its 54 cards", str(counts))
        # The bury turn's clock stood at the banker too: the lead's clock is
        # the one started with trick play's wait (the record's at its start).
        lead = next((r["chairs"][rebuild_e2e.CHAIR] for r in records
                     if r["chairs"][rebuild_e2e.CHAIR]["status"] == 0x101), None)
        clock = [fields(l) for l in lines_of(led, "digits", "digit_Clock")]
        check(lead is not None and clock and lead["turnSecondsLeft"] - 4 <= int(clock[0]["value"]) <=
              lead["turnSecondsLeft"] and nearest_board_chair(led) == rebuild_e2e.CHAIR,
              "first: the clock restarted at the banker for the first lead", "%s, record %s" % (
                  clock, lead and lead["turnSecondsLeft"]))

    # The pass: the bots wait two seconds a bid, so that each clock stands
    # long enough to be seen.
    snap, trace, _ = short_run(build, "pass", ["--bot-delay", "2000"],
                            "phase waiting\nclick btn_StartGame\nphase own-bid\nwait 200\nclick 叫分框不叫\n"
                            "wait 500\nshot passed\nwait 2500\nshot next\nphase next\nquit\n", "next")
    sent = [l for l in trace if l.startswith("C>S 222050 ")]
    check(sent == ["C>S 222050 chair=2 len=40 pass=1 value=0"], "pass: the pass sent once", "\n".join(sent))
    bids = [fields(l) for l in trace if l.startswith("S>C 222150 ")]
    check(bids[:1] and (bids[0]["chair"], bids[0]["pass"]) == ("2", "1"), "pass: the pass announced", str(bids))
    passed = snapshot(snap, "passed") if snap else None
    if check(passed is not None, "pass: the client's pass"):
        own = [fields(l) for l in lines_of(passed, "board") if fields(l)["chair"] == "2"]
        check(own and own[0]["pass"] == "1", "pass: the own board's pass mark", str(own))
        panel = lines_of(passed, "object", "BidPanel")
        check(panel and fields(panel[0])["shown"] == "0", "pass: the panel hidden", str(panel))
        # The deal's "waiting for calls" went with the calls.
        waiting = lines_of(passed, "object", "StatusPicture")
        check(waiting and fields(waiting[0])["shown"] == "0", "pass: no calls' waiting picture", str(waiting))
        check("Snd_giveup" in sounds_after(snap, "own-bid"), "pass: the pass is heard")
        check(nearest_board_chair(passed) == 1, "pass: the clock at the next lower chair 1")
        clock = [fields(l) for l in lines_of(passed, "digits", "digit_Clock")]
        check(clock and int(clock[0]["value"]) in (AUCTION_WAIT, AUCTION_WAIT - 1), "pass: the auction wait shown",
              str(clock))
    after = snapshot(snap, "next") if snap else None
    if check(after is not None and len(bids) >= 2 and bids[1]["chair"] == "1", "pass: chair 1 bids next"):
        one = [fields(l) for l in lines_of(after, "board") if fields(l)["chair"] == "1"]
        shown = ("1", "0") if bids[1]["pass"] == "1" else ("0", bids[1]["value"])
        check(one and (one[0]["pass"], one[0]["bid"]) == shown, "pass: chair 1's bid on its board", str(one))
        check(nearest_board_chair(after) == 0, "pass: then the clock at chair 0")
    failures.extend(rebuild_e2e.failures)
    if failures:
        print("%d failed: %s" % (len(failures), ", ".join(failures)))
        return 1
    print("auction e2e, the client first: all checks passed")
    return 0


if __name__ == "__main__":
    try:
        status = first_bidder(os.path.abspath(sys.argv[2])) if sys.argv[3:] == ["--first-bidder"] else main()
    finally:
        shutil.rmtree(WORK, ignore_errors=True)
    sys.exit(status)
