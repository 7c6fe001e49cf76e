#!/usr/bin/env python3
"""Whole games played by the client's own clock, headless (SDL's dummy
driver): tools/tableserver --client-clock 0 gives every client turn a clock
of 0 seconds, so each runs out at the next tick, and the view's overtime play
throws (the lowest display order when leading, the suggestion when
following) and switches automatic play on. The client's script only presses
btn_StartGame, waits for the result and closes the window. For each seed:
  - the game reaches 211080 and the client's result box is shown;
  - the server refused none of the client's plays (its log has no
    "refused 222070");
  - the server's summary shows 216 cards played, each once;
  - the client played at least one card (a 222070 from its chair);
  - the lobby (with the client) and the server both end with status 0.

usage: auto_play.py BUILD_DIR
"""
import os
import re
import shutil
import stat
import subprocess
import sys
import tempfile
import threading

SEEDS = tuple(int(s) for s in os.environ.get("SEEDS", "1 5 9").split())
CHAIR = 2
TIMEOUT = 240  # seconds a whole game may take
# Short server waits: the calls and the bury go by at once.
SERVER_WAITS = "[EntrustWait]\n-1=0\n[BottomWait]\n-1=1\n[CallWait]\n-1=1\n[AuctionWait]\n-1=1\n"
CLIENT_SCRIPT = "phase waiting\nclick btn_StartGame\nphase result\nwait 300\nclose\n"
LOBBY_SCRIPT = "on 37125 30000\nsend 1 enter player 2001 2 player 1000 0 player 1001 1 player 1003 3\n"
failures = []


def check(ok, what, detail=""):
    if not ok:
        failures.append(what)
        print("FAIL: %s%s" % (what, ("\n" + detail) if detail else ""))


def write(path, text, mode=None):
    with open(path, "w") as f:
        f.write(text)
    if mode is not None:
        os.chmod(path, mode)


def run(build, seed, work):
    """One game on `seed`: the server's log and trace, the lobby's output,
    the two statuses and the client's phases."""
    folder = os.path.join(work, "config", "trvk")
    os.makedirs(folder, mode=0o700)
    secrets = os.path.join(folder, "kpl.ini")
    write(secrets, "[KPL]\nKeyRow0 = 00112233445566778899aabbccddeeff\nKeyRow2 = 000102030405060708090a0b0c0d0e0f\n"
          "Greeting = ABCDEFGHIJKLMNOPQRST\n\n[LOBBY]\nKey = 2b7e151628aed2a6abf7158809cf4f3c\n\n"
          "[WEB]\nDomainKey = 2b7e151628aed2a6abf7158809cf4f3d\n", stat.S_IRUSR | stat.S_IWUSR)
    runtime = os.path.join(work, "runtime")
    os.makedirs(runtime, mode=0o700)
    snap = os.path.join(work, "snap")
    os.makedirs(snap)
    server_dir = os.path.join(work, "server")
    os.makedirs(server_dir)
    server = os.path.join(server_dir, "tableserver")
    shutil.copy(os.path.join(build, "tools/tableserver/tableserver"), server)
    write(os.path.join(server_dir, "TrVkSvr.ini"), SERVER_WAITS)
    write(os.path.join(work, "client.script"), CLIENT_SCRIPT)
    write(os.path.join(work, "lobby.script"), LOBBY_SCRIPT)
    env = dict(os.environ, XDG_CONFIG_HOME=os.path.join(work, "config"), XDG_RUNTIME_DIR=runtime,
               SDL_VIDEODRIVER="dummy", SDL_AUDIODRIVER="dummy", TRVK_SNAPSHOT=snap,
               TRVK_SCRIPT=os.path.join(work, "client.script"))
    trace = os.path.join(work, "server.trace")
    srv = subprocess.Popen([server, "--secrets", secrets, "--game", "trvk", "--bots", "3", "--seed", str(seed),
                            "--bot-delay", "0", "--client-clock", "0", "--port", "0", "--room", "3", "--table", "5",
                            "--chair", str(CHAIR), "--trace", trace], env=env, stdout=subprocess.PIPE,
                           stderr=subprocess.STDOUT)
    log, port = [], None
    for raw in srv.stdout:
        log.append(raw.decode("utf-8", "replace").rstrip("\n"))
        m = re.match(r"listening 127\.0\.0\.1:(\d+)$", log[-1])
        if m:
            port = m.group(1)
            break
    check(port is not None, "seed %d: the table server listens" % seed, "\n".join(log))
    if port is None:
        srv.kill()
        return None
    # The rest of the server's log, read as it comes so that it never blocks.
    reader = threading.Thread(target=lambda: log.extend(l.decode("utf-8", "replace").rstrip("\n")
                                                        for l in srv.stdout))
    reader.start()
    try:
        lob = subprocess.run([os.path.join(build, "tools/lobby/lobby"), "--secrets", secrets, "--client-seconds", "0",
                              "--gid", "7", "--server", "127.0.0.1", "--port", port, "--room", "3", "--uid", "2001",
                              "--table", "5", "--chair", str(CHAIR), "--title", "玩家", "--script",
                              os.path.join(work, "lobby.script"), "--", os.path.join(build, "game/trvk")],
                             env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=TIMEOUT)
        out, lobby_status = lob.stdout.decode("utf-8", "replace"), lob.returncode
    except subprocess.TimeoutExpired as e:
        out, lobby_status = (e.stdout or b"").decode("utf-8", "replace"), None
    try:
        server_status = srv.wait(timeout=30)
    except subprocess.TimeoutExpired:
        srv.kill()
        server_status = None
    reader.join(timeout=10)
    return {"log": "\n".join(log), "trace": open(trace, errors="replace").read(),
            "out": out, "lobby": lobby_status, "server": server_status}


