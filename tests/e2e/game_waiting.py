#!/usr/bin/env python3
"""The running client at a waiting table and its game start, headless (SDL's
dummy driver) through the test hooks: tools/lobby starts build/game/trvk
against tools/tableserver --game trvk --bots 3 --seed 1, the three sharing
one secrets file of fixture values. Once at chair 0 and once at chair 2:

- the waiting snapshot: four boards with the players' names at their seats
  (seat 1 turned 272, seat 3 turned 90), the bots' three ready marks 200
  pixels in from the table's edges, btn_StartGame drawn and pressable with
  the slogan below it and the countdown "30" 90 pixels to its right, the info
  board, and the kick warning with the server's kick time in the chat;
- a click on btn_StartGame (TRVK_SCRIPT) sends 201160 of 32 bytes and hides
  the button, slogan and countdown; after 211040 the chat has the game's
  opening line with its base score, the status is 0x21, the boards are reset
  and the shuffle is heard.

usage: game_waiting.py TABLESERVER LOBBY CLIENT
"""
import os
import re
import shutil
import stat
import subprocess
import sys
import tempfile

KEY_ROW = "000102030405060708090a0b0c0d0e0f"  # fixture values, never real ones
GREETING = "ABCDEFGHIJKLMNOPQRST"
LOBBY_KEY = "2b7e151628aed2a6abf7158809cf4f3c"
ROOM, TABLE, USER = 3, 5, 2001
# Short server waits: with the client gone the bots finish the game at once.
SERVER_WAITS = "[EntrustWait]\n-1=0\n[BottomWait]\n-1=1\n[CallWait]\n-1=1\n[AuctionWait]\n-1=1\n"
# A close during the game would ask the server and open the exit flow: the
# script ends the client as after an accepted close instead.
SCRIPT = "phase waiting\nclick btn_StartGame\nphase deal\nwait 600\nshot shuffled\nphase shuffled\nquit\n"
WARNING = ("<c=32000,s=200,e=b>注意：如果不在<c=255,s=300,e=b> %ds <c=32000,s=200,e=b>"
           "内点开始按钮，将会被踢出房间!\\r\\n\\r\\n")
failures = []


def check(ok, what, detail=""):
    if not ok:
        failures.append(what)
        print("FAIL: %s%s" % (what, ("\n" + detail) if detail else ""))


def fields(line):
    return dict(w.split("=", 1) for w in line.split()[1:] if "=" in w)


def read_dump(path):
    dump = {"boards": {}, "buttons": {}, "objects": {}, "sounds": [], "chat": ""}
    for line in open(path, encoding="gb18030"):
        line = line.rstrip("\n")
        kind = line.split(" ", 1)[0]
        if kind == "table":
            dump["table"] = fields(line)
        elif kind == "board":
            f = fields(line)
            f["name"] = line.split(" name=", 1)[1]
            dump["boards"][int(f["seat"])] = f
        elif kind in ("button", "object"):
            dump[kind + "s"][line.split()[1]] = fields(line)
        elif kind == "sound":
            dump["sounds"].append(line[6:])
        elif kind == "chat":
            dump["chat"] = line[5:]
    return dump


def prepare(tableserver, chair, work, script, server_options=()):
    """The secrets file, the server's copy with its short waits, the client's
    script and the lobby's; the environment and the server's command line.
    The lobby's command line follows from the server's port (lobby_command)."""
    os.makedirs(os.path.join(work, "config", "trvk"), mode=0o700)
    secrets = os.path.join(work, "config", "trvk", "kpl.ini")
    with open(secrets, "w") as f:
        f.write("[KPL]\nKeyRow2=%s\nGreeting=%s\n[LOBBY]\nKey=%s\n" % (KEY_ROW, GREETING, LOBBY_KEY))
    os.chmod(secrets, stat.S_IRUSR | stat.S_IWUSR)
    server_dir = os.path.join(work, "server")
    os.makedirs(server_dir)
    server = os.path.join(server_dir, "tableserver")
    shutil.copy(tableserver, server)
    with open(os.path.join(server_dir, "TrVkSvr.ini"), "w") as f:
        f.write(SERVER_WAITS)
    snap = os.path.join(work, "snap")
    os.makedirs(snap)
    script_path = os.path.join(work, "client.script")
    with open(script_path, "w") as f:
        f.write(script)
    others = " ".join("player %d %d" % (1000 + c, c) for c in range(4) if c != chair)
    with open(os.path.join(work, "lobby.script"), "w") as f:
        f.write("on 37125 30000\nsend 1 enter player %d %d %s\n" % (USER, chair, others))
    env = dict(os.environ, XDG_CONFIG_HOME=os.path.join(work, "config"), SDL_VIDEODRIVER="dummy",
               SDL_AUDIODRIVER="dummy", TRVK_SNAPSHOT=snap, TRVK_SCRIPT=script_path, XDG_RUNTIME_DIR=work)
    trace = os.path.join(work, "server.trace")
    command = [server, "--secrets", secrets, "--game", "trvk", "--bots", "3", "--seed", "1", "--bot-delay", "0",
               "--port", "0", "--room", str(ROOM), "--table", str(TABLE), "--chair", str(chair), "--trace", trace]
    return env, command + list(server_options)


