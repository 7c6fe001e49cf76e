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

usage: auction_e2e.py SOURCE_DIR BUILD_DIR
"""
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile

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
    check(chosen is not None and "bid value=160 bury=" in chosen, "button 4 sets 160")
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


if __name__ == "__main__":
    try:
        status = main()
    finally:
        shutil.rmtree(WORK, ignore_errors=True)
    sys.exit(status)
