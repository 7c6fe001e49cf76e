#!/usr/bin/env python3
"""A whole game clicked through in the real client under an Xvfb screen, by
the launcher (scripts/play.sh) on a seeded server. At every snapshot the
client takes (TRVK_SNAPSHOT, held by TRVK_SNAPSHOT_HOLD) the test
  - grabs the screen with `import -window root`, crops the client's window
    (the dump's window line) and compares it with the client's own frame
    (`compare -metric AE -alpha off` must print 0);
  - checks the scene dump against the server's table record of that moment
    (--dump-record): the own hand's codes, each chair's card count and the
    banker mark;
  - at "result", checks the box's summary against the same computed from the
    1424-byte result the server sent (--capture) by result_box_check.py's
    own rules;
then clicks with xdotool where the dump puts things: btn_StartGame when
waiting, the last own card (leading) or btnRemind (following) and btnThrow on
the own turn, 结果框确定 on the result; the second game's start ends the run.

    whole_game.py SOURCE_DIR BUILD_DIR     (DISPLAY set, e.g. by xvfb-run)
"""
import glob
import json
import os
import re
import runpy
import subprocess
import sys
import struct
import tempfile

SEED = 3
OWN_CHAIR = 2  # play.sh seats the client at chair 2
PHASE = re.compile(r"^phase (\d+) (\S+)$")
failures = []


def check(ok, what, detail=""):
    if not ok:
        failures.append(what)
        print("FAIL: %s%s" % (what, ("\n" + detail) if detail else ""))


def fields(line):
    return dict(re.findall(r"(\w+)=(\S*)", line.split(" name=")[0].split(" text=")[0]))


def read_dump(path):
    dump = {"cards": [], "boards": {}, "buttons": {}, "objects": {}, "texts": [], "window": None}
    for line in open(path, encoding="gb18030"):
        line = line.rstrip("\n")
        kind = line.split(" ", 1)[0]
        if kind == "card":
            dump["cards"].append(fields(line))
        elif kind == "board":
            f = fields(line)
            dump["boards"][int(f["seat"])] = f
        elif kind in ("button", "object"):
            dump["buttons" if kind == "button" else "objects"][line.split()[1]] = fields(line)
        elif kind == "resulttext":
            f = fields(line)
            dump["texts"].append((int(f["x"]), int(f["y"]), line.split(" text=", 1)[1]))
        elif kind == "window":
            dump["window"] = {k: int(v) for k, v in fields(line).items()}
    return dump


def screen_matches(tmp, dump, frame_png, label):
    """The window's region of the screen against the client's own frame."""
    w = dump["window"]
    check(w is not None, label + ": the dump has the window")
    if w is None:
        return
    shot = os.path.join(tmp, "screen.png")
    subprocess.run(["import", "-window", "root", shot], check=True, timeout=30)
    crop = os.path.join(tmp, "window.png")
    geometry = "%dx%d+%d+%d" % (w["right"] - w["left"], w["bottom"] - w["top"], w["left"], w["top"])
    subprocess.run(["convert", shot, "-crop", geometry, "+repage", crop], check=True, timeout=30)
    out = subprocess.run(["compare", "-metric", "AE", "-alpha", "off", crop, frame_png, "null:"],
                         capture_output=True, timeout=60)
    check(out.stderr.decode().strip() == "0", label + ": screen differs from the frame by " + out.stderr.decode())


def latest_record(record_dir):
    names = sorted(glob.glob(os.path.join(record_dir, "*.json")))
    return json.load(open(names[-1])) if names else None


def record_matches(dump, record, label):
    check(record is not None, label + ": the server dumped a record")
    if record is None:
        return
    own = record["chairs"][OWN_CHAIR]
    in_hand = lambda rec, chair: [c for c in rec["cards"] if c[1] == 1 and c[2] == chair]
    hand = sorted(c[0] for c in in_hand(own, OWN_CHAIR))
    shown = sorted(int(c["code"]) for c in dump["cards"]
                   if c["set"] == "card" and c["state"] == "1" and c["owner"] == str(OWN_CHAIR))
    check(shown == hand, label + ": own hand %s, record %s" % (shown, hand))
    for chair in range(4):
        count = sum(1 for c in dump["cards"] if c["set"] == "card" and c["state"] == "1" and c["owner"] == str(chair))
        check(count == len(in_hand(own, chair)), label + ": chair %d holds %d, record %d"
              % (chair, count, len(in_hand(own, chair))))
    banker = own["banker"]
    for seat, board in dump["boards"].items():
        if board.get("chair") not in (None, "-1") and record["status"] & 0x100:
            check((board["banker"] == "1") == (int(board["chair"]) == banker),
                  label + ": banker mark at seat %d" % seat)