def main():
    build = sys.argv[1]
    for seed in SEEDS:
        work = tempfile.mkdtemp(prefix="trvk-auto-play.")
        before = len(failures)
        got = run(build, seed, work)
        if got is not None:
            log, trace, out = got["log"], got["trace"], got["out"]
            check("S>C 211080 " in trace, "seed %d: the game reaches its result (211080)" % seed, trace[-2000:])
            check(re.search(r"^phase \d+ result$", out, re.M) is not None, "seed %d: the result box shows" % seed,
                  out[-3000:])
            refused = [l for l in log.splitlines() if l.startswith("refused 222070")]
            check(not refused, "seed %d: no client play refused" % seed, "\n".join(refused))
            summaries = re.findall(r"^game \d+: (\d+) cards played( once|, not each once,)", log, re.M)
            check(summaries[:1] == [("216", " once")], "seed %d: 216 cards played once" % seed, log[-2000:])
            own = [l for l in trace.splitlines() if l.startswith("C>S 222070 ") and " chair=%d " % CHAIR in l]
            check(len(own) > 0, "seed %d: the client played by itself" % seed)
            # The overtime play switches automatic play on: the switch follows the play.
            lines = trace.splitlines()
            first = lines.index(own[0]) if own else len(lines)
            check(any(l.startswith("C>S 229510/19840329 chair=%d " % CHAIR) for l in lines[first:]),
                  "seed %d: automatic play switched on after the overtime play" % seed, "\n".join(lines[:60]))
            check(got["lobby"] == 0, "seed %d: the lobby and the client end with 0" % seed, out[-3000:])
            check(got["server"] == 0, "seed %d: the server ends with 0" % seed, log[-2000:])
            print("seed %d: %d client plays, %s" % (seed, len(own), (summaries or ["no summary"])[0]))
        if len(failures) == before and not os.environ.get("KEEP"):
            shutil.rmtree(work)
        else:
            print("kept", work)
    print("%d failures" % len(failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