def lobby_command(lobby, client, chair, work, port):
    return [lobby, "--secrets", os.path.join(work, "config", "trvk", "kpl.ini"), "--client-seconds", "0", "--gid",
            "7", "--server", "127.0.0.1", "--port", port, "--room", str(ROOM), "--uid", str(USER), "--table",
            str(TABLE), "--chair", str(chair), "--title", "玩家", "--script", os.path.join(work, "lobby.script"), "--",
            client]


def start_server(command, env):
    """The server and the port it listens on (None when it did not say)."""
    srv = subprocess.Popen(command, env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    for raw in srv.stdout:
        m = re.match(r"listening 127\.0\.0\.1:(\d+)", raw.decode(errors="replace"))
        if m:
            return srv, m.group(1)
    return srv, None


def run(tableserver, lobby, client, chair, work):
    env, command = prepare(tableserver, chair, work, SCRIPT)
    snap, trace = env["TRVK_SNAPSHOT"], os.path.join(work, "server.trace")
    srv, port = start_server(command, env)
    check(port is not None, "chair %d: the table server listens" % chair)
    if port is None:
        srv.kill()
        return None
    lob = subprocess.run(lobby_command(lobby, client, chair, work, port), env=env, stdout=subprocess.PIPE,
                         stderr=subprocess.STDOUT, timeout=90)
    out = lob.stdout.decode(errors="replace")
    rest = srv.communicate(timeout=60)[0].decode(errors="replace")
    check(lob.returncode == 0, "chair %d: the lobby and client end normally" % chair, out[-3000:])
    check(srv.returncode == 0, "chair %d: the server ends normally" % chair, rest)
    phases = re.findall(r"^phase (\d\d) (\S+)$", out, re.M)
    # The table fills after the first waiting snapshot: the last that still
    # offers the start button counts.
    files = {}
    for n, name in phases:
        path = os.path.join(snap, "%s-%s.txt" % (n, name))
        if name == "waiting" and os.path.isfile(path):
            if read_dump(path)["buttons"].get("btn_StartGame", {}).get("shown") == "1":
                files[name] = path
        elif name not in files:
            files[name] = path
    for name in ("waiting", "deal", "shuffled"):
        check(name in files and os.path.isfile(files[name]), "chair %d: the %s snapshot" % (chair, name), out[-2000:])
        check(name in files and os.path.isfile(files[name][:-4] + ".png"), "chair %d: the %s picture" % (chair, name))
    return files, open(trace, encoding="ascii", errors="replace").read().splitlines()


def check_waiting(chair, dump):
    t = dump["table"]
    left, top, w, h = int(t["left"]), int(t["top"]), int(t["width"]), int(t["height"])
    check(int(t["status"], 16) & 0x1 == 0 and int(t["chair"]) == chair, "chair %d: a waiting table at its chair" % chair,
          str(t))
    boards = dump["boards"]
    check(sorted(boards) == [0, 1, 2, 3], "chair %d: four boards" % chair)
    if sorted(boards) != [0, 1, 2, 3]:
        return
    bh = int(boards[0]["h"])  # the plate's height
    want = {0: (left + w // 2, top + h - bh // 2, 0), 1: (left + bh // 2 - 1, top + h // 2, 272),
            2: (left + w // 2, top + bh // 2, 0), 3: (left + w - bh // 2, top + h // 2, 90)}
    for seat, (x, y, angle) in want.items():
        b = boards[seat]
        owner = (chair + seat) % 4
        name = "P%d" % USER if seat == 0 else "bot%d" % owner
        got = (int(b["x"]), int(b["y"]), int(b["angle"]) % 360)
        check(b["shown"] == "1" and int(b["chair"]) == owner and b["name"] == name,
              "chair %d: seat %d shows %s" % (chair, seat, name), str(b))
        check(abs(got[0] - x) <= 1 and abs(got[1] - y) <= 1 and got[2] == angle,
              "chair %d: seat %d at %s" % (chair, seat, (x, y, angle)), "got %s" % (got,))
    # The bots pressed start: their marks 200 pixels in from their edges.
    d = 222 if int(t["own"].split("x")[1]) >= 132 else 200
    marks = {1: (left + d, top + h // 2), 2: (left + w // 2, top + d), 3: (left + w - d, top + h // 2)}
    for seat, (x, y) in marks.items():
        b = boards[seat]
        check(b.get("ready") == "1" and abs(int(b["readyX"]) - x) <= 1 and abs(int(b["readyY"]) - y) <= 1,
              "chair %d: seat %d's ready mark at %s" % (chair, seat, (x, y)), str(b))
    check(boards[0].get("ready") == "0", "chair %d: no ready mark of its own before the click" % chair)
    start = dump["buttons"].get("btn_StartGame", {})
    check(start.get("shown") == "1" and start.get("drawn") == "1" and start.get("hit") == "self",
          "chair %d: btn_StartGame drawn and pressable" % chair, str(start))
    slogan, countdown = dump["objects"].get("slogan", {}), dump["objects"].get("digit_yellow", {})
    if start and slogan and countdown:
        check(slogan["shown"] == "1" and slogan["x"] == start["x"] and int(slogan["y"]) > int(start["y"]),
              "chair %d: the slogan below the button" % chair, str(slogan))
        check(countdown["shown"] == "1" and countdown["value"] == "30" and countdown["y"] == start["y"] and
              int(countdown["x"]) == int(start["x"]) + 90, "chair %d: 30 beside the button" % chair, str(countdown))
    info = dump["objects"].get("GameInfoBoard", {})
    check(info.get("shown") == "1" and info.get("drawn") == "1", "chair %d: the info board" % chair, str(info))
    # The server's kick time is 120 s (its table record's word at +56).
    check(dump["chat"].startswith("\\r\\n" + WARNING % 120), "chair %d: the kick warning" % chair, dump["chat"])


def check_start(chair, deal, shuffled, trace):
    sends = [l for l in trace if l.startswith("C>S 201160 ")]
    check(len(sends) == 1 and sends[0].endswith(" len=32") and " chair=%d " % chair in sends[0] + " ",
          "chair %d: one C>S 201160 of 32 bytes" % chair, "\n".join(trace[:20]))
    check(deal["table"]["status"] == "0x21", "chair %d: status 0x21 after 211040" % chair, str(deal["table"]))
    for name in ("slogan", "digit_yellow"):
        check(deal["objects"].get(name, {}).get("shown") == "0", "chair %d: %s hidden" % (chair, name))
    check(deal["buttons"].get("btn_StartGame", {}).get("shown") == "0", "chair %d: the button hidden" % chair)
    m = re.search(r"\\r\\n<size=12>【第1局】基础分：<c=255>(\d+)<>分\\r\\n", deal["chat"])
    check(m is not None, "chair %d: the game's opening line" % chair, deal["chat"])
    check(m is not None and int(m.group(1)) > 0, "chair %d: a base score in the opening line" % chair)
    for seat, b in deal["boards"].items():
        check(b.get("ready") == "0" and b.get("banker") == "0", "chair %d: seat %d reset at the start" % (chair, seat))
    heard = deal["sounds"] + shuffled["sounds"]
    check(any(s.startswith("play path=Snd_shuffle ") for s in heard), "chair %d: the shuffle" % chair, str(heard))


def main():
    tableserver, lobby, client = sys.argv[1:4]
    for chair in (0, 2):
        work = tempfile.mkdtemp(prefix="game-waiting-")
        result = run(tableserver, lobby, client, chair, work)
        if result is None:
            continue
        files, trace = result
        if "waiting" in files:
            check_waiting(chair, read_dump(files["waiting"]))
        if "deal" in files and "shuffled" in files:
            check_start(chair, read_dump(files["deal"]), read_dump(files["shuffled"]), trace)
        if not failures:
            shutil.rmtree(work)
        else:
            print("kept", work)
    print("%d failures" % len(failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