def click(x, y):
    # The pointer moves first and is seen there (the window takes a press
    # only once the pointer is in it); --sync waits for a motion event, which
    # never comes when the pointer already stands there.
    at = subprocess.run(["xdotool", "getmouselocation", "--shell"], capture_output=True, text=True, timeout=10)
    here = dict(l.split("=", 1) for l in at.stdout.split() if "=" in l)
    if (here.get("X"), here.get("Y")) != (str(x), str(y)):
        subprocess.run(["xdotool", "mousemove", "--sync", str(x), str(y)], check=True, timeout=10)
    subprocess.run(["xdotool", "click", "1"], check=True, timeout=10)


def window_point(dump, f):
    w = dump["window"] or {"left": 0, "top": 0}
    return w["left"] + int(f["x"]), w["top"] + int(f["y"])


def act(dump, phase):
    """What a player clicks at this phase, from the dump's positions."""
    buttons = dump["buttons"]
    if phase == "waiting" and buttons.get("btn_StartGame", {}).get("shown") == "1":
        click(*window_point(dump, buttons["btn_StartGame"]))
    elif phase == "own-turn":
        leading = all(c["state"] != "7" for c in dump["cards"] if c["set"] == "pool")
        if leading:
            own = [c for c in dump["cards"] if c["set"] == "card" and c["state"] == "1" and c["seat"] == "0"]
            if own:
                click(*window_point(dump, max(own, key=lambda c: int(c["index"]))))
        elif "btnRemind" in buttons:
            click(*window_point(dump, buttons["btnRemind"]))
        if "btnThrow" in buttons:
            click(*window_point(dump, buttons["btnThrow"]))
    elif phase == "result" and "结果框确定" in dump["objects"]:
        click(*window_point(dump, dump["objects"]["结果框确定"]))


def main():
    source, build = sys.argv[1], sys.argv[2]
    summary = runpy.run_path(os.path.join(source, "tests/game/result_box_check.py"))
    with tempfile.TemporaryDirectory() as tmp:
        config, shots, records = (os.path.join(tmp, n) for n in ("config", "shots", "records"))
        for d in (config, shots, records):
            os.makedirs(d, mode=0o700)
        hold = os.path.join(tmp, "hold")
        os.mkfifo(hold)
        capture = os.path.join(tmp, "client.cap")
        env = dict(os.environ, XDG_CONFIG_HOME=config, TRVK_SNAPSHOT=shots, TRVK_SNAPSHOT_HOLD=hold)
        launcher = subprocess.Popen([os.path.join(source, "scripts/play.sh"), build, "--seed", str(SEED),
                                     "--games", "2", "--dump-record", records, "--capture", capture],
                                    env=env, stdout=subprocess.PIPE, text=True)
        results, starts, said = 0, 0, []
        for line in launcher.stdout:
            said.append(line.rstrip("\n"))
            m = PHASE.match(line.strip())
            if not m:
                continue
            number, phase = m.groups()
            print(line.strip(), flush=True)
            label = "snapshot %s %s" % (number, phase)
            dump_path = os.path.join(shots, "%s-%s.txt" % (number, phase))
            dump = read_dump(dump_path)
            screen_matches(tmp, dump, os.path.join(shots, "%s-%s.png" % (number, phase)), label)
            record_matches(dump, latest_record(records), label)
            if phase == "result":
                # The rows and the next banker carry the lobby's names; the
                # rest of the summary is the record's alone.
                want, _, _ = summary["expected_view"](result_body(capture, results))
                got = dump["texts"][8:]
                check(len(got) == 7 and got[:5] + got[6:] == want[8:13] + want[14:],
                      label + ": box summary %s, want %s" % (got, want[8:]))
                results += 1
            with open(hold, "w") as f:
                f.write("go\n")
            act(dump, phase)
            if phase == "waiting":
                starts += 1
                if starts == 2 and results == 1:
                    break  # the next start plays game 2: the run has shown what it checks
        launcher.terminate()
        rest = launcher.communicate(timeout=30)[0]
        check(launcher.returncode in (0, -15), "launcher exit", "\n".join(said[-40:]) + rest[-3000:])
        check(results >= 1, "a result was shown")
    print("%d failures" % len(failures))
    return 1 if failures else 0


def result_body(capture, n):
    """The n-th 211080 body the client's chair received."""
    data = open(capture, "rb").read() if os.path.exists(capture) else b""
    i, seen = 0, 0
    while i + 8 <= len(data):
        mid, length = struct.unpack_from("<II", data, i)
        if mid == 211080:
            if seen == n:
                return data[i + 8:i + 8 + length]
            seen += 1
        i += 8 + length
    return bytes(1424)


if __name__ == "__main__":
    sys.exit(main())
